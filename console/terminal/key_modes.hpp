// The keyboard modes the program asks of the terminal, and the bytes that
// hand them back: keypad-transmit mode as the terminfo entry names it
// (smkx / rmkx), and Alt as an ESC prefix (xterm's private mode 1036,
// metaSendsEscape), the terminal's own setting saved first and restored
// exactly. The PC's cursor, a blinking underline, goes with them where the
// entry can set the shape (Ss); the shape found comes back as the terminal
// reported it (DECRQSS), or where it did not as DECSCUSR's 0, the
// terminal's own default (a fixed shape such as the entry's Se would undo
// a user's bar). On the Linux console, which has no DECSCUSR, the
// console's own sequence sets the underline and gives back its default.
#pragma once

#include <optional>
#include <string>

#include "console/terminal/terminal_description.hpp"

namespace quorrin {

class KeyModes {
 public:
  // `linux_console`: the terminal is the Linux console.
  explicit KeyModes(const TerminalDescription& description, bool linux_console = false);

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
  // reported it (DECSCUSR's 0..6), or the terminal's default without an
  // answer.
  std::string CursorStyleHandBack(std::optional<int> style) const;

 private:
  std::string take_;
  std::string reassert_;
  std::string hand_back_;
  std::string set_style_;       // Ss
  std::string cursor_default_;  // the terminal's own shape
};

}  // namespace quorrin
