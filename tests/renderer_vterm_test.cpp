// The renderer's output fed to a real terminal emulator (libvterm): after
// every operation on the screen model, the emulated screen shows exactly
// what the model holds.
#include <gtest/gtest.h>
#include <vterm.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "console/cp437.hpp"
#include "console/screen_model.hpp"
#include "console/terminal/renderer.hpp"

namespace quorrin {
namespace {

// Drives a screen model with random operations and, after each, renders it, feeds the bytes to
// libvterm and compares the two screens cell by cell. RandomOperation changes the model and, for a
// resize or a stop, the renderer and the emulator too. Mismatch works out from the mode how a
// model cell has to look in the emulator, and Screens prints both sides when a step fails. The
// model, renderer and emulator last for a whole case, so each step builds on the screen the steps
// before it left. The cases combine the render options with several screen sizes.
constexpr std::array<int, 8> AnsiIndex = {0, 4, 2, 6, 1, 5, 3, 7};
// The PC palette: its nearest 256-colour entries and its RGB values.
constexpr std::array<int, 16> PcCube = {16,  20, 34, 37, 124, 127, 130, 248,
                                        241, 63, 83, 87, 203, 207, 227, 231};
// Bits 1, 2 and 4 add 170 of blue, green and red, and bit 8 adds 85 to all three: 12 is 8 + 4, so
// 255, 85, 85. Entry 6 breaks the pattern with half the green, which makes it brown.
constexpr std::array<std::array<int, 3>, 16> PcRgb = {{{0, 0, 0},
                                                       {0, 0, 170},
                                                       {0, 170, 0},
                                                       {0, 170, 170},
                                                       {170, 0, 0},
                                                       {170, 0, 170},
                                                       {170, 85, 0},
                                                       {170, 170, 170},
                                                       {85, 85, 85},
                                                       {85, 85, 255},
                                                       {85, 255, 85},
                                                       {85, 255, 255},
                                                       {255, 85, 85},
                                                       {255, 85, 255},
                                                       {255, 255, 85},
                                                       {255, 255, 255}}};

// libvterm erases in the current background (bce). Without `erase_fills`
// it stands for a terminal that does not: every erase, and every line feed
// (which may scroll a blank line in), leaves the default background.
class Emulator {
 public:
  // Takes columns first like ScreenModel, whereas libvterm wants rows first, here and in Resize.
  Emulator(int columns, int rows, bool erase_fills = true)
      : vt_(vterm_new(rows, columns)), erase_fills_(erase_fills) {
    // Without this, libvterm would take each byte of a multi-byte glyph as a character of its own.
    vterm_set_utf8(vt_, 1);
    // The screen layer stores the cells that Cell reads. It belongs to vt_ and is freed with it,
    // so the destructor frees only vt_.
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_reset(screen_, 1);
  }
  ~Emulator() { vterm_free(vt_); }
  // A copy would free the same terminal twice.
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  void Resize(int columns, int rows) { vterm_set_size(vt_, rows, columns); }
  void Feed(const std::string& bytes) {
    if (erase_fills_) {
      Write(bytes);
      return;
    }
    // Everything before this index has been written to the emulator.
    std::size_t done = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      std::size_t end = i;
      if (bytes[i] == '\n') {
        end = i + 1;
      } else if (bytes.compare(i, 2, "\x1b[") == 0) {
        // Skips parameters up to the final byte, 0x40 to 0x7e, which says what the sequence does.
        std::size_t f = i + 2;
        while (f < bytes.size() && (bytes[f] < 0x40 || bytes[f] > 0x7e)) ++f;
        // J erases in the display and K in the line. For any other sequence, or one cut short, end
        // stays at i and the bytes go out later with the text around them.
        if (f < bytes.size() && (bytes[f] == 'J' || bytes[f] == 'K')) end = f + 1;
      }
      if (end == i) continue;
      // The text before the erase must go in first: it may change the background, and Background
      // asks the emulator for the one in force now.
      Write(bytes.substr(done, i - done));
      const std::string pen = Background();
      // With palette entry 0 as background, \x1b[K goes in as \x1b[49m\x1b[K\x1b[48;5;0m: the
      // erase leaves the default background, and the text after it is on black again.
      Write("\x1b[49m" + bytes.substr(i, end - i) + pen);
      done = end;
      // The loop adds one, so the scan goes on at end.
      i = end - 1;
    }
    // What follows the last erase or line feed, or the whole string if it had none.
    Write(bytes.substr(done));
  }

  VTermScreenCell Cell(int row, int column) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
    return cell;
  }
  // While a wrap is pending after a glyph in the last column, libvterm still reports that column,
  // not one past it.
  VTermPos Cursor() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos;
  }

 private:
  void Write(const std::string& bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }
  // The SGR that sets the current background again.
  std::string Background() const {
    VTermValue value{};
    vterm_state_get_penattr(vterm_obtain_state(vt_), VTERM_ATTR_BACKGROUND, &value);
    const VTermColor& c = value.color;
    // Nothing to set again, since the 49 sent before the erase already left the default in force.
    if (VTERM_COLOR_IS_DEFAULT_BG(&c)) return "";
    if (VTERM_COLOR_IS_INDEXED(&c)) return "\x1b[48;5;" + std::to_string(c.indexed.idx) + "m";
    return "\x1b[48;2;" + std::to_string(c.rgb.red) + ';' + std::to_string(c.rgb.green) + ';' +
           std::to_string(c.rgb.blue) + 'm';
  }

  VTerm* vt_;
  VTermScreen* screen_;
  bool erase_fills_;
};

struct Mode {
  // Becomes part of the test's name, so it must be unique and hold only letters and digits.
  std::string name;
  RenderOptions options;
  // Random operations to run after the opening clear.
  int operations;
};

struct Size {
  int columns;
  int rows;
};

char32_t Glyph(std::uint8_t code, bool utf8) {
  return utf8 ? Cp437Codepoint(code) : static_cast<char32_t>(Cp437AsciiStandIn(code));
}

std::string Utf8(char32_t cp) {
  std::string s;
  AppendUtf8(cp, s);
  return s;
}

std::string Escaped(const std::string& bytes) {
  std::ostringstream s;
  for (const char ch : bytes) {
    // As a signed char, a byte from 0x80 up would be negative and be printed as a control.
    const auto b = static_cast<unsigned char>(ch);
    if (b == 0x1b) {
      s << "\\e";
    } else if (b < 0x20 || b == 0x7f) {
      // int{b} prints a number instead of a character, and std::dec is needed because std::hex
      // stays set on the stream.
      s << "\\x" << std::hex << int{b} << std::dec;
    } else {
      s << static_cast<char>(b);
    }
  }
  return s.str();
}

// The kind is tested first, here and in IsIndex, because VTermColor is a union: the red of an
// indexed colour means nothing.
bool IsRgb(const VTermColor& colour, const std::array<int, 3>& rgb) {
  return VTERM_COLOR_IS_RGB(&colour) && colour.rgb.red == rgb[0] && colour.rgb.green == rgb[1] &&
         colour.rgb.blue == rgb[2];
}

bool IsIndex(const VTermColor& colour, int index) {
  return VTERM_COLOR_IS_INDEXED(&colour) && colour.indexed.idx == index;
}

// How an emulated cell differs from the model's, or empty when it does not.
std::string Mismatch(const Cell& want, const VTermScreenCell& got, const Mode& mode) {
  const char32_t glyph = Glyph(want.code, mode.options.utf8);
  const bool blank = glyph == U' ';
  // An erased cell holds 0 and a written space holds a space. They look the same, so the renderer
  // is free to use either.
  const bool got_blank = got.chars[0] == 0 || got.chars[0] == U' ';
  const ColourMode colours = mode.options.colours;
  // On the PC screen every cell, blank or not, is on its black.
  const bool pc = mode.options.backdrop == Backdrop::PcScreen && colours != ColourMode::None;
  if (!pc && !VTERM_COLOR_IS_DEFAULT_BG(&got.bg)) return "background set";
  if (pc) {
    // The same black takes three forms: an RGB value with direct colours, entry 16 with 256
    // colours, and entry 0 with fewer.
    const bool black = colours == ColourMode::Direct       ? IsRgb(got.bg, PcRgb[0])
                       : colours == ColourMode::Indexed256 ? IsIndex(got.bg, 16)
                                                           : IsIndex(got.bg, 0);
    // A default background carries a colour value beneath its flag, so it could equal black by
    // value alone. The flag is therefore tested too.
    if (VTERM_COLOR_IS_DEFAULT_BG(&got.bg) || !black) return "background not the PC's black";
  }
  if (got.width != 1) return "width " + std::to_string(got.width);
  // The colour of a blank is not compared, since nothing of it shows.
  if (blank) return got_blank ? "" : "not blank";
  // A second character in the cell would be a combining mark.
  if (got.chars[0] != glyph || got.chars[1] != 0) return "glyph";
  // The colour the cell should show, as libvterm reports it.
  int fg = want.fg;
  if (pc && fg == DefaultForeground) fg = 7;  // the PC's light grey
  if (pc && colours == ColourMode::Direct) {
    if (!IsRgb(got.fg, PcRgb[static_cast<std::size_t>(fg)])) return "foreground not the PC's RGB";
    // These colours are given exactly, so bold must not be used to brighten them.
    return got.attrs.bold ? "bold" : "";
  }
  if (pc && colours == ColourMode::Indexed256) {
    if (!IsIndex(got.fg, PcCube[static_cast<std::size_t>(fg)])) return "foreground not in the cube";
    return got.attrs.bold ? "bold" : "";
  }
  // Reached also with 256 or direct colours on a dark background, where the renderer is expected
  // to send the same sixteen colours.
  int index = -1;  // default foreground
  bool bold = false;
  if (colours != ColourMode::None && fg != DefaultForeground) {
    // Yellow, 14, has the low bits 6, which give ANSI 3. With eight colours that is 3 in bold,
    // otherwise 3 + 8 = 11.
    index = AnsiIndex[static_cast<std::size_t>(fg & 7)];
    if (fg >= 8) {
      if (colours == ColourMode::Basic8) {
        bold = true;
      } else {
        index += 8;
      }
    }
  }
  if (index < 0) {
    // Tested by its flag, as the default also has a colour value that could match an index or not.
    if (!VTERM_COLOR_IS_DEFAULT_FG(&got.fg)) return "foreground not the default";
  } else if (VTERM_COLOR_IS_DEFAULT_FG(&got.fg) || !IsIndex(got.fg, index)) {
    return "foreground not " + std::to_string(index);
  }
  if ((got.attrs.bold != 0) != bold) return "bold";
  return "";
}

class RendererVtermTest : public testing::TestWithParam<std::tuple<Mode, Size>> {
 protected:
  // The emulator is told the same erase_fills as the renderer, so the terminal erases in the way
  // the renderer expects. Both screens start at the same size.
  RendererVtermTest()
      : mode_(std::get<0>(GetParam())),
        size_(std::get<1>(GetParam())),
        model_(size_.columns, size_.rows),
        renderer_(mode_.options),
        emulator_(size_.columns, size_.rows, mode_.options.erase_fills) {}

  // One random operation as the console would perform it; its description.
  std::string RandomOperation() {
    // Gives 0 to n - 1, so n must be at least 1.
    const auto below = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); };
    const auto code = [&]() -> std::uint8_t {
      // Mostly printable, so that screens fill with text; every code occurs.
      return static_cast<std::uint8_t>(below(4) == 0 ? below(256) : 32 + below(95));
    };
    // The limits below add up, so each kind's share is the distance from the limit before: 30%
    // single codes, then 45 - 30 = 15% texts, and at the end 2% for stop and continue.
    const int pick = below(100);
    if (pick < 30) {
      // Any code may come up here, controls included, so cursor moves and bells are mixed in with
      // glyphs.
      const auto c = static_cast<std::uint8_t>(below(256));
      model_.Put(c);
      return "Put(" + std::to_string(c) + ")";
    }
    if (pick < 45) {
      // One character up to two full rows, so texts often wrap and, near the bottom, scroll.
      std::string text(static_cast<std::size_t>(1 + below(2 * model_.Columns())), ' ');
      for (char& ch : text) ch = static_cast<char>(code());
      for (char ch : text) model_.Put(static_cast<std::uint8_t>(ch));
      return "PutText(\"" + Escaped(text) + "\")";
    }
    if (pick < 58) {
      // 0 to 16: the sixteen PC colours and one value beyond them.
      const auto fg = static_cast<std::uint8_t>(below(17));
      model_.SetForeground(fg);
      return "SetForeground(" + std::to_string(fg) + ")";
    }
    if (pick < 75) {
      model_.EndLine();
      return "EndLine()";
    }
    if (pick < 82) {
      const int lines = 1 + below(model_.Rows() + 2);  // may scroll the whole screen
      for (int i = 0; i < lines; ++i) model_.EndLine();
      return "EndLine() x" + std::to_string(lines);
    }
    if (pick < 88) {
      // Line input's erase: back, blank, back.
      model_.Put(8);
      model_.Put(' ');
      model_.Put(8);
      return "Erase()";
    }
    if (pick < 92) {
      // The limit is drawn anew on each pass, so there are between one and eight backs, with short
      // runs likelier. Drawing it once would change the sequence of all later operations.
      for (int i = 0; i < 1 + below(8); ++i) model_.Put(8);
      model_.Put(code());
      return "Backs and Put";
    }
    if (pick < 95) {
      model_.Clear();
      return "Clear()";
    }
    if (pick < 98) {
      // Back to the test's size now and then, else anything from 1x1.
      const bool home = below(2) == 0;
      const int columns = home ? size_.columns : 1 + below(120);
      const int rows = home ? size_.rows : 1 + below(40);
      model_.Resize(columns, rows);
      emulator_.Resize(columns, rows);
      // The emulator has to follow the model's size, and what the renderer knew of the screen no
      // longer holds, so the next Render must repaint it.
      renderer_.Invalidate();
      return "Resize(" + std::to_string(columns) + ", " + std::to_string(rows) + ")";
    }
    // Stopped and continued: colours handed back, the screen repainted.
    std::string out;
    renderer_.Restore(out);
    // Fed at once, because the test loop feeds only what Render produces. Otherwise the emulator
    // would miss the colours being handed back.
    emulator_.Feed(out);
    renderer_.Invalidate();
    return "Restore(), Invalidate()";
  }

  // Where the emulated screen differs from the model, or empty.
  std::string Compare() const {
    std::ostringstream s;
    const VTermPos cursor = emulator_.Cursor();
    // A wrong cursor does not end the comparison, since the cells may show why it is wrong.
    if (cursor.row != model_.CursorRow() || cursor.col != model_.CursorColumn()) {
      s << "cursor at " << cursor.row << "," << cursor.col << ", model's at " << model_.CursorRow()
        << "," << model_.CursorColumn() << "\n";
    }
    for (int r = 0; r < model_.Rows(); ++r) {
      for (int c = 0; c < model_.Columns(); ++c) {
        const std::string why = Mismatch(model_.At(r, c), emulator_.Cell(r, c), mode_);
        if (!why.empty()) {
          s << "cell " << r << "," << c << ": " << why << "\n";
          // The first differing cell is enough here, as Screens prints the rest.
          return s.str();
        }
      }
    }
    return s.str();
  }

  // The two colour columns number differently: the model's uses the PC's numbers and the
  // emulator's the ANSI palette, so red is 4 in one and 1 in the other. Exact colours from the
  // cube or in RGB show as '*'.
  std::string Screens() const {
    std::ostringstream s;
    s << "model (glyph, then foreground as hex, '.' for the default):\n";
    for (int r = 0; r < model_.Rows(); ++r) {
      std::string glyphs;
      std::string colours;
      for (int c = 0; c < model_.Columns(); ++c) {
        const Cell& cell = model_.At(r, c);
        glyphs += Utf8(Glyph(cell.code, mode_.options.utf8));
        colours += cell.fg == DefaultForeground ? '.' : "0123456789abcdef"[cell.fg & 15];
      }
      s << "|" << glyphs << "|  " << colours << "\n";
    }
    s << "emulator (glyph, then palette index as hex, '.' for the default, '*' other):\n";
    for (int r = 0; r < model_.Rows(); ++r) {
      std::string glyphs;
      std::string colours;
      for (int c = 0; c < model_.Columns(); ++c) {
        const VTermScreenCell cell = emulator_.Cell(r, c);
        glyphs += cell.chars[0] == 0 ? std::string(" ") : Utf8(cell.chars[0]);
        if (VTERM_COLOR_IS_DEFAULT_FG(&cell.fg)) {
          colours += '.';
        } else if (VTERM_COLOR_IS_INDEXED(&cell.fg) && cell.fg.indexed.idx < 16) {
          colours += "0123456789abcdef"[cell.fg.indexed.idx];
        } else {
          colours += '*';
        }
      }
      s << "|" << glyphs << "|  " << colours << "\n";
    }
    return s.str();
  }

  // A byte the terminal would take as a control other than the ones the
  // renderer means to send.
  std::string StrayControl(const std::string& out) const {
    for (std::size_t i = 0; i < out.size(); ++i) {
      const auto b = static_cast<unsigned char>(out[i]);
      // Escape, carriage return, line feed, backspace and bell are the controls allowed.
      const bool c0 =
          (b < 0x20 || b == 0x7f) && b != 0x1b && b != '\r' && b != '\n' && b != '\b' && b != '\a';
      // Without UTF-8 the output must be plain ASCII, so any byte from 0x80 up is wrong.
      const bool not_ascii = !mode_.options.utf8 && b >= 0x80;
      // C1 controls, U+0080..U+009F, in UTF-8.
      const bool c1 = b == 0xc2 && i + 1 < out.size() &&
                      static_cast<unsigned char>(out[i + 1]) >= 0x80 &&
                      static_cast<unsigned char>(out[i + 1]) < 0xa0;
      if (c0 || not_ascii || c1) return "byte " + std::to_string(b) + " at " + std::to_string(i);
    }
    return "";
  }

  // Members are built in the order they are declared, and the model, renderer and emulator take
  // their arguments from mode_ and size_, so these two must stay first.
  Mode mode_;
  Size size_;
  ScreenModel model_;
  Renderer renderer_;
  Emulator emulator_;
  // The fixed seed makes a case repeat its operations on every run, so a failing step can be
  // reached again.
  std::mt19937 rng_{20240601};
};

TEST_P(RendererVtermTest, EmulatedScreenFollowsTheModel) {
  // The console starts with a clear, as the game does.
  model_.Clear();
  std::string operation = "Clear()";
  std::uint64_t bells_rung = 0;
  std::string before;  // the step before, to see how the screen got there
  // Step 0 checks the opening clear, and the random operations follow as steps 1 to operations.
  for (int step = 0; step <= mode_.operations; ++step) {
    if (step > 0) operation = RandomOperation();
    std::string out;
    renderer_.Render(model_, out);
    emulator_.Feed(out);
    std::string wrong = StrayControl(out);
    const auto bells = static_cast<std::uint64_t>(std::count(out.begin(), out.end(), '\a'));
    // Bells() is a running total, so the difference is what this step has rung. A bell changes no
    // cell and Compare cannot notice a lost one.
    if (bells != model_.Bells() - bells_rung) {
      wrong += '\n';
      wrong += std::to_string(bells);
      wrong += " bells sent";
    }
    bells_rung = model_.Bells();
    wrong += Compare();
    if (!wrong.empty()) {
      // FAIL leaves the test at the first wrong step, since later steps would only build on a
      // screen that is already wrong.
      FAIL() << before << "step " << step << ": " << operation << "\nsent: " << Escaped(out) << "\n"
             << wrong << "\n"
             << Screens();
    }
    before = "step " + std::to_string(step) + ": " + operation + "\nsent: " + Escaped(out) + "\n";
  }
}

// The modes the game meets most, with more operations.
const Mode ListedModes[] = {
    {"Utf8Colour", {true, ColourMode::Bright16}, 3000},
    {"Utf8Basic8", {true, ColourMode::Basic8}, 800},
    {"Utf8NoColour", {true, ColourMode::None}, 800},
    {"AsciiColour", {false, ColourMode::Bright16}, 800},
    {"AsciiBasic8", {false, ColourMode::Basic8}, 400},
    {"AsciiNoColour", {false, ColourMode::None}, 400},
    {"Utf8Basic8OnPcScreen", {true, ColourMode::Basic8, Backdrop::PcScreen}, 800},
    {"Utf8ColourOnPcScreen", {true, ColourMode::Bright16, Backdrop::PcScreen}, 1500},
    {"Utf8Cube256OnPcScreen", {true, ColourMode::Indexed256, Backdrop::PcScreen}, 1500},
    {"Utf8DirectOnPcScreen", {true, ColourMode::Direct, Backdrop::PcScreen}, 800},
    {"Utf8Cube256OnDark", {true, ColourMode::Indexed256}, 400},
    // GNU screen: erases leave the terminal's own background.
    {"Utf8ColourOnPcScreenWithoutBce",
     {true, ColourMode::Bright16, Backdrop::PcScreen, false},
     1500},
    {"Utf8Cube256OnPcScreenWithoutBce",
     {true, ColourMode::Indexed256, Backdrop::PcScreen, false},
     800},
    {"Utf8ColourOnDarkWithoutBce", {true, ColourMode::Bright16, Backdrop::Dark, false}, 400},
};

// The listed modes, then every other combination of the options.
std::vector<Mode> AllModes() {
  // The listed modes go in first, so they keep their own names and operation counts when the loops
  // below meet the same options.
  std::vector<Mode> modes(std::begin(ListedModes), std::end(ListedModes));
  const std::pair<ColourMode, const char*> colours[] = {{ColourMode::None, "NoColour"},
                                                        {ColourMode::Basic8, "Basic8"},
                                                        {ColourMode::Bright16, "Colour"},
                                                        {ColourMode::Indexed256, "Cube256"},
                                                        {ColourMode::Direct, "Direct"}};
  // The loops go through 2 x 5 x 2 x 2 = 40 combinations.
  for (const bool utf8 : {true, false}) {
    // Not a structured binding: clang 14 cannot capture one in a lambda.
    for (const auto& entry : colours) {
      const ColourMode colour = entry.first;
      const char* const colour_name = entry.second;
      for (const Backdrop backdrop : {Backdrop::Dark, Backdrop::PcScreen}) {
        for (const bool erase_fills : {true, false}) {
          const RenderOptions options{utf8, colour, backdrop, erase_fills};
          // Compares the options and not the names, because the names are formed differently: a
          // listed "Utf8Colour" would be "Utf8ColourOnDark" here.
          const bool listed = std::any_of(modes.begin(), modes.end(), [&](const Mode& m) {
            return m.options.utf8 == utf8 && m.options.colours == colour &&
                   m.options.backdrop == backdrop && m.options.erase_fills == erase_fills;
          });
          if (listed) continue;
          // Every option shows in the name, such as "AsciiDirectOnDarkWithoutBce", which keeps the
          // generated names distinct.
          modes.push_back({std::string(utf8 ? "Utf8" : "Ascii") + colour_name +
                               (backdrop == Backdrop::PcScreen ? "OnPcScreen" : "OnDark") +
                               (erase_fills ? "" : "WithoutBce"),
                           options, 400});
        }
      }
    }
  }
  return modes;
}

// The small sizes reach the edges at once: on 1x1 each glyph is in the last column of the last
// row.
const Size Sizes[] = {{80, 25}, {40, 20}, {100, 30}, {1, 1}, {2, 3}};

// Gives names such as "Utf8Colour_80x25".
std::string CaseName(const testing::TestParamInfo<RendererVtermTest::ParamType>& param) {
  const Mode& mode = std::get<0>(param.param);
  const Size& size = std::get<1>(param.param);
  return mode.name + "_" + std::to_string(size.columns) + "x" + std::to_string(size.rows);
}

// Combine runs each mode at each size, so one more size adds a case for every mode.
INSTANTIATE_TEST_SUITE_P(Modes, RendererVtermTest,
                         testing::Combine(testing::ValuesIn(AllModes()), testing::ValuesIn(Sizes)),
                         CaseName);

}  // namespace
}  // namespace quorrin
