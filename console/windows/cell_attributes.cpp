#include "console/windows/cell_attributes.hpp"

#include "console/console.hpp"
#include "console/cp437.hpp"

namespace quorrin {
namespace {

constexpr double GlanceContrast = 4.5;
constexpr double TitleContrast = 1.5;
// Rounding in the table's 8-bit channels must not push a colour under a
// floor it meets exactly.
constexpr double Tolerance = 1e-9;
constexpr std::uint8_t GameColours[] = {Blue, Green, Red, Yellow, White};

std::size_t At(int entry) {
  return static_cast<std::size_t>(entry & 0x0F);
}

bool MeetsFloor(const ColourTable& table, int entry, int background, double floor) {
  return ContrastRatio(table[At(entry)], table[At(background)]) + Tolerance >= floor;
}

double DistanceSquared(const Rgb& a, const Rgb& b) {
  const double r = a.red - b.red, g = a.green - b.green, bl = a.blue - b.blue;
  return r * r + g * g + bl * bl;
}

// The entry text meant in the PC's `colour` is drawn in on `background`:
// the colour's own where it meets the colour's floor; else the one nearest
// the PC's colour among those that meet it; where none does, the one of
// the best contrast (the colour's own among equals).
int EntryFor(const ColourTable& table, int colour, int background) {
  const double floor = ContrastFloor(colour);
  if (MeetsFloor(table, colour, background, floor)) return colour;
  const Rgb meant = PcColourTable()[At(colour)];
  int nearest = -1;
  for (int e = 0; e < 16; ++e) {
    if (!MeetsFloor(table, e, background, floor)) continue;
    if (nearest < 0 ||
        DistanceSquared(table[At(e)], meant) < DistanceSquared(table[At(nearest)], meant)) {
      nearest = e;
    }
  }
  if (nearest >= 0) return nearest;
  int best = colour;
  for (int e = 0; e < 16; ++e) {
    if (ContrastRatio(table[At(e)], table[At(background)]) >
        ContrastRatio(table[At(best)], table[At(background)]) + Tolerance) {
      best = e;
    }
  }
  return best;
}

}  // namespace

ColourTable PcColourTable() {
  ColourTable table{};
  for (int i = 0; i < 16; ++i) {
    const double low = (i & 8) ? 0x55 / 255.0 : 0.0;
    const double high = (i & 8) ? 1.0 : 0xAA / 255.0;
    table[At(i)] = {(i & 4) ? high : low, (i & 2) ? high : low, (i & 1) ? high : low};
  }
  table[6].green = 0x55 / 255.0;  // brown, not dark yellow
  return table;
}

Rgb FromColorRef(std::uint32_t colorref) {
  return {(colorref & 0xFF) / 255.0, ((colorref >> 8) & 0xFF) / 255.0,
          ((colorref >> 16) & 0xFF) / 255.0};
}

double ContrastFloor(int colour) {
  return (colour & 8) ? GlanceContrast : TitleContrast;
}

int DarkestEntry(const ColourTable& table) {
  int darkest = 0;
  for (int e = 1; e < 16; ++e) {
    if (RelativeLuminance(table[At(e)]) < RelativeLuminance(table[At(darkest)])) darkest = e;
  }
  return darkest;
}

CellAttributes::CellAttributes(std::uint16_t found, const ColourTable& table) {
  const int found_background = (found >> 4) & 0x0F;
  const int found_foreground = found & 0x0F;
  // A darker background only where one exists: in a table of one colour
  // nothing would be gained.
  background_ = found_background;
  const int darkest = DarkestEntry(table);
  const bool darker =
      RelativeLuminance(table[At(darkest)]) < RelativeLuminance(table[At(found_background)]);
  for (const std::uint8_t colour : GameColours) {
    if (darker && !MeetsFloor(table, colour, found_background, ContrastFloor(colour))) {
      background_ = darkest;
      break;
    }
  }
  const auto attribute = [&](int entry) {
    return static_cast<std::uint16_t>(background_ << 4 | entry);
  };
  // Colours the game does not use are drawn as they are.
  for (int fg = 0; fg < 16; ++fg) attributes_[At(fg)] = attribute(fg);
  for (const std::uint8_t colour : GameColours) {
    attributes_[colour] = attribute(EntryFor(table, colour, background_));
  }
  // The colour found at start is the console's own text: it stays as found
  // on its own background, whatever its contrast.
  attributes_[DefaultForeground] = background_ == found_background
                                       ? attribute(found_foreground)
                                       : attribute(EntryFor(table, found_foreground, background_));
}

char16_t ConsoleGlyph(std::uint8_t code) {
  if (code == 0) return u' ';
  return static_cast<char16_t>(Cp437Codepoint(code));
}

}  // namespace quorrin
