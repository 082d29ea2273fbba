#include "game/recall.hpp"

#include <cstddef>

#include "numtext/number_text.hpp"

namespace quorrin {

void EchoKey(Console& console, std::uint8_t code) {
  console.PutChar(code);
}

bool CheckAnswer(GameState& state, std::string_view text, std::int16_t expected) {
  if (TextToInt(text) == expected) return true;
  state.missed = true;
  return false;
}

RecallResult RecallSequence(Console& console, GameState& state) {
  // Yellow also colours the score line if the game ends in this round.
  console.SetForeground(Yellow);
  const std::int16_t last = state.round;
  for (std::int16_t j = 1; j <= last; ++j) {
    const std::uint8_t key = console.GetKey();
    EchoKey(console, key);
    // Every key is checked as a one-character text, code 0 included, so
    // anything but a digit counts as 0.
    const char text = static_cast<char>(key);
    if (!CheckAnswer(state, std::string_view(&text, 1),
                     state.digits[static_cast<std::size_t>(j)])) {
      return RecallResult::Missed;
    }
    console.PauseMs(RecallPauseMs);
    console.ClearScreen();
  }
  return RecallResult::Passed;
}

}  // namespace quorrin
