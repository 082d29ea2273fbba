// The console services as the game sees them, on the headless device.
#include "testing/headless_console.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorrin {
namespace {

// Scripts keys, breaks and resizes at given times on the headless device, runs a body against the
// console, then checks the screen, the virtual clock and the codes. Input has to be scripted
// before Run, since the body runs to its end inside it.
class ModelConsoleTest : public testing::Test {
 protected:
  HeadlessConsole console_;
  // Refers into console_, which must therefore be declared first.
  HeadlessDevice& device_ = console_.Device();

  // Runs `body` and returns the status it ended with (-1 if it returned).
  int Run(const std::function<void(Console&)>& body) {
    return console_.Run([&](Console& c) {
      body(c);
      // A body that returns ends with status 0 here; a break ends the program with 255 before this
      // is reached.
      c.EndProgram(0);
    });
  }
};

TEST_F(ModelConsoleTest, AKeyWithoutACharacterGivesZeroThenItsScanCode) {
  device_.Type(0, "\x1b[Ab");
  std::vector<int> codes;
  Run([&](Console& c) {
    for (int i = 0; i < 3; ++i) codes.push_back(c.GetKey());
  });
  EXPECT_EQ(codes, (std::vector<int>{0, 72, 'b'}));
}

TEST_F(ModelConsoleTest, NumberReadingDropsAScanCodeLeftByGetKey) {
  // GetKey takes only the 0 of the arrow key and leaves 72 pending. Read as a character, that
  // would be an 'H' in front of the 7.
  device_.Type(0,
               "\x1b[A"
               "7\r");
  int first = -1;
  int number = -1;
  Run([&](Console& c) {
    first = c.GetKey();
    number = c.ReadNumberLine();
  });
  EXPECT_EQ(first, 0);
  EXPECT_EQ(number, 7);
}

TEST_F(ModelConsoleTest, NumberReadingEchoesTheLineAtTheCursor) {
  // The literal is split because "\x7f5" would be read as one hex escape. DEL erases the 2, so 1
  // and 5 give 15.
  device_.Type(Ms(5),
               "12\x7f"
               "5\r");
  int number = -1;
  Run([&](Console& c) {
    c.SetForeground(White);
    c.PutText("Level?");
    c.EndLine();
    number = c.ReadNumberLine();
  });
  EXPECT_EQ(number, 15);
  EXPECT_EQ(console_.Screen().RowText(1), "15");
  EXPECT_EQ(console_.Screen().At(1, 0).fg, White);
  EXPECT_EQ(console_.Screen().CursorRow(), 2);
  EXPECT_EQ(console_.InputErrorCode(), 0);
}

TEST_F(ModelConsoleTest, AFailedNumberReadSetsTheErrorCodeAndOutputGoesOn) {
  device_.Type(0, "12abc\r");
  int number = -1;
  Run([&](Console& c) {
    number = c.ReadNumberLine();
    c.PutText("still here");
  });
  EXPECT_EQ(number, 0);
  EXPECT_EQ(console_.InputErrorCode(), ModelConsole::InvalidNumericFormat);
  // The echoed line end has moved the cursor to row 1 even though the number was refused.
  EXPECT_EQ(console_.Screen().RowText(1), "still here");
}

TEST_F(ModelConsoleTest, PausesAdvanceTheClockExactly) {
  std::vector<Micros> times;
  Run([&](Console& c) {
    for (const std::uint16_t ms :
         {std::uint16_t{0}, std::uint16_t{1}, std::uint16_t{200}, std::uint16_t{65535}}) {
      c.PauseMs(ms);
      times.push_back(console_.Now());
    }
  });
  // Running sums: 0, 0 + 1, 1 + 200, 201 + 65535. The last shows that the full unsigned 16-bit
  // range counts as a length.
  EXPECT_EQ(times, (std::vector<Micros>{0, Ms(1), Ms(201), Ms(65736)}));
}

TEST_F(ModelConsoleTest, APauseAfterAKeyWaitCountsFromTheKey) {
  device_.Type(Ms(102), "k");
  Run([&](Console& c) {
    c.PauseMs(100);
    c.GetKey();
    c.PauseMs(100);
  });
  // The key wait moves the clock from 100 to 102 ms, and the second pause starts there, so it ends
  // at 202 and not 200.
  EXPECT_EQ(console_.Now(), Ms(202));
}

TEST_F(ModelConsoleTest, KeysTypedDuringAPauseWaitInOrder) {
  device_.Type(Ms(10), "a");
  device_.Type(Ms(20), "\x1b");  // an Esc alone, typed mid-pause
  // The 480 ms since the Esc let it time out as key 27 instead of joining this b.
  device_.Type(Ms(500), "b");
  std::vector<int> codes;
  Run([&](Console& c) {
    c.PauseMs(1000);
    for (int i = 0; i < 3; ++i) codes.push_back(c.GetKey());
  });
  EXPECT_EQ(codes, (std::vector<int>{'a', 27, 'b'}));
  EXPECT_EQ(console_.Now(), Ms(1000));
}

TEST_F(ModelConsoleTest, ALoneEscBecomesAKeyAfterItsTimeout) {
  device_.Type(Ms(100), "\x1b");
  int code = -1;
  Run([&](Console& c) { code = c.GetKey(); });
  EXPECT_EQ(code, 27);
  // An Esc may also begin a longer sequence, so the key is only reported once the timeout has
  // passed without more bytes.
  EXPECT_EQ(console_.Now(), Ms(100) + KeyDecoder::EscTimeout);
}

TEST_F(ModelConsoleTest, BreakDuringALongPauseEndsAtOnce) {
  device_.Break(Ms(1500));
  bool returned = false;
  const int status = Run([&](Console& c) {
    c.SetForeground(Yellow);
    c.PutText("x");
    c.PauseMs(65436);
    returned = true;
  });
  EXPECT_EQ(status, 255);
  EXPECT_FALSE(returned);
  EXPECT_EQ(console_.Now(), Ms(1500));
  // The break prints ^C at the cursor in the current colour, then ends the line, which leaves the
  // cursor at row 1, column 0.
  EXPECT_EQ(console_.Screen().RowText(0), "x^C");
  EXPECT_EQ(console_.Screen().At(0, 1).fg, Yellow);
  EXPECT_EQ(console_.Screen().CursorRow(), 1);
  EXPECT_EQ(console_.Screen().CursorColumn(), 0);
}

TEST_F(ModelConsoleTest, BreakWhileWaitingForAKeyOrALineEndsTheProgram) {
  for (bool line : {false, true}) {
    // Each pass needs its own console, as the first one ends with its clock at 2000 ms and ^C on
    // its screen.
    HeadlessConsole console;
    console.Device().Type(Ms(1), "1");
    console.Device().Break(Ms(2000));
    const int status = console.Run([&](Console& c) {
      if (line) {
        c.ReadNumberLine();
      } else {
        c.GetKey();
        // The first GetKey takes the '1' typed at 1 ms; this one is still waiting when the break
        // comes.
        c.GetKey();
      }
      c.EndProgram(0);
    });
    EXPECT_EQ(status, 255) << (line ? "line" : "key");
    EXPECT_EQ(console.Now(), Ms(2000));
    // Only line reading echoes, so the '1' shows up in that pass alone.
    EXPECT_EQ(console.Screen().RowText(0), line ? "1^C" : "^C");
  }
}

TEST_F(ModelConsoleTest, BreakIsSeenAtTheNextTextOutputAfterAClear) {
  device_.Break(0);
  bool cleared = false;
  const int status = Run([&](Console& c) {
    c.ClearScreen();  // a clear does not look at the break
    cleared = true;
    c.PutChar('z');
  });
  EXPECT_TRUE(cleared);
  EXPECT_EQ(status, 255);
  // The z comes before ^C: the character is written first, and the break is acted on after it.
  EXPECT_EQ(console_.Screen().RowText(0), "z^C");
}

TEST_F(ModelConsoleTest, AFloodOfKeysIsBounded) {
  device_.Type(0, std::string(100000, 'k'));
  // The pause lets the device deliver its keys while the body takes none, so the queue fills to
  // its limit.
  Run([&](Console& c) { c.PauseMs(1); });
  EXPECT_EQ(console_.QueuedKeys(), ModelConsole::KeyQueueCapacity);
}

TEST_F(ModelConsoleTest, AResizeReshapesTheScreen) {
  device_.Resize(Ms(5), 40, 20);
  Run([&](Console& c) {
    c.PutText("abc");
    c.PauseMs(10);
  });
  EXPECT_EQ(console_.Screen().Columns(), 40);
  EXPECT_EQ(console_.Screen().Rows(), 20);
  EXPECT_EQ(console_.Screen().RowText(0), "abc");
}

TEST_F(ModelConsoleTest, PutNumberWritesSignedDecimal) {
  Run([&](Console& c) {
    for (const int n : {0, 7, -1, 32767, -32768}) {
      c.PutNumber(static_cast<std::int16_t>(n));
      c.PutChar(' ');
    }
  });
  EXPECT_EQ(console_.Screen().RowText(0), "0 7 -1 32767 -32768");
}

TEST_F(ModelConsoleTest, SeedFromClockUsesTheTimeOfDay) {
  device_.SetTimeOfDay({13, 45, 30, 25});
  std::vector<int> draws;
  Run([&](Console& c) {
    c.SeedFromClock();
    for (int i = 0; i < 5; ++i) draws.push_back(c.RandomBelow(10));
  });
  // Pins the draws for one fixed time, so a change to the seeding or to the generator shows up
  // here.
  EXPECT_EQ(draws, (std::vector<int>{3, 3, 3, 2, 8}));
}

TEST_F(ModelConsoleTest, SetForegroundKeepsThePaletteRange) {
  Run([&](Console& c) {
    c.SetForeground(0x1E);  // out-of-range bits are ignored: yellow
    c.PutChar('y');
  });
  EXPECT_EQ(console_.Screen().At(0, 0).fg, Yellow);
}

TEST_F(ModelConsoleTest, WaitingForAKeyThatNeverComesIsReported) {
  // With nothing scripted and no deadline the wait could not end, so the device throws, and the
  // exception passes out through Run.
  EXPECT_THROW(console_.Run([](Console& c) { c.GetKey(); }), OutOfInput);
}

TEST_F(ModelConsoleTest, EndProgramGivesItsStatus) {
  EXPECT_EQ(console_.Run([](Console& c) { c.EndProgram(0); }), 0);
  EXPECT_EQ(console_.Run([](Console& c) { c.EndProgram(3); }), 3);
}

}  // namespace
}  // namespace quorrin
