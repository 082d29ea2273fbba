// What the console makes of the terminal's background and colour depth.
#include <gtest/gtest.h>

#include "console/terminal/colour_depth.hpp"
#include "console/terminal/start_question.hpp"

namespace quorrin {
namespace {

// Pins down how terminal descriptions, environment strings and a measured colour become a colour
// mode, a background, a backdrop and the bytes of the question sent at start. Values that come
// from the environment are passed in as plain pointers, nullptr meaning unset, so the results do
// not depend on the shell that runs the tests. The helper here builds a description from a colour
// count and a cursor-addressing string without reading the terminfo database; only the
// MayAskAtStart checks load entries by name.
TerminalDescription WithColours(int colours) {
  return TerminalDescription::FromCapabilities({{"colors", colours}},
                                               {{"cup", "\x1b[%i%p1%d;%p2%dH"}});
}

// The rows fix an order of precedence. A non-empty NO_COLOR beats everything, even 256 colours
// with truecolor claimed; an empty one counts as unset. Next, "truecolor" or "24bit" in COLORTERM
// lifts even an 8-colour entry to Direct, while another value leaves an existing entry alone.
// Otherwise the count decides, rounded down to a mode it covers: 88 lies between 16 and 256 and
// gives Bright16.
TEST(ColourDepthTest, FromTheDescriptionAndTheEnvironment) {
  // Default-constructed, it stands for a terminal without an entry, which still gets Basic8. An
  // entry that exists but lists no colours, FromCapabilities({}, {}), gives None, so the two must
  // stay distinct.
  const TerminalDescription none;
  const struct {
    const char* name;
    // The temporaries in the rows live as long as the array because brace-initialising an
    // aggregate extends them. Giving the struct a constructor, or moving the rows into a vector,
    // would leave this reference dangling.
    const TerminalDescription& description;
    const char* no_color;
    const char* colorterm;
    ColourMode expected;
  } cases[] = {
      {"8 colours", WithColours(8), nullptr, nullptr, ColourMode::Basic8},
      {"16 colours", WithColours(16), nullptr, nullptr, ColourMode::Bright16},
      {"88 colours", WithColours(88), nullptr, nullptr, ColourMode::Bright16},
      {"256 colours", WithColours(256), nullptr, nullptr, ColourMode::Indexed256},
      {"direct in terminfo", WithColours(1 << 24), nullptr, nullptr, ColourMode::Direct},
      {"truecolor", WithColours(256), nullptr, "truecolor", ColourMode::Direct},
      {"24bit", WithColours(8), nullptr, "24bit", ColourMode::Direct},
      {"other COLORTERM", WithColours(256), nullptr, "yes", ColourMode::Indexed256},
      {"no colours", TerminalDescription::FromCapabilities({}, {}), nullptr, nullptr,
       ColourMode::None},
      {"NO_COLOR", WithColours(256), "1", "truecolor", ColourMode::None},
      {"empty NO_COLOR", WithColours(256), "", nullptr, ColourMode::Indexed256},
      {"no entry", none, nullptr, nullptr, ColourMode::Basic8},
      {"no entry, COLORTERM", none, nullptr, "yes", ColourMode::Bright16},
      {"no entry, truecolor", none, nullptr, "truecolor", ColourMode::Direct},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ColourDepth(c.description, c.no_color, c.colorterm), c.expected) << c.name;
  }
}

// The background is the field after the last semicolon, so "0;default;7" is judged by its 7. Here
// 7 and 15 count as light, 0 and 8 as dark, and 12 or a word as unknown. A lone "15" has no
// background field and says nothing.
TEST(BackgroundTest, ColorFgBgHint) {
  EXPECT_EQ(FromColorFgBg(nullptr), Background::Unknown);
  EXPECT_EQ(FromColorFgBg("0;15"), Background::Light);
  EXPECT_EQ(FromColorFgBg("0;default;7"), Background::Light);
  EXPECT_EQ(FromColorFgBg("15;0"), Background::Dark);
  EXPECT_EQ(FromColorFgBg("7;8"), Background::Dark);
  EXPECT_EQ(FromColorFgBg("0;12"), Background::Unknown);
  EXPECT_EQ(FromColorFgBg("default;default"), Background::Unknown);
  EXPECT_EQ(FromColorFgBg("15"), Background::Unknown);
  EXPECT_EQ(FromColorFgBg(""), Background::Unknown);
}

// The cut lies somewhere between grey 0.3 and grey 0.6; these rows do not fix it more closely. By
// the WCAG formula white on grey 0.3 has a contrast of about 8.5:1.
TEST(BackgroundTest, DarkOnlyWhereWhiteAndYellowStayReadable) {
  EXPECT_EQ(Classify(Rgb{0, 0, 0}), Background::Dark);
  EXPECT_EQ(Classify(Rgb{0, 0x2b / 255.0, 0x36 / 255.0}), Background::Dark);  // Solarized dark
  EXPECT_EQ(Classify(Rgb{0.3, 0.3, 0.3}), Background::Dark);
  EXPECT_EQ(Classify(Rgb{0.6, 0.6, 0.6}), Background::Light);  // white on it: 2.3:1
  EXPECT_EQ(Classify(Rgb{1, 1, 1}), Background::Light);
  EXPECT_EQ(Classify(Rgb{0xfd / 255.0, 0xf6 / 255.0, 0xe3 / 255.0}), Background::Light);
  // Only a known dark background gets the dark backdrop; an unknown one is treated like a light
  // one.
  EXPECT_EQ(BackdropFor(Background::Dark), Backdrop::Dark);
  EXPECT_EQ(BackdropFor(Background::Light), Backdrop::PcScreen);
  EXPECT_EQ(BackdropFor(Background::Unknown), Backdrop::PcScreen);
}

TEST(BackgroundTest, AskedOnlyWhereTheQuestionCannotShow) {
  EXPECT_TRUE(MayAskAtStart("xterm-256color", TerminalDescription::Load("xterm-256color", -1)));
  EXPECT_TRUE(MayAskAtStart("screen", TerminalDescription::Load("screen", -1)));
  // Having an entry is not enough: these two names are refused although the database knows them.
  EXPECT_FALSE(MayAskAtStart("linux", TerminalDescription::Load("linux", -1)));
  EXPECT_FALSE(MayAskAtStart("dumb", TerminalDescription::Load("dumb", -1)));
  EXPECT_FALSE(
      MayAskAtStart("no-such-terminal", TerminalDescription::Load("no-such-terminal", -1)));
  EXPECT_FALSE(MayAskAtStart("", TerminalDescription::Load("", -1)));
}

// A dark claim without the answer is not trusted: qterminal makes it on
// its light scheme too.
TEST(BackgroundTest, ChosenByTheAnswerElseByNameElseByALightClaim) {
  // The sources are tried in order. A measured colour wins even against a contradicting claim:
  // black measured with "0;15" claimed stays Dark. Without a measurement the name "linux" settles
  // it, and after that only a light claim counts.
  const struct {
    const char* name;
    std::optional<Rgb> measured;
    const char* term;
    const char* colorfgbg;
    Background chosen;
  } cases[] = {
      {"measured dark", Rgb{0, 0, 0}, "xterm-256color", "0;15", Background::Dark},
      {"measured light", Rgb{1, 1, 1}, "xterm-256color", "15;0", Background::Light},
      {"the Linux console", std::nullopt, "linux", nullptr, Background::Dark},
      {"claimed light", std::nullopt, "rxvt-unicode", "0;15", Background::Light},
      {"claimed dark", std::nullopt, "xterm-256color", "15;0", Background::Unknown},
      {"claimed dark, 8", std::nullopt, "xterm-256color", "7;8", Background::Unknown},
      {"nothing", std::nullopt, "xterm-256color", nullptr, Background::Unknown},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ChooseBackground(c.measured, c.term, c.colorfgbg), c.chosen) << c.name;
  }
  // Ties the table to what is drawn: a dark claim that was not believed ends on this backdrop.
  EXPECT_EQ(BackdropFor(Background::Unknown), Backdrop::PcScreen);
}

// One fence after whatever is asked; in GNU screen only the colour, through
// its pass-through.
TEST(BackgroundTest, TheQuestionAtStart) {
  // The flags ask for the background colour, ask for the cursor style, and tell that GNU screen
  // runs the window. The closing device attributes request is the fence.
  EXPECT_EQ(StartQuestion(true, true, false), "\x1b]11;?\x1b\\\x1bP$q q\x1b\\\x1b[c");
  EXPECT_EQ(StartQuestion(true, false, false), "\x1b]11;?\x1b\\\x1b[c");
  EXPECT_EQ(StartQuestion(false, true, false), "\x1bP$q q\x1b\\\x1b[c");
  // With nothing to ask there is no fence either, so no answer comes back.
  EXPECT_EQ(StartQuestion(false, false, false), "");
  EXPECT_EQ(StartQuestion(true, true, true), ScreenPassThroughQuestion);
  EXPECT_EQ(StartQuestion(false, true, true), "");
}

// Through screen's pass-through only where screen itself runs the window:
// with tmux inside or around it the string would not reach the terminal.
TEST(BackgroundTest, ThePassThroughOnlyInAWindowOfGnuScreen) {
  struct Case {
    const char* sty;
    const char* tmux;
    bool inside;
  };
  // An empty variable counts as unset on both sides: an empty tmux value does not rule screen out,
  // and an empty sty does not prove it.
  for (const Case& c : {Case{"1234.pts-0.host", nullptr, true}, Case{"1234.pts-0.host", "", true},
                        Case{"1234.pts-0.host", "/tmp/tmux-0/default,1,0", false},
                        Case{nullptr, "/tmp/tmux-0/default,1,0", false},
                        Case{nullptr, nullptr, false}, Case{"", nullptr, false}}) {
    EXPECT_EQ(InsideGnuScreen(c.sty, c.tmux), c.inside)
        << (c.sty ? c.sty : "(unset)") << ", " << (c.tmux ? c.tmux : "(unset)");
  }
}

}  // namespace
}  // namespace quorrin
