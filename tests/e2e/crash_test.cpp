// A crash still hands the terminal back before the program dies of it.
#include <sys/wait.h>

#include <csignal>

#include "tests/e2e/player.hpp"

namespace quorrin::e2e {
namespace {

class CrashTest : public PlayerTest, public testing::WithParamInterface<int> {};

TEST_P(CrashTest, RestoresTheTerminalAndDiesOfTheSignal) {
  const int signal = GetParam();
  Player& player = Play();
  Session& game = player.Game();
  ASSERT_TRUE(player.StartAtLevel("11"));
  ASSERT_TRUE(game.WaitFor("the first digit, with the cursor below it", [&] {
    return LoneDigit(game.Screen(), kWhite).has_value() && game.Screen().Cursor() == Position{2, 1};
  }));
  game.Signal(signal);
  const std::optional<int> status = game.WaitForExit(seconds(10));
  ASSERT_TRUE(status.has_value()) << "the program did not end";
  // Without sanitizers it dies of the signal itself; under them their own
  // handler reports it and ends the program, but never as a success.
  EXPECT_FALSE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << DescribeStatus(*status);
  EXPECT_TRUE(HandsTerminalBack(game));
}

INSTANTIATE_TEST_SUITE_P(, CrashTest, testing::Values(SIGSEGV, SIGABRT, SIGFPE),
                         [](const testing::TestParamInfo<int>& param) {
                           return std::string(sigabbrev_np(param.param));
                         });

}  // namespace
}  // namespace quorrin::e2e
