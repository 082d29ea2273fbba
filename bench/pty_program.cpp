#include "bench/pty_program.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>

extern char** environ;

namespace quorrin::bench {
namespace {

bool DrawingVariable(std::string_view entry) {
  for (std::string_view name :
       {"TERM=", "COLORTERM=", "NO_COLOR=", "COLUMNS=", "LINES=", "LANG=", "LANGUAGE=", "LC_"}) {
    if (entry.starts_with(name)) return true;
  }
  return false;
}

// Our environment without what changes how a program draws, plus an xterm
// and a UTF-8 locale: the same as the end-to-end tests use.
std::vector<std::string> ProgramEnvironment(const std::string& term) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (!DrawingVariable(*entry)) env.emplace_back(*entry);
  }
  env.emplace_back("TERM=" + term);
  env.emplace_back("LANG=C.UTF-8");
  env.emplace_back("LC_ALL=C.UTF-8");
  return env;
}

}  // namespace

Nanos Now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return Nanos{now.tv_sec} * kSecond + now.tv_nsec;
}

std::unique_ptr<PtyProgram> PtyProgram::Start(const std::string& program, int rows, int columns,
                                              std::string& error, const TerminalSide& side) {
  std::unique_ptr<PtyProgram> self(new PtyProgram);
  self->answer_ =
      "\x1b]11;rgb:" + side.background + "\x1b\\" + "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";
  self->master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  char slave_name[128] = {};
  if (self->master_ < 0 || grantpt(self->master_) < 0 || unlockpt(self->master_) < 0 ||
      ptsname_r(self->master_, slave_name, sizeof slave_name) != 0) {
    error = std::string("cannot open a pseudo-terminal: ") + std::strerror(errno);
    return nullptr;
  }
  {
    // The kernel's default modes, as a shell leaves them, in a UTF-8 locale.
    const int slave = open(slave_name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios modes{};
    if (slave < 0 || tcgetattr(slave, &modes) < 0) {
      error = std::string("cannot open ") + slave_name + ": " + std::strerror(errno);
      if (slave >= 0) close(slave);
      return nullptr;
    }
    modes.c_iflag |= IUTF8;
    tcsetattr(slave, TCSANOW, &modes);
    close(slave);
  }
  self->slave_name_ = slave_name;
  self->Resize(rows, columns);
  fcntl(self->master_, F_SETFL, fcntl(self->master_, F_GETFL) | O_NONBLOCK);

  // Everything the child needs is made before the fork: other threads may
  // hold locks, so after it the child only makes system calls.
  const std::vector<std::string> env = ProgramEnvironment(side.term);
  std::vector<char*> envp;
  for (const std::string& var : env) envp.push_back(const_cast<char*>(var.c_str()));
  envp.push_back(nullptr);
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  int stamp[2];
  if (pipe2(stamp, O_CLOEXEC) < 0) {
    error = std::string("pipe: ") + std::strerror(errno);
    return nullptr;
  }

  self->pid_ = fork();
  if (self->pid_ == 0) {
    for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    setsid();
    const int tty = open(slave_name, O_RDWR);
    if (tty < 0 || ioctl(tty, TIOCSCTTY, 0) < 0) _exit(126);
    dup2(tty, 0);
    dup2(tty, 1);
    dup2(tty, 2);
    // Only the stamp pipe (close-on-exec) stays open past 0..2.
    if (stamp[1] > 3) close_range(3, static_cast<unsigned>(stamp[1]) - 1, 0);
    close_range(static_cast<unsigned>(stamp[1]) + 1, ~0U, 0);
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const Nanos at = Nanos{now.tv_sec} * kSecond + now.tv_nsec;
    if (write(stamp[1], &at, sizeof at) != sizeof at) _exit(125);
    execve(argv[0], argv, envp.data());
    _exit(127);
  }
  close(stamp[1]);
  if (self->pid_ < 0) {
    close(stamp[0]);
    error = std::string("fork: ") + std::strerror(errno);
    return nullptr;
  }
  Nanos at = 0;
  ssize_t n;
  do {
    n = read(stamp[0], &at, sizeof at);
  } while (n < 0 && errno == EINTR);
  close(stamp[0]);
  if (n != sizeof at) {
    error = "the child did not get as far as exec";
    return nullptr;
  }
  self->exec_at_ = at;
  return self;
}

PtyProgram::~PtyProgram() {
  if (pid_ > 0 && !reaped_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (slave_ >= 0) close(slave_);
  if (master_ >= 0) close(master_);
}

std::optional<std::vector<Chunk>> PtyProgram::Read(Nanos deadline) {
  std::vector<Chunk> chunks;
  while (true) {
    const Nanos left = deadline - Now();
    if (left <= 0) return chunks;
    timespec timeout{static_cast<time_t>(left / kSecond), static_cast<long>(left % kSecond)};
    pollfd fd{master_, POLLIN, 0};
    const int ready = ppoll(&fd, 1, &timeout, nullptr);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return chunks;
    while (true) {
      char buffer[4096];
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n > 0) {
        chunks.push_back(Chunk{Now(), std::string(buffer, static_cast<std::size_t>(n))});
        AnswerQuestion(chunks);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EAGAIN) {
        if (!chunks.empty()) return chunks;
        break;  // it was only the question: wait on
      }
      // EIO: every slave descriptor is closed, the program has ended.
      if (chunks.empty()) return std::nullopt;
      return chunks;
    }
  }
}

void PtyProgram::AnswerQuestion(std::vector<Chunk>& chunks) {
  constexpr std::string_view Question = "\x1b]11;?\x1b\\\x1b[c";
  if (answer_.empty()) return;
  std::string& bytes = chunks.back().bytes;
  const auto at = bytes.find(Question);
  if (at == std::string::npos) return;
  Type(answer_);
  answer_.clear();
  bytes.erase(at, Question.size());
  if (bytes.empty()) chunks.pop_back();
}

Nanos PtyProgram::Type(std::string_view bytes) {
  const Nanos at = Now();
  while (!bytes.empty()) {
    const ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return at;
}

void PtyProgram::Resize(int rows, int columns) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ioctl(master_, TIOCSWINSZ, &size);
}

bool PtyProgram::StopOutput() {
  if (slave_ < 0) slave_ = open(slave_name_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  return slave_ >= 0 && tcflow(slave_, TCOOFF) == 0;
}

void PtyProgram::ResumeOutput() {
  if (slave_ >= 0) tcflow(slave_, TCOON);
}

void PtyProgram::Signal(int signal) {
  if (pid_ > 0 && !reaped_) kill(pid_, signal);
}

bool PtyProgram::WaitStopped() {
  int status = 0;
  if (reaped_ || waitpid(pid_, &status, WUNTRACED) != pid_) return false;
  if (WIFSTOPPED(status)) return true;
  reaped_ = true;
  return false;
}

bool PtyProgram::WaitContinued() {
  int status = 0;
  if (reaped_ || waitpid(pid_, &status, WCONTINUED) != pid_) return false;
  if (WIFCONTINUED(status)) return true;
  reaped_ = true;
  return false;
}

int PtyProgram::WaitExit() {
  int status = 0;
  if (reaped_) return -1;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  reaped_ = true;
  return status;
}

}  // namespace quorrin::bench
