#include "console/terminal/renderer.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "console/cp437.hpp"

namespace quorrin {
namespace {

// ANSI colour index of each PC colour 0..7; 8..15 are the bright ones.
constexpr std::array<int, 8> AnsiIndex = {0, 4, 2, 6, 1, 5, 3, 7};

// The PC's own palette, and its nearest colours in the 256-colour cube and
// grey ramp, which terminal themes leave alone.
constexpr std::array<const char*, 16> PcRgb = {
    "0;0;0",     "0;0;170",     "0;170;0",    "0;170;170",   "170;0;0",   "170;0;170",
    "170;85;0",  "170;170;170", "85;85;85",   "85;85;255",   "85;255;85", "85;255;255",
    "255;85;85", "255;85;255",  "255;255;85", "255;255;255",
};
constexpr std::array<int, 16> PcCube = {16,  20, 34, 37, 124, 127, 130, 248,
                                        241, 63, 83, 87, 203, 207, 227, 231};
// The PC screen's black: palette 0 with 8 or 16 colours.
constexpr std::string_view ScreenSgr[] = {"40", "40", "40", "48;5;16", "48;2;0;0;0"};
// The colour a PC text cell has before the game chooses one: light grey.
constexpr std::uint8_t PcDefaultForeground = 7;

// CSI n final, leaving out the parameter where its default 1 is meant.
std::string Csi(int n, char final) {
  std::string s = "\x1b[";
  if (n != 1) s += std::to_string(n);
  s += final;
  return s;
}

std::string Cup(int r, int c) {
  if (c == 0) return r == 0 ? std::string("\x1b[H") : Csi(r + 1, 'H');
  return "\x1b[" + std::to_string(r + 1) + ';' + std::to_string(c + 1) + 'H';
}

// n repeats of a one-byte motion, or the CSI form when that is shorter.
std::string Repeat(int n, char byte, char final) {
  std::string csi = Csi(n, final);
  if (csi.size() < static_cast<std::size_t>(n)) return csi;
  return std::string(static_cast<std::size_t>(n), byte);
}

void Keep(std::string& best, std::string candidate) {
  if (candidate.size() < best.size()) best = std::move(candidate);
}

}  // namespace

Renderer::Renderer(RenderOptions options)
    : options_(options),
      paint_blanks_(options.backdrop == Backdrop::PcScreen && !options.erase_fills) {
  for (int code = 0; code < 256; ++code) {
    const auto c = static_cast<std::uint8_t>(code);
    std::string bytes;
    const char32_t cp =
        options_.utf8 ? Cp437Codepoint(c) : static_cast<char32_t>(Cp437AsciiStandIn(c));
    // A control character, C0 or C1, must never come from a cell.
    const bool control = cp < 0x20 || (cp >= 0x7F && cp < 0xA0);
    AppendUtf8(control ? U'?' : cp, bytes);
    Glyph& g = glyphs_[c];
    std::copy(bytes.begin(), bytes.end(), g.bytes);
    g.size = static_cast<std::uint8_t>(bytes.size());
    g.blank = bytes == " ";
    g.same_as = c;
    for (int other = 0; other < code; ++other) {
      const Glyph& o = glyphs_[static_cast<std::size_t>(other)];
      if (std::string_view(o.bytes, o.size) == bytes) {
        g.same_as = static_cast<std::uint8_t>(other);
        break;
      }
    }
  }
}

Renderer::Shown Renderer::Look(const Cell& cell) const {
  if (cell.fg == UnpaintedColour) return Shown{' ', UnpaintedColour};
  const Glyph& g = glyphs_[cell.code];
  if (g.blank) return Shown{};
  if (options_.colours == ColourMode::None) return Shown{g.same_as, AnyColour};
  std::uint8_t fg =
      cell.fg > DefaultForeground ? static_cast<std::uint8_t>(cell.fg & 0x0F) : cell.fg;
  if (fg == DefaultForeground && options_.backdrop == Backdrop::PcScreen) fg = PcDefaultForeground;
  return Shown{g.same_as, fg};
}

int Renderer::FirstChange(Front& t, const Goal& goal, int r, int from) const {
  if (r < goal.shift) return t.columns;
  Cell* have = &t.At(r, 0);
  const Cell* want = &goal.At(r, 0);
  static_assert(sizeof(Cell) == 2, "rows are compared as bytes");
  const auto width = static_cast<std::size_t>(t.columns);
  if (from == 0 && std::memcmp(have, want, width * sizeof(Cell)) == 0) return t.columns;
  for (auto c = static_cast<std::size_t>(from); c < width; ++c) {
    if (have[c] == want[c]) continue;
    if (Look(have[c]) != Look(want[c])) return static_cast<int>(c);
    have[c] = want[c];
  }
  return t.columns;
}

bool Renderer::Rewrite(const Front& t, int r, int from, int to, std::size_t limit,
                       std::string& out) const {
  const std::size_t start = out.size();
  for (int c = from; c < to; ++c) {
    const Shown s = Look(t.At(r, c));
    const Glyph& g = glyphs_[s.glyph];
    if ((s.fg != AnyColour && s.fg != t.sgr) || out.size() - start + g.size > limit) {
      out.resize(start);
      return false;
    }
    out.append(g.bytes, g.size);
  }
  return true;
}

void Renderer::Motion(const Front& t, int r, int c, std::string& out) const {
  // From column `from` (known) rightwards to c on row r, the vertical part
  // already done: step over the cells or write them again as they are.
  const auto rightwards = [&](int from, std::string& s) {
    if (c == from) return;
    const std::string cuf = Csi(c - from, 'C');
    if (!Rewrite(t, r, from, c, cuf.size() - 1, s)) s += cuf;
  };

  std::string vertical;
  if (r > t.row) {
    vertical = Repeat(r - t.row, '\n', 'B');  // LF cannot scroll: r is inside the screen
  } else if (r + 1 == t.row) {
    vertical = "\x1bM";  // RI: it cannot scroll, as the cursor is not on the top row
  } else if (r < t.row) {
    vertical = Csi(t.row - r, 'A');
  }

  if (!t.column_known && r == t.row && c == t.columns - 1) {
    // Back to the cell just written in the last column, the cursor still
    // waiting to wrap. Some terminals (libvterm) go on waiting after a move
    // that does not change the position, so the move leaves the cell and
    // comes back. On a 1x1 screen there is nowhere to go, and no need: the
    // wrap scrolls the one line away and the next glyph lands on this cell.
    if (t.columns > 1) {
      std::string s = "\r";
      rightwards(0, s);
      out += s;
    } else if (t.rows > 1) {
      out += r + 1 < t.rows ? "\r\n\x1bM" : "\r\x1bM\n";
    }
    return;
  }

  // On a tie the absolute move wins, then the one from column 1: they do
  // not depend on the cursor being where the renderer thinks it is.
  std::string best = Cup(r, c);
  if (c > 0) {
    std::string s = Cup(r, 0);
    rightwards(0, s);
    Keep(best, std::move(s));
  }
  {
    std::string s = "\r" + vertical;
    rightwards(0, s);
    Keep(best, std::move(s));
  }
  if (t.column_known) {
    std::string s = vertical;
    if (c < t.column) {
      s += Repeat(t.column - c, '\b', 'D');
    } else {
      rightwards(t.column, s);
    }
    Keep(best, std::move(s));
  }
  out += best;
}

std::size_t Renderer::MotionCost(const Front& t, int r, int c) const {
  if (t.row == r && t.column_known && t.column == c) return 0;
  std::string s;
  Motion(t, r, c, s);
  return s.size();
}

void Renderer::MoveTo(Front& t, int r, int c, std::string& out) const {
  if (t.row == r && t.column_known && t.column == c) return;
  Motion(t, r, c, out);
  if (t.rows == 1 && t.columns == 1) return;  // see Motion
  t.row = r;
  t.column = c;
  t.column_known = true;
}

void Renderer::SetColour(Front& t, std::uint8_t fg, std::string& out) const {
  // The first render reset the colours, so the current ones are known.
  const bool pc = options_.backdrop == Backdrop::PcScreen;
  const int base = 30 + AnsiIndex[fg & 7];
  if (fg == DefaultForeground) {
    out += "\x1b[m";  // only on the terminal's background: see Look
  } else if (pc && options_.colours == ColourMode::Direct) {
    out += std::string("\x1b[38;2;") + PcRgb[fg] + 'm';
  } else if (pc && options_.colours == ColourMode::Indexed256) {
    out += "\x1b[38;5;" + std::to_string(PcCube[fg]) + 'm';
  } else if (options_.colours != ColourMode::Basic8) {
    out += "\x1b[" + std::to_string(fg >= 8 ? base + 60 : base) + 'm';
  } else {
    // 8 colours: bold stands for bright, so both the colour and the
    // boldness may have to change.
    const std::string colour = std::to_string(base);
    const bool bright = fg >= 8;
    const bool was_colour = t.sgr >= 0 && t.sgr < DefaultForeground;
    const bool was_bright = was_colour && t.sgr >= 8;
    const bool same_colour = was_colour && (t.sgr & 7) == (fg & 7);
    if (bright == was_bright) {
      out += "\x1b[" + colour + 'm';
    } else if (bright) {
      out += same_colour ? "\x1b[1m" : "\x1b[1;" + colour + 'm';
    } else if (same_colour) {
      out += "\x1b[22m";
    } else {
      // Resetting all and setting the colour is shorter than 22;3x, but
      // on the PC screen it would take its background away.
      out += (pc ? "\x1b[22;" : "\x1b[0;") + colour + 'm';
    }
  }
  t.sgr = fg;
}

void Renderer::ResetColours(Front& t, std::string& out) const {
  if (options_.backdrop == Backdrop::Dark) {
    out += "\x1b[m";
    t.sgr = DefaultForeground;
    return;
  }
  // After Restore only the background is missing.
  out += t.sgr == DefaultForeground ? "\x1b[" : "\x1b[0;";
  out += ScreenSgr[static_cast<std::size_t>(options_.colours)];
  out += 'm';
  t.sgr = ScreenOnlySgr;
}

void Renderer::Draw(Front& t, int r, int c, const Cell& cell, std::string& out) const {
  MoveTo(t, r, c, out);
  const Shown shown = Look(cell);
  if (shown.fg != AnyColour && shown.fg != t.sgr) SetColour(t, shown.fg, out);
  const Glyph& g = glyphs_[shown.glyph];
  out.append(g.bytes, g.size);
  t.At(r, c) = cell;
  if (c + 1 < t.columns) {
    t.column = c + 1;
  } else {
    t.column_known = false;
  }
}

Cell Renderer::Erased(const Goal& goal, int r, int c) const {
  // A blank the goal wants stands for the erased cell as well as any, and
  // lets the row compare equal byte for byte.
  if (r >= goal.shift && Blank(goal.At(r, c))) return goal.At(r, c);
  return Cell{};
}

void Renderer::EraseToEnd(Front& t, const Goal& goal, std::string& out) const {
  out += "\x1b[K";
  for (int c = t.column; c < t.columns; ++c) t.At(t.row, c) = Erased(goal, t.row, c);
}

void Renderer::EraseBelow(Front& t, const Goal& goal, std::string& out) const {
  out += "\x1b[J";
  for (int r = t.row, c = t.column; r < t.rows; ++r, c = 0) {
    for (; c < t.columns; ++c) t.At(r, c) = Erased(goal, r, c);
  }
}

void Renderer::PaintRow(Front& t, const Goal& goal, int r, int next_r, int next_c,
                        std::string& out) const {
  const int columns = t.columns;
  const auto draw_changes = [&](int to, std::string& s) {
    for (int c = FirstChange(t, goal, r); c < to; c = FirstChange(t, goal, r, c + 1)) {
      Draw(t, r, c, goal.At(r, c), s);
    }
  };
  // The goal's row ends in blanks from `tail` on; `dirty` is the first
  // cell there that the terminal still shows as something else.
  int tail = columns;
  while (tail > 0 && Blank(goal.At(r, tail - 1))) --tail;
  int dirty = tail;
  while (dirty < columns && Blank(t.At(r, dirty))) ++dirty;
  if (dirty == columns || paint_blanks_) {
    draw_changes(columns, out);
    return;
  }

  // Either every changed cell is drawn, or the ones before the tail are
  // and the tail is erased with EL; the cheaper wins, counting the move to
  // where the cursor goes next.
  const Cursor before = t;
  const auto row_begin = t.cells.begin() + static_cast<std::ptrdiff_t>(r * columns);
  const std::vector<Cell> before_cells(row_begin, row_begin + columns);

  std::string drawn;
  draw_changes(columns, drawn);
  const std::size_t drawn_cost = drawn.size() + MotionCost(t, next_r, next_c);
  const Cursor after_drawn = t;
  const std::vector<Cell> drawn_cells(row_begin, row_begin + columns);

  static_cast<Cursor&>(t) = before;
  std::copy(before_cells.begin(), before_cells.end(), row_begin);
  std::string erased;
  draw_changes(tail, erased);
  // EL works from anywhere in [tail, dirty]: take the place cheapest to
  // reach.
  int at = tail;
  std::size_t at_cost = MotionCost(t, r, tail);
  const int here = t.row == r && t.column_known ? std::clamp(t.column, tail, dirty) : tail;
  for (int x : {here, dirty}) {
    const std::size_t cost = MotionCost(t, r, x);
    if (cost < at_cost) {
      at = x;
      at_cost = cost;
    }
  }
  MoveTo(t, r, at, erased);
  EraseToEnd(t, goal, erased);
  if (erased.size() + MotionCost(t, next_r, next_c) < drawn_cost) {
    out += erased;
    return;
  }
  static_cast<Cursor&>(t) = after_drawn;
  std::copy(drawn_cells.begin(), drawn_cells.end(), row_begin);
  out += drawn;
}

void Renderer::PaintChanges(Front& t, const Goal& goal, std::string& out) const {
  // Shifted, the cursor goes to the bottom row next, to scroll.
  const int end_r = goal.shift > 0 ? t.rows - 1 : goal.model.CursorRow();
  const int end_c = goal.model.CursorColumn();
  int r = 0;
  while (r < t.rows && FirstChange(t, goal, r) == t.columns) ++r;
  while (r < t.rows) {
    int next = r + 1;
    int next_c = t.columns;
    while (next < t.rows && (next_c = FirstChange(t, goal, next)) == t.columns) ++next;
    if (next < t.rows) {
      PaintRow(t, goal, r, next, next_c, out);
    } else {
      PaintRow(t, goal, r, end_r, end_c, out);
    }
    r = next;
  }
  if (goal.shift == 0) MoveTo(t, end_r, end_c, out);
}

void Renderer::PaintCheapest(Front& t, const ScreenModel& model, std::string& out) const {
  const Goal goal{model};
  // The rows to paint, kept as they are in case erasing first wins.
  const Cursor cursor_before = t;
  int r0 = t.rows;
  int c0 = t.columns;
  std::vector<int> changed;
  std::vector<Cell> saved;
  for (int r = 0; r < t.rows; ++r) {
    const int c = FirstChange(t, goal, r);
    if (c == t.columns) continue;
    if (changed.empty()) {
      r0 = r;
      c0 = c;
    }
    changed.push_back(r);
    saved.insert(saved.end(), &t.At(r, 0), &t.At(r, 0) + t.columns);
  }
  if (changed.empty()) {  // only the cursor moves
    MoveTo(t, model.CursorRow(), model.CursorColumn(), out);
    return;
  }
  std::string best_out;
  PaintChanges(t, goal, best_out);
  if (paint_blanks_) {
    out += best_out;
    return;
  }

  // Erasing below the first change, the start of its row or the top left,
  // or the whole screen, then drawing what is not blank. The erase and
  // the move to where it starts cost at least `least` bytes.
  const std::array<std::array<int, 2>, 4> starts = {{{r0, c0}, {r0, 0}, {0, 0}, {-1, -1}}};
  const auto least = [&](const std::array<int, 2>& start) -> std::size_t {
    if (start[0] < 0) return 4;  // ED 2, where the cursor is
    const auto& [r, c] = start;
    if (r < cursor_before.row) return 3 + 2;  // RI is the shortest move up
    if (r > cursor_before.row) return 3 + 1;  // LF
    return c == cursor_before.column && cursor_before.column_known ? 3 : 3 + 1;
  };
  std::optional<Front> before;
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const auto begin = starts.begin();
    const auto here = begin + static_cast<std::ptrdiff_t>(i);
    if (std::find(begin, here, *here) != here) continue;  // tried already
    if (least(*here) >= best_out.size()) continue;
    if (!before) {
      before = t;
      static_cast<Cursor&>(*before) = cursor_before;
      for (std::size_t k = 0; k < changed.size(); ++k) {
        const auto from = saved.begin() + static_cast<std::ptrdiff_t>(k) * t.columns;
        std::copy(from, from + t.columns, &before->At(changed[k], 0));
      }
    }
    Front candidate = *before;
    std::string s;
    if ((*here)[0] < 0) {
      s = "\x1b[2J";
      for (int r = 0; r < t.rows; ++r) {
        for (int c = 0; c < t.columns; ++c) candidate.At(r, c) = Erased(goal, r, c);
      }
    } else {
      MoveTo(candidate, (*here)[0], (*here)[1], s);
      EraseBelow(candidate, goal, s);
    }
    PaintChanges(candidate, goal, s);
    if (s.size() < best_out.size()) {
      t = std::move(candidate);
      best_out = std::move(s);
    }
  }
  out += best_out;
}

void Renderer::Scroll(Front& t, std::uint64_t lines, std::string& out) const {
  // LF on the bottom row scrolls; the column stays as it is (or unknown).
  if (t.row < t.rows - 1) out += Repeat(t.rows - 1 - t.row, '\n', 'B');
  out.append(static_cast<std::size_t>(lines), '\n');
  t.row = t.rows - 1;
  const auto shift = static_cast<std::ptrdiff_t>(lines) * t.columns;
  std::copy(t.cells.begin() + shift, t.cells.end(), t.cells.begin());
  std::fill(t.cells.end() - shift, t.cells.end(), paint_blanks_ ? Unpainted : Cell{});
}

void Renderer::Render(const ScreenModel& model, std::string& out) {
  Front& t = front_;
  if (invalid_ || model.Rows() != t.rows || model.Columns() != t.columns) {
    // Also reset whatever colours the terminal had, so that the erase
    // leaves the default background, or the PC screen's.
    const bool screen_missing =
        options_.backdrop == Backdrop::PcScreen && t.sgr == DefaultForeground;
    if (options_.colours != ColourMode::None && (t.sgr == UnknownSgr || screen_missing)) {
      ResetColours(t, out);
    }
    out += "\x1b[H\x1b[J";
    t.rows = model.Rows();
    t.columns = model.Columns();
    t.cells.assign(static_cast<std::size_t>(t.rows) * static_cast<std::size_t>(t.columns),
                   paint_blanks_ ? Unpainted : Cell{});
    t.row = 0;
    t.column = 0;
    t.column_known = true;
    invalid_ = false;
    PaintChanges(t, Goal{model}, out);
  } else if (model.Scrolls() > scrolls_seen_ &&
             model.Scrolls() - scrolls_seen_ < static_cast<std::uint64_t>(t.rows)) {
    const auto lines = model.Scrolls() - scrolls_seen_;
    // Scroll first, then paint; or paint the rows where they are before
    // the scroll (as text written at the bottom would be), then scroll.
    Front first = t;
    std::string first_out;
    Scroll(first, lines, first_out);
    PaintCheapest(first, model, first_out);
    std::string after_out;
    PaintChanges(t, Goal{model, static_cast<int>(lines)}, after_out);
    Scroll(t, lines, after_out);
    PaintCheapest(t, model, after_out);
    if (first_out.size() <= after_out.size()) {
      t = std::move(first);
      out += first_out;
    } else {
      out += after_out;
    }
  } else {
    PaintCheapest(t, model, out);
  }
  scrolls_seen_ = model.Scrolls();
  if (model.Bells() > bells_seen_) {
    out.append(static_cast<std::size_t>(model.Bells() - bells_seen_), '\a');
  }
  bells_seen_ = model.Bells();
}

void Renderer::Invalidate() {
  invalid_ = true;
}

void Renderer::RestoreBytes(std::string& out) const {
  if (front_.sgr == UnknownSgr || front_.sgr == DefaultForeground) return;
  out += "\x1b[0m";
  if (options_.backdrop == Backdrop::PcScreen) out += "\x1b[J";
}

void Renderer::Restore(std::string& out) {
  RestoreBytes(out);
  if (front_.sgr == UnknownSgr || front_.sgr == DefaultForeground) return;
  if (options_.backdrop == Backdrop::PcScreen) invalid_ = true;
  front_.sgr = DefaultForeground;
}

}  // namespace quorrin
