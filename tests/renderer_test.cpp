// Byte-exact output of the renderer for the operations the game performs.
#include "console/renderer.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>

#include "console/screen_model.hpp"

namespace quorrin {
namespace {

using namespace std::string_view_literals;

constexpr std::uint8_t Blue = 1;
constexpr std::uint8_t Green = 2;
constexpr std::uint8_t Red = 4;
constexpr std::uint8_t Cyan = 3;
constexpr std::uint8_t LightGreen = 10;
constexpr std::uint8_t Yellow = 14;
constexpr std::uint8_t White = 15;

class RendererTest : public testing::Test {
 protected:
  explicit RendererTest(RenderOptions options = {}) : renderer_(options) {}

  // Changes the model, then returns what the renderer sends for it.
  std::string After(const std::function<void(ScreenModel&)>& change) {
    change(model_);
    std::string out;
    renderer_.Render(model_, out);
    return out;
  }
  std::string Text(std::string_view text) {
    return After([&](ScreenModel& m) {
      for (char c : text) m.Put(static_cast<std::uint8_t>(c));
    });
  }
  std::string Cleared() {
    return After([](ScreenModel& m) { m.Clear(); });
  }
  std::string Colour(std::uint8_t fg) {
    return After([&](ScreenModel& m) { m.SetForeground(fg); });
  }
  std::string Restored() {
    std::string out;
    renderer_.Restore(out);
    return out;
  }

  ScreenModel model_{80, 25};
  Renderer renderer_;
};

TEST_F(RendererTest, FirstClearResetsColoursAndErasesTheWholeScreen) {
  EXPECT_EQ(Cleared(), "\x1b[m\x1b[H\x1b[J");
  EXPECT_EQ(Cleared(), "");  // nothing changed
}

TEST_F(RendererTest, DigitShownAndClearedAgain) {
  Cleared();
  EXPECT_EQ(Colour(White), "");  // no glyph needs it yet
  EXPECT_EQ(Text("5"), "\x1b[97m5");
  EXPECT_EQ(After([](ScreenModel& m) { m.EndLine(); }), "\r\n");
  // Blanking one cell beats erasing the screen.
  EXPECT_EQ(Cleared(), "\x1bM \r");
  // The same colour again needs no SGR.
  EXPECT_EQ(Text("7"), "7");
}

TEST_F(RendererTest, EchoAndLineInputErase) {
  Cleared();
  Colour(Yellow);
  EXPECT_EQ(Text("3"), "\x1b[93m3");
  EXPECT_EQ(Text("4"), "4");
  EXPECT_EQ(Text("\b \b"), "\b \b");
  Colour(DefaultForeground);
  EXPECT_EQ(Text("x"), "\x1b[mx");
  // A blank needs no colour of its own.
  Colour(Red);
  EXPECT_EQ(Text(" "), " ");
}

TEST_F(RendererTest, CheapestMotion) {
  Cleared();
  Colour(White);
  EXPECT_EQ(Text("abc"), "\x1b[97mabc");
  EXPECT_EQ(Text("\r"), "\r");
  // Cells that already show the right glyph are written again where that
  // is shorter than stepping over them; blanks in any colour.
  EXPECT_EQ(Text("abX"), "abX");
  EXPECT_EQ(Text("  Y"), "  Y");
  EXPECT_EQ(Text("\b\b\b\b"), "\rab");
  EXPECT_EQ(Text("\b"), "\b");
  EXPECT_EQ(Text("\b"), "\r");
  EXPECT_EQ(Text("\n\n"), "\n\n");
  EXPECT_EQ(Text("\r\n\n\nd"), "\n\n\nd");
  EXPECT_EQ(After([](ScreenModel& m) {
              for (int i = 0; i < 19; ++i) m.EndLine();
              m.Put('e');
            }),
            "\x1b[25He");
  EXPECT_EQ(Text("\b\b"), "\r");  // the model stops at column 1
}

TEST_F(RendererTest, TailsAreErasedWithEl) {
  Cleared();
  Text("hello world");
  EXPECT_EQ(Text("\rhi"), "\rhi");  // only the 'i' differs
  EXPECT_EQ(Text("\rhi         "), "\x1b[K\x1b[9C");
  EXPECT_EQ(After([](ScreenModel& m) {
              m.Clear();
              m.Put('f');
            }),
            "\rf \b");
}

TEST_F(RendererTest, TitleRedrawAndClear) {
  Cleared();
  const auto title = [](ScreenModel& m) {
    m.Clear();
    m.EndLine();
    const auto line = [&](std::uint8_t fg, std::string_view text) {
      m.SetForeground(fg);
      for (char c : text) m.Put(static_cast<std::uint8_t>(c));
      m.EndLine();
    };
    line(Green, "                        Vorlentis PRESENTS...");
    line(Red, "                    Quorrin version 1.0");
    m.EndLine();
    m.EndLine();
    m.EndLine();
    line(Blue, "                             By: Tuvrest");
  };
  const std::string expected =
      "\n\x1b[24C\x1b[32mVorlentis PRESENTS..."
      "\n\x1b[25D\x1b[31mQuorrin version 1.0"
      "\x1b[7;30H\x1b[34mBy: Tuvrest"
      "\r\n";
  EXPECT_EQ(After(title), expected);
  renderer_.Invalidate();
  EXPECT_EQ(After([](ScreenModel&) {}), "\x1b[H\x1b[J" + expected);
  // Erasing below the home position beats the diff.
  EXPECT_EQ(After([](ScreenModel& m) {
              m.Clear();
              m.Put('f');
            }),
            "\x1b[H\x1b[Jf");
}

TEST_F(RendererTest, ScrollAtTheBottomIsLineFeeds) {
  Cleared();
  for (int i = 0; i < 24; ++i) EXPECT_EQ(After([](ScreenModel& m) { m.EndLine(); }), "\n");
  EXPECT_EQ(Text("a"), "a");
  EXPECT_EQ(After([](ScreenModel& m) { m.EndLine(); }), "\n\r");
  EXPECT_EQ(After([](ScreenModel& m) {
              m.EndLine();
              m.EndLine();
            }),
            "\n\n");
  EXPECT_EQ(model_.RowText(21), "a");
}

TEST_F(RendererTest, LastColumnIsLeftByCarriageReturn) {
  model_ = ScreenModel(3, 2);
  Cleared();
  // The terminal holds the cursor in the last column; the renderer does
  // not rely on where it is.
  EXPECT_EQ(Text("abc"), "abc\r\n");
  EXPECT_EQ(Text("\b\b"), "");  // the model's cursor stays in column 1
  // Written at the bottom, the model scrolls: so does the terminal.
  EXPECT_EQ(Text("def"), "def\n\r");
  EXPECT_EQ(model_.RowText(0), "def");
}

TEST_F(RendererTest, CursorBackOnTheLastColumnJustWritten) {
  model_ = ScreenModel(4, 2);
  Cleared();
  Text("abc");
  model_.Resize(3, 2);  // pulls the cursor onto the 'c'
  renderer_.Invalidate();
  // Some terminals keep waiting to wrap after a move to where the cursor
  // already is, so it goes away and back.
  EXPECT_EQ(After([](ScreenModel&) {}), "\x1b[H\x1b[Jabc\rab");
}

TEST_F(RendererTest, BellsAreSentAfterTheText) {
  Cleared();
  EXPECT_EQ(Text("\a"), "\a");
  EXPECT_EQ(Text("a\ab\a"), "ab\a\a");
}

TEST_F(RendererTest, RestoreResetsColoursOnlyWhenChanged) {
  EXPECT_EQ(Restored(), "");  // nothing sent yet
  Cleared();
  EXPECT_EQ(Restored(), "");
  Colour(Blue);
  Text("x");
  EXPECT_EQ(Restored(), "\x1b[0m");
  EXPECT_EQ(Restored(), "");
  // Default colours are assumed afterwards.
  EXPECT_EQ(Text("y"), "\x1b[34my");
}

TEST_F(RendererTest, ResizeRepaintsAtTheNewSize) {
  Cleared();
  Text("ab");
  model_.Resize(1, 1);
  renderer_.Invalidate();
  // The one cell is the last column: the cursor stays waiting to wrap,
  // which on 1x1 lands the next glyph on the same cell.
  EXPECT_EQ(After([](ScreenModel&) {}), "\x1b[H\x1b[Ja");
}

class NoColourRendererTest : public RendererTest {
 protected:
  NoColourRendererTest() : RendererTest({true, ColourMode::None}) {}
};

TEST_F(NoColourRendererTest, SendsNoSgr) {
  EXPECT_EQ(Cleared(), "\x1b[H\x1b[J");
  Colour(Green);
  EXPECT_EQ(Text("x"), "x");
  Colour(Yellow);
  EXPECT_EQ(Text("\ry"), "\ry");
  EXPECT_EQ(Restored(), "");
}

class Basic8RendererTest : public RendererTest {
 protected:
  Basic8RendererTest() : RendererTest({true, ColourMode::Basic8}) {}
};

TEST_F(Basic8RendererTest, BrightColoursAreBold) {
  Cleared();
  const struct {
    std::uint8_t fg;
    const char* expected;
  } cases[] = {
      {Yellow, "\x1b[1;33mx"},  {Cyan, "\x1b[0;36mx"}, {Green, "\x1b[32mx"},
      {LightGreen, "\x1b[1mx"}, {Green, "\x1b[22mx"},  {DefaultForeground, "\x1b[mx"},
      {White, "\x1b[1;37mx"},
  };
  for (const auto& c : cases) {
    Colour(c.fg);
    EXPECT_EQ(Text("x"), c.expected) << "colour " << int{c.fg};
  }
  EXPECT_EQ(Restored(), "\x1b[0m");
}

// On a light or unknown background the PC's black screen is drawn under
// everything; with 256 or direct colours in the PC's own colours.
struct PcScreenCase {
  ColourMode colours;
  const char* clear;        // the first clear
  const char* white;        // a digit in white
  const char* grey;         // text before any colour was chosen
  const char* fresh_white;  // white after the colours were reset
};

class PcScreenRendererTest : public testing::TestWithParam<PcScreenCase> {};

std::string PcScreenCaseName(const testing::TestParamInfo<PcScreenCase>& param) {
  constexpr const char* Names[] = {"None", "Basic8", "Bright16", "Indexed256", "Direct"};
  return Names[static_cast<int>(param.param.colours)];
}

TEST_P(PcScreenRendererTest, DrawsOnBlackAndHandsTheTerminalBack) {
  const PcScreenCase& c = GetParam();
  Renderer renderer({true, c.colours, Backdrop::PcScreen});
  ScreenModel model(80, 25);
  const auto render = [&] {
    std::string out;
    renderer.Render(model, out);
    return out;
  };
  model.Clear();
  model.Put('x');
  EXPECT_EQ(render(), std::string(c.clear) + c.grey + "x");
  model.Clear();
  model.SetForeground(White);
  model.Put('5');
  // The same cheapest change as on the terminal's background.
  EXPECT_EQ(render(), std::string("\r") + c.white + "5");
  model.Clear();
  EXPECT_EQ(render(), "\r \r");
  std::string out;
  renderer.Restore(out);
  // The terminal's own colours, also for the rows below the cursor.
  EXPECT_EQ(out, "\x1b[0m\x1b[J");
  out.clear();
  renderer.Restore(out);
  EXPECT_EQ(out, "");
  // Continued: the black again, with only the background to set.
  renderer.Invalidate();
  model.Put('7');
  const std::string clear = c.clear;
  EXPECT_EQ(render(), "\x1b[" + clear.substr(4) + c.fresh_white + "7");  // no "0;" needed
}

INSTANTIATE_TEST_SUITE_P(
    , PcScreenRendererTest,
    testing::Values(PcScreenCase{ColourMode::Basic8, "\x1b[0;40m\x1b[H\x1b[J", "\x1b[1m",
                                 "\x1b[37m", "\x1b[1;37m"},
                    PcScreenCase{ColourMode::Bright16, "\x1b[0;40m\x1b[H\x1b[J", "\x1b[97m",
                                 "\x1b[37m", "\x1b[97m"},
                    PcScreenCase{ColourMode::Indexed256, "\x1b[0;48;5;16m\x1b[H\x1b[J",
                                 "\x1b[38;5;231m", "\x1b[38;5;248m", "\x1b[38;5;231m"},
                    PcScreenCase{ColourMode::Direct, "\x1b[0;48;2;0;0;0m\x1b[H\x1b[J",
                                 "\x1b[38;2;255;255;255m", "\x1b[38;2;170;170;170m",
                                 "\x1b[38;2;255;255;255m"}),
    PcScreenCaseName);

// On a dark background more colours change nothing: the same bytes as with 16.
TEST(DarkBackgroundRendererTest, ManyColoursSendTheBytesOfSixteen) {
  const auto play = [](ColourMode colours) {
    Renderer renderer({true, colours});
    ScreenModel model(80, 25);
    std::string out;
    const auto step = [&](const std::function<void()>& change) {
      change();
      renderer.Render(model, out);
    };
    step([&] { model.Clear(); });
    for (const std::uint8_t colour : {Green, Red, Blue, White, Yellow, DefaultForeground}) {
      step([&] {
        model.SetForeground(colour);
        model.Put('x');
        model.EndLine();
      });
    }
    step([&] { model.Clear(); });
    renderer.Restore(out);
    renderer.Invalidate();
    step([&] { model.Put('y'); });
    renderer.Restore(out);
    return out;
  };
  const std::string sixteen = play(ColourMode::Bright16);
  EXPECT_EQ(play(ColourMode::Indexed256), sixteen);
  EXPECT_EQ(play(ColourMode::Direct), sixteen);
}

TEST(PcScreenBasic8RendererTest, BoldOffKeepsTheBlack) {
  Renderer renderer({true, ColourMode::Basic8, Backdrop::PcScreen});
  ScreenModel model(80, 25);
  std::string out;
  model.Clear();
  model.SetForeground(Yellow);
  model.Put('a');
  model.SetForeground(Green);
  model.Put('b');
  renderer.Render(model, out);
  EXPECT_EQ(out, "\x1b[0;40m\x1b[H\x1b[J\x1b[1;33ma\x1b[22;32mb");
}

class AsciiRendererTest : public RendererTest {
 protected:
  AsciiRendererTest() : RendererTest({false, ColourMode::Bright16}) {}
};

TEST_F(RendererTest, Utf8Glyphs) {
  Cleared();
  EXPECT_EQ(Text("\x01\x1b\x7f\xff\x00"sv), "\u263a\u2190\u2302\u00a0 ");
  EXPECT_EQ(Text("\x0b\x0c\x09"sv), "\u2642\u2640\u25cb");
}

TEST_F(AsciiRendererTest, StandIns) {
  Cleared();
  EXPECT_EQ(Text("\x01\x1b\x7f\xff\x00"sv), "o<^  ");
  EXPECT_EQ(Text("\x0b\x0c\x09"sv), "mfo");
  // 9 is drawn as 'o' like 1: only the 'z' is new.
  EXPECT_EQ(Text("\r\n\x01"sv), "\r\no");
  EXPECT_EQ(Text("\r\x09z"sv), "z");
}

}  // namespace
}  // namespace quorrin
