// The keyboard modes the program asks of the terminal, and the bytes that
// hand them back: keypad-transmit mode as the terminfo entry names it
// (smkx / rmkx), and Alt as an ESC prefix (xterm's private mode 1036,
// metaSendsEscape), the terminal's own setting saved first and restored
// exactly. The PC's cursor, a blinking underline, goes with them where the
// entry can set the shape (Ss), and the user's own shape comes back with
// CSI 0 q: the entry's Se forces a block on some terminals.
#pragma once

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

 private:
  std::string take_;
  std::string reassert_;
  std::string hand_back_;
};

}  // namespace quorrin
