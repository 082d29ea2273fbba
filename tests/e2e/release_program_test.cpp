// The release's Linux programs, each started by the command a stage names in
// QUORRIN_RELEASE_PROGRAM: the aarch64 one under qemu-user
// (scripts/test-aarch64), the static x86_64 one in a bare root directory
// holding one layout of the terminfo database (scripts/test-static). Without
// it the tests are skipped.
//
// QUORRIN_RELEASE_TERMINFO=none says the database there holds no readable
// entry (a directory the program may not read, a corrupt entry): then every
// TERM must fall back to the built-in VT defaults.
#include <cstdlib>

#include "tests/e2e/player.hpp"

namespace quorrin::e2e {
namespace {

std::string ReleaseProgram() {
  const char* program = std::getenv("QUORRIN_RELEASE_PROGRAM");
  return program != nullptr ? program : "";
}

bool DatabaseReadable() {
  const char* terminfo = std::getenv("QUORRIN_RELEASE_TERMINFO");
  return terminfo == nullptr || std::string(terminfo) != "none";
}

// The non-blank cells of `row` in `colour` on `background`.
testing::AssertionResult RowInColourOn(const EmulatedScreen& screen, int row, int colour,
                                       int background) {
  for (int c = 1; c <= screen.Columns(); ++c) {
    const Cell cell = screen.At(row, c);
    if (cell.Blank()) continue;
    if (cell.fg != colour || cell.bg != background || cell.reverse) {
      return testing::AssertionFailure()
             << "row " << row << " column " << c << " has fg " << cell.fg << " bg " << cell.bg
             << ", expected fg " << colour << " bg " << background;
    }
  }
  return testing::AssertionSuccess();
}

class ReleaseProgramTest : public E2eTest {
 protected:
  void SetUp() override {
    if (ReleaseProgram().empty()) GTEST_SKIP() << "QUORRIN_RELEASE_PROGRAM names no program";
  }

  // The clock is the real one: libfaketime reaches neither a static program
  // nor one under qemu, so the player learns the digits from the screen.
  Player& Play(StartOptions options = {}) {
    Session& session = Launch(ReleaseProgram(), std::move(options));
    players_.push_back(std::make_unique<Player>(session));
    return *players_.back();
  }

 private:
  std::vector<std::unique_ptr<Player>> players_;
};

TEST_F(ReleaseProgramTest, BotPassesARoundAtLevelNineThenAWrongKeyEndsWithTheScore) {
  Player& player = Play();
  Session& game = player.Game();
  ASSERT_TRUE(player.StartAtLevel("9"));
  ASSERT_TRUE(player.WatchRound(1));
  ASSERT_TRUE(player.AnswerRound(false));
  ASSERT_TRUE(player.WatchRound(2));
  ASSERT_TRUE(player.MissWith(WrongKeyFor(player.Sequence()[0]), 1));
  EXPECT_TRUE(ExitedWith(game.WaitForExit(), 0));
  EXPECT_EQ(game.Screen().RowText(1), "Your score is 1");
  EXPECT_TRUE(HandsTerminalBack(game));
}

// What the program finds of its terminal and locale, and whether it must
// have read the terminal's entry. With xterm-256color's entry the game asks
// the (dark) terminal its background and draws on it, and its smkx puts the
// cursor keys in application mode; the VT fallback asks nothing, draws its
// own black screen and leaves the keys as they were.
struct Surroundings {
  const char* name;
  std::vector<EnvironmentChange> environment;
  bool reads_entry;
};

void PrintTo(const Surroundings& surroundings, std::ostream* out) {
  *out << surroundings.name;
}

class SurroundingsTest : public ReleaseProgramTest,
                         public testing::WithParamInterface<Surroundings> {};

TEST_P(SurroundingsTest, TitleInColourThenCtrlCEndsWith255) {
  const Surroundings& surroundings = GetParam();
  StartOptions options;
  options.environment = surroundings.environment;
  Player& player = Play(options);
  Session& game = player.Game();
  const bool entry = surroundings.reads_entry && DatabaseReadable();
  const int background = entry ? kDefaultColour : 0;
  ASSERT_TRUE(player.SeeTitle());
  EXPECT_TRUE(RowInColourOn(game.Screen(), 2, kGreen, background));
  EXPECT_TRUE(RowInColourOn(game.Screen(), 3, kRed, background));
  EXPECT_TRUE(RowInColourOn(game.Screen(), 7, kBlue, background));
  EXPECT_EQ(game.Screen().KeyModes().application_cursor, entry)
      << "the terminal's entry was " << (DatabaseReadable() ? "readable" : "not readable");
  game.Type("\x03");
  EXPECT_TRUE(ExitedWith(game.WaitForExit(), 255));
  EXPECT_TRUE(HandsTerminalBack(game));
}

INSTANTIATE_TEST_SUITE_P(, SurroundingsTest,
                         testing::Values(Surroundings{"Xterm256Color", {}, true},
                                         Surroundings{"NoTerm", {{"TERM", std::nullopt}}, false},
                                         Surroundings{
                                             "UnknownTerm", {{"TERM", "no-such-terminal"}}, false},
                                         Surroundings{"MissingLocale",
                                                      {{"LC_ALL", std::nullopt},
                                                       {"LC_CTYPE", std::nullopt},
                                                       {"LANG", "xx_YY.UTF-8"}},
                                                      true}),
                         [](const testing::TestParamInfo<Surroundings>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace quorrin::e2e
