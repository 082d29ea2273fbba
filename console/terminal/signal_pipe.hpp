// Turns the signals the console cares about into one flag a signal and a
// wake-up byte on a pipe, so that the main loop sees them in the same wait
// as the keys. A flag cannot overflow: however many SIGWINCH arrive, a
// SIGTERM behind them is still seen, and repeated stops and continues leave
// only the last of them. The handlers only store to lock-free atomics and
// write(), which are async-signal-safe.
#pragma once

#include <csignal>
#include <cstdint>

namespace quorrin {

// What arrived since the last look.
struct ArrivedSignals {
  enum class Job : std::uint8_t { None, Stop, Continue };

  bool interrupt = false;  // SIGINT: the break key
  int terminating = 0;     // a signal that ends the program; 0 for none
  Job job = Job::None;     // the last stop (SIGTSTP, SIGTTIN, SIGTTOU) or SIGCONT
  bool resized = false;    // SIGWINCH

  bool Any() const { return interrupt || terminating != 0 || job != Job::None || resized; }
  // Adds what arrived after these.
  void Add(const ArrivedSignals& later);
};

class SignalPipe {
 public:
  // Installs the handlers, except for signals that the program inherited
  // as ignored, which stay ignored; false (with errno set) if the pipe
  // cannot be made or a handler cannot be installed.
  bool Install();
  // Puts back the dispositions found at Install().
  void Uninstall();

  // Readable while something has arrived that Take() has not seen.
  int ReadFd() const;
  ArrivedSignals Take();

  // Stops the process as SIGTSTP's default action does, once however many
  // SIGTSTP arrive meanwhile, and returns once it is continued, catching
  // SIGTSTP again; the SIGCONT that ended the stop is not taken. A SIGCONT
  // that arrives after the last Take() and before the stop takes effect
  // cancels it, as the last job-control signal leaves the process running.
  void StopHere();
};

// Ends the process by `signal` as if it had never been caught: its default
// action, unblocked. One the program inherited as ignored ends it with
// 128 + its number, as a shell reports it.
[[noreturn]] void DieOf(int signal);

}  // namespace quorrin
