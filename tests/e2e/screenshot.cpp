// Takes the README's pictures of the game from the real program: it plays
// the opening of a game on the end-to-end harness's emulated terminal and
// writes what the screen shows at three moments as SVG files.
//
//   quorrin_screenshots [PROGRAM [DIRECTORY]]
//
// The pictures are title.svg (the title screen), prompt.svg (the speed
// prompt with a level typed) and round.svg (the second digit of round 2) on
// a dark terminal, and title-light.svg and round-light.svg on a light one
// (xterm's default colours), drawn in the colours the terminal shows.
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "testing/pty/emulated_screen.hpp"
#include "testing/pty/pty_session.hpp"

namespace quorrin::e2e {
namespace {

// The PC text palette, as a VGA card shows it.
constexpr std::array<std::string_view, 16> kPalette = {
    "#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA", "#AA5500", "#AAAAAA",
    "#555555", "#5555FF", "#55FF55", "#55FFFF", "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF"};
constexpr std::string_view kDefaultForeground = "#C0C0C0";
constexpr std::string_view kDefaultBackground = "#0C0C0C";

// One cell of the grid, in pixels; the font is a little smaller than the
// cell so that neighbouring rows do not touch.
constexpr int kCellWidth = 10;
constexpr int kCellHeight = 20;
constexpr int kFontSize = 16;
constexpr int kBaseline = 15;  // from the top of a cell
constexpr int kPadding = 12;

std::string_view Colour(int pc_colour, std::string_view fallback) {
  if (pc_colour >= 0 && pc_colour < static_cast<int>(kPalette.size())) {
    return kPalette[static_cast<std::size_t>(pc_colour)];
  }
  return fallback;
}

// How a cell is drawn: its glyph's colour and weight, and what lies behind.
struct Look {
  std::string fg;
  std::string bg;
  bool bold = false;
  bool operator==(const Look&) const = default;
};

// The colours of a picture: the PC's palette on a dark terminal, or the
// colours the emulated terminal resolved for each cell.
struct Painting {
  std::string default_fg;
  std::string default_bg;
  std::function<Look(int row, int column)> look;
};

Painting PcPainting(const Snapshot& screen) {
  return {std::string(kDefaultForeground), std::string(kDefaultBackground),
          [&screen](int row, int column) {
            const Cell& cell = screen.At(row, column);
            Look look{std::string(Colour(cell.fg, kDefaultForeground)),
                      std::string(Colour(cell.bg, kDefaultBackground)), cell.bold};
            if (cell.reverse) std::swap(look.fg, look.bg);
            return look;
          }};
}

std::string Hex(const Rgb8& colour) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", colour.red, colour.green, colour.blue);
  return text;
}

Painting DrawnPainting(const EmulatedScreen& screen) {
  const Theme& theme = screen.CurrentTheme();
  return {Hex(theme.foreground), Hex(theme.background), [&screen](int row, int column) {
            return Look{Hex(screen.DrawnForeground(row, column)),
                        Hex(screen.DrawnBackground(row, column)), screen.At(row, column).bold};
          }};
}

void AppendEscaped(std::string& out, char32_t glyph) {
  switch (glyph) {
    case 0:
      out += ' ';
      break;
    case U'&':
      out += "&amp;";
      break;
    case U'<':
      out += "&lt;";
      break;
    case U'>':
      out += "&gt;";
      break;
    default:
      out += Utf8(glyph);
  }
}

int X(int column) {
  return kPadding + (column - 1) * kCellWidth;
}
int Top(int row) {
  return kPadding + (row - 1) * kCellHeight;
}

// The screen as an SVG picture: every cell at its place in the grid, one
// <text> per run of cells that look alike. Each glyph gets its own x, so the
// columns stay exact whatever the width of the font that shows them.
std::string ToSvg(const Snapshot& screen, const Painting& paint, bool cursor_visible,
                  std::string_view title) {
  const auto LookOf = [&](int row, int column) { return paint.look(row, column); };
  const int width = 2 * kPadding + screen.columns * kCellWidth;
  const int height = 2 * kPadding + screen.rows * kCellHeight;
  std::ostringstream svg;
  svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
      << "\" viewBox=\"0 0 " << width << ' ' << height << "\" role=\"img\">\n"
      << "<title>" << title << "</title>\n"
      << "<rect width=\"" << width << "\" height=\"" << height << "\" rx=\"6\" fill=\""
      << paint.default_bg << "\"/>\n";

  // Backgrounds first, so that no glyph is hidden behind one.
  for (int row = 1; row <= screen.rows; ++row) {
    for (int column = 1; column <= screen.columns;) {
      const std::string bg = LookOf(row, column).bg;
      int end = column + 1;
      while (end <= screen.columns && LookOf(row, end).bg == bg) ++end;
      if (bg != paint.default_bg) {
        svg << "<rect x=\"" << X(column) << "\" y=\"" << Top(row) << "\" width=\""
            << (end - column) * kCellWidth << "\" height=\"" << kCellHeight << "\" fill=\"" << bg
            << "\"/>\n";
      }
      column = end;
    }
  }

  svg << "<g font-family=\"'DejaVu Sans Mono', 'Liberation Mono', Menlo, Consolas, monospace\" "
         "font-size=\""
      << kFontSize << "\" xml:space=\"preserve\">\n";
  for (int row = 1; row <= screen.rows; ++row) {
    for (int column = 1; column <= screen.columns;) {
      if (screen.At(row, column).Blank()) {
        ++column;
        continue;
      }
      // A blank's glyph colour does not show, so blanks join any run.
      const Look look = LookOf(row, column);
      int last = column;
      for (int c = column + 1; c <= screen.columns; ++c) {
        const Cell& cell = screen.At(row, c);
        if (cell.Blank()) continue;
        if (LookOf(row, c) != look) break;
        last = c;
      }
      std::string xs;
      std::string text;
      for (int c = column; c <= last; ++c) {
        if (!xs.empty()) xs += ' ';
        xs += std::to_string(X(c));
        AppendEscaped(text, screen.At(row, c).glyph);
      }
      svg << "<text x=\"" << xs << "\" y=\"" << Top(row) + kBaseline << "\" fill=\"" << look.fg
          << '"' << (look.bold ? " font-weight=\"bold\"" : "") << '>' << text << "</text>\n";
      column = last + 1;
    }
  }
  svg << "</g>\n";

  // The cursor as the PC draws it: an underline in the cell.
  if (cursor_visible) {
    svg << "<rect x=\"" << X(screen.cursor.column) << "\" y=\""
        << Top(screen.cursor.row) + kCellHeight - 3 << "\" width=\"" << kCellWidth
        << "\" height=\"2\" fill=\"" << paint.default_fg << "\"/>\n";
  }
  svg << "</svg>\n";
  return svg.str();
}

struct Picture {
  std::string file;
  std::string svg;
};

Picture Take(const Session& game, std::string file, std::string_view title, bool drawn) {
  const EmulatedScreen& screen = game.Screen();
  const Snapshot snapshot = screen.Take();
  const Painting paint = drawn ? DrawnPainting(screen) : PcPainting(snapshot);
  return {std::move(file), ToSvg(snapshot, paint, screen.CursorVisible(), title)};
}

bool RowBlank(const EmulatedScreen& screen, int row) {
  return screen.RowText(row).empty();
}

// Only (1,1) holds a digit in `colour`; its value.
std::optional<int> LoneDigit(const EmulatedScreen& screen, int colour) {
  const Cell first = screen.At(1, 1);
  if (first.glyph < U'0' || first.glyph > U'9' || first.fg != colour) return std::nullopt;
  if (screen.RowText(1).size() != 1) return std::nullopt;
  for (int row = 2; row <= screen.Rows(); ++row) {
    if (!RowBlank(screen, row)) return std::nullopt;
  }
  return static_cast<int>(first.glyph - U'0');
}

bool ClearWithCursorHome(const EmulatedScreen& screen) {
  return screen.Empty() && screen.Cursor() == Position{1, 1};
}

class Failed {};

void Expect(Session& game, const testing::AssertionResult& result) {
  if (result) return;
  std::cerr << result.message() << "\n" << game.Report();
  throw Failed{};
}

// The whole presentation of a digit: the digit and the cursor on the line
// below it, then the clear. Returns the digit.
// On a light terminal the game draws in the PC's own 256-colour shades.
int WatchDigit(Session& game, const std::string& which, bool light,
               std::optional<Picture>* picture = nullptr) {
  const EmulatedScreen& screen = game.Screen();
  std::optional<int> digit;
  Expect(game, game.WaitFor(which + " alone at the top-left, the cursor below it", [&] {
    digit = LoneDigit(screen, light ? kOtherColour : kWhite);
    return digit.has_value() && screen.Cursor() == Position{2, 1};
  }));
  if (picture != nullptr) {
    *picture = Take(game, light ? "round-light.svg" : "round.svg",
                    light ? "Quorrin on a light terminal: a digit of the sequence"
                          : "Quorrin: a digit of the sequence, alone on the screen",
                    light);
  }
  Expect(game,
         game.WaitFor("the clear after " + which, [&] { return ClearWithCursorHome(screen); }));
  return *digit;
}

// On a light terminal (xterm's default colours) only the title and a digit.
std::vector<Picture> Play(const std::string& program, bool light) {
  StartOptions options;
  if (light) options.theme = XtermLightTheme();
  std::unique_ptr<Session> started = Session::Start(program, options);
  Session& game = *started;
  const EmulatedScreen& screen = game.Screen();
  std::vector<Picture> pictures;

  Expect(game, game.WaitFor("the title, the cursor below it", [&] {
    return !RowBlank(screen, 2) && !RowBlank(screen, 7) && screen.Cursor() == Position{8, 1};
  }));
  pictures.push_back(
      light ? Take(game, "title-light.svg", "Quorrin on a light terminal: the title screen", true)
            : Take(game, "title.svg", "Quorrin: the title screen", false));

  // The key is kept until the title's seven seconds are over.
  game.Type(" ");
  Expect(
      game,
      game.WaitFor(
          "the speed prompt",
          [&] {
            return !RowBlank(screen, 1) && RowBlank(screen, 2) && screen.Cursor() == Position{2, 1};
          },
          seconds(20)));
  game.Type("5");
  Expect(game, game.WaitFor("the level echoed", [&] {
    return screen.RowText(2) == "5" && screen.Cursor() == Position{2, 2};
  }));
  if (!light) {
    pictures.push_back(
        Take(game, "prompt.svg", "Quorrin: the speed prompt with level 5 typed", false));
  }
  game.Type("\r");

  const int first = WatchDigit(game, "the digit of round 1", light);
  const char answer = static_cast<char>('0' + first);
  game.Type(std::string_view(&answer, 1));
  Expect(game, game.WaitFor("the answer echoed", [&] {
    return screen.At(1, 1).glyph == static_cast<char32_t>(answer);
  }));
  Expect(game,
         game.WaitFor("the clear after the answer", [&] { return ClearWithCursorHome(screen); }));

  WatchDigit(game, "digit 1 of round 2", light);
  std::optional<Picture> round;
  WatchDigit(game, "digit 2 of round 2", light, &round);
  pictures.push_back(std::move(*round));

  game.Type("\x03");
  if (!game.WaitForExit()) std::cerr << "the game did not end on Ctrl-C\n";
  return pictures;
}

}  // namespace
}  // namespace quorrin::e2e

int main(int argc, char** argv) {
  using namespace quorrin::e2e;
  if (argc > 3) {
    std::cerr << "usage: " << argv[0] << " [PROGRAM [DIRECTORY]]\n";
    return 2;
  }
  const std::string program = argc > 1 ? argv[1] : QUORRIN_PROGRAM;
  const std::string directory = argc > 2 ? argv[2] : ".";
  if (access(program.c_str(), X_OK) != 0) {
    std::cerr << program << ": not an executable program\n";
    return 1;
  }

  std::vector<Picture> pictures;
  try {
    for (const bool light : {false, true}) {
      std::vector<Picture> taken = Play(program, light);
      pictures.insert(pictures.end(), taken.begin(), taken.end());
    }
  } catch (const Failed&) {
    return 1;
  }
  // The harness reports what went wrong with the terminal itself as gtest
  // failures; with no test running they land here.
  if (testing::UnitTest::GetInstance()->ad_hoc_test_result().Failed()) return 1;

  // Written only once all three are taken, so a failed run leaves the old
  // set whole.
  for (const Picture& picture : pictures) {
    const std::string path = directory + "/" + picture.file;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << picture.svg;
    out.close();
    if (!out) {
      std::cerr << "cannot write " << path << "\n";
      return 1;
    }
    std::cout << path << "\n";
  }
  return 0;
}
