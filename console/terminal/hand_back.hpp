// The one record of what hands the terminal back, and the one routine that
// does it, on every way out: the end, a failure, a hang-up, a signal, Ctrl-Z
// and a crash. The record lives where the crash handler can reach it, in
// fixed space, and the routine makes only async-signal-safe calls.
#pragma once

#include <termios.h>

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "console/micros.hpp"

namespace quorrin {

class HandBack {
 public:
  // How often a tcsetattr() interrupted by a signal is tried again before
  // the interruption counts as its failure.
  static constexpr int MaxInterruptedTries = 100;
  // The most bytes each part of the record holds; more are cut off.
  static constexpr std::size_t PartRoom = 128;

  // Starts the record for the terminal on `fd`, whose modes were `found`.
  // One at a time.
  HandBack(int fd, const termios& found);
  // Puts the crash signals' previous handlers and signal stack back.
  ~HandBack();
  HandBack(const HandBack&) = delete;
  HandBack& operator=(const HandBack&) = delete;

  // Hands the terminal back from the crash handlers too, which run on a
  // signal stack of their own, so that a stack overflow reaches them;
  // false (errno set) when they cannot be installed.
  bool CatchCrashes();

  // The program's modes are in force: the found ones must come back.
  void ModesTaken();
  // The bytes that give the terminal its own settings back, written in this
  // order: the renderer's restore (default colours, the screen below the
  // cursor), the key modes and the cursor style as found.
  void SetRestore(std::string_view bytes);
  void SetKeyModes(std::string_view bytes);
  void SetCursorStyle(std::string_view bytes);

  // Writes the bytes, waiting for a terminal that takes nothing only until
  // `write_until`, and puts the found modes back at once; SIGTTOU is blocked
  // meanwhile, so that a hand-back from the background (the shell took the
  // terminal first) finishes instead of stopping halfway. The key modes
  // and the modes are handed back once.
  struct Outcome {
    int modes_error = 0;   // the errno of a tcsetattr() that failed, or 0
    bool written = false;  // the terminal took all the bytes
  };
  Outcome Run(Micros write_until);
};

}  // namespace quorrin
