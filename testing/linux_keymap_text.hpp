// The Linux console's keymap of the PC keys as text, for fixtures: what
// ReadLinuxKeymap found on a real console, written down by
// `key_matrix keymap` and read back by the unit tests.
//
//   F1 0100 010c 0118 0500     a key's keysyms, plain, Shift, Ctrl, Alt (hex)
//   string 0c \e[25~           a function keysym's string (\e, \xHH, \\)
#pragma once

#include <istream>
#include <string>

#include "console/terminal/keymap_bindings.hpp"

namespace quorrin {

std::string LinuxKeymapText(const LinuxKeymap& keymap);

// Throws std::runtime_error on a line it does not understand.
LinuxKeymap LinuxKeymapFromText(std::istream& in);

}  // namespace quorrin
