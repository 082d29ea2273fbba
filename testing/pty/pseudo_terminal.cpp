/*
 * Opens and sizes pseudo-terminals and carries a forked child to the program it is to become. The
 * parent builds the environment and a ProgramCommand first, since these allocate memory; the child
 * then uses only TakeControllingTerminal, ExecProgram and the write helpers, which keep to system
 * calls and simple string functions. Descriptors are opened close-on-exec, except the child's own
 * terminal, which ExecProgram closes if it lies above 2.
 */
#include "testing/pty/pseudo_terminal.hpp"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string_view>

extern char** environ;

namespace quorrin::e2e {
namespace {

bool DrawingVariable(std::string_view name) {
  return name == "TERM" || name == "COLORTERM" || name == "NO_COLOR" || name == "COLUMNS" ||
         name == "LINES" || name == "LANG" || name == "LANGUAGE" || name.starts_with("LC_");
}

}  // namespace

// A short write moves on by what was taken and an interrupted one is tried again. Any other
// failure ends the loop without telling the caller.
void WriteAll(int fd, const void* data, std::size_t length) {
  const char* bytes = static_cast<const char*>(data);
  while (length > 0) {
    const ssize_t n = write(fd, bytes, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes += n;
    length -= static_cast<std::size_t>(n);
  }
}

void Say(const char* text) {
  WriteAll(2, text, std::strlen(text));
}

std::vector<std::string> ProgramEnvironment(const std::vector<EnvironmentChange>& changes) {
  std::vector<std::pair<std::string, std::string>> vars;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    const auto equals = text.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string name(text.substr(0, equals));
    if (DrawingVariable(name)) continue;
    vars.emplace_back(name, std::string(text.substr(equals + 1)));
  }
  vars.emplace_back("TERM", "xterm-256color");
  vars.emplace_back("LANG", "C.UTF-8");
  vars.emplace_back("LC_ALL", "C.UTF-8");
  // Not a structured binding: clang 14 cannot capture one in a lambda.
  for (const auto& change : changes) {
    const std::string& name = change.first;
    // Removing the name first keeps it from appearing twice, so the last change to a name wins:
    // A=1 followed by A=2 leaves just A=2.
    std::erase_if(vars, [&](const auto& var) { return var.first == name; });
    if (change.second) vars.emplace_back(name, *change.second);
  }
  std::vector<std::string> env;
  for (const auto& [name, value] : vars) env.push_back(name + "=" + value);
  return env;
}

bool OpenPseudoTerminal(int rows, int columns, PseudoTerminal& terminal, std::string& error) {
  const auto fail = [&](std::string message) {
    // The message is made before the descriptors are closed, because close() may overwrite errno.
    error = std::move(message) + ": " + std::strerror(errno);
    for (int* fd : {&terminal.master, &terminal.slave}) {
      if (*fd >= 0) close(*fd);
      *fd = -1;
    }
    return false;
  };
  // O_NOCTTY keeps the terminal from becoming the caller's own controlling terminal.
  terminal.master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  char slave_name[128] = {};
  if (terminal.master < 0 || grantpt(terminal.master) < 0 || unlockpt(terminal.master) < 0 ||
      ptsname_r(terminal.master, slave_name, sizeof slave_name) != 0) {
    return fail("cannot open a pseudo-terminal");
  }
  terminal.slave_name = slave_name;
  terminal.slave = open(slave_name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios modes{};
  if (terminal.slave < 0 || tcgetattr(terminal.slave, &modes) < 0) {
    return fail(std::string("cannot open ") + slave_name);
  }
  modes.c_iflag |= IUTF8;
  tcsetattr(terminal.slave, TCSANOW, &modes);
  SetWindowSize(terminal.master, rows, columns);
  // With this flag a read of the master returns at once when there is no output, so a caller can
  // read until nothing is left.
  fcntl(terminal.master, F_SETFL, fcntl(terminal.master, F_GETFL) | O_NONBLOCK);
  return true;
}

void SetWindowSize(int master, int rows, int columns) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ioctl(master, TIOCSWINSZ, &size);
}

ProgramCommand::ProgramCommand(const std::string& program,
                               const std::vector<std::string>& arguments,
                               const std::vector<std::string>& environment)
    : envp_strings_(environment) {
  argv_strings_.push_back(program);
  argv_strings_.insert(argv_strings_.end(), arguments.begin(), arguments.end());
  // The strings are complete, so the pointers into them stay valid.
  for (std::string& argument : argv_strings_) argv_.push_back(argument.data());
  // execve() finds the end of each list by its null pointer.
  argv_.push_back(nullptr);
  for (std::string& var : envp_strings_) envp_.push_back(var.data());
  envp_.push_back(nullptr);
}

int TakeControllingTerminal(const char* slave_name) {
  // Only a session leader without a controlling terminal can take one, so the new session has to
  // come first.
  setsid();
  const int tty = open(slave_name, O_RDWR);
  if (tty < 0 || ioctl(tty, TIOCSCTTY, 0) < 0) return -1;
  return tty;
}

void ExecProgram(const ProgramCommand& command, int stamp_fd) {
  // Ignored signals stay ignored across execve(), so each is reset here before the command's own
  // list is applied. The kernel refuses the change for SIGKILL and SIGSTOP, which does no harm.
  for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);
  for (int sig : command.ignored_signals) signal(sig, SIG_IGN);
  const rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if (stamp_fd < 0) {
    close_range(3, ~0U, 0);
  } else {
    // With stamp_fd 5 this closes 3 to 4 and the next call closes 6 upwards. With 3 there is
    // nothing below it to close, and the range 3 to 2 would be invalid.
    if (stamp_fd > 3) close_range(3, static_cast<unsigned>(stamp_fd) - 1, 0);
    close_range(static_cast<unsigned>(stamp_fd) + 1, ~0U, 0);
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const std::int64_t at = std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
    if (write(stamp_fd, &at, sizeof at) != sizeof at) _exit(125);
  }
  // execve() comes back only when it fails, so what follows is the error path.
  execve(command.Program(), command.Argv(), command.Envp());
  Say("cannot start the program: ");
  Say(std::strerror(errno));
  Say("\n");
  _exit(127);
}

}  // namespace quorrin::e2e
