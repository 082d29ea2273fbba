// Runs one program on a pseudo-terminal of its own and hands back what it
// writes as chunks stamped with their arrival time at the master.
//
// The program is the pty's session leader and its own foreground process
// group, so it opens /dev/tty and gets SIGWINCH from a resize. There is no
// job-control shell: the benchmarks stop a program with SIGSTOP, which needs
// none.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorrin::bench {

// Nanoseconds on CLOCK_MONOTONIC.
using Nanos = std::int64_t;
Nanos Now();
inline constexpr Nanos kMicro = 1'000;
inline constexpr Nanos kMilli = 1'000'000;
inline constexpr Nanos kSecond = 1'000'000'000;

struct Chunk {
  Nanos at = 0;  // when read() returned it
  std::string bytes;
};

// The terminal the program finds: its TERM and the background it reports
// when asked (OSC 11, answered at once together with DA1, as xterm does).
struct TerminalSide {
  std::string term = "xterm-256color";
  std::string background = "0000/0000/0000";  // rgb: channels
};

class PtyProgram {
 public:
  // Starts `program` on a new pty of that size, in an xterm's environment
  // with a UTF-8 locale; nullptr with `error` set on failure.
  static std::unique_ptr<PtyProgram> Start(const std::string& program, int rows, int columns,
                                           std::string& error, const TerminalSide& side = {});
  // Kills the program if it still runs and reaps it.
  ~PtyProgram();
  PtyProgram(const PtyProgram&) = delete;
  PtyProgram& operator=(const PtyProgram&) = delete;

  pid_t Pid() const { return pid_; }
  // The child's clock just before it called execve.
  Nanos ExecAt() const { return exec_at_; }

  // Blocks in ppoll until output arrives or `deadline` passes, then reads
  // everything there is. Empty when the deadline passed first; nullopt once
  // the program has closed the terminal (it ended).
  std::optional<std::vector<Chunk>> Read(Nanos deadline);
  // Types bytes; the time just before the write.
  Nanos Type(std::string_view bytes);
  void Resize(int rows, int columns);
  // The terminal stops taking the program's output (a stalled connection):
  // its writes block until ResumeOutput().
  bool StopOutput();
  void ResumeOutput();
  void Signal(int signal);
  // Blocks until the program has stopped / continued / ended (its status).
  bool WaitStopped();
  bool WaitContinued();
  int WaitExit();

 private:
  PtyProgram() = default;

  int master_ = -1;
  int slave_ = -1;  // opened for StopOutput()
  std::string slave_name_;
  pid_t pid_ = -1;
  bool reaped_ = false;
  Nanos exec_at_ = 0;
  // The answer to the question for the background, until it is asked.
  std::string answer_;
  // Takes the question out of what the program wrote (it is no output to
  // the screen) and answers it.
  void AnswerQuestion(std::vector<Chunk>& chunks);
};

}  // namespace quorrin::bench
