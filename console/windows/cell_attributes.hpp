// The console cell for a cell of the screen model: the PC's glyph as
// Unicode and the PC's attribute byte, measured on the console's own colour
// table. The game draws on the background found under the cursor at start
// while every one of its texts keeps its contrast floor there; otherwise on
// the table's darkest entry, the same behind every screen. A colour that
// still falls below its floor is drawn in the table's entry nearest the
// PC's colour that meets it. Pure, so the native tests check it.
#pragma once

#include <array>
#include <cstdint>

#include "console/colour.hpp"
#include "console/screen_model.hpp"

namespace quorrin {

// The console's 16 colours, in the PC's attribute order.
using ColourTable = std::array<Rgb, 16>;

// The standard table of the PC's text screen: each channel 0, 0x55, 0xAA
// or 0xFF, with dark yellow as brown. What the game's colours stand for.
ColourTable PcColourTable();

// A colour in the console's table (COLORREF: 0x00BBGGRR) as Rgb.
Rgb FromColorRef(std::uint32_t colorref);

// The contrast the game's text in `colour` must keep against its background: 4.5:1
// for the bright colours, in which the game writes what is read at a
// glance (the prompt, the level, the digits, the echo and the score);
// 1.5:1 for the dark ones, which only its title uses.
double ContrastFloor(int colour);

// The table's darkest entry (the first of equals).
int DarkestEntry(const ColourTable& table);

class CellAttributes {
 public:
  // `found`: the attribute under the cursor at start. Its background keeps
  // its intensity bit (the console has no blink); higher bits are dropped.
  CellAttributes(std::uint16_t found, const ColourTable& table);

  // The attribute for text in `fg` (0..15, or DefaultForeground for the
  // colour found at start).
  std::uint16_t For(std::uint8_t fg) const {
    return attributes_[fg == DefaultForeground ? DefaultForeground : fg & 0x0F];
  }
  // A blank looks alike in every colour: the game's background.
  std::uint16_t Blank() const { return attributes_[DefaultForeground]; }
  // The table entry behind everything the game draws.
  int Background() const { return background_; }

 private:
  std::array<std::uint16_t, DefaultForeground + 1> attributes_{};
  int background_ = 0;
};

// The character the console shows for a CP437 code (0 as a blank).
char16_t ConsoleGlyph(std::uint8_t code);

}  // namespace quorrin
