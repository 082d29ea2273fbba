/*
 * Starts a program on its own pseudo-terminal and plays the terminal's part for it: typing,
 * resizing, stalling output and collecting what comes back. Start forks the child and learns over
 * a pipe when it reached exec; Read then stamps each piece of output with the monotonic clock that
 * Type also uses, so the two can be subtracted. Read also hides and answers the program's one
 * question about the background. The wait methods share reaped_, which keeps a pid from being
 * signalled or waited for after it has been collected.
 */
#include "bench/pty_program.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>

#include "testing/pty/pseudo_terminal.hpp"

namespace quorrin::bench {

Nanos Now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return Nanos{now.tv_sec} * kSecond + now.tv_nsec;
}

std::unique_ptr<PtyProgram> PtyProgram::Start(const std::string& program, int rows, int columns,
                                              std::string& error, const TerminalSide& side) {
  std::unique_ptr<PtyProgram> self(new PtyProgram);
  // Made ready now and sent by AnswerQuestion when the question appears: the colour first, then
  // the reply to the fence.
  self->answer_ =
      "\x1b]11;rgb:" + side.background + "\x1b\\" + "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";
  e2e::PseudoTerminal terminal;
  if (!e2e::OpenPseudoTerminal(rows, columns, terminal, error)) return nullptr;
  // The program opens the slave itself; closing it here lets the master
  // see the program's end.
  close(terminal.slave);
  self->master_ = terminal.master;
  self->slave_name_ = terminal.slave_name;

  // Everything the child needs is made before the fork: other threads may
  // hold locks, so after it the child only makes system calls.
  const e2e::ProgramCommand command(program, {}, e2e::ProgramEnvironment({{"TERM", side.term}}));
  int stamp[2];
  // O_CLOEXEC matters with several threads starting programs: a copy of the write end kept past
  // another child's exec would hold off the end of file awaited below.
  if (pipe2(stamp, O_CLOEXEC) < 0) {
    error = std::string("pipe: ") + std::strerror(errno);
    return nullptr;
  }

  self->pid_ = fork();
  if (self->pid_ == 0) {
    const int tty = e2e::TakeControllingTerminal(terminal.slave_name.c_str());
    if (tty < 0) _exit(126);
    dup2(tty, 0);
    dup2(tty, 1);
    dup2(tty, 2);
    e2e::ExecProgram(command, stamp[1]);
  }
  // The parent's write end must go before the read, or a child that dies early would leave the
  // read waiting for ever.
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
        // Done at once, because the program may be waiting for the answer before it writes more.
        // It can also leave chunks empty again.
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
  // The colour, anything else asked beside it (the cursor style, which is
  // left unanswered, as a terminal that does not know DECRQSS does), and
  // the fence.
  constexpr std::string_view Colour = "\x1b]11;?\x1b\\";
  constexpr std::string_view Fence = "\x1b[c";
  if (answer_.empty()) return;
  std::string& bytes = chunks.back().bytes;
  const auto at = bytes.find(Colour);
  if (at == std::string::npos) return;
  const auto fence = bytes.find(Fence, at + Colour.size());
  if (fence == std::string::npos) return;
  Type(answer_);
  // Clearing answer_ makes this a one-time exchange; a later question stays in the output as
  // ordinary bytes.
  answer_.clear();
  bytes.erase(at, fence + Fence.size() - at);
  if (bytes.empty()) chunks.pop_back();
}

Nanos PtyProgram::Type(std::string_view bytes) {
  const Nanos at = Now();
  e2e::WriteAll(master_, bytes.data(), bytes.size());
  return at;
}

void PtyProgram::Resize(int rows, int columns) {
  e2e::SetWindowSize(master_, rows, columns);
}

bool PtyProgram::StopOutput() {
  // O_NOCTTY keeps this process from taking the terminal as its own. While slave_ is open the
  // master sees no hang-up, so the program's end must be learnt from WaitExit.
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
  // The program ended instead, and this waitpid collected it, so its pid may be reused from now
  // on.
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
