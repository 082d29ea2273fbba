// The fewest bytes that take a VT terminal from one screen to another, to
// compare the renderer's output with.
//
// The repertoire is what every VT100-compatible terminal does: text, BS, CR,
// LF, RI (ESC M), CUP, CUU/CUD/CUF/CUB, ED, EL and SGR 0/3x/9x. Left out on
// purpose: HT, whose stops the program cannot know; RIS (ESC c), which resets
// far more than the screen (modes, tab stops, character sets, title); and
// the later CHA, VPA, ECH and REP, which not every terminal has.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "testing/pty/emulated_screen.hpp"

namespace quorrin::bench {

inline constexpr int kDefaultPen = e2e::kDefaultColour;

// What a cell looks like: a blank, or a glyph in a foreground colour.
struct Look {
  char32_t glyph = 0;  // 0: blank
  int fg = kDefaultPen;
  bool operator==(const Look&) const = default;
};

struct ScreenState {
  int rows = 0;
  int columns = 0;
  bool contents_known = true;
  std::vector<Look> cells;  // rows x columns, when known
  int row = -1;             // cursor, from 0; -1 when unknown
  int column = -1;

  const Look& At(int r, int c) const { return cells[static_cast<std::size_t>(r * columns + c)]; }
  Look& At(int r, int c) { return cells[static_cast<std::size_t>(r * columns + c)]; }
  bool operator==(const ScreenState&) const = default;
};

ScreenState FromEmulator(const e2e::EmulatedScreen& screen);
// A screen whose contents and cursor the program cannot know (after a
// resize, or after it was stopped and continued).
ScreenState Unknown(int rows, int columns);
// An empty screen with the cursor at the top left.
ScreenState Blank(int rows, int columns);

// The fewest bytes in the repertoire above that take a terminal showing
// `from`, drawing in `pen`, to showing `to` with the cursor where `to` has
// it. The glyphs are what `to` holds; blanks need no colour.
std::string CheapestChange(const ScreenState& from, int pen, const ScreenState& to);

// Whether `bytes` take libvterm from `from` (pen `pen`; unknown contents
// filled with junk) to `to`: the check that a bound is a real one.
bool Reaches(const ScreenState& from, int pen, const ScreenState& to, std::string_view bytes);

}  // namespace quorrin::bench
