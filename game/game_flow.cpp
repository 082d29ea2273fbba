#include "game/game_flow.hpp"

#include <cstddef>
#include <cstdlib>

#include "game/presentation.hpp"
#include "game/recall.hpp"

namespace quorrin {

void ShowTitleScreen(Console& console, GameState& state) {
  console.ClearScreen();
  console.EndLine();
  console.SetForeground(Green);
  console.PutText(TitlePresents);
  console.EndLine();
  console.SetForeground(Red);
  console.PutText(TitleName);
  console.EndLine();
  console.EndLine();
  console.EndLine();
  console.EndLine();
  console.SetForeground(Blue);
  console.PutText(TitleAuthor);
  console.EndLine();
  state.missed = false;
  // The key is read only after the whole pause, so the title always stays
  // that long; a key typed meanwhile waits in the queue and ends the wait.
  console.PauseMs(TitlePauseMs);
  static_cast<void>(console.GetKey());
}

void AskSpeed(Console& console, GameState& state) {
  console.ClearScreen();
  console.SetForeground(White);
  console.PutText(SpeedPrompt);
  console.EndLine();
  state.speed = console.ReadNumberLine();
  state.pace = PaceForSpeed(state.speed);
}

void ShowResult(Console& console, const GameState& state) {
  console.ClearScreen();
  if (!state.missed) return;  // all rounds passed: the game ends on an empty screen
  console.PutText(ScoreText);
  console.PutNumber(static_cast<std::int16_t>(state.round - 1));
  console.EndLine();
}

void RunGame(Console& console) {
  GameState state{};
  ShowTitleScreen(console, state);
  AskSpeed(console, state);
  console.SeedFromClock();
  console.ClearScreen();
  // On a miss the loop ends at once and `round` keeps the failed round; after
  // the last round passes it stays at MaxRounds.
  state.round = 0;
  do {
    ++state.round;
    console.SetForeground(White);
    state.digits[static_cast<std::size_t>(state.round)] =
        static_cast<std::int16_t>(console.RandomBelow(DigitRange));
    PresentSequence(console, state);
    if (RecallSequence(console, state) == RecallResult::Missed) break;
  } while (state.round < MaxRounds);
  ShowResult(console, state);
  console.EndProgram(0);
  // EndProgram never returns, but the compiler cannot see that through the
  // virtual call; a console that did return must not run on past the game.
  std::abort();
}

}  // namespace quorrin
