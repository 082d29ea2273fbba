/*
 * Searches for a short byte string that turns one terminal screen state into another, and can
 * check such a string by replaying it on the emulator. The planner tries several opening erases,
 * lists the cells that still differ as runs, and searches over orders of writing or erasing those
 * runs. Each trial appends bytes and updates a predicted screen together, because later cursor
 * moves are priced from what that screen holds. States count rows and columns from 0, while escape
 * sequences and the emulator count from 1.
 */
#include "bench/vt_cost.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

namespace quorrin::bench {
namespace {

// ANSI colour index of each PC colour 0..7.
constexpr std::array<int, 8> kAnsiIndex = {0, 4, 2, 6, 1, 5, 3, 7};

// A count of 1 is the default and is left out, so one step takes 3 bytes and five steps take 4.
std::string Csi(int n, char final) {
  return n == 1 ? std::string("\x1b[") + final : "\x1b[" + std::to_string(n) + final;
}

// CUP with each parameter left out where its default 1 is meant.
std::string Cup(int r, int c) {
  // Row 4, column 0 gives "5" before the H; row 0, column 9 gives ";10".
  std::string s = "\x1b[";
  if (r > 0) s += std::to_string(r + 1);
  if (c > 0) s += ';' + std::to_string(c + 1);
  return s + 'H';
}

std::string Sgr(int fg) {
  if (fg == kDefaultPen) return "\x1b[m";
  // Colours from 8 up use the bright range: 12 has low bits 4, which maps to 1, so the code is 91.
  return "\x1b[" +
         std::to_string((fg >= 8 ? 90 : 30) + kAnsiIndex[static_cast<std::size_t>(fg & 7)]) + 'm';
}

std::string Glyph(const Look& look) {
  return look.glyph == 0 ? std::string(" ") : e2e::Utf8(look.glyph);
}

// On a tie the earlier candidate stays.
void Keep(std::string& best, std::string candidate) {
  if (candidate.size() < best.size()) best = std::move(candidate);
}

// A row segment [begin, end) of cells that must change.
struct Run {
  int row;
  int begin;
  int end;
};

// The terminal while a plan is tried: its cells as far as known, the
// cursor (column -1 after the last column was written, where terminals
// disagree about what comes next), the pen and the bytes so far.
struct Term {
  ScreenState screen;
  int pen = kDefaultPen;
  std::string out;
};

class Planner {
 public:
  // Only a reference is kept, so the target must outlive the planner.
  Planner(const ScreenState& to) : to_(to) {}

  std::string Best(const ScreenState& from, int pen) {
    best_.clear();
    have_best_ = false;
    std::vector<Term> starts;
    const auto differs = [&](const ScreenState& s, int r, int c) {
      return !s.contents_known || s.At(r, c) != to_.At(r, c);
    };
    if (from.contents_known) starts.push_back(Term{from, pen, ""});
    {
      // Clearing the whole screen leaves the cursor where it is, so the tracked position stays
      // valid.
      Term t{from, pen, "\x1b[2J"};
      Erase(t.screen, 0, 0);
      starts.push_back(std::move(t));
    }
    // Places to erase from: home, the first differing cell and the start of its row. A first
    // difference at row 3, column 7 adds (3, 7) and (3, 0).
    std::vector<std::pair<int, int>> ed_at = {{0, 0}};
    for (int r = 0; r < to_.rows && from.contents_known; ++r) {
      for (int c = 0; c < to_.columns; ++c) {
        if (differs(from, r, c)) {
          ed_at.emplace_back(r, c);
          ed_at.emplace_back(r, 0);
          // Ends the outer loop too; both pairs must be stored before r is overwritten.
          r = to_.rows;
          break;
        }
      }
    }
    for (const auto& [r, c] : ed_at) {
      Term t{from, pen, ""};
      // The move comes before the erase because it may rewrite cells that are still on the screen.
      // With unknown contents only home is tried, and a move there reads no cells.
      Move(t, r, c);
      t.out += "\x1b[J";
      Erase(t.screen, r, c);
      starts.push_back(std::move(t));
    }
    for (Term& t : starts) {
      // Runs are collected after the opening erase, so they include cells it blanked that the
      // target needs filled.
      std::vector<Run> runs;
      for (int r = 0; r < to_.rows; ++r) {
        for (int c = 0; c < to_.columns;) {
          if (!differs(t.screen, r, c)) {
            ++c;
            continue;
          }
          int end = c;
          while (end < to_.columns && differs(t.screen, r, end)) ++end;
          runs.push_back(Run{r, c, end});
          c = end;
        }
      }
      std::vector<bool> done(runs.size(), false);
      // The best plan carries over between starts, so a short early one prunes the later searches.
      Search(t, runs, done, runs.size());
    }
    return best_;
  }

 private:
  static void Erase(ScreenState& s, int r, int c) {
    if (!s.contents_known) {
      s.contents_known = true;
      s.cells.assign(static_cast<std::size_t>(s.rows * s.columns), Look{});
    }
    std::fill(s.cells.begin() + r * s.columns + c, s.cells.end(), Look{});
  }

  // Cells [from, to) of row r written again as they are, if they can be.
  static bool Rewrite(const Term& t, int r, int from, int to, std::string& out) {
    for (int c = from; c < to; ++c) {
      const Look& look = t.screen.At(r, c);
      // Rewriting a visible glyph with another pen would change its colour; a blank has none to
      // spoil. On failure the output may be half filled, so the caller must drop it.
      if (look.glyph != 0 && look.fg != t.pen) return false;
      out += Glyph(look);
    }
    return true;
  }

  static std::string Right(const Term& t, int r, int from, int to) {
    if (to == from) return "";
    std::string best = Csi(to - from, 'C');
    std::string rewrite;
    if (Rewrite(t, r, from, to, rewrite)) Keep(best, std::move(rewrite));
    return best;
  }

  static std::string Horizontal(const Term& t, int r, int from, int to) {
    if (to >= from) return Right(t, r, from, to);
    std::string best = Csi(from - to, 'D');
    // Backspaces win for up to 3 columns; at 4 both forms take 4 bytes.
    Keep(best, std::string(static_cast<std::size_t>(from - to), '\b'));
    return best;
  }

  // LF and RI cannot scroll here: both rows are on the screen.
  static std::string Vertical(int from, int to) {
    if (to == from) return "";
    if (to > from) {
      std::string best = Csi(to - from, 'B');
      // Counts on a line feed keeping the column.
      Keep(best, std::string(static_cast<std::size_t>(to - from), '\n'));
      return best;
    }
    std::string best = Csi(from - to, 'A');
    std::string ri;
    for (int i = to; i < from; ++i) ri += "\x1bM";
    Keep(best, std::move(ri));
    return best;
  }

  static void Move(Term& t, int r, int c) {
    ScreenState& s = t.screen;
    if (s.row == r && s.column == c) return;
    std::string best = Cup(r, c);
    // Going to column 0 and rewriting can be shorter: for row 4, column 1 it takes 5 bytes with a
    // one-byte glyph, against 6 for the full position.
    if (c > 0) Keep(best, Cup(r, 0) + Right(t, r, 0, c));
    if (s.row >= 0) {
      // A carriage return needs only the row to be known, so this also works after the last column
      // was written.
      std::string from_column_1 = "\r";
      from_column_1 += Vertical(s.row, r);
      from_column_1 += Right(t, r, 0, c);
      Keep(best, std::move(from_column_1));
    }
    if (s.row >= 0 && s.column >= 0) {
      // The two orders can differ in length, since the horizontal part may rewrite cells of either
      // the target row or the current one.
      Keep(best, Vertical(s.row, r) + Horizontal(t, r, s.column, c));
      Keep(best, Horizontal(t, s.row, s.column, c) + Vertical(s.row, r));
    }
    t.out += best;
    s.row = r;
    s.column = c;
  }

  void Search(Term& t, const std::vector<Run>& runs, std::vector<bool>& done, std::size_t left) {
    // Output only grows along a branch, so one that already matches the best length cannot beat
    // it.
    if (have_best_ && t.out.size() >= best_.size()) return;
    if (left == 0) {
      const std::size_t size = t.out.size();
      const ScreenState cursor = t.screen;
      // The final cursor move counts towards the length, so run orders that end near the target
      // cursor gain from it.
      Move(t, to_.row, to_.column);
      if (!have_best_ || t.out.size() < best_.size()) {
        best_ = t.out;
        have_best_ = true;
      }
      t.out.resize(size);
      t.screen.row = cursor.row;
      t.screen.column = cursor.column;
      return;
    }
    // Many runs: keep screen order instead of trying every order.
    const bool every_order = runs.size() <= 8;
    for (std::size_t i = 0; i < runs.size(); ++i) {
      if (done[i]) continue;
      const Run& run = runs[i];
      const std::size_t size = t.out.size();
      const int row = t.screen.row;
      const int column = t.screen.column;
      const int pen = t.pen;
      // Writing or erasing a run changes cells in its own row only, so saving that row is enough
      // to undo it.
      std::vector<Look> saved(t.screen.cells.begin() + run.row * to_.columns,
                              t.screen.cells.begin() + (run.row + 1) * to_.columns);
      const auto restore = [&] {
        t.out.resize(size);
        t.screen.row = row;
        t.screen.column = column;
        t.pen = pen;
        std::copy(saved.begin(), saved.end(), t.screen.cells.begin() + run.row * to_.columns);
      };
      done[i] = true;
      bool already = true;
      for (int c = run.begin; c < run.end; ++c)
        already = already && t.screen.At(run.row, c) == to_.At(run.row, c);
      if (already) {
        // An earlier erase to the end of the line did this one.
        Search(t, runs, done, left - 1);
      } else {
        Move(t, run.row, run.begin);
        for (int c = run.begin; c < run.end; ++c) {
          const Look& look = to_.At(run.row, c);
          // Blanks are written with whatever pen is active, which avoids needless colour changes.
          if (look.glyph != 0 && look.fg != t.pen) {
            t.out += Sgr(look.fg);
            t.pen = look.fg;
          }
          t.out += Glyph(look);
          t.screen.At(run.row, c) = look;
        }
        t.screen.column = run.end < to_.columns ? run.end : -1;
        Search(t, runs, done, left - 1);
        // The erase below must start from the same state as the write did.
        restore();
        // A row that ends blank from here on can be erased instead.
        bool blank_to_end = true;
        // The target must be blank up to the last column, not just within the run, so the erase
        // cannot destroy finished cells.
        for (int c = run.begin; c < to_.columns; ++c)
          blank_to_end = blank_to_end && to_.At(run.row, c).glyph == 0;
        if (blank_to_end) {
          Move(t, run.row, run.begin);
          t.out += "\x1b[K";
          for (int c = run.begin; c < to_.columns; ++c) t.screen.At(run.row, c) = Look{};
          Search(t, runs, done, left - 1);
        }
      }
      restore();
      done[i] = false;
      // Past the limit only the first unfinished run is tried at each level, though still both
      // written and erased where possible.
      if (!every_order) break;
    }
  }

  const ScreenState& to_;
  std::string best_;
  // Tells an empty best plan, meaning nothing needs to change, from no plan yet.
  bool have_best_ = false;
};

}  // namespace

ScreenState FromEmulator(const e2e::EmulatedScreen& screen) {
  ScreenState s;
  s.rows = screen.Rows();
  s.columns = screen.Columns();
  for (int r = 1; r <= s.rows; ++r) {
    for (int c = 1; c <= s.columns; ++c) {
      const e2e::Cell cell = screen.At(r, c);
      // Blank cells all become the same value, so a leftover colour on them cannot make two
      // screens unequal.
      s.cells.push_back(cell.Blank() ? Look{} : Look{cell.glyph, cell.fg});
    }
  }
  const e2e::Position cursor = screen.Cursor();
  s.row = cursor.row - 1;
  s.column = cursor.column - 1;
  return s;
}

ScreenState Unknown(int rows, int columns) {
  ScreenState s;
  s.rows = rows;
  s.columns = columns;
  // The cells are not filled here; the planner's first erase creates them.
  s.contents_known = false;
  return s;
}

ScreenState Blank(int rows, int columns) {
  ScreenState s;
  s.rows = rows;
  s.columns = columns;
  s.cells.assign(static_cast<std::size_t>(rows * columns), Look{});
  s.row = 0;
  s.column = 0;
  return s;
}

// The pen is the colour active at the start; the one left active at the end is not constrained.
std::string CheapestChange(const ScreenState& from, int pen, const ScreenState& to) {
  return Planner(to).Best(from, pen);
}

// Draws the starting state on a fresh emulator, feeds it the bytes and compares the resulting
// cells and cursor with the target.
bool Reaches(const ScreenState& from, int pen, const ScreenState& to, std::string_view bytes) {
  e2e::EmulatedScreen screen(to.rows, to.columns);
  std::string setup = "\x1b[H\x1b[2J";
  for (int r = 0; r < to.rows; ++r) {
    for (int c = 0; c < to.columns; ++c) {
      // Unknown contents: junk in every cell, in a colour the game never uses.
      const Look look = from.contents_known ? from.At(r, c) : Look{U'#', 6};
      if (look.glyph == 0) continue;
      setup += Cup(r, c) + Sgr(look.fg) + e2e::Utf8(look.glyph);
    }
  }
  setup += "\x1b[m" + Sgr(pen);
  // An unknown cursor is put away from home: on 24 by 80 at row 12, column 26. Bytes that rely on
  // a starting position then tend to show up as a mismatch.
  setup += from.row >= 0 ? Cup(from.row, from.column) : Cup(to.rows / 2, to.columns / 3);
  screen.FeedAll(setup);
  screen.FeedAll(bytes);
  return FromEmulator(screen) == to;
}

}  // namespace quorrin::bench
