// The key table of the terminal the game runs on.
#pragma once

#include <optional>

#include "console/terminal/key_table.hpp"
#include "console/terminal/keymap_bindings.hpp"
#include "console/terminal/terminal_description.hpp"

namespace quorrin {

// On a Linux virtual console the strings of its own keymap come first:
// terminfo's `linux` entry names the kernel's default strings (its kf13 is
// the VT220's F13, Shift+F3 there), while the keymap loaded (Debian's sends
// F13 for Shift+F1) says which key sends which. terminfo's bindings follow,
// for the keys the keymap leaves to it and for every other terminal.
// `keymap`: the console's, where the terminal is a Linux virtual console
// (ReadLinuxKeymap).
KeyTable TerminalKeyTable(const TerminalDescription& description,
                          const std::optional<LinuxKeymap>& keymap);

}  // namespace quorrin
