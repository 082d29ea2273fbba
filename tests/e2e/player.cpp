/*
 * Turns waits on the emulated screen into the steps of a game: title, prompt, level, then rounds
 * that are watched and answered. A step that fails hands its failure up through the steps built on
 * it, so the rest of the chain is not run. WatchRound keeps the digits it read in sequence_, which
 * AnswerRound types back, and compares them with expected_, computed from the start time. The
 * steps must follow the game's own order, because each waits for the screen that the one before
 * leads to.
 */
#include "tests/e2e/player.hpp"

#include <cstdio>

#include "console/generator.hpp"

namespace quorrin::e2e {

std::vector<int> DigitsAt(const TimeOfDay& time) {
  Generator generator;
  generator.Seed(Generator::SeedFromTime(time));
  std::vector<int> digits;
  // One seeding, then 26 draws in order: index 0 is the digit of round 1, and round n shows
  // indexes 0 to n - 1.
  for (int i = 0; i < 26; ++i) digits.push_back(generator.Below(10));
  return digits;
}

// Tries up to 24 * 60 * 60 * 100 = 8,640,000 times, seeding a fresh generator for each, so a
// condition that is rarely met makes this slow; nullopt means that no time met it. `wanted` gets
// 26 digits and may index 0 to 25.
std::optional<TimeOfDay> FirstTimeWith(const std::function<bool(const std::vector<int>&)>& wanted) {
  for (int hours = 0; hours < 24; ++hours) {
    for (int minutes = 0; minutes < 60; ++minutes) {
      for (int second = 0; second < 60; ++second) {
        for (int hundredths = 0; hundredths < 100; ++hundredths) {
          const TimeOfDay time{hours, minutes, second, hundredths};
          if (wanted(DigitsAt(time))) return time;
        }
      }
    }
  }
  return std::nullopt;
}

std::string Describe(const TimeOfDay& time) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d.%02d", time.hours, time.minutes, time.seconds,
                time.hundredths);
  return text;
}

namespace {

std::string DigitText(const std::vector<int>& digits) {
  std::string text;
  for (int d : digits) text += static_cast<char>('0' + d);
  return text;
}

}  // namespace

testing::AssertionResult RowInColour(const EmulatedScreen& screen, int row, int colour) {
  for (int c = 1; c <= screen.Columns(); ++c) {
    const Cell cell = screen.At(row, c);
    // Blank cells are skipped, so an empty row passes; TypeLevel and SeeScore check the row's text
    // before they call this.
    if (cell.Blank()) continue;
    if (cell.fg != colour || cell.bg != kDefaultColour || cell.reverse) {
      return testing::AssertionFailure()
             << "row " << row << " column " << c << " ('" << Utf8(cell.glyph) << "') has fg "
             << cell.fg << " bg " << cell.bg << (cell.reverse ? " reversed" : "")
             << ", expected fg " << colour << " on the default background";
    }
  }
  return testing::AssertionSuccess();
}

std::optional<int> LoneDigit(const EmulatedScreen& screen, int colour) {
  const Cell first = screen.At(1, 1);
  if (first.glyph < U'0' || first.glyph > U'9' || first.fg != colour) return std::nullopt;
  for (int r = 1; r <= screen.Rows(); ++r) {
    // Row 1 starts at column 2 to step over the digit itself.
    for (int c = r == 1 ? 2 : 1; c <= screen.Columns(); ++c) {
      if (!screen.At(r, c).Blank()) return std::nullopt;
    }
  }
  return static_cast<int>(first.glyph - U'0');
}

bool ClearWithCursorHome(const EmulatedScreen& screen) {
  return screen.Empty() && screen.Cursor() == Position{1, 1};
}

char WrongKeyFor(int digit) {
  // The modulo wraps 9 round to '0', so digits 0 to 9 give a digit key again; 3 gives '4'.
  return static_cast<char>('0' + (digit + 1) % 10);
}

Player::Player(Session& session, std::optional<TimeOfDay> time) : game_(session), time_(time) {
  if (time_) expected_ = DigitsAt(*time_);
}

testing::AssertionResult Player::SeeTitle() {
  const std::vector<std::pair<int, std::string>> title = {
      {2, std::string(kTitleGreen)}, {3, std::string(kTitleRed)}, {7, std::string(kTitleBlue)}};
  return game_.WaitFor("the title with the cursor on row 8", [&] {
    return ShowsExactly(game_.Screen(), title) && game_.Screen().Cursor() == Position{8, 1};
  });
}

testing::AssertionResult Player::SeePrompt() {
  // The wait may last 7 s + 10 s = 17 s, so it can begin while the title's pause is still running.
  return game_.WaitFor(
      "the speed prompt",
      [&] {
        return ShowsExactly(game_.Screen(), {{1, std::string(kPrompt)}}) &&
               game_.Screen().Cursor() == Position{2, 1};
      },
      kTitlePause + seconds(10));
}

testing::AssertionResult Player::PassTitle() {
  if (auto title = SeeTitle(); !title) return title;
  game_.Type(" ");
  return SeePrompt();
}

testing::AssertionResult Player::StartAtLevel(std::string_view level) {
  if (auto title = PassTitle(); !title) return title;
  return ChooseLevel(level);
}

testing::AssertionResult Player::TypeLevel(std::string_view level) {
  game_.Note("type level " + std::string(level));
  game_.Type(level);
  // Columns count from 1, so after "10" the cursor stands in column 3.
  const int end = static_cast<int>(level.size()) + 1;
  auto echoed = game_.WaitFor("the level echoed on row 2", [&] {
    return game_.Screen().RowText(2) == level && game_.Screen().Cursor() == Position{2, end};
  });
  if (!echoed) return echoed;
  return RowInColour(game_.Screen(), 2, kWhite);
}

testing::AssertionResult Player::ChooseLevel(std::string_view level) {
  if (auto typed = TypeLevel(level); !typed) return typed;
  game_.Type("\r");
  return testing::AssertionSuccess();
}

testing::AssertionResult Player::WatchRound(int round, Clock::duration per_digit) {
  game_.Note("watch round " + std::to_string(round));
  std::vector<int> shown;
  for (int i = 1; i <= round; ++i) {
    const std::string which = "digit " + std::to_string(i) + " of round " + std::to_string(round);
    std::optional<int> digit;
    auto seen = game_.WaitFor(
        which + " alone at the top-left in white",
        [&] { return (digit = LoneDigit(game_.Screen(), kWhite)).has_value(); }, per_digit);
    if (!seen) return seen;
    shown.push_back(*digit);
    // The clear must be seen before the next digit is looked for; otherwise, in a sequence such as
    // 0, 0, the first 0 still on the screen would count as the second. per_digit limits this wait
    // and the one above separately.
    auto cleared = game_.WaitFor(
        "the clear after " + which, [&] { return ClearWithCursorHome(game_.Screen()); }, per_digit);
    if (!cleared) return cleared;
  }
  // std::equal takes its length from the first range, so `shown` must be at least as long as
  // sequence_: a round may not be watched after a longer one. In the next check expected_ holds 26
  // digits, so round must not exceed 26 when the time is known.
  if (!std::equal(sequence_.begin(), sequence_.end(), shown.begin())) {
    return testing::AssertionFailure()
           << "round " << round << " showed " << DigitText(shown)
           << ", but the earlier rounds had shown " << DigitText(sequence_);
  }
  if (!expected_.empty() && !std::equal(shown.begin(), shown.end(), expected_.begin())) {
    return testing::AssertionFailure()
           << "round " << round << " showed " << DigitText(shown) << ", but a game started at "
           << Describe(*time_) << " draws " << DigitText(expected_);
  }
  // Replaced only after both checks pass, so a failed round leaves the last good sequence.
  sequence_ = shown;
  return testing::AssertionSuccess();
}

testing::AssertionResult Player::SeeEcho(char32_t echo) {
  // Waits for whatever glyph comes, not just the expected one, so a wrong echo fails at once with
  // what was seen instead of running into the timeout.
  auto seen =
      game_.WaitFor("an echo at the top-left", [&] { return !game_.Screen().At(1, 1).Blank(); });
  if (!seen) return seen;
  const Cell cell = game_.Screen().At(1, 1);
  if (cell.glyph == echo && cell.fg == kYellow) return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << "expected the echo '" << Utf8(echo) << "' in yellow at the top-left, saw '"
         << Utf8(cell.glyph) << "' in colour " << cell.fg;
}

testing::AssertionResult Player::TypeAndSeeEcho(char key) {
  game_.Type(std::string_view(&key, 1));
  // Goes through unsigned char so that a byte above 127 is not sign-extended where char is signed:
  // E9 becomes U+00E9, not FFFFFFE9.
  return SeeEcho(static_cast<char32_t>(static_cast<unsigned char>(key)));
}

testing::AssertionResult Player::SeeClear() {
  return game_.WaitFor("the clear after the echo",
                       [&] { return ClearWithCursorHome(game_.Screen()); });
}

testing::AssertionResult Player::SeeScore(int score) {
  const std::string line = "Your score is " + std::to_string(score);
  auto shown = game_.WaitFor("\"" + line + "\" alone, with the cursor below it", [&] {
    return ShowsExactly(game_.Screen(), {{1, line}}) && game_.Screen().Cursor() == Position{2, 1};
  });
  if (!shown) return shown;
  return RowInColour(game_.Screen(), 1, kYellow);
}

testing::AssertionResult Player::AnswerRound(bool all_at_once) {
  std::string keys;
  for (int d : sequence_) keys += static_cast<char>('0' + d);
  game_.Note("answer " + keys + (all_at_once ? " typed at once" : " key by key"));
  if (all_at_once) game_.Type(keys);
  for (char key : keys) {
    auto echo = all_at_once ? SeeEcho(static_cast<char32_t>(key)) : TypeAndSeeEcho(key);
    if (!echo) return echo;
    // Without this wait, a repeated digit's old echo, still on the screen, could pass for the new
    // one.
    if (auto cleared = SeeClear(); !cleared) return cleared;
  }
  return testing::AssertionSuccess();
}

testing::AssertionResult Player::MissWith(char key, int score) {
  game_.Note(std::string("miss with ") + key);
  if (auto echo = TypeAndSeeEcho(key); !echo) return echo;
  return SeeScore(score);
}

Player& PlayerTest::Play(StartOptions options) {
  if (!options.time_of_day) options.time_of_day = kStartTime;
  // Copied out before options is moved into Launch.
  const TimeOfDay time = *options.time_of_day;
  Session& session = Launch(kProgram, std::move(options));
  session.Note("the digits of " + Describe(time) + ": " + DigitText(DigitsAt(time)));
  // Each Player is held by pointer, so the returned reference stays valid when a later Play makes
  // the vector grow.
  players_.push_back(std::make_unique<Player>(session, time));
  return *players_.back();
}

}  // namespace quorrin::e2e
