// The console cells the Windows device draws: the PC's attribute byte,
// measured on the console's own colour table, on one background behind
// every screen.
#include "console/windows/cell_attributes.hpp"

#include <gtest/gtest.h>

#include "console/console.hpp"

namespace quorrin {
namespace {

constexpr std::uint8_t GameColours[] = {Blue, Green, Red, Yellow, White};

// The table of Wine's console window and of the Windows console's legacy
// defaults: the dark colours at 0x80, light grey at 0xC0.
ColourTable LegacyTable() {
  constexpr std::uint32_t refs[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                      0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                      0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
  ColourTable table{};
  for (std::size_t i = 0; i < 16; ++i) table[i] = FromColorRef(refs[i]);
  return table;
}

ColourTable With(ColourTable table, std::initializer_list<std::pair<int, std::uint32_t>> entries) {
  for (auto [entry, ref] : entries) table[static_cast<std::size_t>(entry)] = FromColorRef(ref);
  return table;
}

double Contrast(const ColourTable& table, std::uint16_t attribute) {
  return ContrastRatio(table[attribute & 0x0F], table[(attribute >> 4) & 0x0F]);
}

TEST(CellAttributes, OnTheConsolesBlackTheColoursAreThePcsAttributes) {
  const CellAttributes on_black(0x07, PcColourTable());
  for (std::uint8_t fg : GameColours) {
    SCOPED_TRACE(int{fg});
    EXPECT_EQ(on_black.For(fg), fg);
  }
  EXPECT_EQ(on_black.For(DefaultForeground), 0x07);
  EXPECT_EQ(on_black.Blank(), 0x07);
}

TEST(CellAttributes, TheHigherBitsAreDroppedAndTheBackgroundsIntensityKept) {
  // White on light blue, with the grid bits: light blue is light blue,
  // not blue (on which blue would fail).
  const CellAttributes light(0x8000 | 0x9F, PcColourTable());
  EXPECT_EQ(light.Background(), 9);
  EXPECT_EQ(light.For(White), 0x9F);
  EXPECT_EQ(light.For(Blue), 0x91);
  EXPECT_EQ(light.Blank(), 0x9F);
  EXPECT_EQ(light.For(DefaultForeground), 0x9F);
}

// Whatever the table and the colours found, every text of the game meets
// its floor against one background, and blanks are in it too.
TEST(CellAttributes, EveryTextMeetsItsFloorOnOneBackground) {
  struct Case {
    const char* name;
    ColourTable table;
    std::uint16_t found;
    int background;
  };
  const Case cases[] = {
      {"the PC's table on black", PcColourTable(), 0x07, 0},
      {"Wine's table on black", LegacyTable(), 0x07, 0},
      {"a near-black theme background stays", With(LegacyTable(), {{0, 0x201818}}), 0x07, 0},
      {"color F0: white background", LegacyTable(), 0xF0, 0},
      {"color F0 on the PC's table", PcColourTable(), 0xF0, 0},
      {"a light scheme: entry 0 white, black nowhere", With(LegacyTable(), {{0, 0xFFFFFF}}), 0x07,
       1},
      {"a light scheme: 0 and 15 swapped", With(LegacyTable(), {{0, 0xFFFFFF}, {15, 0x000000}}),
       0x07, 15},
      {"a light scheme: 0 and 7 swapped", With(LegacyTable(), {{0, 0xC0C0C0}, {7, 0x000000}}), 0x70,
       7},
      {"a pale blue found background", With(PcColourTable(), {{1, 0xFFC0A0}}), 0x17, 0},
      {"green on cyan", PcColourTable(), 0x30, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CellAttributes cells(c.found, c.table);
    EXPECT_EQ(cells.Background(), c.background);
    EXPECT_EQ((cells.Blank() >> 4) & 0x0F, c.background);
    for (std::uint8_t fg : GameColours) {
      SCOPED_TRACE(int{fg});
      const std::uint16_t attribute = cells.For(fg);
      EXPECT_EQ((attribute >> 4) & 0x0F, c.background);
      EXPECT_GE(Contrast(c.table, attribute) + 1e-9, ContrastFloor(fg)) << std::hex << attribute;
    }
  }
}

TEST(CellAttributes, AColourBelowItsFloorTakesTheNearestEntryThatMeetsIt) {
  // Wine's blue, 0x80, is 1.3:1 on black: its light blue is the nearest.
  EXPECT_EQ(CellAttributes(0x07, LegacyTable()).For(Blue), 0x09);
  // The PC's own blue (0xAA) is 1.6:1: it stays.
  EXPECT_EQ(CellAttributes(0x07, PcColourTable()).For(Blue), 0x01);
  // With 0 and 15 swapped, white text is entry 0 on entry 15's black.
  const ColourTable swapped = With(LegacyTable(), {{0, 0xFFFFFF}, {15, 0x000000}});
  EXPECT_EQ(CellAttributes(0x07, swapped).For(White), 0xF0);
  EXPECT_EQ(CellAttributes(0x07, swapped).For(Yellow), 0xFE);
}

TEST(CellAttributes, ATableOfOneColourKeepsThePcsAttributes) {
  ColourTable grey{};
  grey.fill(FromColorRef(0x808080));
  const CellAttributes cells(0x17, grey);
  EXPECT_EQ(cells.Background(), 1);
  for (std::uint8_t fg : GameColours) EXPECT_EQ(cells.For(fg), 0x10 | fg);
  EXPECT_EQ(cells.Blank(), 0x17);
}

TEST(CellAttributes, FloorsTableAndGlyphs) {
  EXPECT_EQ(ContrastFloor(White), 4.5);
  EXPECT_EQ(ContrastFloor(Yellow), 4.5);
  for (std::uint8_t fg : {Blue, Green, Red}) EXPECT_EQ(ContrastFloor(fg), 1.5);
  EXPECT_EQ(DarkestEntry(With(PcColourTable(), {{0, 0xFFFFFF}})), 1);
  const ColourTable pc = PcColourTable();
  EXPECT_EQ(pc[6], (Rgb{0xAA / 255.0, 0x55 / 255.0, 0}));  // brown
  EXPECT_EQ(pc[14], (Rgb{1, 1, 0x55 / 255.0}));
  EXPECT_EQ(FromColorRef(0x00AA5500), (Rgb{0, 0x55 / 255.0, 0xAA / 255.0}));
  EXPECT_EQ(ConsoleGlyph(0), u' ');
  EXPECT_EQ(ConsoleGlyph('A'), u'A');
  EXPECT_EQ(ConsoleGlyph(1), u'\u263A');
  EXPECT_EQ(ConsoleGlyph(0xDB), u'\u2588');
  EXPECT_EQ(ConsoleGlyph(0xFF), u'\u00A0');
}

}  // namespace
}  // namespace quorrin
