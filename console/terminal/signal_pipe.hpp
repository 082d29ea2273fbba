// Turns the signals the console cares about into bytes on a pipe, so that
// the main loop sees them in the same poll() as the keys. The handlers do
// nothing but write(), which is async-signal-safe.
#pragma once

#include <csignal>
#include <vector>

namespace quorrin {

class SignalPipe {
 public:
  // Installs the handlers; false (with errno set) if the pipe cannot be made.
  bool Install();
  // Puts back the dispositions found at Install().
  void Uninstall();

  int ReadFd() const;
  // The signals that arrived since the last call, in order.
  std::vector<int> Take();

  // Sets one signal back to its disposition from before Install().
  void Default(int signal);
  // Catches it again after Default().
  void Catch(int signal);
};

// Signals that end the program with 128 + their number.
bool IsTerminating(int signal);

}  // namespace quorrin
