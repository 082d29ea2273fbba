// The console cell for a cell of the screen model: the PC's glyph as
// Unicode and the PC's attribute byte as it is, on the background found
// under the cursor at start. Where a colour would fall below its contrast
// floor on that background, by the console's own colour table, the cell
// gets the PC's black behind it instead. Pure, so the native tests check it.
#pragma once

#include <array>
#include <cstdint>

#include "console/colour.hpp"
#include "console/screen_model.hpp"

namespace quorrin {

// The console's 16 colours, in the PC's attribute order.
using ColourTable = std::array<Rgb, 16>;

// The standard table of the PC's text screen (and of the console's default
// one): each channel 0, 0x55, 0xAA or 0xFF, with dark yellow as brown.
ColourTable PcColourTable();

// A colour in the console's table (COLORREF: 0x00BBGGRR) as Rgb.
Rgb FromColorRef(std::uint32_t colorref);

class CellAttributes {
 public:
  // `found`: the attribute under the cursor at start; its blink (or
  // background-intensity) bit and the higher bits are dropped, as the PC's
  // current colours drop the blink bit.
  CellAttributes(std::uint16_t found, const ColourTable& table);

  // The attribute for text in `fg` (0..15, or DefaultForeground for the
  // colour found at start).
  std::uint16_t For(std::uint8_t fg) const {
    return attributes_[fg == DefaultForeground ? DefaultForeground : fg & 0x0F];
  }
  // A blank looks alike in every colour: the found background.
  std::uint16_t Blank() const { return attributes_[DefaultForeground]; }

  // The contrast each colour must keep: nine tenths of what it has on the
  // PC's black, and at most the text's usual 4.5:1.
  static double ContrastFloor(const ColourTable& table, int colour);

 private:
  std::array<std::uint16_t, DefaultForeground + 1> attributes_{};
};

// The character the console shows for a CP437 code (0 as a blank).
char16_t ConsoleGlyph(std::uint8_t code);

}  // namespace quorrin
