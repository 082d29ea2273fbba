/*
 * Runs a program on a pseudo-terminal for a test, feeds its output to an emulated screen and types
 * into it. Three processes take part: the test, a forked shell that leads the terminal's session,
 * and the program as that shell's child in a process group of its own. The shell sends the pid and
 * wait statuses back over one pipe and takes stop and foreground commands over another. Output is
 * queued with its arrival time when read and reaches the screen later, byte by byte, so a wait can
 * end at the exact byte that fulfils it. A separate function runs a program with no terminal at
 * all and collects its two output streams.
 */
#include "testing/pty/pty_session.hpp"

#include <fcntl.h>
#include <poll.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "testing/pty/pseudo_terminal.hpp"

namespace quorrin::e2e {

namespace {

// What the job-control shell reports over its pipe.
struct ShellReport {
  // Sent as raw bytes, which works because both ends are the same program image on either side of
  // a fork. ReadReports cuts the stream into records of this size, so the writer must send whole
  // structs.
  int kind;  // kStarted: value is the program's pid; kStatus: value is a wait status
  int value;
};
constexpr int kStarted = 1;
constexpr int kStatus = 2;

// What the job-control shell needs, prepared before the fork: after it the
// shell and the program only make system calls.
struct ShellPlan {
  const ProgramCommand* command = nullptr;
  const char* slave_name = nullptr;
  // At -1 the stream stays on the terminal; otherwise the file opened here replaces it in the
  // program.
  int stdout_fd = -1;
  int stderr_fd = -1;
  int report_fd = -1;
  int command_fd = -1;  // the test's commands: kCommandStop, kCommandForeground
  // Descriptors copied by the fork that the shell must not keep. With its own copy of the master,
  // closing the test's would not hang the terminal up; with its own copy of the commands' write
  // end, it would never see the end of that pipe.
  int close_in_shell[3] = {-1, -1, -1};
};

// What the test asks the job-control shell to do, a byte each.
constexpr char kCommandStop = 'z';
constexpr char kCommandForeground = 'f';

// The shell's SIGCHLD, as a byte on a pipe beside the commands.
int g_child_changed = -1;
// Wakes the shell's poll() loop. It runs at arbitrary points of the shell's code, so it is limited
// to an async-signal-safe call and puts errno back for whatever it interrupted.
void OnChildChanged(int) {
  const int saved = errno;
  [[maybe_unused]] const ssize_t n = write(g_child_changed, "", 1);
  errno = saved;
}

// libfaketime's form of `time` on a date of no importance.
std::string FakedTime(const TimeOfDay& time) {
  // The result has 22 characters: 9 h 5 min 7 s and 3 hundredths give "2000-01-01 09:05:07.03".
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "2000-01-01 %02d:%02d:%02d.%02d", time.hours, time.minutes,
                time.seconds, time.hundredths);
  return stamp;
}

// The environment that makes the program find `time` as the time of day,
// standing still (with libfaketime preloaded): in UTC so that no time zone
// or change of summer time moves it, with the monotonic clock, which the
// program's waits run on, left real.
std::vector<EnvironmentChange> FixedTimeOfDay(const TimeOfDay& time) {
  return {{"FAKETIME", FakedTime(time)}, {"FAKETIME_DONT_FAKE_MONOTONIC", "1"}, {"TZ", "UTC0"}};
}

// LD_PRELOAD for `libraries`: an address sanitizer's runtime that is a
// library of its own comes first, but after libfaketime, so that its own
// calls to the clock reach the real one. Before it, the sanitizer's
// allocator reads the clock through libfaketime while libfaketime is still
// setting itself up (its dlsym frees memory, the allocator reads the clock
// again), and the program hangs before its first write (gcc 14 with
// libfaketime 0.9.10 of 2024). libfaketime defines no allocation function,
// so every call the sanitizer watches still reaches it, through libfaketime
// where libfaketime wraps the call.
std::string PreloadList(const std::vector<std::string>& libraries) {
  const std::string clock = QUORRIN_FAKETIME_LIBRARY;
  std::vector<std::string> order;
  // The clock library is put in front here and skipped in the loop below, so it appears once
  // however often it was asked for. With a sanitizer runtime R, the request {a.so, clock} becomes
  // "clock:R:a.so"; without the clock library in the request, R leads.
  if (std::ranges::find(libraries, clock) != libraries.end()) order.push_back(clock);
  if (const std::string runtime = QUORRIN_SANITIZER_RUNTIME; !runtime.empty()) {
    order.push_back(runtime);
  }
  for (const std::string& library : libraries) {
    if (library != clock) order.push_back(library);
  }
  std::string list;
  for (const std::string& library : order) {
    if (!list.empty()) list += ':';
    list += library;
  }
  return list;
}

// The sanitizer's options the program gets, the test's own or ours, with
// its check that its runtime comes first off, for PreloadList's order
// with libfaketime.
void AllowRuntimeAfterFaketime(std::vector<EnvironmentChange>& environment) {
  if (std::string(QUORRIN_SANITIZER_RUNTIME).empty()) return;
  constexpr const char* kAfterFaketime = "verify_asan_link_order=0";
  // A change made by the test replaces our own ASAN_OPTIONS, even one that removes the variable:
  // that leaves an empty string here, and the result is then our single option. Our environment is
  // consulted just when the test says nothing about it.
  const auto given = std::find_if(environment.begin(), environment.end(), [](const auto& change) {
    return change.first == "ASAN_OPTIONS";
  });
  std::string options;
  if (given != environment.end()) {
    options = given->second.value_or("");
    environment.erase(given);
  } else if (const char* ours = std::getenv("ASAN_OPTIONS")) {
    options = ours;
  }
  // Our option goes last because the sanitizer reads its options from left to right and a later
  // one overrides an earlier one.
  environment.emplace_back("ASAN_OPTIONS",
                           options.empty() ? kAfterFaketime : options + ":" + kAfterFaketime);
}

// The session leader of the pty: a minimal job-control shell.
[[noreturn]] void RunJobShell(const ShellPlan& plan) {
  // Runs in the forked child and never returns. It starts the program, reports its pid, then
  // alternates between collecting the program's state changes and sleeping until a SIGCHLD or a
  // command arrives. It ends when the program does, which closes the report pipe.
  for (int fd : plan.close_in_shell) close(fd);
  const int tty = TakeControllingTerminal(plan.slave_name);
  if (tty < 0) {
    Say("e2e: cannot take the pty as controlling terminal\n");
    _exit(126);
  }
  // A shell ignores the keyboard's signals and the job-control ones; this
  // one outlives a hang-up too, to report how the program ended.
  for (int sig : {SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGHUP}) signal(sig, SIG_IGN);
  int changed[2];
  // Non-blocking at both ends: the handler must not hang on a full pipe, and the loop that empties
  // the pipe must stop once nothing is left.
  if (pipe2(changed, O_CLOEXEC | O_NONBLOCK) < 0) _exit(125);
  g_child_changed = changed[1];
  struct sigaction on_child {};
  on_child.sa_handler = OnChildChanged;
  sigemptyset(&on_child.sa_mask);
  on_child.sa_flags = SA_RESTART;
  // Installed before the fork, so that a program which ends at once still leaves its byte in the
  // pipe.
  sigaction(SIGCHLD, &on_child, nullptr);

  const pid_t child = fork();
  if (child < 0) _exit(125);
  if (child == 0) {
    // Parent and child both set the group, since either may run first: the child needs it before
    // it takes the terminal, the parent before it reports a pid that the test may signal as a
    // group.
    setpgid(0, 0);
    // The new group is still in the background at this point, and a background process that calls
    // tcsetpgrp() gets SIGTTOU, which would stop it if it were not ignored.
    tcsetpgrp(tty, getpid());  // SIGTTOU is still ignored here
    dup2(tty, 0);
    dup2(plan.stdout_fd >= 0 ? plan.stdout_fd : tty, 1);
    dup2(plan.stderr_fd >= 0 ? plan.stderr_fd : tty, 2);
    ExecProgram(*plan.command);
  }
  setpgid(child, child);
  const ShellReport started{kStarted, child};
  // Written before the first waitpid(), so the pid reaches the test ahead of any status.
  WriteAll(plan.report_fd, &started, sizeof started);
  int commands = plan.command_fd;
  for (;;) {
    // Collects all pending changes before sleeping, because several of them can merge into a
    // single SIGCHLD. A signal that arrives between the last waitpid() and poll() is not lost: its
    // byte is in the pipe, and poll() returns at once.
    for (;;) {
      int status = 0;
      const pid_t changed_pid = waitpid(child, &status, WNOHANG | WUNTRACED | WCONTINUED);
      if (changed_pid < 0 && errno == EINTR) continue;
      if (changed_pid < 0) _exit(1);
      if (changed_pid == 0) break;
      const ShellReport report{kStatus, status};
      WriteAll(plan.report_fd, &report, sizeof report);
      // A stop or a continuation keeps the loop going; an end has been reported by now, so the
      // shell can leave.
      if (WIFEXITED(status) || WIFSIGNALED(status)) _exit(0);
    }
    pollfd fds[2] = {{changed[0], POLLIN, 0}, {commands, POLLIN, 0}};
    // Without a command pipe just the first entry is polled. SA_RESTART does not cover poll(), so
    // a SIGCHLD can end it with EINTR, and the loop goes back to waitpid().
    if (poll(fds, commands >= 0 ? 2 : 1, -1) < 0) {
      if (errno == EINTR) continue;
      _exit(1);
    }
    char drained[64];
    // Emptied before the next round of waitpid(), not after it: a byte that arrives in between
    // then causes one round too many instead of a missed change.
    while (read(changed[0], drained, sizeof drained) > 0) {
    }
    // POLLHUP counts as well, because the closed write end of the test has to be read as end of
    // file; otherwise poll() would keep returning at once.
    if (commands < 0 || (fds[1].revents & (POLLIN | POLLHUP)) == 0) continue;
    char command = 0;
    const ssize_t n = read(commands, &command, 1);
    if (n <= 0) {
      commands = -1;  // the test has gone; the program is ended anyway
    } else if (command == kCommandStop) {
      // The terminal is taken first, so that whatever the program does with it while handling
      // SIGTSTP, it does as a background group, as when a shell has already moved on. SIGTSTP,
      // unlike SIGSTOP, can be caught by the program.
      tcsetpgrp(tty, getpgrp());
      kill(-child, SIGTSTP);
    } else if (command == kCommandForeground) {
      // The reverse order of a stop: the group owns the terminal before it wakes, so its first
      // read or mode change does not stop it again with SIGTTIN or SIGTTOU.
      tcsetpgrp(tty, child);
      kill(-child, SIGCONT);
    }
  }
}

// Time left in the form poll() takes, never negative, since a negative value would mean waiting
// for ever. Rounding up turns 0.2 ms into 1; rounding down would give 0 and make the callers spin
// until the deadline. The cap of 2^30 ms, about 12 days, keeps the value within an int.
int MillisecondsUntil(Clock::time_point deadline) {
  const auto left = deadline - Clock::now();
  if (left <= Clock::duration::zero()) return 0;
  const auto ms = std::chrono::ceil<milliseconds>(left).count();
  return static_cast<int>(std::min<long long>(ms, 1 << 30));
}

// sigabbrev_np() leaves out the "SIG" and returns null for numbers it has no name for, such as
// real-time signals, which are shown as "signal 34".
std::string SignalName(int sig) {
  const char* abbrev = sigabbrev_np(sig);
  return abbrev != nullptr ? std::string("SIG") + abbrev : "signal " + std::to_string(sig);
}

struct FlagName {
  tcflag_t bit;
  const char* name;
};

// Writes what changed in one flag word, and nothing when the words are equal. If the program
// cleared ICANON and ECHO, the result is "c_lflag: -ICANON -ECHO; ".
void DescribeFlags(std::ostringstream& out, const char* field, tcflag_t before, tcflag_t after,
                   std::initializer_list<FlagName> names) {
  tcflag_t left = before ^ after;
  if (left == 0) return;
  out << field << ":";
  for (const auto& flag : names) {
    if ((left & flag.bit) == 0) continue;
    if ((before & flag.bit) == (after & flag.bit)) continue;
    out << ((after & flag.bit) == flag.bit ? " +" : " -") << flag.name;
    left &= ~flag.bit;
  }
  // Bits the list does not name remain in `left`, such as the character size in c_cflag. They are
  // shown by printing both whole words in hexadecimal, so no difference passes unnoticed.
  if (left != 0) {
    out << " bits " << std::hex << before << " -> " << after << std::dec;
  }
  out << "; ";
}

}  // namespace

// Takes a raw status from waitpid(), not an exit code: 256 gives "exited with status 1" and 9
// gives "killed by SIGKILL".
std::string DescribeStatus(int status) {
  if (WIFEXITED(status)) return "exited with status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) {
    return "killed by " + SignalName(WTERMSIG(status)) +
           (WCOREDUMP(status) ? " (core dumped)" : "");
  }
  if (WIFSTOPPED(status)) return "stopped by " + SignalName(WSTOPSIG(status));
  if (WIFCONTINUED(status)) return "continued";
  return "wait status " + std::to_string(status);
}

// Empty when the two are equal, which Report() uses to say that the modes are as at the start.
std::string DescribeModesDifference(const termios& before, const termios& after) {
  std::ostringstream out;
  DescribeFlags(out, "c_iflag", before.c_iflag, after.c_iflag,
                {{IGNBRK, "IGNBRK"},
                 {BRKINT, "BRKINT"},
                 {IGNPAR, "IGNPAR"},
                 {PARMRK, "PARMRK"},
                 {INPCK, "INPCK"},
                 {ISTRIP, "ISTRIP"},
                 {INLCR, "INLCR"},
                 {IGNCR, "IGNCR"},
                 {ICRNL, "ICRNL"},
                 {IUCLC, "IUCLC"},
                 {IXON, "IXON"},
                 {IXANY, "IXANY"},
                 {IXOFF, "IXOFF"},
                 {IMAXBEL, "IMAXBEL"},
                 {IUTF8, "IUTF8"}});
  DescribeFlags(out, "c_oflag", before.c_oflag, after.c_oflag,
                {{OPOST, "OPOST"},
                 {OLCUC, "OLCUC"},
                 {ONLCR, "ONLCR"},
                 {OCRNL, "OCRNL"},
                 {ONOCR, "ONOCR"},
                 {ONLRET, "ONLRET"},
                 {OFILL, "OFILL"},
                 {OFDEL, "OFDEL"}});
  DescribeFlags(out, "c_cflag", before.c_cflag, after.c_cflag,
                {{CSTOPB, "CSTOPB"},
                 {CREAD, "CREAD"},
                 {PARENB, "PARENB"},
                 {PARODD, "PARODD"},
                 {HUPCL, "HUPCL"},
                 {CLOCAL, "CLOCAL"},
                 {CRTSCTS, "CRTSCTS"}});
  DescribeFlags(out, "c_lflag", before.c_lflag, after.c_lflag,
                {{ISIG, "ISIG"},
                 {ICANON, "ICANON"},
                 {ECHO, "ECHO"},
                 {ECHOE, "ECHOE"},
                 {ECHOK, "ECHOK"},
                 {ECHONL, "ECHONL"},
                 {NOFLSH, "NOFLSH"},
                 {TOSTOP, "TOSTOP"},
                 {ECHOCTL, "ECHOCTL"},
                 {ECHOPRT, "ECHOPRT"},
                 {ECHOKE, "ECHOKE"},
                 {FLUSHO, "FLUSHO"},
                 {PENDIN, "PENDIN"},
                 {IEXTEN, "IEXTEN"},
                 {EXTPROC, "EXTPROC"}});
  if (before.c_line != after.c_line) {
    out << "c_line: " << int{before.c_line} << " -> " << int{after.c_line} << "; ";
  }
  // Indexed by position, so the order must be that of Linux's VINTR = 0 to VEOL2 = 16. Slots past
  // the end of the table are shown by number.
  static constexpr const char* kCcNames[] = {
      "VINTR", "VQUIT", "VERASE", "VKILL",    "VEOF",     "VTIME",   "VMIN",   "VSWTC", "VSTART",
      "VSTOP", "VSUSP", "VEOL",   "VREPRINT", "VDISCARD", "VWERASE", "VLNEXT", "VEOL2"};
  for (std::size_t i = 0; i < NCCS; ++i) {
    if (before.c_cc[i] == after.c_cc[i]) continue;
    if (i < std::size(kCcNames)) {
      out << kCcNames[i];
    } else {
      out << "c_cc[" << i << "]";
    }
    out << ": " << int{before.c_cc[i]} << " -> " << int{after.c_cc[i]} << "; ";
  }
  if (cfgetispeed(&before) != cfgetispeed(&after) || cfgetospeed(&before) != cfgetospeed(&after)) {
    out << "speed: " << cfgetispeed(&before) << "/" << cfgetospeed(&before) << " -> "
        << cfgetispeed(&after) << "/" << cfgetospeed(&after) << "; ";
  }
  return out.str();
}

Session::Session(int rows, int columns) : screen_(rows, columns) {
  // The screen hands over bytes for the program in two cases: a key encoded during Press(), and an
  // answer to something the program asked. `pressing_` tells them apart, so that keys are logged
  // as typed and are not held back or rewritten as answers.
  screen_.OnOutput([this](std::string_view bytes) {
    if (pressing_) {
      WriteToMaster(bytes, '<');
    } else {
      Answer(bytes);
    }
  });
  screen_.OnUnknownOsc([this](std::string_view command) { AnswerOsc(command); });
  screen_.OnDcs([this](std::string_view request) { AnswerDcs(request); });
}

void Session::AnswerDcs(std::string_view request) {
  // DECRQSS for the cursor style, as xterm answers it (DECSCUSR's Ps).
  if (answers_ == TerminalAnswers::Nothing || request != "$q q") return;
  // DECSCUSR has a pair of numbers for each shape, the blinking one just below the steady one: 1
  // and 2 for a block, 3 and 4 for an underline, 5 and 6 for a bar. A blinking bar is therefore
  // answered with 5.
  const int shape = screen_.CursorShape();
  const int steady = shape == VTERM_PROP_CURSORSHAPE_UNDERLINE  ? 4
                     : shape == VTERM_PROP_CURSORSHAPE_BAR_LEFT ? 6
                                                                : 2;
  const std::string reply =
      "\x1bP1$r" + std::to_string(screen_.CursorBlinks() ? steady - 1 : steady) + " q\x1b\\";
  WriteToMaster(reply, '=');
}

// Sends up to `count` bytes of the prepared typing ahead of an answer, so the program finds the
// player's keys in its input before the reply it is waiting for. What was sent is removed, so the
// next question goes on from there.
void Session::TypeWhileAsked(std::size_t count) {
  if (typed_while_asked_.empty()) return;
  const std::string keys = typed_while_asked_.substr(0, count);
  typed_while_asked_.erase(0, count);
  Log('#', "the player types while the program waits for the answer");
  WriteToMaster(keys, '<');
}

void Session::Answer(std::string_view bytes) {
  // The rest of the typing goes out here, even when the terminal then stays silent. A colour
  // question takes one byte at a time: with "abc" prepared, two colour questions get "a" and "b"
  // before their answers, and the next answer from the screen follows "c".
  TypeWhileAsked(std::string::npos);
  if (answers_ == TerminalAnswers::Nothing) {
    Log('#', "the terminal keeps its answer to itself: " + Visible(bytes));
    return;
  }
  // libvterm calls itself a VT100; xterm says more.
  if (answers_ == TerminalAnswers::LikeXterm && bytes == "\x1b[?1;2c") {
    bytes = "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";
  }
  WriteToMaster(bytes, '=');
}

void Session::AnswerOsc(std::string_view command) {
  if (answers_ != TerminalAnswers::LikeXterm) return;
  const Theme& theme = screen_.CurrentTheme();
  const Rgb8* colour = command == "10;?"   ? &theme.foreground
                       : command == "11;?" ? &theme.background
                                           : nullptr;
  if (colour == nullptr) return;
  TypeWhileAsked(1);
  // xterm: 16 bits a channel, and the question's terminator (ST here).
  char reply[64];
  // Multiplying by 257 repeats the byte in both halves of the 16 bits: 0x1e becomes 0x1e1e, and
  // 255 becomes 0xffff. The "%.2s" copies the "10" or "11" from the question and reads no further,
  // as a string_view need not end in a null byte.
  std::snprintf(reply, sizeof reply, "\x1b]%.2s;rgb:%04x/%04x/%04x\x1b\\", command.data(),
                colour->red * 257, colour->green * 257, colour->blue * 257);
  WriteToMaster(reply, '=');
}

// Returns a session even when the launch fails; the failure is recorded with the test framework,
// and the session's pid then stays negative.
std::unique_ptr<Session> Session::Start(const std::string& program, StartOptions options) {
  std::unique_ptr<Session> session(new Session(options.rows, options.columns));
  session->Launch(program, options);
  return session;
}

void Session::Launch(const std::string& program, const StartOptions& options) {
  PseudoTerminal terminal;
  std::string error;
  // The size the kernel reports may be set apart from the emulated screen's, for a program that is
  // told one size and drawn on another.
  const auto [reported_rows, reported_columns] =
      options.reported_size.value_or(std::pair{options.rows, options.columns});
  if (!OpenPseudoTerminal(reported_rows, reported_columns, terminal, error)) {
    ADD_FAILURE() << error;
    return;
  }
  master_ = terminal.master;
  slave_ = terminal.slave;
  const char* slave_name = terminal.slave_name.c_str();
  // Taken before the program exists, as the baseline for Report()'s comparison.
  tcgetattr(slave_, &modes_at_start_);

  screen_.SetTheme(options.theme);
  answers_ = options.answers;
  typed_while_asked_ = options.typed_while_asked;
  if (!options.shell_text.empty()) {
    screen_.FeedAll(options.shell_text);
    Log('#', "before the start the terminal shows: " + Visible(options.shell_text));
  }
  // Read after the shell's text has been fed, so that key modes set by that text belong to the
  // baseline and are not held against the program.
  key_modes_at_start_ = screen_.KeyModes();

  std::vector<EnvironmentChange> environment = options.environment;
  std::vector<std::string> preloaded = options.preloaded;
  if (options.time_of_day) {
    faked_clock_ = true;
    const std::vector<EnvironmentChange> fixed = FixedTimeOfDay(*options.time_of_day);
    // First, so that the test's own changes win.
    environment.insert(environment.begin(), fixed.begin(), fixed.end());
    preloaded.push_back(QUORRIN_FAKETIME_LIBRARY);
    AllowRuntimeAfterFaketime(environment);
    Log('#', "the clock stands at " + FakedTime(*options.time_of_day) + " UTC");
  }
  // Placed in front like the clock's variables, so an LD_PRELOAD among the test's own changes is
  // applied later and wins.
  if (!preloaded.empty())
    environment.insert(environment.begin(), {"LD_PRELOAD", PreloadList(preloaded)});
  ProgramCommand command(program, options.arguments, ProgramEnvironment(environment));
  command.ignored_signals = options.ignored_signals;
  ShellPlan plan;
  plan.command = &command;
  plan.slave_name = slave_name;
  if (!options.stderr_path.empty()) {
    plan.stderr_fd =
        open(options.stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (plan.stderr_fd < 0) {
      ADD_FAILURE() << "cannot create " << options.stderr_path << ": " << std::strerror(errno);
      return;
    }
  }
  if (!options.stdout_path.empty()) {
    plan.stdout_fd =
        open(options.stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (plan.stdout_fd < 0) {
      ADD_FAILURE() << "cannot create " << options.stdout_path << ": " << std::strerror(errno);
      return;
    }
  }
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) < 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return;
  }
  plan.report_fd = pipe_fds[1];
  int command_fds[2];
  if (pipe2(command_fds, O_CLOEXEC) < 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return;
  }
  plan.command_fd = command_fds[0];
  plan.close_in_shell[0] = master_;
  plan.close_in_shell[1] = slave_;
  plan.close_in_shell[2] = command_fds[1];

  started_at_ = Clock::now();
  matched_at_ = last_fed_at_ = started_at_;
  shell_pid_ = fork();
  if (shell_pid_ == 0) RunJobShell(plan);
  // The shell now holds the one write end that matters. If ours stayed open, ReadReports would
  // never see end of file after the shell is gone.
  close(pipe_fds[1]);
  close(command_fds[0]);
  commands_ = command_fds[1];
  if (plan.stdout_fd >= 0) close(plan.stdout_fd);
  if (plan.stderr_fd >= 0) close(plan.stderr_fd);
  reports_ = pipe_fds[0];
  if (shell_pid_ < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(errno);
    return;
  }
  Log('!', "started " + program + " on " + slave_name + " at " + std::to_string(options.rows) +
               "x" + std::to_string(options.columns));
  // Waits for the pid, which the signalling methods need. Output that arrives meanwhile is queued
  // but not yet shown, so the first wait of the test still sees it from its first byte.
  const auto deadline = Clock::now() + seconds(10);
  while (pid_ < 0 && reports_ >= 0 && Clock::now() < deadline) ReadMore(deadline);
  if (pid_ < 0) ADD_FAILURE() << "the job-control shell never reported the program's pid";
}

// Ends whatever still runs, then reaps the shell. SIGKILL also ends a stopped program, and it is
// sent to the pid as well in case the program has left its group. The check on `pid_` matters
// because kill() with -1 addresses every process we may signal. Once the status is known the shell
// is left to exit by itself.
Session::~Session() {
  if (pid_ > 0 && !status_) {
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
  }
  if (shell_pid_ > 0) {
    if (!status_) kill(shell_pid_, SIGKILL);
    waitpid(shell_pid_, nullptr, 0);
  }
  for (const int fd : {master_, slave_, reports_, commands_}) {
    if (fd >= 0) close(fd);
  }
  // libfaketime's shared memory and semaphore, named by the program's pid,
  // which it removes itself only when it exits normally.
  if (faked_clock_ && pid_ > 0) {
    const std::string pid = std::to_string(pid_);
    shm_unlink(("/faketime_shm_" + pid).c_str());
    sem_unlink(("/faketime_sem_" + pid).c_str());
  }
}

void Session::StopFromShell() {
  Log('!', "the shell takes the terminal back, then stops the program's group");
  WriteAll(commands_, &kCommandStop, 1);
}

void Session::Foreground() {
  Log('!', "fg: the shell gives the program's group the terminal and continues it");
  WriteAll(commands_, &kCommandForeground, 1);
}

void Session::Log(char kind, std::string text) {
  log_.push_back(LogEntry{Clock::now(), kind, std::move(text)});
}

void Session::Note(std::string_view text) {
  Log('#', std::string(text));
}

// Blocks until the program's input has taken all the bytes, or fails the test after 30 seconds.
// The log keeps the first 200 bytes: a paste of 250 ends in "... (250 bytes)".
void Session::WriteToMaster(std::string_view bytes, char kind) {
  constexpr std::size_t kLogged = 200;
  Log(kind, bytes.size() <= kLogged ? Visible(bytes)
                                    : Visible(bytes.substr(0, kLogged)) + "... (" +
                                          std::to_string(bytes.size()) + " bytes)");
  // Long enough for a paste the program reads only as the game goes on.
  const auto deadline = Clock::now() + seconds(30);
  while (!bytes.empty()) {
    const ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) {
      ADD_FAILURE() << "writing to the terminal: " << std::strerror(errno);
      return;
    }
    if (Clock::now() >= deadline) {
      ADD_FAILURE() << "the program has not read its input for 30 s";
      return;
    }
    // The input queue is full: keep taking output so the program can go on.
    pollfd fd{master_, POLLIN | POLLOUT, 0};
    poll(&fd, 1, MillisecondsUntil(deadline));
    // A program that is blocked writing output would never get round to its input, and both sides
    // would wait for each other. ReadOutput just queues and does not feed the screen, so this also
    // works when the screen itself called us for an answer.
    if (fd.revents & POLLIN) ReadOutput();
  }
}

void Session::Type(std::string_view bytes) {
  WriteToMaster(bytes, '<');
}

// The screen turns the key into bytes, and its output callback runs inside this call, while
// `pressing_` is set.
void Session::Press(VTermKey key, VTermModifier modifiers) {
  pressing_ = true;
  screen_.Press(key, modifiers);
  pressing_ = false;
}

void Session::Signal(int signal) {
  Log('!', "kill -" + SignalName(signal) + " " + std::to_string(pid_));
  if (pid_ > 0) kill(pid_, signal);
}

void Session::SignalGroup(int signal) {
  Log('!', "kill -" + SignalName(signal) + " -" + std::to_string(pid_) + " (process group)");
  if (pid_ > 0) kill(-pid_, signal);
}

void Session::StopOutput() {
  // Output written so far is shown first, so that what comes later is known to have been held back
  // by the stop.
  CatchUp();
  Log('!', "the terminal stops taking output");
  tcflow(slave_, TCOOFF);
}

void Session::ResumeOutput() {
  Log('!', "the terminal takes output again");
  tcflow(slave_, TCOON);
}

void Session::Resize(int rows, int columns) {
  // What was drawn for the old size must reach the screen while it still has that size. The screen
  // then changes before the kernel's size does, because SIGWINCH may make the program redraw at
  // once.
  CatchUp();
  Log('!', "window resized to " + std::to_string(rows) + "x" + std::to_string(columns));
  screen_.Resize(rows, columns);
  SetWindowSize(master_, rows, columns);
}

void Session::ReportSize(int rows, int columns) {
  CatchUp();
  Log('!', "the window reports " + std::to_string(rows) + "x" + std::to_string(columns));
  // Unlike Resize(), this leaves the emulated screen as it is and changes just what the program is
  // told.
  SetWindowSize(master_, rows, columns);
}

void Session::HangUp() {
  CatchUp();
  Log('!', "the terminal window is closed");
  close(master_);
  // poll() skips a negative descriptor, so waits go on through the report pipe alone and can still
  // see how the program ends.
  master_ = -1;
}

void Session::WriteAsOtherProgram(std::string_view text) {
  Log('!', "another program writes to the terminal: " + Visible(text));
  WriteAll(slave_, text.data(), text.size());
}

termios Session::Modes() const {
  termios modes{};
  tcgetattr(slave_, &modes);
  return modes;
}

// Takes one read's worth of output and queues it with its arrival time. False means there is
// nothing to read now, the terminal is gone or the read failed; loops use it to stop.
bool Session::ReadOutput() {
  char buffer[65536];
  const ssize_t n = read(master_, buffer, sizeof buffer);
  if (n <= 0) return false;
  queued_.push_back(Chunk{Clock::now(), std::string(buffer, static_cast<std::size_t>(n))});
  received_ += queued_.back().bytes;
  Log('>', Visible(queued_.back().bytes));
  return true;
}

void Session::HandleStatus(int status) {
  Log('!', "the program " + DescribeStatus(status));
  // A stop clears `continued_` and a continuation clears `stopped_`, so the two flags give the
  // latest change and WaitForContinue() after a new stop does not succeed on an old continuation.
  if (WIFSTOPPED(status)) {
    stopped_ = true;
    continued_ = false;
  } else if (WIFCONTINUED(status)) {
    stopped_ = false;
    continued_ = true;
  } else {
    status_ = status;
    // Everything it wrote before it ended can be read now: a read of the
    // master first pushes what the kernel still holds in its buffers.
    while (ReadOutput()) {
    }
    drained_ = true;
  }
}

// Called when poll() has found the pipe ready, and reads once, because the pipe is a blocking one
// and a second read could hang.
void Session::ReadReports() {
  char buffer[256];
  const ssize_t n = read(reports_, buffer, sizeof buffer);
  if (n <= 0) {
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    close(reports_);
    reports_ = -1;
    if (!status_) {
      Log('!', "the job-control shell ended without the program's status");
      // No status will come any more. Marking the output as drained ends the waits now instead of
      // at their timeouts, and WaitForExit() returns no value.
      drained_ = true;
    }
    return;
  }
  report_buffer_.append(buffer, static_cast<std::size_t>(n));
  // A read may end in the middle of a record. With 8-byte records, 12 bytes yield one report and
  // leave 4 in the buffer for the next read.
  while (report_buffer_.size() >= sizeof(ShellReport)) {
    ShellReport report{};
    std::memcpy(&report, report_buffer_.data(), sizeof report);
    report_buffer_.erase(0, sizeof report);
    if (report.kind == kStarted) {
      pid_ = report.value;
      Log('!', "the program runs as pid " + std::to_string(pid_));
    } else {
      HandleStatus(report.value);
    }
  }
}

void Session::ReadMore(Clock::time_point deadline) {
  pollfd fds[2] = {{master_, POLLIN, 0}, {reports_, POLLIN, 0}};
  const nfds_t count = reports_ >= 0 ? 2 : 1;
  if (poll(fds, count, MillisecondsUntil(deadline)) <= 0) return;
  // Any event counts, not just POLLIN, so that a hang-up or an error is read and dealt with too.
  // Output is taken before reports, which keeps the log close to the order of events.
  if (fds[0].revents != 0) ReadOutput();
  if (count == 2 && fds[1].revents != 0) ReadReports();
}

// Shows queued output until `done` holds, and leaves the rest in the queue for the next wait.
// `done` is asked again when Feed() returns true, not after each byte.
bool Session::FeedQueued(const std::function<bool()>& done) {
  while (!queued_.empty()) {
    // This reference is held while Feed() may lead to an answer, and WriteToMaster may then add
    // chunks at the back of the queue. The container must therefore keep references to its front
    // valid when it grows.
    Chunk& chunk = queued_.front();
    while (chunk.next < chunk.bytes.size()) {
      const auto byte = static_cast<unsigned char>(chunk.bytes[chunk.next++]);
      last_fed_at_ = chunk.at;
      ++bytes_shown_;
      if (screen_.Feed(byte) && done && done()) return true;
    }
    queued_.pop_front();
  }
  return false;
}

// Alternates between showing and reading until `done` holds, the program's last output has been
// shown, or time is up. Without `done` it runs to one of the last two.
bool Session::Pump(Clock::time_point deadline, const std::function<bool()>& done) {
  for (;;) {
    if (done && done()) return true;
    if (FeedQueued(done)) return true;
    // Asked again after feeding, for conditions that depend on something other than the screen.
    // The end of the program is checked after the queue has been shown, so a condition met by its
    // last bytes still counts.
    if (done && done()) return true;
    if (drained_ || Clock::now() >= deadline) return false;
    ReadMore(deadline);
  }
}

// Shows what is queued, then everything that can be read now, without waiting. A condition that a
// later wait looks for may thus already be met or overwritten.
void Session::CatchUp() {
  FeedQueued(nullptr);
  while (ReadOutput()) {
  }
  FeedQueued(nullptr);
}

testing::AssertionResult Session::WaitFor(std::string_view what, const std::function<bool()>& done,
                                          Clock::duration timeout) {
  Log('#', "wait for " + std::string(what));
  if (Pump(Clock::now() + timeout, done)) {
    // The arrival time of the chunk that was fed last, not the time of this check, so measured
    // delays leave out the time spent on emulation.
    matched_at_ = last_fed_at_;
    return testing::AssertionSuccess();
  }
  const double waited = std::chrono::duration<double>(timeout).count();
  Log('#', "gave up waiting for " + std::string(what));
  return testing::AssertionFailure() << "did not see " << what
                                     << (status_ ? " before the program " + DescribeStatus(*status_)
                                                 : " within " + std::to_string(waited) + " s");
}

std::optional<int> Session::WaitForExit(Clock::duration timeout) {
  Log('#', "wait for the program to end");
  Pump(Clock::now() + timeout, nullptr);
  if (!drained_) {
    Log('#', "gave up waiting for the program to end");
    return std::nullopt;
  }
  return status_;
}

testing::AssertionResult Session::WaitForStop(Clock::duration timeout) {
  Log('#', "wait for the program to stop");
  const bool stopped = Pump(Clock::now() + timeout, [this] { return stopped_; });
  // The stop is reported apart from the output, so what the program wrote before it, such as
  // restoring the screen, may still be unread.
  CatchUp();
  if (stopped) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "the program did not stop";
}

testing::AssertionResult Session::WaitForContinue(Clock::duration timeout) {
  Log('#', "wait for the program to continue");
  const bool going = Pump(Clock::now() + timeout, [this] { return continued_; });
  if (going) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "the program did not continue";
}

std::string Session::Report() const {
  std::ostringstream out;
  out << "----- emulated screen -----\n" << screen_.Dump();
  std::size_t unshown = 0;
  // Bytes left behind when a wait ended in the middle of the queue; the screen above does not
  // include them, though the log does.
  for (const auto& chunk : queued_) unshown += chunk.bytes.size() - chunk.next;
  if (unshown > 0) out << unshown << " bytes received after this moment are not shown\n";
  out << "program: "
      << (status_    ? DescribeStatus(*status_)
          : stopped_ ? "stopped"
                     : "running")
      << "\n";
  if (slave_ >= 0) {
    const std::string diff = DescribeModesDifference(modes_at_start_, Modes());
    out << "terminal modes now: " << (diff.empty() ? "as at the start" : diff) << "\n";
  }
  out << "----- log: seconds from the start; < typed, > written by the program, = answered by the "
         "terminal, ! event, # test step -----\n";
  constexpr std::size_t kShown = 400;
  // Keeps the newest entries: with 1000 in the log, the first 600 are left out and their number is
  // given.
  const std::size_t first = log_.size() > kShown ? log_.size() - kShown : 0;
  if (first > 0) out << "(" << first << " earlier entries left out)\n";
  for (std::size_t i = first; i < log_.size(); ++i) {
    const auto& entry = log_[i];
    char time[32];
    std::snprintf(time, sizeof time, "%9.4f",
                  std::chrono::duration<double>(entry.at - started_at_).count());
    out << time << " " << entry.kind << " " << entry.text << "\n";
  }
  return out.str();
}

// Runs the program with empty input and both outputs on pipes, until it has exited and both pipes
// are closed, or until the timeout. A descendant that keeps a pipe open therefore prolongs the
// run.
DetachedRun RunWithoutTerminal(const std::string& program, Clock::duration timeout) {
  DetachedRun run;
  const ProgramCommand command(program, {}, ProgramEnvironment());
  int out_pipe[2];
  int err_pipe[2];
  if (pipe2(out_pipe, O_CLOEXEC) < 0 || pipe2(err_pipe, O_CLOEXEC) < 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return run;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();  // a new session has no controlling terminal
    const int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    ExecProgram(command);
  }
  // Our copies of the write ends must go, or the reads below would never reach end of file.
  close(out_pipe[1]);
  close(err_pipe[1]);
  if (pid < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(errno);
    close(out_pipe[0]);
    close(err_pipe[0]);
    return run;
  }
  // A pidfd becomes readable when the process ends, so one poll() can wait for the output and the
  // exit together. A kernel without the call gives -1, which the loop handles separately.
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  int fds[2] = {out_pipe[0], err_pipe[0]};
  std::string* sinks[2] = {&run.out, &run.err};
  const auto deadline = Clock::now() + timeout;
  bool exited = false;
  while ((fds[0] >= 0 || fds[1] >= 0 || !exited) && Clock::now() < deadline) {
    if (pidfd < 0 && fds[0] < 0 && fds[1] < 0) {
      // No pidfd: both streams closed, so the program is all but gone.
      int status = 0;
      if (waitpid(pid, &status, 0) == pid) run.status = status;
      exited = true;
      break;
    }
    // Finished entries are -1, which poll() ignores. The pidfd stays readable after the exit and
    // would otherwise make the loop spin while a pipe is still open.
    pollfd polled[3] = {{fds[0], POLLIN, 0}, {fds[1], POLLIN, 0}, {exited ? -1 : pidfd, POLLIN, 0}};
    if (poll(polled, 3, MillisecondsUntil(deadline)) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (polled[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i], buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else {
        // End of file and a read error are treated alike: the stream is finished.
        close(fds[i]);
        fds[i] = -1;
      }
    }
    if (polled[2].revents != 0) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        run.status = status;
        exited = true;
      }
    }
  }
  // On a timeout the program is killed and reaped, and `run.status` is not set, which tells this
  // case from a normal end. The output collected so far is still returned.
  if (!exited) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  for (int fd : fds) {
    if (fd >= 0) close(fd);
  }
  if (pidfd >= 0) close(pidfd);
  return run;
}

}  // namespace quorrin::e2e
