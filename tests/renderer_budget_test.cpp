// The renderer's bytes for each kind of update the game makes, against the
// fewest that make the same change on a VT terminal (the benchmark's
// bound): at most 5% more, and the terminal showing the model afterwards.
// How the renderer finds its bytes is its own business; only where the
// bytes are the point (a reset, the colours handed back) do its other
// tests name them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bench/vt_cost.hpp"
#include "console/cp437.hpp"
#include "console/screen_model.hpp"
#include "console/terminal/renderer.hpp"

namespace quorrin {
namespace {

// Plays lists of screen changes through one model and one renderer per list, and holds each
// rendering against a bound worked out from plain screen states. StateOf turns the model into such
// a state, and PenAfter reads from the sent bytes which colour the terminal is left in. The state
// and the pen after one update are the starting point of the next, so the updates of a list depend
// on their order. The lists cover a title and prompt, echoed keys, cursor moves, erased tails,
// scrolling and the last column.
constexpr std::uint8_t Blue = 1;
constexpr std::uint8_t Green = 2;
constexpr std::uint8_t Red = 4;
constexpr std::uint8_t Yellow = 14;
constexpr std::uint8_t White = 15;

// Control characters go through Put like any other code, which lets a script move the cursor with
// \b, \r and \n.
void Text(ScreenModel& model, std::string_view text) {
  for (char c : text) model.Put(static_cast<std::uint8_t>(c));
}

// The colour is not put back afterwards, so text that follows without choosing its own does not
// return to the earlier one here.
void Line(ScreenModel& model, std::uint8_t fg, std::string_view text) {
  model.SetForeground(fg);
  Text(model, text);
  model.EndLine();
}

// Clears first and sets a colour for each text, so it can follow any other update.
void Title(ScreenModel& model) {
  model.Clear();
  model.EndLine();
  Line(model, Green, "                        Vorlentis PRESENTS...");
  Line(model, Red, "                    Quorrin version 1.0");
  model.EndLine();
  model.EndLine();
  model.EndLine();
  Line(model, Blue, "                             By: Tuvrest");
}

// The model as the bound sees a screen: glyphs in the PC's colours.
bench::ScreenState StateOf(const ScreenModel& model) {
  bench::ScreenState state = bench::Blank(model.Rows(), model.Columns());
  for (int r = 0; r < model.Rows(); ++r) {
    for (int c = 0; c < model.Columns(); ++c) {
      const Cell cell = model.At(r, c);
      const char32_t glyph = Cp437Codepoint(cell.code);
      // A blank shows no foreground, so its colour is left out. Otherwise a blank in red would
      // count as a change that the terminal has to be told about.
      if (glyph == U' ') continue;
      state.At(r, c) = {glyph, cell.fg == DefaultForeground ? bench::kDefaultPen : cell.fg};
    }
  }
  // The cursor belongs to the state, so an update that only moves it, such as a lone \r, still has
  // to be sent.
  state.row = model.CursorRow();
  state.column = model.CursorColumn();
  // The foreground chosen in the model is not recorded. Choosing a colour without drawing
  // therefore leaves the states before and after equal.
  return state;
}

// The terminal's pen after `bytes`: the colour of their last SGR, in the
// PC's numbering (16 colours: 3x and 9x), or `pen` if they have none.
int PenAfter(const std::string& bytes, int pen) {
  // ANSI has red in bit 0 and blue in bit 2, the PC the other way round, so 1 and 4 change places,
  // as do 3 and 6. SGR 31, for example, gives entry 1, which is 4, the PC's red.
  constexpr int kPcOfAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  std::size_t at = bytes.rfind('m');
  while (at != std::string::npos) {
    const std::size_t start = bytes.rfind("\x1b[", at);
    if (start == std::string::npos) return pen;
    const std::string params = bytes.substr(start + 2, at - start - 2);
    if (params.find_first_not_of("0123456789;") == std::string::npos) {
      int result = pen;
      std::size_t from = 0;
      // The <= lets an empty parameter list run once, so that the short reset \x1b[m is seen as
      // well.
      while (from <= params.size()) {
        std::size_t end = params.find(';', from);
        if (end == std::string::npos) end = params.size();
        // A parameter left empty counts as 0, as terminals take it.
        const int n = end > from ? std::stoi(params.substr(from, end - from)) : 0;
        // Later parameters override earlier ones: in 0;36 the 0 first gives the default pen, then
        // 36 gives entry 6, which is 3.
        if (n == 0 || n == 39) result = bench::kDefaultPen;
        if (n >= 30 && n <= 37) result = kPcOfAnsi[n - 30];
        // The bright colours are the same eight moved up by 8: 93 gives 8 + entry 3, so 8 + 6 =
        // 14, the PC's yellow.
        if (n >= 90 && n <= 97) result = 8 + kPcOfAnsi[n - 90];
        from = end + 1;
      }
      return result;
    }
    at = start == 0 ? std::string::npos : bytes.rfind('m', start - 1);
  }
  return pen;
}

struct Update {
  const char* name;
  // May leave the model untouched: the redraw of the lost title changes nothing, yet the whole
  // screen has to be sent.
  std::function<void(ScreenModel&)> change;
  bool screen_lost = false;  // the terminal's contents unknown before it
};

struct Budget {
  const char* name;
  // Columns come first here, as ScreenModel takes them, while bench::Blank and bench::Unknown take
  // rows first.
  int columns;
  int rows;
  std::vector<Update> updates;  // in order, each from where the last left the screen
};

// GoogleTest finds this by its name and uses it to print the parameter. Without it a struct like
// this is shown as raw bytes.
void PrintTo(const Budget& budget, std::ostream* out) {
  *out << budget.name;
}

// Holds nothing, since the test body builds its own model and renderer and no budget can affect
// another.
class RendererBudgetTest : public testing::TestWithParam<Budget> {};

TEST_P(RendererBudgetTest, EachUpdateWithinFivePercentOfTheFewestBytes) {
  const Budget& budget = GetParam();
  ScreenModel model(budget.columns, budget.rows);
  Renderer renderer;
  std::string out;
  // This clear is not measured. It brings terminal and model to a common start and yields the pen
  // that the first update begins with.
  model.Clear();
  renderer.Render(model, out);  // the first clear resets the pen
  int pen = PenAfter(out, bench::kDefaultPen);
  bench::ScreenState before = StateOf(model);
  for (const Update& update : budget.updates) {
    if (update.screen_lost) {
      // Both sides have to forget the screen: the renderer so that it repaints, the bound so that
      // it does not count cells as already right. The pen is kept, because only the contents are
      // lost.
      renderer.Invalidate();
      before = bench::Unknown(model.Rows(), model.Columns());
    }
    update.change(model);
    // Emptied so that the size below counts the bytes of this update alone.
    out.clear();
    renderer.Render(model, out);
    const bench::ScreenState after = StateOf(model);
    // The size means something only if the bytes lead to the right screen. EXPECT rather than
    // ASSERT lets both results be reported, and the later updates still run.
    EXPECT_TRUE(bench::Reaches(before, pen, after, out))
        << update.name << ": the terminal does not show the model after " << e2e::Visible(out);
    const std::string fewest = bench::CheapestChange(before, pen, after);
    // Rounded down, so short updates get no slack: a fewest of 19 bytes allows floor(19.95) = 19,
    // and 20 is the first that allows one more. Where nothing needs sending, nothing may be sent.
    const auto allowed =
        static_cast<std::size_t>(std::floor(1.05 * static_cast<double>(fewest.size())));
    EXPECT_LE(out.size(), allowed) << update.name << ": sent " << e2e::Visible(out)
                                   << ", the fewest are " << e2e::Visible(fewest);
    // Moved on only after both checks, which need the pen as it was before the update.
    pen = PenAfter(out, pen);
    before = after;
  }
}

// The lambda keeps a view, not a copy, so the text must outlive the update. String literals do.
const auto Type = [](std::string_view text) { return [text](ScreenModel& m) { Text(m, text); }; };

// The last argument makes each budget's name part of its test's name, so the names must be unique
// and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    , RendererBudgetTest,
    testing::Values(Budget{"TitleDrawnLostAndRedrawnThenThePrompt",
                           80,
                           25,
                           {{"the title", Title},
                            {"the title again, the screen lost", [](ScreenModel&) {}, true},
                            {"the prompt",
                             [](ScreenModel& m) {
                               // Clear and text form one update, so the bound goes straight from
                               // the title to the prompt, without an empty screen in between.
                               m.Clear();
                               Line(m, White, "What level of speed can you handle[10 MAX].");
                             }},
                            {"a level typed", Type("1")},
                            {"its second digit", Type("0")},
                            {"the last one erased", Type("\b \b")},
                            {"and typed again", Type("0")}}},
                    Budget{"DigitsShownAndClearedThenKeysEchoed",
                           80,
                           25,
                           {{"a colour chosen, nothing drawn",
                             [](ScreenModel& m) { m.SetForeground(White); }},
                            {"a digit in white", Type("5")},
                            {"its line end", [](ScreenModel& m) { m.EndLine(); }},
                            {"the clear after it", [](ScreenModel& m) { m.Clear(); }},
                            {"the next digit", Type("7")},
                            {"the next clear", [](ScreenModel& m) { m.Clear(); }},
                            {"an echo in yellow",
                             [](ScreenModel& m) {
                               m.SetForeground(Yellow);
                               m.Put('3');
                             }},
                            {"the clear after the echo", [](ScreenModel& m) { m.Clear(); }},
                            {"the score",
                             [](ScreenModel& m) {
                               // The screen is already clear at this point, so only the score line
                               // is left to send.
                               m.Clear();
                               Line(m, Yellow, "Your score is 4");
                             }},
                            {"a letter in the default colour",
                             [](ScreenModel& m) {
                               // Comes right after yellow text, so the terminal has to be brought
                               // back to its default colour.
                               m.SetForeground(DefaultForeground);
                               m.Put('x');
                             }},
                            {"a blank in red",
                             [](ScreenModel& m) {
                               // All that remains of this update is the cursor's step to the
                               // right, as StateOf drops the colour of a blank.
                               m.SetForeground(Red);
                               m.Put(' ');
                             }}}},
                    Budget{"CursorMotionAndRewrites",
                           80,
                           25,
                           {{"text in white",
                             [](ScreenModel& m) {
                               m.SetForeground(White);
                               Text(m, "abc");
                             }},
                            {"back to column 1", Type("\r")},
                            {"one letter changed at the end", Type("abX")},
                            {"blanks over letters, one changed", Type("  Y")},
                            {"four cells back", Type("\b\b\b\b")},
                            {"one back", Type("\b")},
                            {"one more back", Type("\b")},
                            {"two rows down", Type("\n\n")},
                            {"three rows down and a letter", Type("\r\n\n\nd")},
                            {"to the bottom row and a letter",
                             [](ScreenModel& m) {
                               // The moves down have left the cursor on row 5, counting from 0, so
                               // 19 line ends reach row 24, the last, without scrolling.
                               for (int i = 0; i < 19; ++i) m.EndLine();
                               m.Put('e');
                             }},
                            {"back past column 1", Type("\b\b")}}},
                    Budget{"TailsErased",
                           80,
                           25,
                           {{"a line", Type("hello world")},
                            {"its start rewritten", Type("\rhi")},
                            {"its tail blanked", Type("\rhi         ")},
                            {"cleared and a letter",
                             [](ScreenModel& m) {
                               // Only "hi" is still on the screen, so the f replaces the h and one
                               // more cell has to become blank.
                               m.Clear();
                               m.Put('f');
                             }},
                            {"the title", Title},
                            {"cleared and a letter below the title",
                             [](ScreenModel& m) {
                               // The title leaves row 0 empty, so the f lands on a blank cell and
                               // the old text lies wholly below it.
                               m.Clear();
                               m.Put('f');
                             }}}},
                    Budget{"ScrollingAtTheBottom",
                           80,
                           25,
                           {{"to the last row",
                             [](ScreenModel& m) {
                               // From row 0, 24 line ends stop on row 24, one short of a scroll.
                               for (int i = 0; i < 24; ++i) m.EndLine();
                             }},
                            {"a letter there", Type("a")},
                            {"a scroll", [](ScreenModel& m) { m.EndLine(); }},
                            {"two more",
                             [](ScreenModel& m) {
                               // The letter written on row 24 has already moved to row 23. These
                               // two scrolls, sent as one update, take it to row 21.
                               m.EndLine();
                               m.EndLine();
                             }}}},
                    Budget{"TheLastColumn",
                           3,
                           2,
                           {{"a full row", Type("abc")},
                            {"back at column 1", Type("\b\b")},
                            {"a full row at the bottom, scrolling", Type("def")}}}),
    [](const testing::TestParamInfo<Budget>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace quorrin
