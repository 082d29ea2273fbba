// The second phase of a round: the player types the sequence back, one key
// per position, each checked as soon as it is typed.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/console.hpp"
#include "game/game_state.hpp"

namespace quorrin {

enum class RecallResult { Passed, Missed };

// Reads one key per position 1..round. A matching key stays echoed for
// RecallPauseMs and is then cleared; the first key that does not match ends
// the phase at once, still on the screen, with `missed` set.
RecallResult RecallSequence(Console& console, GameState& state);

// Writes the key's character at the cursor.
void EchoKey(Console& console, std::uint8_t code);

// True if the text's number equals `expected`; otherwise sets `missed`.
// Never clears `missed`. A text that is not a number counts as 0.
bool CheckAnswer(GameState& state, std::string_view text, std::int16_t expected);

}  // namespace quorrin
