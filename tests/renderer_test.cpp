// The renderer's bytes where the bytes are the point: the reset of the
// first clear, the colours handed back, the form of each colour mode, the
// glyphs of each character set, the bells, and moves that some terminals
// take differently. Every other update is held to the screen it must show
// and its byte budget (renderer_budget_test.cpp, renderer_vterm_test.cpp).
#include "console/terminal/renderer.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// One renderer with other options: what it sends at each step, each step a
// change of the model (or the colours handed back, with `restore`).
struct Step {
  std::function<void(ScreenModel&)> change;
  std::optional<std::string> expected;  // unset: not the point of the case
  bool restore = false;
};

struct OptionsCase {
  const char* name;
  RenderOptions options;
  std::vector<Step> steps;
};

void PrintTo(const OptionsCase& c, std::ostream* out) {
  *out << c.name;
}

class RendererOptionsTest : public testing::TestWithParam<OptionsCase> {};

TEST_P(RendererOptionsTest, SendsTheBytesOfItsMode) {
  const OptionsCase& c = GetParam();
  Renderer renderer(c.options);
  ScreenModel model(80, 25);
  for (std::size_t i = 0; i < c.steps.size(); ++i) {
    const Step& step = c.steps[i];
    std::string out;
    if (step.restore) {
      renderer.Restore(out);
    } else {
      step.change(model);
      renderer.Render(model, out);
    }
    if (step.expected) {
      EXPECT_EQ(out, *step.expected) << "step " << i + 1;
    }
  }
}

std::function<void(ScreenModel&)> Put(std::string_view text, std::optional<std::uint8_t> fg = {}) {
  return [text, fg](ScreenModel& m) {
    if (fg) m.SetForeground(*fg);
    for (char c : text) m.Put(static_cast<std::uint8_t>(c));
  };
}

const auto Clear = [](ScreenModel& m) { m.Clear(); };

std::vector<Step> BrightColoursAreBold() {
  std::vector<Step> steps = {{Clear, std::nullopt}};
  const std::pair<std::uint8_t, const char*> cases[] = {
      {Yellow, "\x1b[1;33mx"},  {Cyan, "\x1b[0;36mx"}, {Green, "\x1b[32mx"},
      {LightGreen, "\x1b[1mx"}, {Green, "\x1b[22mx"},  {DefaultForeground, "\x1b[mx"},
      {White, "\x1b[1;37mx"},
  };
  for (const auto& [fg, expected] : cases) steps.push_back({Put("x", fg), expected});
  steps.push_back({nullptr, "\x1b[0m", true});
  return steps;
}

INSTANTIATE_TEST_SUITE_P(
    , RendererOptionsTest,
    testing::Values(
        // Without colours: no SGR at all, not even the reset or the hand-back.
        OptionsCase{"NoColourSendsNoSgr",
                    {true, ColourMode::None},
                    {{Clear, "\x1b[H\x1b[J"},
                     {Put("x", Green), "x"},
                     {Put("\ry", Yellow), "\ry"},
                     {nullptr, "", true}}},
        OptionsCase{
            "Basic8BrightColoursAreBold", {true, ColourMode::Basic8}, BrightColoursAreBold()},
        // Bold off with SGR 22, not 0, which would drop the black.
        OptionsCase{"PcScreenBasic8BoldOffKeepsTheBlack",
                    {true, ColourMode::Basic8, Backdrop::PcScreen},
                    {{[](ScreenModel& m) {
                        m.Clear();
                        Put("a", Yellow)(m);
                        Put("b", Green)(m);
                      },
                      "\x1b[0;40m\x1b[H\x1b[J\x1b[1;33ma\x1b[22;32mb"}}},
        OptionsCase{"Utf8Glyphs",
                    {true, ColourMode::Bright16},
                    {{Clear, std::nullopt},
                     {Put("\x01\x1b\x7f\xff\x00"sv), "\u263a\u2190\u2302\u00a0 "},
                     {Put("\x0b\x0c\x09"sv), "\u2642\u2640\u25cb"}}},
        OptionsCase{"AsciiStandIns",
                    {false, ColourMode::Bright16},
                    {{Clear, std::nullopt},
                     {Put("\x01\x1b\x7f\xff\x00"sv), "o<^  "},
                     {Put("\x0b\x0c\x09"sv), "mfo"},
                     {Put("\r\n\x01"sv), "\r\no"},
                     // 9 is drawn as 'o' like 1: only the 'z' is new.
                     {Put("\r\x09z"sv), "z"}}}),
    [](const testing::TestParamInfo<OptionsCase>& param) { return std::string(param.param.name); });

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

}  // namespace
}  // namespace quorrin
