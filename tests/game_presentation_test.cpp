#include "game/presentation.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/game_state.hpp"
#include "game_test_support.hpp"
#include "testing/headless_console.hpp"

namespace quorrin {
namespace {

using game_test::Picture;
using game_test::PresentedDigit;
using game_test::ScreenRecorder;

class PresentSequenceTest : public testing::TestWithParam<std::uint16_t> {};

TEST_P(PresentSequenceTest, ShowsEachDigitAloneForThePaceThenClears) {
  const std::uint16_t pace = GetParam();
  const std::vector<std::int16_t> sequence{3, 3, 0, 9, 1};
  GameState state{};
  state.pace = pace;
  state.round = static_cast<std::int16_t>(sequence.size());
  state.digits.fill(7);  // beyond the round: must not be shown
  for (std::size_t i = 0; i < sequence.size(); ++i) state.digits[i + 1] = sequence[i];

  HeadlessConsole console;
  ScreenRecorder recorder(console);
  const Micros start = Ms(100);
  const int status = console.Run([&](Console& c) {
    c.PauseMs(100);
    c.SetForeground(White);  // as the round loop leaves it
    PresentSequence(c, state);
    c.EndProgram(0);
  });
  EXPECT_EQ(status, 0);

  // A digit, then a clear, for each position; the clear of one digit and
  // the next digit come at the same moment.
  const std::vector<Picture>& pictures = recorder.Pictures();
  ASSERT_EQ(pictures.size(), 2 * sequence.size());
  for (std::size_t i = 0; i < sequence.size(); ++i) {
    const Picture& digit = pictures[2 * i];
    const Picture& clear = pictures[2 * i + 1];
    EXPECT_EQ(PresentedDigit(digit.screen), sequence[i]) << "position " << i + 1;
    EXPECT_EQ(digit.at, start + static_cast<Micros>(i) * Ms(pace)) << "position " << i + 1;
    EXPECT_TRUE(clear.screen.IsBlank()) << "position " << i + 1;
    EXPECT_EQ(clear.at, digit.at + Ms(pace)) << "position " << i + 1;
  }
  EXPECT_EQ(console.Now(), start + static_cast<Micros>(sequence.size()) * Ms(pace));
  EXPECT_EQ(console.Screen().CursorRow(), 0);
  EXPECT_EQ(console.Screen().CursorColumn(), 0);
}

// 0 clears each digit at once; above 32767 the pause is still that long.
INSTANTIATE_TEST_SUITE_P(Paces, PresentSequenceTest,
                         testing::Values(std::uint16_t{0}, std::uint16_t{1}, std::uint16_t{250},
                                         std::uint16_t{1000}, std::uint16_t{32768},
                                         std::uint16_t{65436}, std::uint16_t{65535}));

}  // namespace
}  // namespace quorrin
