// How many colours the terminal shows, from its terminfo description and
// the environment.
#pragma once

#include "console/terminal/renderer.hpp"
#include "console/terminal/terminal_description.hpp"

namespace quorrin {

// `no_color` and `colorterm` are the values of NO_COLOR and COLORTERM,
// nullptr when unset. A non-empty NO_COLOR means no colour at all;
// COLORTERM=truecolor or 24bit means direct colour; otherwise terminfo's
// `colors` decides (fewer than 8: none). Without an entry, 8 colours, or
// 16 when COLORTERM names some other colour terminal.
ColourMode ColourDepth(const TerminalDescription& description, const char* no_color,
                       const char* colorterm);

}  // namespace quorrin
