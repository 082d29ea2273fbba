// The question asked of the terminal at start: its background colour (OSC
// 11) and its cursor style (DECRQSS), fenced with a request for the device
// attributes (DA1), which every VT terminal answers, and in order. A DA1
// answer with no colour before it means the terminal does not tell, so the
// wait normally costs one round trip; a fixed bound covers a line that
// answers nothing.
// The terminal device asks and reads the answers in its own loop, with its
// own key decoder; here is what to ask and what the answers mean.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/colour.hpp"
#include "console/micros.hpp"
#include "console/terminal/renderer.hpp"
#include "console/terminal/terminal_description.hpp"

namespace quorrin {

enum class Background : std::uint8_t { Dark, Light, Unknown };

// The colour, and the cursor style.
inline constexpr std::string_view BackgroundQuestion = "\x1b]11;?\x1b\\";
inline constexpr std::string_view CursorStyleQuestion = "\x1bP$q q\x1b\\";
// The fence: every VT terminal answers DA1, after what it was asked before.
inline constexpr std::string_view Fence = "\x1b[c";
// The same question to the terminal GNU screen runs in. screen answers a
// DA1 itself at once, before the outer terminal's colour arrives; what its
// DCS string holds it passes on as it is, up to the first ST, so the colour
// question ends in BEL there. The outer terminal's answers come back as
// input, in order.
inline constexpr std::string_view ScreenPassThroughQuestion =
    "\x1bP\x1b]11;?\x07\x1b\\\x1bP\x1b[c\x1b\\";
// The longest wait for the answers.
inline constexpr Micros StartAnswerBound = 100'000;

// Whether the question may be asked of the terminal named `term`: never
// where it could show. The Linux console prints an OSC it does not know
// (and is dark); a terminal without an entry, or one that cannot place the
// cursor (dumb, a printing terminal), may show any escape sequence.
bool MayAskAtStart(std::string_view term, const TerminalDescription& description);
// Whether the program runs in a window of GNU screen (which sets STY for
// them: `sty`) with no tmux between (TMUX, `tmux`): only then does screen's
// pass-through reach the terminal that shows it. nullptr for unset.
bool InsideGnuScreen(const char* sty, const char* tmux);
// Dark when white and yellow keep a readable contrast on it.
Background Classify(const Rgb& background);
// COLORFGBG ("fg;bg" or "fg;default;bg", palette numbers): bg 7 or 15 is
// light, 0..6 and 8 dark; anything else tells nothing.
Background FromColorFgBg(const char* value);
// The backdrop the game draws on for a background.
Backdrop BackdropFor(Background background);

// The question the device asks at start, under one fence: the colour
// (`background`), the cursor style (`cursor_style`, DECRQSS for DECSCUSR,
// never through GNU screen, whose entry sets no shape), then DA1. Empty
// when nothing is to be asked. `inside_screen`: the colour goes through
// screen's pass-through.
std::string StartQuestion(bool background, bool cursor_style, bool inside_screen);

// The background the game draws for: the one measured (`measured`, the OSC
// 11 answer) where there is one; the Linux console's, which is dark; else
// COLORFGBG (`colorfgbg`, nullptr when unset) where it says light. A dark
// claim is not trusted without the answer (qterminal says dark whatever its
// scheme), so an unmeasured background gets the PC's black painted.
Background ChooseBackground(const std::optional<Rgb>& measured, std::string_view term,
                            const char* colorfgbg);

}  // namespace quorrin
