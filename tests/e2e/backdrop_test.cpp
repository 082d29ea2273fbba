// Every text readable on light and dark terminals, whatever they answer to
// the question for their background, in every colour depth.
#include <algorithm>
#include <csignal>
#include <iostream>

#include "tests/e2e/player.hpp"

namespace quorrin::e2e {
namespace {

struct BackdropCase {
  const char* name;
  bool light;
  TerminalAnswers answers;
  std::vector<std::pair<std::string, std::optional<std::string>>> environment;
  bool asks = true;  // without colours there is nothing to ask
};

void PrintTo(const BackdropCase& c, std::ostream* out) {
  *out << c.name;
}

// The lowest contrast of the row's glyphs against the background the
// terminal draws each of them on; 0 for a row with no glyph.
double RowContrast(const EmulatedScreen& screen, int row) {
  double least = 0;
  for (int c = 1; c <= screen.Columns(); ++c) {
    if (screen.At(row, c).Blank()) continue;
    const double contrast =
        Contrast(screen.DrawnForeground(row, c), screen.DrawnBackground(row, c));
    least = least == 0 ? contrast : std::min(least, contrast);
  }
  return least;
}

bool LoneGlyphAtHome(const EmulatedScreen& screen) {
  if (screen.At(1, 1).Blank()) return false;
  for (int r = 1; r <= screen.Rows(); ++r) {
    for (int c = r == 1 ? 2 : 1; c <= screen.Columns(); ++c) {
      if (!screen.At(r, c).Blank()) return false;
    }
  }
  return true;
}

constexpr double kReadable = 4.5;
constexpr double kTitleFloor = 1.5;

class BackdropTest : public PlayerTest, public testing::WithParamInterface<BackdropCase> {};

TEST_P(BackdropTest, EveryTextReadableAndTypedKeysArrive) {
  const BackdropCase& c = GetParam();
  StartOptions options;
  options.theme = c.light ? XtermLightTheme() : XtermDarkTheme();
  options.answers = c.answers;
  options.environment = c.environment;
  // Typed while the game waits for the answers, mixed with them: a key for
  // the title's wait, then the level and Enter for the prompt.
  const std::string keys = "x9\r";
  if (c.asks) options.typed_while_asked = keys;
  Player& player = Play(options);

  Session& game = player.Game();
  ASSERT_TRUE(player.SeeTitle());
  if (!c.asks) game.Type(keys);
  const double title_ms = std::chrono::duration<double, std::milli>(game.MatchedAfter()).count();
  RecordProperty("title_ms", std::to_string(title_ms));
  std::cout << c.name << ": title after " << title_ms << " ms; contrast";
  const auto check = [&](const char* what, int row, double floor) {
    const double contrast = RowContrast(game.Screen(), row);
    std::cout << " " << what << " " << contrast;
    EXPECT_GE(contrast, floor) << what << ", row " << row;
  };
  check("title-1", 2, kTitleFloor);
  check("title-2", 3, kTitleFloor);
  check("title-3", 7, kTitleFloor);

  ASSERT_TRUE(game.WaitFor(
      "the prompt with level 9 typed",
      [&] {
        return ShowsExactly(game.Screen(), {{1, std::string(kPrompt)}, {2, "9"}});
      },
      kTitlePause + seconds(10)));
  check("prompt", 1, kReadable);
  check("level", 2, kReadable);

  std::optional<int> digit;
  ASSERT_TRUE(game.WaitFor("the digit of round 1", [&] {
    if (!LoneGlyphAtHome(game.Screen())) return false;
    const char32_t glyph = game.Screen().At(1, 1).glyph;
    if (glyph >= U'0' && glyph <= U'9') digit = static_cast<int>(glyph - U'0');
    return digit.has_value();
  }));
  check("digit", 1, kReadable);
  ASSERT_TRUE(game.WaitFor("the clear after the digit",
                           [&] { return ClearWithCursorHome(game.Screen()); }));

  const char wrong = WrongKeyFor(*digit);
  game.Type(std::string_view(&wrong, 1));
  ASSERT_TRUE(game.WaitFor("the echo", [&] { return LoneGlyphAtHome(game.Screen()); }));
  check("echo", 1, kReadable);
  ASSERT_TRUE(game.WaitFor("the score line", [&] {
    return ShowsExactly(game.Screen(), {{1, "Your score is 0"}}) &&
           game.Screen().Cursor() == Position{2, 1};
  }));
  check("score", 1, kReadable);
  std::cout << "\n";

  EXPECT_TRUE(ExitedWith(game.WaitForExit(), 0));
  EXPECT_TRUE(HandsTerminalBack(game));
  // What stays on the screen stays readable; below it the terminal's own
  // background is back for the shell.
  EXPECT_GE(RowContrast(game.Screen(), 1), kReadable) << "the score line after the end";
  EXPECT_EQ(game.Screen().DrawnBackground(2, 1), options.theme.background);
  EXPECT_EQ(game.Screen().DrawnBackground(25, 80), options.theme.background);
}

INSTANTIATE_TEST_SUITE_P(
    , BackdropTest,
    testing::Values(
        BackdropCase{"LightAnswersLikeXterm", true, TerminalAnswers::LikeXterm, {}},
        BackdropCase{
            "LightAnswersDeviceAttributesOnly", true, TerminalAnswers::DeviceAttributes, {}},
        BackdropCase{"LightAnswersNothing", true, TerminalAnswers::Nothing, {}},
        BackdropCase{"DarkAnswersLikeXterm", false, TerminalAnswers::LikeXterm, {}},
        BackdropCase{
            "DarkAnswersDeviceAttributesOnly", false, TerminalAnswers::DeviceAttributes, {}},
        BackdropCase{"DarkAnswersNothing", false, TerminalAnswers::Nothing, {}},
        // A hint where the terminal does not tell: rxvt's, light.
        BackdropCase{"LightHintedByColorFgBg",
                     true,
                     TerminalAnswers::DeviceAttributes,
                     {{"COLORFGBG", "0;15"}}},
        // Each colour depth, on the light terminal.
        BackdropCase{"LightEightColours", true, TerminalAnswers::LikeXterm, {{"TERM", "xterm"}}},
        BackdropCase{
            "LightSixteenColours", true, TerminalAnswers::LikeXterm, {{"TERM", "xterm-16color"}}},
        BackdropCase{
            "LightDirectColour", true, TerminalAnswers::LikeXterm, {{"COLORTERM", "truecolor"}}},
        BackdropCase{"LightNoColor", true, TerminalAnswers::LikeXterm, {{"NO_COLOR", "1"}}, false},
        BackdropCase{"DarkNoColor", false, TerminalAnswers::LikeXterm, {{"NO_COLOR", "1"}}, false}),
    [](const testing::TestParamInfo<BackdropCase>& param) {
      return std::string(param.param.name);
    });

// The PC screen whole: every cell of the screen on the PC's black.
testing::AssertionResult AllOnBlack(const EmulatedScreen& screen) {
  for (int r = 1; r <= screen.Rows(); ++r) {
    for (int c = 1; c <= screen.Columns(); ++c) {
      if (screen.DrawnBackground(r, c) != Rgb8{}) {
        return testing::AssertionFailure() << "row " << r << " column " << c << " is not on black";
      }
    }
  }
  return testing::AssertionSuccess();
}

class LightRedrawTest : public PlayerTest {};

TEST_F(LightRedrawTest, ResizeAndSuspendRedrawOnThePcScreen) {
  StartOptions options;
  options.theme = XtermLightTheme();
  Player& player = Play(options);
  Session& game = player.Game();
  ASSERT_TRUE(player.SeeTitle());
  EXPECT_TRUE(AllOnBlack(game.Screen()));

  // The cells the resize adds are the terminal's until the redraw.
  const auto redrawn = [&] {
    return AllOnBlack(game.Screen()) && game.Screen().Cursor() == Position{8, 1} &&
           game.Screen().RowText(7) == kTitleBlue;
  };
  game.Resize(30, 100);
  ASSERT_TRUE(game.WaitFor("the title redrawn on black at the new size", redrawn));
  EXPECT_GE(RowContrast(game.Screen(), 7), kTitleFloor);

  // Stopped, the terminal is the shell's: its own colours below the cursor.
  game.Type("\x1a");
  ASSERT_TRUE(game.WaitForStop());
  EXPECT_TRUE(HandsTerminalBack(game));
  EXPECT_EQ(game.Screen().DrawnBackground(30, 100), options.theme.background);
  game.SignalGroup(SIGCONT);
  ASSERT_TRUE(game.WaitForContinue());
  ASSERT_TRUE(game.WaitFor("the title redrawn on black after fg", redrawn));
  EXPECT_GE(RowContrast(game.Screen(), 2), kTitleFloor);

  game.Type("\x03");
  EXPECT_TRUE(ExitedWith(game.WaitForExit(), 255));
  EXPECT_TRUE(HandsTerminalBack(game));
}

}  // namespace
}  // namespace quorrin::e2e
