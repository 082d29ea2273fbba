/*
 * Replays the drawn digits from position 1 upward, wiping each before the next so only one is ever
 * visible.
 */
#include "game/presentation.hpp"

#include <cstddef>

namespace quorrin {

void PresentSequence(Console& console, const GameState& state) {
  const std::int16_t last = state.round;
  for (std::int16_t i = 1; i <= last; ++i) {
    console.PutNumber(state.digits[static_cast<std::size_t>(i)]);
    console.EndLine();
    console.PauseMs(state.pace);
    console.ClearScreen();
  }
}

}  // namespace quorrin
