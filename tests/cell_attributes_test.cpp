// The console cells the Windows device draws: the PC's attribute byte on
// the background found at start, black where that would be illegible.
#include "console/windows/cell_attributes.hpp"

#include <gtest/gtest.h>

namespace quorrin {
namespace {

constexpr std::uint8_t Blue = 1, Green = 2, Red = 4, Yellow = 14, White = 15;

TEST(CellAttributes, OnTheConsolesBlackTheColoursAreThePcsAttributes) {
  const CellAttributes on_black(0x07, PcColourTable());
  for (std::uint8_t fg : {Blue, Green, Red, Yellow, White}) {
    SCOPED_TRACE(int{fg});
    EXPECT_EQ(on_black.For(fg), fg);
  }
  EXPECT_EQ(on_black.For(DefaultForeground), 0x07);
  EXPECT_EQ(on_black.Blank(), 0x07);
}

TEST(CellAttributes, TheBlinkBitAndTheHigherBitsAreDropped) {
  // Grey on blue, blinking (background intensity), with the grid bits.
  const CellAttributes found(0x8000 | 0x80 | 0x17, PcColourTable());
  EXPECT_EQ(found.For(DefaultForeground), 0x17);
  EXPECT_EQ(found.For(White), 0x1F);
}

TEST(CellAttributes, AColourBelowItsFloorOnTheBackgroundGetsThePcsBlack) {
  struct Case {
    const char* name;
    std::uint16_t found;
    std::uint8_t fg;
    std::uint16_t attribute;
  };
  const Case cases[] = {
      {"white on blue is legible", 0x17, White, 0x1F},
      {"yellow on blue is legible", 0x17, Yellow, 0x1E},
      {"blue on blue is not", 0x17, Blue, 0x01},
      {"green on cyan is not", 0x30, Green, 0x02},
      {"red on green keeps nine tenths of its PC contrast", 0x20, Red, 0x24},
      {"white on light grey is not", 0x70, White, 0x0F},
      {"blue on light grey keeps its PC contrast", 0x70, Blue, 0x71},
      {"green on red is not", 0x40, Green, 0x02},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CellAttributes(c.found, PcColourTable()).For(c.fg), c.attribute);
  }
}

TEST(CellAttributes, TheFloorIsMeasuredInTheConsolesOwnColours) {
  // A theme whose "blue" slot is nearly black: white and yellow keep
  // their colour on it.
  ColourTable table = PcColourTable();
  table[1] = FromColorRef(0x00100000);
  EXPECT_EQ(CellAttributes(0x17, table).For(Red), 0x14);
  // One whose blue is pale: white on it falls below 4.5:1.
  table[1] = FromColorRef(0x00FFC0A0);
  EXPECT_EQ(CellAttributes(0x17, table).For(White), 0x0F);
}

TEST(CellAttributes, ColourTableAndGlyphs) {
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
