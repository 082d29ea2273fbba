/*
 * Drives a ScreenModel with raw character codes and checks the text, colours, cursor and counters
 * it reports afterwards. The parameterised cases send a string through After and compare rows and
 * cursor. The separate tests cover colour, line ends, bells and sizes, then compare Resize, which
 * changes the screen itself, with ShowIn, which copies it into a second model. Rows and columns
 * count from 0, and expected row texts leave out the blanks to the right of what was written.
 */
#include "console/screen_model.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace quorrin {
namespace {

// Writes every byte of `codes` with Put and returns the model, 10x4.
ScreenModel After(const std::string& codes, int columns = 10, int rows = 4) {
  ScreenModel m(columns, rows);
  // The colour must be set before Clear, as Clear fills the blanks with the current foreground.
  m.SetForeground(15);
  m.Clear();
  for (char c : codes) m.Put(static_cast<std::uint8_t>(c));
  return m;
}

struct PutCase {
  const char* name;
  // A std::string rather than a C string, so that a case can hold code 0; such a case must give
  // its length, or the text would end at the zero.
  std::string codes;
  std::vector<std::string> rows;  // expected row texts, top first
  int cursor_row;
  int cursor_column;
};

class PutCharRules : public testing::TestWithParam<PutCase> {};

TEST_P(PutCharRules, MoveTheCursorAndDrawAsThePcDoes) {
  const PutCase& c = GetParam();
  const ScreenModel m = After(c.codes);
  // Only the rows a case lists are compared, so a shorter list leaves the lower rows unchecked.
  for (std::size_t r = 0; r < c.rows.size(); ++r) {
    EXPECT_EQ(m.RowText(static_cast<int>(r)), c.rows[r]) << c.name << ", row " << r;
  }
  EXPECT_EQ(m.CursorRow(), c.cursor_row) << c.name;
  EXPECT_EQ(m.CursorColumn(), c.cursor_column) << c.name;
}

// In the last case three line feeds reach row 3, the ten characters fill columns 0 to 9, and the X
// wraps and scrolls at once: the text ends in row 2 with the cursor at row 3, column 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, PutCharRules,
    testing::Values(
        PutCase{"carriage return after a clear", "\r", {"", ""}, 0, 0},
        PutCase{"backspace in column 1", "\b", {""}, 0, 0},
        PutCase{"backspace moves without erasing", "ab\b", {"ab"}, 0, 1},
        PutCase{"backspace then overwrite", "ab\bc", {"ac"}, 0, 2},
        PutCase{"line feed keeps the column", "ab\ncd", {"ab", "  cd"}, 1, 4},
        PutCase{"bell neither draws nor moves", "a\a", {"a"}, 0, 1},
        PutCase{
            "code 0 is drawn and advances", std::string("a\0b", 3), {std::string("a\0b", 3)}, 0, 3},
        PutCase{"control pictures are drawn", "\x01\x1b\x7f", {"\x01\x1b\x7f"}, 0, 3},
        PutCase{"last column wraps at once", "0123456789", {"0123456789", ""}, 1, 0},
        PutCase{"wrap continues on the next row", "0123456789ab", {"0123456789", "ab"}, 1, 2},
        PutCase{"line feed at the bottom scrolls", "a\n\n\n\nb", {"", "", "", " b"}, 3, 2},
        PutCase{"bottom-right cell scrolls at once",
                "\n\n\n012345678X",
                {"", "", "012345678X", ""},
                3,
                0}),
    [](const testing::TestParamInfo<PutCase>& param_info) {
      // GoogleTest wants unique names without spaces or punctuation, so two case names that differ
      // only in punctuation would collide here.
      std::string name = param_info.param.name;
      for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return name;
    });

TEST(ScreenModelTest, ClearBlanksInTheCurrentColourAndHomesTheCursor) {
  ScreenModel m(5, 3);
  m.Put('x');
  m.EndLine();
  m.SetForeground(14);
  m.Clear();
  EXPECT_TRUE(m.IsBlank());
  EXPECT_EQ(m.CursorRow(), 0);
  EXPECT_EQ(m.CursorColumn(), 0);
  // The bottom-right cell was never written, so its colour 14 shows that Clear repaints the whole
  // grid.
  EXPECT_EQ(m.At(2, 4), (Cell{' ', 14}));
}

TEST(ScreenModelTest, WritesKeepTheirOwnColour) {
  ScreenModel m(5, 3);
  m.SetForeground(2);
  m.Put('g');
  m.SetForeground(4);
  m.Put('r');
  EXPECT_EQ(m.At(0, 0), (Cell{'g', 2}));
  EXPECT_EQ(m.At(0, 1), (Cell{'r', 4}));
}

TEST(ScreenModelTest, EndLineScrollsAtTheBottomAndCountsIt) {
  ScreenModel m(4, 2);
  m.Put('a');
  m.EndLine();
  m.Put('b');
  EXPECT_EQ(m.Scrolls(), 0u);
  // Row 1 is the bottom of this screen, so this call moves "b" up to row 0 and leaves the cursor
  // on row 1. EndLine also returns to column 0, while a line feed through Put keeps the column.
  m.EndLine();
  EXPECT_EQ(m.Scrolls(), 1u);
  EXPECT_EQ(m.RowText(0), "b");
  EXPECT_EQ(m.RowText(1), "");
  EXPECT_EQ(m.CursorRow(), 1);
  EXPECT_EQ(m.CursorColumn(), 0);
}

TEST(ScreenModelTest, BellsAreCounted) {
  ScreenModel m;
  m.Put(7);
  m.Put(7);
  EXPECT_EQ(m.Bells(), 2u);
  EXPECT_TRUE(m.IsBlank());
}

TEST(ScreenModelTest, UnknownSizeIs80By25) {
  const ScreenModel m(0, 0);
  EXPECT_EQ(m.Columns(), 80);
  EXPECT_EQ(m.Rows(), 25);
}

TEST(ScreenModelTest, ResizeKeepsWhatFitsAndPullsTheCursorInside) {
  ScreenModel m(6, 4);
  for (char c : std::string("abcd\r\n g\r\n\r\n    x")) m.Put(static_cast<std::uint8_t>(c));
  ASSERT_EQ(m.CursorRow(), 3);
  ASSERT_EQ(m.CursorColumn(), 5);
  m.Resize(3, 2);
  EXPECT_EQ(m.RowText(0), "abc");
  EXPECT_EQ(m.RowText(1), " g");
  EXPECT_EQ(m.CursorRow(), 1);
  EXPECT_EQ(m.CursorColumn(), 2);
  m.Resize(8, 5);
  // Growing again does not bring back the "d" that the smaller size cut off.
  EXPECT_EQ(m.RowText(0), "abc");
  EXPECT_EQ(m.RowText(4), "");
  EXPECT_EQ(m.Columns(), 8);
  m.Put('z');  // writing goes on where the cursor was pulled to
  EXPECT_EQ(m.RowText(1), " gz");
}

TEST(ScreenModelTest, SizesBeyondTheLargestGiveTheLargest) {
  ScreenModel m(65535, 65535);
  EXPECT_EQ(m.Columns(), ScreenModel::MaxColumns);
  EXPECT_EQ(m.Rows(), ScreenModel::MaxRows);
  // The product of these sizes does not fit in a 32-bit int, so they have to be capped before any
  // cell count is worked out.
  m.Resize(1 << 30, 1 << 30);
  EXPECT_EQ(m.Columns(), ScreenModel::MaxColumns);
  EXPECT_EQ(m.Rows(), ScreenModel::MaxRows);
}

// A screen of 6x4 with text in every row and the cursor at the bottom right.
ScreenModel WrittenScreen() {
  ScreenModel m(6, 4);
  m.SetForeground(14);
  // The first six letters fill row 0 and wrap, so "12" lands in row 1, " g" in row 2 and "    x"
  // in row 3, without a scroll.
  for (char c : std::string("abcdef12\r\n g\r\n    x")) m.Put(static_cast<std::uint8_t>(c));
  return m;
}

TEST(ScreenModelTest, AViewShowsWhatFitsAndLeavesTheScreenWhole) {
  const ScreenModel m = WrittenScreen();
  ASSERT_EQ(m.CursorRow(), 3);
  ASSERT_EQ(m.CursorColumn(), 5);
  ScreenModel view;
  // The cursor at row 3, column 5 is pulled to row 1, column 2 in the view only.
  m.ShowIn(3, 2, view);
  EXPECT_EQ(view.Columns(), 3);
  EXPECT_EQ(view.Rows(), 2);
  EXPECT_EQ(view.RowText(0), "abc");
  EXPECT_EQ(view.RowText(1), "12");
  EXPECT_EQ(view.At(0, 0).fg, 14);
  EXPECT_EQ(view.CursorRow(), 1);
  EXPECT_EQ(view.CursorColumn(), 2);

  // The same view again larger: everything is back, blanks beyond.
  m.ShowIn(8, 5, view);
  EXPECT_EQ(view.RowText(0), "abcdef");
  EXPECT_EQ(view.RowText(1), "12");
  EXPECT_EQ(view.RowText(2), " g");
  EXPECT_EQ(view.RowText(3), "    x");
  EXPECT_EQ(view.RowText(4), "");
  // Cells beyond the screen are default cells, not blanks in the screen's colour 14.
  EXPECT_EQ(view.At(0, 7), Cell{});
  EXPECT_EQ(view.CursorRow(), 3);
  EXPECT_EQ(view.CursorColumn(), 5);
  EXPECT_EQ(m.Columns(), 6);

  m.ShowIn(65535, 65535, view);
  EXPECT_EQ(view.Columns(), ScreenModel::MaxColumns);
  EXPECT_EQ(view.Rows(), ScreenModel::MaxRows);
  EXPECT_EQ(view.RowText(3), "    x");
}

// A line feed on the window's bottom row scrolls the window as the screen
// scrolls; a view cut short of the window's bottom must not ask for one.
TEST(ScreenModelTest, AViewScrollsOnlyWhereItReachesTheWindowsBottom) {
  ScreenModel m(6, 4);
  // Three of the five calls go down to row 3, and the other two scroll.
  for (int i = 0; i < 5; ++i) m.EndLine();
  ASSERT_EQ(m.Scrolls(), 2u);
  ScreenModel view;
  m.ShowIn(6, 3, view);
  EXPECT_EQ(view.Scrolls(), 2u);
  m.ShowIn(6, 9, view);
  EXPECT_EQ(view.Scrolls(), 2u);
  m.EndLine();
  // The screen has scrolled three times by now, but the capped view ends above row 1000 and still
  // reports 2. The same view shown at 9 rows then reports 3.
  m.ShowIn(6, 1000, view);  // the view stops at the largest size
  EXPECT_EQ(view.Scrolls(), 2u);
  m.ShowIn(6, 9, view);
  EXPECT_EQ(view.Scrolls(), 3u);
}

}  // namespace
}  // namespace quorrin
