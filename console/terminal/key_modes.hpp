// The keyboard modes the program asks of the terminal, and the bytes that
// hand them back: keypad-transmit mode as the terminfo entry names it
// (smkx / rmkx), and Alt as an ESC prefix (xterm's private mode 1036,
// metaSendsEscape), the terminal's own setting saved first and restored
// exactly. The PC's cursor, a blinking underline, goes with them where the
// entry can set the shape (Ss); the shape found comes back as the terminal
// reported it (DECRQSS), or as the entry's Se where it did not: DECSCUSR's
// 0 is not the user's own shape everywhere.
#pragma once

#include <optional>
#include <string>

#include "console/terminal/terminal_description.hpp"

namespace quorrin {

class KeyModes {
 public:
  explicit KeyModes(const TerminalDescription& description);

  // Puts the modes in force and remembers what was there before.
  const std::string& Take() const { return take_; }
  // Puts them in force again where they still are (a stop without a hand
  // back, e.g. SIGSTOP): the remembered setting must not be overwritten.
  const std::string& Reassert() const { return reassert_; }
  // Hands back the remembered setting.
  const std::string& HandBack() const { return hand_back_; }

  // Whether the program sets the cursor's shape, and so asks for it first.
  bool SetsCursorStyle() const { return !set_style_.empty(); }
  // The bytes that give back the shape found: `style` as the terminal
  // reported it (DECSCUSR's 0..6), or the entry's Se without an answer.
  std::string CursorStyleHandBack(std::optional<int> style) const;

 private:
  std::string take_;
  std::string reassert_;
  std::string hand_back_;
  std::string set_style_;  // Ss
  std::string end_style_;  // Se
};

}  // namespace quorrin
