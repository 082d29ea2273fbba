#include "console/terminal/terminal_description.hpp"

#include <gtest/gtest.h>

namespace quorrin {
namespace {

TEST(TerminalDescription, ReadsColoursKeysAndExtendedNamesFromTheDatabase) {
  const TerminalDescription xterm = TerminalDescription::Load("xterm-256color", -1);
  ASSERT_TRUE(xterm.Found());
  EXPECT_EQ(xterm.Number("colors"), 256);
  EXPECT_EQ(xterm.String("kcuu1"), "\x1bOA");
  EXPECT_EQ(xterm.String("smkx"), "\x1b[?1h\x1b=");
  EXPECT_EQ(xterm.String("kUP5"), "\x1b[1;5A");  // an ncurses extended name
}

TEST(TerminalDescription, IsEmptyWithoutAnEntry) {
  for (const char* term : {"", "no-such-terminal-here", "../../etc/passwd"}) {
    const TerminalDescription none = TerminalDescription::Load(term, -1);
    EXPECT_FALSE(none.Found()) << term;
    EXPECT_EQ(none.Number("colors"), std::nullopt) << term;
    EXPECT_EQ(none.String("kcuu1"), std::nullopt) << term;
  }
}

TEST(TerminalDescription, AbsentCapabilitiesAreNothing) {
  const TerminalDescription dumb = TerminalDescription::Load("dumb", -1);
  ASSERT_TRUE(dumb.Found());
  EXPECT_EQ(dumb.Number("colors"), std::nullopt);
  EXPECT_EQ(dumb.String("smkx"), std::nullopt);
  EXPECT_EQ(dumb.String("cup"), std::nullopt);
}

// ncurses refuses to set up a printing terminal, but its entry is there:
// it is found, and it cannot place the cursor.
TEST(TerminalDescription, APrintingTerminalIsFoundWithoutCursorAddressing) {
  const TerminalDescription printing = TerminalDescription::Load("dumb-emacs-ansi", -1);
  EXPECT_TRUE(printing.Found());
  EXPECT_EQ(printing.String("cup"), std::nullopt);
}

}  // namespace
}  // namespace quorrin
