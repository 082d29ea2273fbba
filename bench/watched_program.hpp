// A program on a pty whose output is shown on libvterm byte by byte, each
// byte stamped with the arrival time of the chunk it came in, so that the
// moment a screen state first appears is known even when the bytes that
// make it and the ones that undo it arrive together.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "bench/pty_program.hpp"
#include "testing/pty/emulated_screen.hpp"

namespace quorrin::bench {

class WatchedProgram {
 public:
  WatchedProgram(std::unique_ptr<PtyProgram> program, int rows, int columns);

  PtyProgram& Program() { return *program_; }
  const e2e::EmulatedScreen& Screen() const { return screen_; }
  // Changes the window: the emulator first, as a terminal window does.
  void Resize(int rows, int columns);

  // Shows output until `done` holds after a byte (checked after every byte
  // that changes the screen); false when `deadline` passes or the program
  // ends first. The rest stays queued for the next wait.
  bool WaitFor(const std::function<bool()>& done, Nanos deadline);
  // Shows output until none has come for `gap`; false at `deadline`.
  bool WaitQuiet(Nanos gap, Nanos deadline);
  // Shows whatever comes until `deadline`.
  void Idle(Nanos deadline) {
    WaitFor([] { return false; }, deadline);
  }

  // Arrival of the byte at which the last successful WaitFor stopped.
  Nanos MatchedAt() const { return matched_at_; }
  // Every byte shown so far.
  const std::string& Shown() const { return shown_; }
  bool Ended() const { return ended_; }

 private:
  bool FeedQueued(const std::function<bool()>& done);

  std::unique_ptr<PtyProgram> program_;
  e2e::EmulatedScreen screen_;
  std::deque<Chunk> queued_;
  std::size_t next_ = 0;  // in queued_.front()
  std::string shown_;
  Nanos matched_at_ = 0;
  bool ended_ = false;
};

}  // namespace quorrin::bench
