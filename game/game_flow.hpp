// The flow of the one game a run plays: title, speed prompt, rounds, result.
#pragma once

#include <cstdint>

#include "console/console.hpp"
#include "game/game_state.hpp"

namespace quorrin {

// Plays the whole game and ends the program with status 0.
[[noreturn]] void RunGame(Console& console);

// Shows the title, waits TitlePauseMs and then for a key, which is dropped.
void ShowTitleScreen(Console& console, GameState& state);
// Asks for the speed level and derives the pace from it.
void AskSpeed(Console& console, GameState& state);
// Clears the screen and, after a miss, prints the score.
void ShowResult(Console& console, const GameState& state);

// BasePaceMs - speed * PaceStepMs, wrapped to 16 bits and read as unsigned:
// 0..10 give 1000..0, 11 gives 65436, -2 gives 1200.
constexpr std::uint16_t PaceForSpeed(std::int16_t speed) {
  // Reducing the exact difference to 16 bits equals reducing the product
  // and then the difference, as 16-bit arithmetic does.
  const std::int32_t pace = std::int32_t{BasePaceMs} - std::int32_t{speed} * PaceStepMs;
  return static_cast<std::uint16_t>(static_cast<std::uint32_t>(pace));
}

}  // namespace quorrin
