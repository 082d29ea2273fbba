// Finding the terminal's background at start: ask for its colour (OSC 11)
// and fence the question with a request for the device attributes (DA1),
// which every VT terminal answers, and in order. A DA1 answer with no
// colour before it means the terminal does not tell, so the wait normally
// costs one round trip; a fixed bound covers a line that answers nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/key.hpp"
#include "console/key_table.hpp"
#include "console/renderer.hpp"
#include "console/terminal/terminal_description.hpp"
#include "console/terminal_reply.hpp"

namespace quorrin {

enum class Background : std::uint8_t { Dark, Light, Unknown };

// The question, colour first, then the fence.
inline constexpr std::string_view BackgroundQuestion = "\x1b]11;?\x1b\\\x1b[c";
// The longest wait for the answer.
inline constexpr Micros BackgroundAnswerBound = 100'000;

// Whether the question may be asked of the terminal named `term`: never
// where it could show. The Linux console prints an OSC it does not know
// (and is dark); a terminal without an entry, or one that cannot place the
// cursor (dumb, a printing terminal), may show any escape sequence.
bool MayAskBackground(std::string_view term, const TerminalDescription& description);
// Dark when white and yellow keep a readable contrast on it.
Background Classify(const Rgb& background);
// COLORFGBG ("fg;bg" or "fg;default;bg", palette numbers): bg 7 or 15 is
// light, 0..6 and 8 dark; anything else tells nothing.
Background FromColorFgBg(const char* value);
// The backdrop the game draws on for a background.
Backdrop BackdropFor(Background background);

// Bytes read while waiting, with their arrival: they may hold keys typed
// meanwhile, which the console must still get, in order.
struct ArrivedInput {
  Micros at = 0;
  std::vector<std::uint8_t> bytes;
};

struct BackgroundFinding {
  std::optional<Rgb> colour;  // what the terminal answered, if it did in time
  bool fenced = false;        // the DA1 answer came
  std::vector<ArrivedInput> input;
  bool hung_up = false;  // the terminal is gone
  int read_error = 0;    // errno of a read that failed otherwise
};

// Writes the question to `fd` (a terminal in raw, non-blocking mode) and
// waits for the answer up to BackgroundAnswerBound, reading with the key
// decoder's own rules so that the console later takes the same bytes the
// same way (`keys`: the console's own key table).
BackgroundFinding AskBackground(int fd, bool utf8, const KeyTable& keys,
                                const std::function<Micros()>& now);

// The background of the terminal on `fd` (raw, non-blocking), asked where
// that is safe, else told by the terminal's name or by COLORFGBG
// (`colorfgbg`, nullptr when unset). `input` gets what was read meanwhile.
struct BackgroundChoice {
  Background background = Background::Unknown;
  std::vector<ArrivedInput> input;
  bool hung_up = false;
  int read_error = 0;
};
BackgroundChoice FindBackground(int fd, bool utf8, const KeyTable& keys, std::string_view term,
                                const TerminalDescription& description, const char* colorfgbg,
                                const std::function<Micros()>& now);

}  // namespace quorrin
