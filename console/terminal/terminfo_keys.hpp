// The key table of a terminal from its terminfo description: each key
// capability's bytes with the PC key it stands for.
#pragma once

#include <vector>

#include "console/terminal/key_table.hpp"
#include "console/terminal/terminal_description.hpp"

namespace quorrin {

// Plain keys come first, so that where the terminal sends the same bytes
// for two keys (rxvt's Shift+F1 is F11) the plain one is decoded.
std::vector<KeyBinding> TerminfoKeyBindings(const TerminalDescription& description);

inline KeyTable TerminfoKeyTable(const TerminalDescription& description) {
  return KeyTable(TerminfoKeyBindings(description));
}

}  // namespace quorrin
