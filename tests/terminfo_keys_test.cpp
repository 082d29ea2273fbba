// Each terminal's key capabilities as the PC keys they stand for, read from
// the real terminfo entries.
#include "console/terminal/terminfo_keys.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <optional>
#include "console/terminal/key_decoder.hpp"
#include "console/terminal/key_modes.hpp"

namespace quorrin {
namespace {

struct Expected {
  const char* term;
  const char* capability;
  int scan;  // the PC key's scan code; or a character code below
  int code = 0;
};

std::vector<Key> DecodeCapability(const TerminalDescription& description, const std::string& name) {
  const std::string bytes = description.String(name).value_or("");
  KeyDecoder decoder(true, TerminfoKeyTable(description));
  std::vector<Key> out;
  decoder.Feed({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, 0, out);
  decoder.Expire(KeyDecoder::EscTimeout, out);
  return out;
}

class TerminfoKeysTest : public testing::TestWithParam<Expected> {};

TEST_P(TerminfoKeysTest, TheCapabilityDecodesAsItsPcKey) {
  const Expected& e = GetParam();
  const TerminalDescription description = TerminalDescription::Load(e.term, -1);
  ASSERT_TRUE(description.Found()) << e.term;
  ASSERT_TRUE(description.String(e.capability)) << e.term << " has no " << e.capability;
  const Key want = e.code != 0 ? Key::Char(static_cast<std::uint8_t>(e.code))
                               : Key::Special(static_cast<std::uint8_t>(e.scan));
  const std::vector<Key> got = DecodeCapability(description, e.capability);
  ASSERT_EQ(got.size(), 1u) << e.term << " " << e.capability;
  EXPECT_EQ(got[0].code, want.code) << e.term << " " << e.capability;
  EXPECT_EQ(got[0].scan, want.scan) << e.term << " " << e.capability;
}

INSTANTIATE_TEST_SUITE_P(
    , TerminfoKeysTest,
    testing::Values(
        // xterm's twelve function keys per modifier.
        Expected{"xterm-256color", "kf13", 84}, Expected{"xterm-256color", "kf24", 136},
        Expected{"xterm-256color", "kf25", 94}, Expected{"xterm-256color", "kf37", 94},
        Expected{"xterm-256color", "kf49", 104}, Expected{"xterm-256color", "kf60", 140},
        Expected{"xterm-256color", "kf61", 104}, Expected{"xterm-256color", "kUP3", 152},
        Expected{"xterm-256color", "kDC5", 147}, Expected{"xterm-256color", "kNXT7", 161},
        Expected{"xterm-256color", "kent", 0, 13},
        // rxvt: F11..F20 are Shift+F1..F10, F11 and F12 themselves first.
        Expected{"rxvt-unicode-256color", "kf11", 133},
        Expected{"rxvt-unicode-256color", "kf12", 134},
        Expected{"rxvt-unicode-256color", "kf13", 86},
        Expected{"rxvt-unicode-256color", "kf20", 93}, Expected{"rxvt-unicode-256color", "kDC", 83},
        Expected{"rxvt-unicode-256color", "kDC5", 147},
        Expected{"rxvt-unicode-256color", "kHOM6", 119},
        Expected{"rxvt-unicode-256color", "kUP5", 141},
        // st: Home and End as ESC [ 1 ~ and ESC [ 4 ~.
        Expected{"st-256color", "khome", 71}, Expected{"st-256color", "kend", 79},
        Expected{"st-256color", "kLFT5", 115},
        // The Linux console: F1..F5 as ESC [ [ A.., Shift+Tab as ESC Tab.
        Expected{"linux", "kf1", 59}, Expected{"linux", "kf5", 63}, Expected{"linux", "kf13", 86},
        Expected{"linux", "kcbt", 15},
        // GNU screen and tmux.
        Expected{"screen", "kend", 79}, Expected{"screen", "kf12", 134},
        Expected{"tmux-256color", "kf52", 107}, Expected{"tmux-256color", "kIC5", 146}),
    [](const testing::TestParamInfo<Expected>& param) {
      std::string name = std::string(param.param.term) + "_" + param.param.capability;
      for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

// xterm's entry also sets the cursor's shape: the PC's blinking underline;
// the shape found goes back apart (CursorStyleHandBack).
TEST(KeyModes, XtermStyleTerminalsGetKeypadTransmitAltAsEscAndTheUnderlineCursor) {
  const KeyModes modes(TerminalDescription::Load("xterm-256color", -1));
  EXPECT_EQ(modes.Take(), "\x1b[?1036s\x1b[?1036h\x1b[?1h\x1b=\x1b[3 q");
  EXPECT_EQ(modes.Reassert(), "\x1b[?1036h\x1b[?1h\x1b=\x1b[3 q");
  EXPECT_EQ(modes.HandBack(), "\x1b[?1l\x1b>\x1b[?1036r");
}

TEST(KeyModes, TheCursorShapeComesFromTheEntrysOwnSs) {
  const KeyModes modes(
      TerminalDescription::FromCapabilities({}, {{"Ss", "\x1b[%p1%d q"}, {"Se", "\x1b[2 q"}}));
  EXPECT_EQ(modes.Take(), "\x1b[3 q");
  EXPECT_EQ(modes.Reassert(), "\x1b[3 q");
  EXPECT_EQ(modes.HandBack(), "");
  EXPECT_TRUE(modes.SetsCursorStyle());
}

// The shape the terminal reported comes back exactly; without an answer,
// DECSCUSR's 0, the terminal's own default (the entry's Se, a fixed shape,
// would undo a user's bar).
TEST(KeyModes, TheCursorShapeFoundComesBackAsReportedElseAsTheTerminalsDefault) {
  const KeyModes modes(
      TerminalDescription::FromCapabilities({}, {{"Ss", "\x1b[%p1%d q"}, {"Se", "\x1b[2 q"}}));
  const struct {
    std::optional<int> reported;
    const char* hand_back;
  } cases[] = {{0, "\x1b[0 q"},
               {1, "\x1b[1 q"},
               {2, "\x1b[2 q"},
               {6, "\x1b[6 q"},
               {std::nullopt, "\x1b[0 q"}};
  for (const auto& c : cases) {
    EXPECT_EQ(modes.CursorStyleHandBack(c.reported), c.hand_back) << c.reported.value_or(-1);
  }
  const KeyModes no_ss(TerminalDescription::FromCapabilities({}, {}));
  EXPECT_FALSE(no_ss.SetsCursorStyle());
  EXPECT_EQ(no_ss.CursorStyleHandBack(2), "");
}

// The Linux console has no DECSCUSR: its own sequence sets the PC's
// underline, and gives the console's default back, answer or none.
TEST(KeyModes, TheLinuxConsoleGetsItsOwnUnderlineAndDefault) {
  const KeyModes console(TerminalDescription::Load("linux", -1), true);
  EXPECT_EQ(console.Take(), "\x1b[?2c");
  EXPECT_EQ(console.Reassert(), "\x1b[?2c");
  EXPECT_EQ(console.HandBack(), "");
  EXPECT_FALSE(console.SetsCursorStyle());
  EXPECT_EQ(console.CursorStyleHandBack(std::nullopt), "\x1b[?0c");
}

// Crafted entries: an Ss that wants anything but one number, and strings
// too long for the hand-back to hold whole, are taken as absent.
TEST(KeyModes, CraftedCapabilitiesAreTakenAsAbsent) {
  for (const char* ss :
       {"\x1b[%p1%s q", "\x1b[%p2%d q", "\x1b[%p1%l q", "\x1b[%p1%", "\x1b[%p1%999d q"}) {
    const KeyModes modes(TerminalDescription::FromCapabilities({}, {{"Ss", ss}}));
    EXPECT_FALSE(modes.SetsCursorStyle()) << ss;
    EXPECT_EQ(modes.Take(), "") << ss;
    EXPECT_EQ(modes.CursorStyleHandBack(std::nullopt), "") << ss;
  }
  const std::string huge(100'000, 'x');
  const KeyModes long_strings(TerminalDescription::FromCapabilities(
      {}, {{"smkx", "\x1b[?1h" + huge}, {"rmkx", "\x1b[?1l"}, {"Ss", "\x1b[%p1%d q" + huge}}));
  EXPECT_EQ(long_strings.Take(), "");
  EXPECT_EQ(long_strings.HandBack(), "");
  EXPECT_FALSE(long_strings.SetsCursorStyle());
}

TEST(KeyModes, OtherTerminalsGetOnlyWhatTheirEntryNames) {
  const KeyModes rxvt(TerminalDescription::Load("rxvt-unicode-256color", -1));
  EXPECT_EQ(rxvt.Take(), "\x1b=");
  EXPECT_EQ(rxvt.HandBack(), "\x1b>");
  // GNU screen's entry has no Ss: its keypad, but no cursor shape.
  EXPECT_EQ(KeyModes(TerminalDescription::Load("screen", -1)).HandBack().find(" q"),
            std::string::npos);
  for (const char* term : {"linux", "dumb", "no-such-terminal-here", ""}) {
    const KeyModes none(TerminalDescription::Load(term, -1));
    EXPECT_EQ(none.Take(), "") << term;
    EXPECT_EQ(none.Reassert(), "") << term;
    EXPECT_EQ(none.HandBack(), "") << term;
  }
}

}  // namespace
}  // namespace quorrin
