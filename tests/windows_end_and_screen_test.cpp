// The Windows device's pure rules: which key records are new presses at
// the end's wait, and the game's screen for a window at start.
#include <gtest/gtest.h>

#include "console/windows/game_screen.hpp"
#include "console/windows/held_keys.hpp"

namespace quorrin {
namespace {

constexpr std::uint16_t KeyA = 'A', KeyB = 'B';

TEST(HeldKeys, AKeyHeldSinceBeforeRepeatsWithoutBeingPressedAgain) {
  struct Step {
    bool down;
    std::uint16_t key;
    bool pressed;
  };
  const Step steps[] = {
      {true, KeyA, true},    // pressed
      {true, KeyA, false},   // its repeat
      {true, KeyB, true},    // another key, while A is held
      {false, KeyA, false},  // a key-up is no press
      {true, KeyA, true},    // pressed again
      {false, KeyB, false}, {false, KeyB, false}, {true, KeyB, true},
  };
  HeldKeys held;
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(held.Record(steps[i].down, steps[i].key), steps[i].pressed);
  }
}

TEST(GameScreen, AWindowSmallerThan80x25ShowsTheTopLeftOfTheScreenUnwrapped) {
  ScreenModel screen = GameScreenFor(40, 12);
  EXPECT_EQ(screen.Columns(), 80);
  EXPECT_EQ(screen.Rows(), 25);
  const std::string line(50, 'x');
  for (char c : line) screen.Put(static_cast<std::uint8_t>(c));
  screen.EndLine();
  screen.Put('y');
  ScreenModel view;
  screen.ShowIn(40, 12, view);
  EXPECT_EQ(view.RowText(0), std::string(40, 'x'));
  EXPECT_EQ(view.RowText(1), "y");
}

TEST(GameScreen, ALargerWindowIsUsedWhole) {
  const ScreenModel screen = GameScreenFor(120, 40);
  EXPECT_EQ(screen.Columns(), 120);
  EXPECT_EQ(screen.Rows(), 40);
  EXPECT_EQ(GameScreenFor(100, 10).Rows(), 25);
}

}  // namespace
}  // namespace quorrin
