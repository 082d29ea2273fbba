// Floods of input and faults of the terminal, on the real program: a large
// paste, bytes no key sends, storms of resizes and suspends, and the window
// closed under the game. After each the game must go on or end as a player
// would expect, and the terminal must be as it was.
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "console/model_console.hpp"
#include "console/terminal/key_decoder.hpp"
#include "tests/e2e/player.hpp"

namespace quorrin::e2e {
namespace {

// Keys beyond this many waiting are dropped, as a full PC keyboard buffer
// drops them. Taken from the console so the two cannot drift apart.
constexpr std::size_t kKeyQueueCapacity = ModelConsole::KeyQueueCapacity;
// The most characters a typed line keeps.
constexpr std::size_t kLineLimit = 126;
// A flood of keys that the queue holds whole, with room for the key typed
// after it.
constexpr std::size_t kKeyFlood = 10'000;
static_assert(kKeyFlood < kKeyQueueCapacity);
// How long an Esc waits for the rest of a sequence.
constexpr auto kEscTimeout = milliseconds(50);
// How long the rest of a terminal's answer may take.
constexpr Clock::duration KeyDecoderAnswerTimeout() {
  return std::chrono::microseconds(KeyDecoder::AnswerTimeout);
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// Shows the program's output for `time` without waiting for anything in it:
// the spacing of a storm, or a player's pause between keys.
void ShowFor(Session& game, Clock::duration time) {
  const auto until = Clock::now() + time;
  // Only the clock can end this wait, so it always succeeds (or the program
  // ended, which the caller's next check sees).
  static_cast<void>(game.WaitFor(
      "time to pass", [&] { return Clock::now() >= until; }, time));
}

struct Memory {
  long resident_kib = -1;  // VmRSS
  long peak_kib = -1;      // VmHWM: the most it was ever resident
};

Memory MemoryOf(pid_t pid) {
  Memory memory;
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    std::istringstream fields(line);
    std::string name;
    long kib = -1;
    fields >> name >> kib;
    if (name == "VmRSS:") memory.resident_kib = kib;
    if (name == "VmHWM:") memory.peak_kib = kib;
  }
  return memory;
}

// Neither the program nor anything else in its process group is left.
testing::AssertionResult NothingLeftOf(pid_t pid) {
  for (const pid_t target : {pid, -pid}) {
    if (kill(target, 0) == 0 || errno != ESRCH) {
      return testing::AssertionFailure() << (target > 0 ? "the program " : "its process group ")
                                         << std::abs(target) << " is still there";
    }
  }
  return testing::AssertionSuccess();
}

// The row texts of `text` echoed from column 1 of `row` on a screen
// `columns` wide.
std::vector<std::pair<int, std::string>> Wrapped(int row, std::string_view text, int columns) {
  std::vector<std::pair<int, std::string>> rows;
  const auto width = static_cast<std::size_t>(columns);
  for (std::size_t at = 0; at < text.size(); at += width, ++row) {
    rows.emplace_back(row, std::string(text.substr(at, width)));
  }
  return rows;
}

std::string Repeated(std::string_view pattern, std::size_t length) {
  std::string text;
  text.reserve(length);
  while (text.size() < length) text += pattern.substr(0, length - text.size());
  return text;
}

const std::vector<std::pair<int, std::string>> kTitle = {
    {2, std::string(kTitleGreen)}, {3, std::string(kTitleRed)}, {7, std::string(kTitleBlue)}};

// --- A large paste ------------------------------------------------------------

// A mebibyte pasted while the title waits: the first keys fill the key
// queue (letters only, so the prompt will echo them and wait for more), and
// the rest would complete the speed line again and again if the queue kept
// them.
class PasteTest : public PlayerTest {
 protected:
  static constexpr std::size_t kPasteBytes = 1 << 20;
  static constexpr std::size_t kChunkBytes = 64 << 10;
  static_assert(kKeyQueueCapacity < kPasteBytes / 2, "the paste must overflow the queue");

  // Under the address sanitizer the program runs without the sanitizer's
  // own memory that grows with use and would drown the figure measured
  // here: the fake stacks for use-after-return (2.5 MiB as frames are first
  // used, on gcc 14's runtime), the quarantine of freed blocks, wide red
  // zones and a stack trace kept for each allocation (together over 1 MiB
  // on a busy machine). Everything else is checked as ever.
  static StartOptions MeasuredOptions() {
    StartOptions options;
    if (kSanitized) {
      const char* given = std::getenv("ASAN_OPTIONS");
      std::string asan = given != nullptr && *given != '\0' ? std::string(given) + ":" : "";
      options.environment = {{"ASAN_OPTIONS", asan + "detect_stack_use_after_return=0:"
                                                     "quarantine_size_mb=0:max_redzone=16:"
                                                     "malloc_context_size=0"}};
    }
    return options;
  }

  static std::string Paste() {
    std::string paste = Repeated("abcdefghijklmnopqrstuvwxyz", kKeyQueueCapacity);
    paste += Repeated("9\r", kPasteBytes - paste.size());
    return paste;
  }

  // Types the paste in chunks, the terminal's output read meanwhile; fails
  // unless it was all taken well within the title pause, which the test
  // relies on.
  static testing::AssertionResult PasteDuringTheTitle(Session& game, std::string_view paste,
                                                      Clock::time_point title_seen) {
    game.Note("paste " + std::to_string(paste.size()) + " bytes");
    for (std::size_t at = 0; at < paste.size(); at += kChunkBytes) {
      game.Type(paste.substr(at, kChunkBytes));
    }
    const auto took = Clock::now() - title_seen;
    if (took < kTitlePause / 2) return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << "the program took " << std::chrono::duration_cast<milliseconds>(took).count()
           << " ms to take in the paste, too close to the end of the title pause to judge it";
  }
};

TEST_F(PasteTest, AMebibyteDuringTheTitleKeepsAFullQueueAndCtrlCStillEndsTheGame) {
  Player& player = Play(MeasuredOptions());
  Session& game = player.Game();
  ASSERT_TRUE(player.SeeTitle());
  const auto title_seen = Clock::now();
  const Memory before = MemoryOf(game.Pid());
  ASSERT_GT(before.resident_kib, 0) << "cannot read /proc/" << game.Pid() << "/status";

  const std::string paste = Paste();
  ASSERT_TRUE(PasteDuringTheTitle(game, paste, title_seen));

  // The first key ends the title's wait; the prompt echoes the next 126 and
  // ignores the other queued letters. Had more than a queue's worth been
  // kept, a "9" and an Enter would have started the game.
  const std::string echoed = paste.substr(1, kLineLimit);
  auto rows = Wrapped(2, echoed, 80);
  rows.emplace(rows.begin(), 1, std::string(kPrompt));
  const Position end{3, static_cast<int>(kLineLimit) - 80 + 1};
  ASSERT_TRUE(game.WaitFor(
      "the prompt with the first 126 letters after the one that ended the title",
      [&] { return ShowsExactly(game.Screen(), rows) && game.Screen().Cursor() == end; },
      kTitlePause + seconds(3) - (Clock::now() - title_seen)));
  EXPECT_GE(game.MatchedAfter(), kTitlePause) << "the title pause was cut short";

  // A full queue costs a fraction of the paste; keeping all of it would cost
  // more than the mebibyte itself.
  const Memory after = MemoryOf(game.Pid());
  game.Note("memory before the paste: " + std::to_string(before.resident_kib) +
            " KiB resident; at the prompt: " + std::to_string(after.resident_kib) +
            " KiB resident, " + std::to_string(after.peak_kib) + " KiB at the most");
  EXPECT_LT(after.peak_kib - before.resident_kib, 1024)
      << "the paste grew the program from " << before.resident_kib << " KiB to a peak of "
      << after.peak_kib << " KiB";
  if (!kSanitized) {
    EXPECT_LT(after.peak_kib, 16 * 1024);
  }

  // Nothing more comes of the dropped keys.
  ShowFor(game, milliseconds(300));
  EXPECT_TRUE(ShowsExactly(game.Screen(), rows) && game.Screen().Cursor() == end)
      << "the prompt changed after the paste:\n"
      << game.Screen().Dump();

  game.Type("\x03");
  EXPECT_TRUE(ExitedWith(game.WaitForExit(seconds(2)), 255));
  rows.back().second += "^C";
  EXPECT_TRUE(ShowsExactly(game.Screen(), rows)) << game.Screen().Dump();
  EXPECT_EQ(game.Screen().Cursor(), (Position{4, 1}));
  EXPECT_TRUE(HandsTerminalBack(game));
}

// Ctrl-C at the end of the paste, in the middle of the title pause: the
// break does not wait for the pause, however many keys are queued.
TEST_F(PasteTest, CtrlCAtTheEndOfAMebibyteEndsTheTitlePauseAtOnce) {
  Player& player = Play();
  Session& game = player.Game();
  ASSERT_TRUE(player.SeeTitle());
  const auto title_seen = Clock::now();
  std::string paste = Paste();
  paste += '\x03';
  ASSERT_TRUE(PasteDuringTheTitle(game, paste, title_seen));
  EXPECT_TRUE(ExitedWith(game.WaitForExit(seconds(2)), 255));
  EXPECT_LT(Clock::now() - title_seen, kTitlePause) << "the break waited for the pause";
  auto rows = kTitle;
  rows.emplace_back(8, "^C");
  EXPECT_TRUE(ShowsExactly(game.Screen(), rows)) << game.Screen().Dump();
  EXPECT_EQ(game.Screen().Cursor(), (Position{9, 1}));
  EXPECT_TRUE(HandsTerminalBack(game));
}

// --- Bytes no key sends, at the speed prompt ------------------------------------

struct Garbage {
  const char* name;
  std::string before;  // typed and seen echoed first
  std::string junk;    // then these bytes, in one go
  // The junk leaves a sequence open: the player's next key comes later
  // than the Esc timeout, as a person's would.
  bool pause_after;
  std::string after;  // typed next
  std::string line;   // what the prompt must show on row 2
  Position cursor;
};

void PrintTo(const Garbage& garbage, std::ostream* out) {
  *out << garbage.name;
}

std::string UnendingCsi() {
  return "\x1b[" + Repeated("12;345:6<7=8>9?0;", 100'000);
}

std::string UnendingOsc() {
  return "\x1b]" + Repeated("0;a window title that never ends ", 100'000);
}

std::string InvalidUtf8() {
  // Bytes UTF-8 never uses; overlong forms of '/'; a UTF-16 surrogate; a code
  // point beyond U+10FFFF; stray continuations; the C1 control CSI; a five
  // byte form; and a character cut short, which the next key completes.
  const std::string broken =
      "\xff\xfe\xc3"
      "\xc0\xaf\xe0\x80\xaf\xf0\x80\x80\xaf"
      "\xed\xa0\x80"
      "\xf4\x90\x80\x80"
      "\x80\xbf"
      "\xc2\x9b"
      "\xf8\x88\x80\x80\x80";
  return Repeated(broken, broken.size() * 1000) + "\xe2\x82";
}

std::string OtherControlCodes() {
  // None of them edits the line or is a signal on the terminal.
  std::string codes;
  for (const int code :
       {2, 5, 7, 9, 10, 11, 12, 14, 15, 16, 17, 18, 20, 21, 22, 23, 24, 25, 29, 30, 31}) {
    codes += static_cast<char>(code);
  }
  return Repeated(codes, kKeyFlood);
}

std::string LongLine() {
  // 10,000 characters: the level, blanks, and a digit far beyond the 126 a
  // line keeps.
  std::string line = "10";
  line += std::string(10'000 - 3, ' ');
  line += '5';
  return line;
}

class GarbageTest : public PlayerTest, public testing::WithParamInterface<Garbage> {};

TEST_P(GarbageTest, NothingOfItShowsAndTheGamePlaysAtTheLevelTyped) {
  const Garbage& garbage = GetParam();
  Player& player = Play();
  Session& game = player.Game();
  ASSERT_TRUE(player.PassTitle());
  if (!garbage.before.empty()) {
    game.Type(garbage.before);
    const int column = static_cast<int>(garbage.before.size()) + 1;
    ASSERT_TRUE(game.WaitFor("\"" + garbage.before + "\" echoed", [&] {
      return game.Screen().RowText(2) == garbage.before &&
             game.Screen().Cursor() == Position{2, column};
    }));
  }
  game.Note("type " + std::to_string(garbage.junk.size()) + " bytes of junk");
  game.Type(garbage.junk);
  if (garbage.pause_after) ShowFor(game, KeyDecoderAnswerTimeout() + 6 * kEscTimeout);
  game.Type(garbage.after);
  ASSERT_TRUE(game.WaitFor("\"" + garbage.line + "\" alone after the prompt", [&] {
    return ShowsExactly(game.Screen(), {{1, std::string(kPrompt)}, {2, garbage.line}}) &&
           game.Screen().Cursor() == garbage.cursor;
  }));
  EXPECT_TRUE(RowInColour(game.Screen(), 2, kWhite));
  EXPECT_EQ(game.Screen().Bells(), 0) << "a typed code reached the terminal";

  game.Type("\r");
  // Level 10: each digit is cleared as soon as it is drawn.
  ASSERT_TRUE(player.WatchRound(1));
  ASSERT_TRUE(player.AnswerRound(false));
  ASSERT_TRUE(player.WatchRound(2));
  ASSERT_TRUE(player.MissWith(WrongKeyFor(player.Sequence()[0]), 1));
  EXPECT_TRUE(ExitedWith(game.WaitForExit(), 0));
  EXPECT_TRUE(HandsTerminalBack(game));
}

INSTANTIATE_TEST_SUITE_P(
    , GarbageTest,
    testing::Values(
        Garbage{"AnEscapeSequenceThatNeverEnds", "1", UnendingCsi(), true, "0", "10", {2, 3}},
        Garbage{"AStringSequenceThatNeverEnds", "1", UnendingOsc(), true, "0", "10", {2, 3}},
        Garbage{"InvalidUtf8", "1", InvalidUtf8(), false, "0", "10", {2, 3}},
        Garbage{"NulBytes", "1", std::string(kKeyFlood, '\0'), false, "0", "10", {2, 3}},
        Garbage{"OtherControlCodes", "1", OtherControlCodes(), false, "0", "10", {2, 3}},
        // The line keeps 126 characters: the cursor stops after the 46th on
        // row 3, and the 5 at the end never shows.
        Garbage{"ATenThousandCharacterLine", "", LongLine(), false, "", "10", {3, 47}}),
    [](const testing::TestParamInfo<Garbage>& param) { return std::string(param.param.name); });

// At `when`, past the title's pause, the title still waits for a key: what
// came meanwhile was no key. Then the speed line is empty (the level typed
// is all it holds), and Ctrl-C ends the game and hands the terminal back.
void TitleStillWaitsAt(Player& player, Clock::time_point when) {
  Session& game = player.Game();
  ShowFor(game, when - Clock::now());
  EXPECT_TRUE(ShowsExactly(game.Screen(), kTitle)) << "the title did not wait for a key";
  game.Type(" ");
  ASSERT_TRUE(player.SeePrompt());
  ASSERT_TRUE(player.TypeLevel("1"));
  game.Type("\x03");
  EXPECT_TRUE(ExitedWith(game.WaitForExit(seconds(5)), 255));
  EXPECT_TRUE(HandsTerminalBack(game));
}

// Answers of a terminal that come late, during the title: in the 8-bit
// controls a terminal may send (as bytes outside UTF-8, as characters in
// it), or split by a stalled connection. None of it is a key: the title
// still waits for one once its pause is over, and the speed line is empty.
struct LateAnswer {
  const char* name;
  std::vector<std::pair<std::string, std::optional<std::string>>> environment;
  std::vector<std::string> parts;  // typed 300 ms apart
};

void PrintTo(const LateAnswer& answer, std::ostream* out) {
  *out << answer.name;
}

class LateAnswerTest : public PlayerTest, public testing::WithParamInterface<LateAnswer> {};

TEST_P(LateAnswerTest, IsNoKeyAndTheTitleStillWaits) {
  const LateAnswer& answer = GetParam();
  StartOptions options;
  options.environment = answer.environment;
  Player& player = Play(options);
  Session& game = player.Game();
  ASSERT_TRUE(player.SeeTitle());
  const auto title_at = Clock::now();
  for (std::size_t i = 0; i < answer.parts.size(); ++i) {
    if (i > 0) ShowFor(game, milliseconds(300));
    game.Type(answer.parts[i]);
  }
  // Past the title's pause and the longest wait for an answer's rest.
  TitleStillWaitsAt(player, title_at + kTitlePause + KeyDecoderAnswerTimeout() + milliseconds(500));
}

const std::vector<std::pair<std::string, std::optional<std::string>>> kLatin1 = {
    {"LC_ALL", "C"}, {"LANG", std::nullopt}, {"LC_CTYPE", std::nullopt}};

INSTANTIATE_TEST_SUITE_P(
    , LateAnswerTest,
    testing::Values(LateAnswer{"EightBitControls",
                               kLatin1,
                               {"\x9d"
                                "11;rgb:0000/0000/0000\x9c\x9b?62;c\x90"
                                "1$r0m\x9c"}},
                    LateAnswer{"EightBitControlsAsUtf8",
                               {},
                               {"\xc2\x9d"
                                "11;rgb:0000/0000/0000\xc2\x9c\xc2\x9b?62;c"}},
                    LateAnswer{"BackgroundSplitBy300Ms",
                               {},
                               {"\x1b]11;rgb:0000/00", "00/0000\x1b\\", "\x1b[?6", "2;c"}},
                    LateAnswer{"EightBitBackgroundSplitBy300Ms",
                               kLatin1,
                               {"\x9d"
                                "11;rgb:0",
                                "/0/0\x9c"}}),
    [](const testing::TestParamInfo<LateAnswer>& param) { return std::string(param.param.name); });

// The answers to the start's question, slowed down by a connection to 500
// ms between their parts, each ESC apart from what follows it: the game
// waits for their rest, and none of it is a key (the title still waits for
// one after its pause, and the speed line stays empty).
class SlowStartAnswerTest : public PlayerTest {};

TEST_F(SlowStartAnswerTest, IsAwaitedAndNoKey) {
  StartOptions options;
  options.answers = TerminalAnswers::Nothing;
  const std::vector<std::string> parts = {
      "\x1b", "]11;rgb:0000/0000/0000\x1b", "\\\x1b", "P1$r2 q\x1b", "\\\x1b", "[?64;1c"};
  options.typed_while_asked = parts[0];  // at once, as the question arrives
  Player& player = Play(options);
  Session& game = player.Game();
  for (std::size_t i = 1; i < parts.size(); ++i) {
    ShowFor(game, milliseconds(500));
    game.Type(parts[i]);
  }
  ASSERT_TRUE(player.SeeTitle());
  const auto title_at = Clock::now();
  TitleStillWaitsAt(player, title_at + kTitlePause + milliseconds(500));
}

// --- Storms of resizes and suspends ---------------------------------------------

class StormTest : public PlayerTest {
 protected:
  // Ctrl-Z, a check of the terminal while the game is stopped, perhaps a
  // resize meanwhile, and SIGCONT.
  static testing::AssertionResult SuspendAndContinue(Session& game,
                                                     std::optional<std::pair<int, int>> resize) {
    game.Type("\x1a");
    if (auto stopped = game.WaitForStop(); !stopped) return stopped;
    if (auto handed = HandsTerminalBack(game); !handed) return handed << " while stopped";
    if (resize) game.Resize(resize->first, resize->second);
    game.SignalGroup(SIGCONT);
    return game.WaitForContinue();
  }

  // Resizes the window through `sizes` in pairs, back to back (faster than
  // a redraw) and then `spacing` apart, with a suspend after every
  // `suspend_every` resizes.
  static testing::AssertionResult Storm(Session& game,
                                        const std::vector<std::pair<int, int>>& sizes,
                                        Clock::duration spacing, std::size_t suspend_every) {
    game.Note("a storm of " + std::to_string(sizes.size()) + " resizes");
    for (std::size_t i = 0; i < sizes.size(); ++i) {
      game.Resize(sizes[i].first, sizes[i].second);
      if ((i + 1) % suspend_every == 0) {
        const auto& next = sizes[(i + 1) % sizes.size()];
        if (auto cycle = SuspendAndContinue(game, next); !cycle) return cycle;
      }
      if (i % 2 == 1) ShowFor(game, spacing);
      if (game.Ended()) {
        return testing::AssertionFailure()
               << "the program " << DescribeStatus(*game.Status()) << " in the storm";
      }
    }
    return testing::AssertionSuccess();
  }
};

// The title waits seven seconds: dozens of resizes (each large enough for
// the whole title) and a few suspends in that time, and the title is shown
// whole at the last size; then a storm during the first digit, down to a
// single cell, and the round still passes.
TEST_F(StormTest, ResizesAndSuspendsDuringTheTitleAndAPresentation) {
  Player& player = Play();
  Session& game = player.Game();
  ASSERT_TRUE(player.SeeTitle());
  std::vector<std::pair<int, int>> title_sizes;
  for (int i = 0; i < 30; ++i) {
    title_sizes.emplace_back(8 + (i * 7) % 40, 45 + (i * 13) % 120);
  }
  title_sizes.emplace_back(30, 100);
  ASSERT_TRUE(Storm(game, title_sizes, milliseconds(30), 10));
  ASSERT_TRUE(game.WaitFor("the whole title at 30x100 with the cursor on row 8", [&] {
    return game.Screen().Rows() == 30 && game.Screen().Columns() == 100 &&
           ShowsExactly(game.Screen(), kTitle) && game.Screen().Cursor() == Position{8, 1};
  }));
  EXPECT_TRUE(RowInColour(game.Screen(), 2, kGreen));
  EXPECT_TRUE(RowInColour(game.Screen(), 3, kRed));
  EXPECT_TRUE(RowInColour(game.Screen(), 7, kBlue));

  game.Type(" ");
  ASSERT_TRUE(player.SeePrompt());
  EXPECT_GE(game.MatchedAfter(), kTitlePause);
  ASSERT_TRUE(player.ChooseLevel("0"));  // each digit for a second

  std::optional<int> first;
  ASSERT_TRUE(game.WaitFor("the first digit",
                           [&] { return (first = LoneDigit(game.Screen(), kWhite)).has_value(); }));
  const auto digit_seen = Clock::now();
  std::vector<std::pair<int, int>> round_sizes;
  for (int i = 0; i < 40; ++i) {
    round_sizes.emplace_back(1 + (i * 11) % 60, 1 + (i * 29) % 200);
  }
  round_sizes.emplace_back(24, 80);
  ASSERT_TRUE(Storm(game, round_sizes, milliseconds(60), 12));
  // The storm outlasts the digit's second, so the game now waits for the
  // answer (typed ahead here: the digit may still be redrawn for a moment).
  EXPECT_GT(Clock::now() - digit_seen, seconds(1));
  const char answer = static_cast<char>('0' + *first);
  game.Type(std::string_view(&answer, 1));
  ASSERT_TRUE(game.WaitFor("the answer alone in yellow at the top-left", [&] {
    const Cell cell = game.Screen().At(1, 1);
    return cell.glyph == static_cast<char32_t>(answer) && cell.fg == kYellow &&
           game.Screen().Cursor() == Position{1, 2} &&
           ShowsExactly(game.Screen(), {{1, std::string(1, answer)}});
  }));
  ASSERT_TRUE(player.SeeClear());

  ASSERT_TRUE(player.WatchRound(2));
  EXPECT_EQ(player.Sequence()[0], *first) << "round 2 began with another digit";
  ASSERT_TRUE(player.MissWith(WrongKeyFor(player.Sequence()[0]), 1));
  EXPECT_TRUE(ExitedWith(game.WaitForExit(), 0));
  EXPECT_EQ(game.Screen().Rows(), 24);
  EXPECT_TRUE(HandsTerminalBack(game));
}

// A flood of resizes, far more than any buffer holds, then SIGTERM: the
// SIGTERM is not lost behind them. The output is not read meanwhile, so
// the game is blocked writing its redraws too.
TEST_F(StormTest, SigtermAfterAFloodOfResizesEndsTheGame) {
  Player& player = Play();
  Session& game = player.Game();
  ASSERT_TRUE(player.PassTitle());
  ASSERT_TRUE(player.TypeLevel("1"));
  game.Note("100,000 SIGWINCH, then SIGTERM");
  for (int i = 0; i < 100'000; ++i) kill(game.Pid(), SIGWINCH);
  game.Signal(SIGTERM);
  EXPECT_TRUE(EndedBySignal(game.WaitForExit(seconds(5)), SIGTERM));
  EXPECT_TRUE(HandsTerminalBack(game));
}

// A hundred Ctrl-Z and continues back to back during a digit. The terminal
// turns a typed Ctrl-Z into SIGTSTP a little later than kill() sends
// SIGCONT, so the game may end the storm stopped; then one continue, as
// the shell's fg gives, must be enough: the stops are not played again one
// by one, each stopping the game anew.
TEST_F(StormTest, StopsAndContinuesCollapseToTheLast) {
  Player& player = Play();
  Session& game = player.Game();
  ASSERT_TRUE(player.StartAtLevel("0"));  // each digit for a second
  std::optional<int> first;
  ASSERT_TRUE(game.WaitFor("the first digit",
                           [&] { return (first = LoneDigit(game.Screen(), kWhite)).has_value(); }));
  game.Note("100 pairs of Ctrl-Z and SIGCONT");
  for (int i = 0; i < 100; ++i) {
    game.Type("\x1a");
    game.SignalGroup(SIGCONT);
  }
  ShowFor(game, milliseconds(300));
  if (game.WaitForStop(milliseconds(0))) {
    game.SignalGroup(SIGCONT);
    ASSERT_TRUE(game.WaitForContinue());
  }
  EXPECT_FALSE(game.WaitForStop(milliseconds(500))) << "the game stopped again";
  const char answer = static_cast<char>('0' + *first);
  game.Type(std::string_view(&answer, 1));
  ASSERT_TRUE(game.WaitFor("the answer alone in yellow at the top-left", [&] {
    const Cell cell = game.Screen().At(1, 1);
    return cell.glyph == static_cast<char32_t>(answer) && cell.fg == kYellow &&
           ShowsExactly(game.Screen(), {{1, std::string(1, answer)}});
  }));
  ASSERT_TRUE(player.SeeClear());
  ASSERT_TRUE(player.WatchRound(2));
  ASSERT_TRUE(player.MissWith(WrongKeyFor(player.Sequence()[0]), 1));
  EXPECT_TRUE(ExitedWith(game.WaitForExit(), 0));
  // Only the modes: at each Ctrl-Z the line discipline flushes the output
  // not read yet (NOFLSH is off), and in the storm that may be the game's
  // keyboard modes handed back.
  EXPECT_TRUE(HandsModesBack(game));
}

// A shell's "kill %1" on a stopped job sends the signal and then SIGCONT:
// the signal must not be lost in the resume.
class SignalWhileStoppedTest : public PlayerTest, public testing::WithParamInterface<int> {};

TEST_P(SignalWhileStoppedTest, EndsTheGameOnceContinued) {
  const int signal = GetParam();
  Player& player = Play();
  Session& game = player.Game();
  ASSERT_TRUE(player.PassTitle());
  ASSERT_TRUE(player.TypeLevel("1"));
  game.Type("\x1a");
  ASSERT_TRUE(game.WaitForStop());
  game.Signal(signal);
  game.SignalGroup(SIGCONT);
  EXPECT_TRUE(EndedBySignal(game.WaitForExit(seconds(2)), signal));
  EXPECT_TRUE(HandsTerminalBack(game));
}

INSTANTIATE_TEST_SUITE_P(, SignalWhileStoppedTest, testing::Values(SIGTERM, SIGHUP),
                         [](const testing::TestParamInfo<int>& param) {
                           return std::string(sigabbrev_np(param.param));
                         });

// --- The window closed under the game ------------------------------------------

enum class Moment {
  kTitlePause,  // in the title's seven-second pause
  kPrompt,      // reading the speed line
  kLongPause,   // level 11: the first digit stays 65 s
  kStopped,     // stopped by Ctrl-Z; the shell, hung up too, hangs up its
                // jobs and continues them, as shells do
};

struct ClosedWindow {
  const char* name;
  Moment moment;
};

void PrintTo(const ClosedWindow& closed, std::ostream* out) {
  *out << closed.name;
}

class ClosedWindowTest : public PlayerTest, public testing::WithParamInterface<ClosedWindow> {};

TEST_P(ClosedWindowTest, TheGameEndsPromptlyAndLeavesNoProcess) {
  const Moment moment = GetParam().moment;
  Player& player = Play();
  Session& game = player.Game();
  ASSERT_TRUE(player.SeeTitle());
  if (moment != Moment::kTitlePause) {
    game.Type(" ");
    ASSERT_TRUE(player.SeePrompt());
    ASSERT_TRUE(player.TypeLevel("1"));
  }
  if (moment == Moment::kLongPause) {
    game.Type("1\r");
    ASSERT_TRUE(game.WaitFor("the first digit, with the cursor below it", [&] {
      return LoneDigit(game.Screen(), kWhite).has_value() &&
             game.Screen().Cursor() == Position{2, 1};
    }));
  }
  if (moment == Moment::kStopped) {
    game.Type("\x1a");
    ASSERT_TRUE(game.WaitForStop());
  }

  const pid_t pid = game.Pid();
  game.HangUp();
  if (moment == Moment::kStopped) {
    game.SignalGroup(SIGHUP);
    game.SignalGroup(SIGCONT);
  }
  EXPECT_TRUE(EndedBySignal(game.WaitForExit(seconds(2)), SIGHUP));
  EXPECT_TRUE(NothingLeftOf(pid));
}

INSTANTIATE_TEST_SUITE_P(, ClosedWindowTest,
                         testing::Values(ClosedWindow{"DuringTheTitlePause", Moment::kTitlePause},
                                         ClosedWindow{"AtThePrompt", Moment::kPrompt},
                                         ClosedWindow{"DuringALongPause", Moment::kLongPause},
                                         ClosedWindow{"WhileStopped", Moment::kStopped}),
                         [](const testing::TestParamInfo<ClosedWindow>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace quorrin::e2e
