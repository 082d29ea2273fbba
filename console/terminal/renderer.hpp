// Turns changes of the screen model into the bytes that make an ANSI/VT
// terminal show them, keeping a copy of what the terminal shows so that
// each render sends only the difference.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "console/screen_model.hpp"

namespace quorrin {

enum class ColourMode : std::uint8_t {
  None,        // NO_COLOR: no colour sequences at all
  Basic8,      // 8 colours: bright ones as bold
  Bright16,    // SGR 30..37 and 90..97
  Indexed256,  // also the 256-colour cube and grey ramp
  Direct       // also any RGB colour
};

// Where the game's colours go.
enum class Backdrop : std::uint8_t {
  // On the terminal's own background, which is dark: the PC's colours as
  // the 16 ANSI ones, as bright on it as on the PC's black screen.
  Dark,
  // On a light background, or one not known: the PC's black screen drawn
  // explicitly under every cell drawn or erased, so that each colour keeps
  // its contrast whatever the terminal's own background is. With 256 or
  // direct colours both screen and colours are the PC's own, as themes
  // change only the first 16.
  PcScreen,
};

struct RenderOptions {
  bool utf8 = true;  // CP437 glyphs as UTF-8; ASCII stand-ins otherwise
  ColourMode colours = ColourMode::Bright16;
  Backdrop backdrop = Backdrop::Dark;
  // Erases fill cells with the current background (terminfo's bce). Where
  // they do not, the PC screen's black is painted as blanks instead.
  bool erase_fills = true;
};

class Renderer {
 public:
  explicit Renderer(RenderOptions options = {});

  // Appends to `out` the bytes that take the terminal from what it showed
  // after the last render to what `model` holds: cells, colour, cursor,
  // scrolling and bells.
  void Render(const ScreenModel& model, std::string& out);

  // What the terminal shows is no longer known (at start, after a resize or
  // after the program was stopped): the next render repaints everything.
  void Invalidate();

  // Appends the bytes that hand the terminal back: default colours, cursor
  // where the model has it. The renderer then assumes default colours. On
  // the PC screen the rows below the cursor go back to the terminal's own
  // background too, so that what is typed after the game looks as usual.
  void Restore(std::string& out);
  // The bytes Restore() would append now, with nothing changed.
  void RestoreBytes(std::string& out) const;

 private:
  // How a cell looks: the glyph (the lowest code drawn alike) and, for
  // glyphs that show a colour, the foreground. Cells that look the same
  // need no drawing.
  struct Shown {
    std::uint8_t glyph = ' ';
    std::uint8_t fg = AnyColour;
    friend bool operator==(const Shown&, const Shown&) = default;
  };
  // Blanks look the same in every colour, as does everything without colour.
  static constexpr std::uint8_t AnyColour = 0xFF;
  // A terminal cell in the terminal's own background where the PC screen
  // must be painted: it looks like no model cell.
  static constexpr std::uint8_t UnpaintedColour = 0xFE;
  static constexpr Cell Unpainted{' ', UnpaintedColour};
  static constexpr int UnknownSgr = -1;
  // The PC screen's background is set, the foreground is the terminal's.
  static constexpr int ScreenOnlySgr = DefaultForeground + 1;

  struct Glyph {
    char bytes[4] = {};
    std::uint8_t size = 0;
    std::uint8_t same_as = 0;  // lowest code with the same bytes
    bool blank = false;
  };

  // The terminal's cursor and the colour it draws with.
  struct Cursor {
    int row = 0;
    int column = 0;
    // False after a glyph in the last column: terminals differ in where
    // the cursor then is and whether the next glyph wraps, so only a CR or
    // an absolute move gives a known column again.
    bool column_known = true;
    int sgr = UnknownSgr;  // foreground 0..16, ScreenOnlySgr, or unknown
  };

  // The front copy: the screen as far as the renderer knows it. Each cell
  // holds a model cell that looks like what the screen shows there, so that
  // rows the model has not changed compare equal byte for byte.
  struct Front : Cursor {
    int rows = 0;
    int columns = 0;
    std::vector<Cell> cells;

    Cell& At(int r, int c) { return cells[static_cast<std::size_t>(r * columns + c)]; }
    const Cell& At(int r, int c) const { return cells[static_cast<std::size_t>(r * columns + c)]; }
  };

  // What the terminal is to show: its row r shows the model's row
  // r - shift. Rows above `shift` are left as they are: they are about to
  // scroll away.
  struct Goal {
    const ScreenModel& model;
    int shift = 0;
    const Cell& At(int r, int c) const { return model.At(r - shift, c); }
  };

  Shown Look(const Cell& cell) const;
  bool Blank(const Cell& cell) const { return glyphs_[cell.code].blank; }
  // First column from `from` on where the terminal's row looks different
  // from the goal's, or the width when none does. Cells found to look the
  // same take the goal's cell, so that the next comparison is quicker.
  int FirstChange(Front& t, const Goal& goal, int r, int from = 0) const;

  // Appends the cells [from, to) of row r as they are, if that leaves them
  // looking the same and takes at most `limit` bytes.
  bool Rewrite(const Front& t, int r, int from, int to, std::size_t limit, std::string& out) const;
  // The shortest bytes that move the cursor to (r, c).
  void Motion(const Front& t, int r, int c, std::string& out) const;
  std::size_t MotionCost(const Front& t, int r, int c) const;
  void MoveTo(Front& t, int r, int c, std::string& out) const;
  void SetColour(Front& t, std::uint8_t fg, std::string& out) const;
  // The SGR that resets every attribute and, on the PC screen, sets its
  // background; the foreground it leaves is `sgr` as the renderer counts it.
  void ResetColours(Front& t, std::string& out) const;
  void Draw(Front& t, int r, int c, const Cell& cell, std::string& out) const;
  Cell Erased(const Goal& goal, int r, int c) const;
  void EraseToEnd(Front& t, const Goal& goal, std::string& out) const;
  void EraseBelow(Front& t, const Goal& goal, std::string& out) const;

  // Row r onto the terminal; (next_r, next_c) is where the cursor goes
  // afterwards, to weigh the ways of ending the row against each other.
  void PaintRow(Front& t, const Goal& goal, int r, int next_r, int next_c, std::string& out) const;
  // Every row that differs; then the model's cursor, unless shifted.
  void PaintChanges(Front& t, const Goal& goal, std::string& out) const;
  // The shortest of painting the changes and erasing, then repainting.
  void PaintCheapest(Front& t, const ScreenModel& model, std::string& out) const;
  void Scroll(Front& t, std::uint64_t lines, std::string& out) const;

  RenderOptions options_;
  // The PC screen on a terminal whose erases leave its own background:
  // erases are avoided, and blanks drawn.
  bool paint_blanks_ = false;
  std::array<Glyph, 256> glyphs_{};
  Front front_;
  bool invalid_ = true;
  std::uint64_t scrolls_seen_ = 0;
  std::uint64_t bells_seen_ = 0;
};

}  // namespace quorrin
