/*
 * Drives the game in a real console and judges it by snapshots of that console's text, colours,
 * cursor and modes. SetUp's snapshot has to precede Launch, because HandedBack compares the
 * console with it once the game has exited. Launch in turn precedes SeeTitle and SeePrompt, which
 * read through game_: each waits until text and cursor match, then tests colours on the snapshot
 * from Last(). Failures travel back as AssertionResults, so the helpers chain and the calling test
 * decides whether to stop.
 */
#include <vector>

#include "tests/windows/beside_this_test.hpp"
#include "tests/windows/e2e_test.hpp"

namespace quorrin::windows_e2e {

// The repeat count is 1 and `down` gives one edge of the key, so a full keystroke takes two
// records: true, then false.
INPUT_RECORD KeyRecord(char c, bool down) {
  const KeyStroke k = StrokeFor(c);
  INPUT_RECORD r{};
  r.EventType = KEY_EVENT;
  r.Event.KeyEvent = {down, 1, k.virtual_key, k.scan, {}, k.control};
  r.Event.KeyEvent.uChar.UnicodeChar = k.character;
  return r;
}

std::vector<INPUT_RECORD> OtherRecords() {
  // Value-initialised, so fields not set below are zero: the focus record, for one, reports focus
  // lost.
  std::vector<INPUT_RECORD> records(4);
  records[0].EventType = MOUSE_EVENT;
  records[0].Event.MouseEvent.dwButtonState = FROM_LEFT_1ST_BUTTON_PRESSED;
  records[1].EventType = FOCUS_EVENT;
  records[2].EventType = MENU_EVENT;
  records[3].EventType = WINDOW_BUFFER_SIZE_EVENT;
  records[3].Event.WindowBufferSizeEvent.dwSize = COORD{80, 25};
  return records;
}

testing::AssertionResult RowIn(const ConsoleSnapshot& s, int row, std::uint16_t attribute) {
  for (int c = 0; c < s.columns; ++c) {
    const ConsoleCell& cell = s.At(row, c);
    // Blanks pass whatever their colour, and so does a wholly blank row; SeeTitle and SeePrompt
    // therefore match the text first.
    if (cell.Blank()) continue;
    // The low byte holds both colours, so the background counts too: 0x1E fails against 0x0E,
    // while 0x800E passes.
    if ((cell.attribute & 0xFF) != attribute) {
      return testing::AssertionFailure()
             << "row " << row + 1 << " column " << c + 1 << " has attribute " << std::hex
             << cell.attribute << ", expected " << attribute;
    }
  }
  return testing::AssertionSuccess();
}

void WindowsE2eTest::SetUp() {
  before_ = ReadConsole();
  ASSERT_GT(before_.columns, 0) << "the tests need a console: run them in a terminal";
}

ConsoleChild& WindowsE2eTest::Launch(bool no_input, ConsoleOf console) {
  // The quotes keep a path with spaces in it together as the command line's first argument.
  game_ = std::make_unique<ConsoleChild>(L"\"" + ProgramBesideThisTest() + L"\"", no_input, console,
                                         L"Quorrin");
  EXPECT_TRUE(game_->Started()) << "CreateProcess failed: " << GetLastError();
  return *game_;
}

testing::AssertionResult WindowsE2eTest::SeeTitle() {
  const bool seen = game_->WaitFor([](const ConsoleSnapshot& s) {
    return s.RowText(1) == TitlePresents && s.RowText(2) == TitleName &&
           s.RowText(6) == TitleAuthor && s.cursor_row == 7 && s.cursor_column == 0;
  });
  if (!seen)
    return testing::AssertionFailure() << "no title; the console shows:\n" << game_->Last().Text();
  const ConsoleSnapshot& s = game_->Last();
  for (auto [row, attribute] : {std::pair{1, GreenOnBlack}, {2, RedOnBlack}, {6, BlueOnBlack}}) {
    if (auto in = RowIn(s, row, attribute); !in) return in;
  }
  if (s.title != L"Quorrin")
    return testing::AssertionFailure() << "the window's title is not Quorrin";
  // The PC's underline cursor.
  if (s.cursor_size < 10 || s.cursor_size > 20 || !s.cursor_visible) {
    return testing::AssertionFailure() << "the cursor is " << s.cursor_size << "% high";
  }
  return testing::AssertionSuccess();
}

testing::AssertionResult WindowsE2eTest::SeePrompt() {
  // The wait allows for the whole seconds of TitlePauseMs plus ten more, so it can outlast a title
  // that no key cuts short.
  const bool seen = game_->WaitFor(
      [](const ConsoleSnapshot& s) {
        return s.RowText(0) == SpeedPrompt && s.cursor_row == 1 && s.cursor_column == 0;
      },
      std::chrono::seconds(TitlePauseMs / 1000 + 10));
  if (!seen)
    return testing::AssertionFailure() << "no prompt; the console shows:\n" << game_->Last().Text();
  return RowIn(game_->Last(), 0, WhiteOnBlack);
}

testing::AssertionResult WindowsE2eTest::PassTitle() {
  // The space is typed only once the title is seen, so a missing title is reported as such and not
  // as a missing prompt.
  if (auto title = SeeTitle(); !title) return title;
  game_->Type(" ");
  return SeePrompt();
}

testing::AssertionResult WindowsE2eTest::HandedBack(const std::vector<std::string>& last_lines) {
  const ConsoleSnapshot after = ReadConsole();
  // The original buffer's rows above its cursor, then the game's last lines.
  std::vector<std::string> expected;
  // The cursor's own row is left out: the game's last lines are expected to start there.
  for (int r = 0; r < before_.cursor_row; ++r) expected.push_back(before_.RowText(r));
  expected.insert(expected.end(), last_lines.begin(), last_lines.end());
  // Rows are compared upwards from the cursor, since the console may have scrolled. With 24 rows
  // before, two last lines and the cursor now on row 24, expected holds 26 lines but shown is 24:
  // the two oldest have left the top and are not looked for.
  const int shown = std::min<int>(after.cursor_row, static_cast<int>(expected.size()));
  for (int k = 1; k <= shown; ++k) {
    const std::string& want = expected[expected.size() - static_cast<std::size_t>(k)];
    if (after.RowText(after.cursor_row - k) != want) {
      return testing::AssertionFailure() << "row " << after.cursor_row - k + 1 << " is \""
                                         << after.RowText(after.cursor_row - k) << "\", expected \""
                                         << want << "\"; the console shows:\n"
                                         << after.Text();
    }
  }
  if (after.cursor_column != 0)
    return testing::AssertionFailure() << "the cursor is not in column 1";
  if (after.cursor_size != before_.cursor_size || after.cursor_visible != before_.cursor_visible) {
    return testing::AssertionFailure()
           << "the cursor is " << after.cursor_size << "% high, was " << before_.cursor_size << "%";
  }
  // Modes belong to the console, not to the process that set them, so a change left behind would
  // reach whatever uses the console next.
  if (after.output_mode != before_.output_mode || after.input_mode != before_.input_mode) {
    return testing::AssertionFailure()
           << std::hex << "modes in " << after.input_mode << " out " << after.output_mode
           << ", were " << before_.input_mode << " and " << before_.output_mode;
  }
  if (after.input_code_page != before_.input_code_page ||
      after.output_code_page != before_.output_code_page) {
    return testing::AssertionFailure() << "the code pages changed";
  }
  if (after.title != before_.title) return testing::AssertionFailure() << "the title changed";
  return testing::AssertionSuccess();
}

}  // namespace quorrin::windows_e2e
