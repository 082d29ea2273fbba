#include "console/windows/cell_attributes.hpp"

#include <algorithm>

#include "console/cp437.hpp"

namespace quorrin {
namespace {

constexpr double TextContrast = 4.5;
// A background a little lighter than black (a theme's near-black) keeps
// the dark colours: they may lose a tenth of what they have on black.
constexpr double DarkColourShare = 0.9;
// Rounding in the table's 8-bit channels must not push a colour under a
// floor it meets on the PC's own black.
constexpr double Tolerance = 1e-9;
constexpr std::uint16_t Black = 0;

}  // namespace

ColourTable PcColourTable() {
  ColourTable table{};
  for (int i = 0; i < 16; ++i) {
    const double low = (i & 8) ? 0x55 / 255.0 : 0.0;
    const double high = (i & 8) ? 1.0 : 0xAA / 255.0;
    table[static_cast<std::size_t>(i)] = {(i & 4) ? high : low, (i & 2) ? high : low,
                                          (i & 1) ? high : low};
  }
  table[6].green = 0x55 / 255.0;  // brown, not dark yellow
  return table;
}

Rgb FromColorRef(std::uint32_t colorref) {
  return {(colorref & 0xFF) / 255.0, ((colorref >> 8) & 0xFF) / 255.0,
          ((colorref >> 16) & 0xFF) / 255.0};
}

double CellAttributes::ContrastFloor(const ColourTable& table, int colour) {
  return std::min(
      TextContrast,
      DarkColourShare * ContrastRatio(table[static_cast<std::size_t>(colour)], table[0]));
}

CellAttributes::CellAttributes(std::uint16_t found, const ColourTable& table) {
  const auto background = static_cast<std::uint16_t>((found >> 4) & 0x07);
  const auto found_fg = static_cast<std::uint8_t>(found & 0x0F);
  for (int fg = 0; fg < 16; ++fg) {
    const double contrast = ContrastRatio(table[static_cast<std::size_t>(fg)], table[background]);
    const bool legible = contrast + Tolerance >= ContrastFloor(table, fg);
    const std::uint16_t behind = legible ? background : Black;
    attributes_[static_cast<std::size_t>(fg)] = static_cast<std::uint16_t>(behind << 4 | fg);
  }
  // The colour found at start is the console's own text: it stays as found,
  // whatever its contrast.
  attributes_[DefaultForeground] = static_cast<std::uint16_t>(background << 4 | found_fg);
}

char16_t ConsoleGlyph(std::uint8_t code) {
  if (code == 0) return u' ';
  return static_cast<char16_t>(Cp437Codepoint(code));
}

}  // namespace quorrin
