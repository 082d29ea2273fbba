// quorrin.exe on a console of its own, as a double-click starts it: Wine's
// console window, set up beforehand through the console's defaults in the
// registry (Wine ignores colour tables set through the API). The last
// screen stays until a key pressed after it; every text meets its floor on
// one background, measured on the window's own colour table; a window
// smaller than 80x25 shows the top-left part of the screen.
#include <thread>
#include <utility>
#include <vector>

#include "console/colour.hpp"
#include "tests/windows/e2e_test.hpp"

namespace quorrin::windows_e2e {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Values of HKCU\Console, the defaults of every new console, set for one
// test and put back as they were.
class ConsoleDefaults {
 public:
  explicit ConsoleDefaults(const std::vector<std::pair<std::wstring, DWORD>>& values) {
    RegCreateKeyExW(HKEY_CURRENT_USER, L"Console", 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr,
                    &key_, nullptr);
    for (const auto& [name, value] : values) {
      DWORD old = 0, size = sizeof old, type = 0;
      const bool had = RegQueryValueExW(key_, name.c_str(), nullptr, &type,
                                        reinterpret_cast<BYTE*>(&old), &size) == ERROR_SUCCESS;
      saved_.push_back({name, had, old});
      RegSetValueExW(key_, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                     sizeof value);
    }
  }
  ~ConsoleDefaults() {
    for (const Saved& s : saved_) {
      if (s.had) {
        RegSetValueExW(key_, s.name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&s.value),
                       sizeof s.value);
      } else {
        RegDeleteValueW(key_, s.name.c_str());
      }
    }
    RegCloseKey(key_);
  }
  ConsoleDefaults(const ConsoleDefaults&) = delete;
  ConsoleDefaults& operator=(const ConsoleDefaults&) = delete;

 private:
  struct Saved {
    std::wstring name;
    bool had;
    DWORD value;
  };
  HKEY key_ = nullptr;
  std::vector<Saved> saved_;
};

std::wstring TableEntry(int i) {
  return L"ColorTable" + std::wstring(i < 10 ? L"0" : L"") + std::to_wstring(i);
}

Rgb FromRef(COLORREF c) {
  return {(c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, ((c >> 16) & 0xFF) / 255.0};
}

// Every cell of the window on one background; every text cell of `rows`
// at `floor` against it, in the window's own colours.
testing::AssertionResult MeetsFloor(const ConsoleSnapshot& s, std::initializer_list<int> rows,
                                    double floor) {
  const std::size_t background = (s.At(0, 0).attribute >> 4) & 0x0F;
  for (int r = 0; r < s.rows; ++r) {
    for (int c = 0; c < s.columns; ++c) {
      if (static_cast<std::size_t>((s.At(r, c).attribute >> 4) & 0x0F) != background) {
        return testing::AssertionFailure()
               << "row " << r + 1 << " column " << c + 1 << " is on " << std::hex
               << (s.At(r, c).attribute >> 4 & 0x0F) << ", the rest on " << background;
      }
    }
  }
  for (const int r : rows) {
    for (int c = 0; c < s.columns; ++c) {
      const ConsoleCell& cell = s.At(r, c);
      if (cell.Blank()) continue;
      const double contrast = ContrastRatio(FromRef(s.colour_table[cell.attribute & 0x0F]),
                                            FromRef(s.colour_table[background]));
      if (contrast + 1e-9 < floor) {
        return testing::AssertionFailure()
               << "row " << r + 1 << " column " << c + 1 << " (" << std::hex << cell.attribute
               << ") is " << contrast << ":1, below " << floor << ":1";
      }
    }
  }
  return testing::AssertionSuccess();
}

bool ShowsRow(const ConsoleSnapshot& s, std::string_view text) {
  for (int r = 0; r < s.rows; ++r) {
    if (s.RowText(r) == text) return true;
  }
  return false;
}

std::optional<int> DigitAtHome(const ConsoleSnapshot& s) {
  const char16_t g = s.At(0, 0).glyph;
  if (g < u'0' || g > u'9' || s.RowText(0).size() != 1) return std::nullopt;
  return g - u'0';
}

class OwnConsoleTest : public WindowsE2eTest {
 protected:
  // Nothing of this process's console is compared: the game has its own.
  void SetUp() override {}

  ConsoleChild& LaunchAlone() { return Launch(false, ConsoleOf::Its); }

  testing::AssertionResult SeeTitleText() {
    if (game_->WaitFor([](const ConsoleSnapshot& s) {
          return s.RowText(1) == TitlePresents && s.RowText(2) == TitleName &&
                 s.RowText(6) == TitleAuthor;
        })) {
      return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "no title; the console shows:\n" << game_->Last().Text();
  }

  testing::AssertionResult See(std::string_view text) {
    if (game_->WaitFor([&](const ConsoleSnapshot& s) { return ShowsRow(s, text); }, seconds(15))) {
      return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "no \"" << text << "\"; the console shows:\n"
                                       << game_->Last().Text();
  }

  // Up to a digit shown in round 1; the game waits for the answer after it.
  std::optional<int> PlayToTheFirstDigit() {
    if (!SeeTitleText()) return std::nullopt;
    game_->Type(" ");
    if (!See(SpeedPrompt)) return std::nullopt;
    game_->Type("9\r");
    std::optional<int> digit;
    game_->WaitFor([&](const ConsoleSnapshot& s) { return (digit = DigitAtHome(s)).has_value(); });
    return digit;
  }

  // Still running, and the last screen still there, `wait` later.
  testing::AssertionResult StaysFor(Clock::duration wait, std::string_view text) {
    std::this_thread::sleep_for(wait);
    if (game_->WaitForExit(milliseconds(0))) return testing::AssertionFailure() << "the game ended";
    if (!ShowsRow(ReadConsole(), text)) {
      return testing::AssertionFailure() << "\"" << text << "\" is gone:\n" << ReadConsole().Text();
    }
    return testing::AssertionSuccess();
  }
};

TEST_F(OwnConsoleTest, TheScoreStaysUntilAKeyPressedAfterItThenStatus0) {
  ConsoleChild& game = LaunchAlone();
  const std::optional<int> digit = PlayToTheFirstDigit();
  ASSERT_TRUE(digit);
  ASSERT_TRUE(game.WaitFor([](const ConsoleSnapshot& s) { return s.Empty(); }));
  // The miss comes with 100,000 keys typed ahead: none of them is an
  // answer to the score.
  std::vector<INPUT_RECORD> paste;
  const char wrong = static_cast<char>('0' + (*digit + 1) % 10);
  for (int i = 0; i < 50'000; ++i) {
    paste.push_back(KeyRecord(wrong, true));
    paste.push_back(KeyRecord(wrong, false));
  }
  game.Write(paste);
  ASSERT_TRUE(See("Your score is 0"));
  EXPECT_EQ(game.Last().title, L"Quorrin: press a key to close");
  // Neither does a key-up, the mouse, focus, a menu or a size change.
  std::vector<INPUT_RECORD> noise = OtherRecords();
  noise.insert(noise.begin(), KeyRecord('a', false));
  game.Write(noise);
  EXPECT_TRUE(StaysFor(seconds(3), "Your score is 0"));
  game.Press(StrokeFor(' '));
  EXPECT_EQ(game.WaitForExit(), DWORD{0});
}

TEST_F(OwnConsoleTest, ABreaksCaretCStaysUntilAKeyOrAnotherBreakThenStatus255) {
  for (const bool by_break : {false, true}) {
    SCOPED_TRACE(by_break ? "ended by Ctrl-C" : "ended by a key");
    ConsoleChild& game = LaunchAlone();
    ASSERT_TRUE(SeeTitleText());
    game.Type(" ");
    ASSERT_TRUE(See(SpeedPrompt));
    game.RaiseCtrlC();
    ASSERT_TRUE(See("^C"));
    EXPECT_TRUE(StaysFor(milliseconds(500), "^C"));
    if (by_break) {
      game.RaiseCtrlC();
    } else {
      game.Press(StrokeFor('x'));
    }
    EXPECT_EQ(game.WaitForExit(), DWORD{255});
    game_.reset();
  }
}

struct ColourCase {
  const char* name;
  std::vector<std::pair<std::wstring, DWORD>> defaults;
};

TEST_F(OwnConsoleTest, EveryTextMeetsItsFloorOnOneBackgroundWhateverTheColours) {
  const std::vector<ColourCase> cases = {
      {"Wine's own table", {}},
      {"a light scheme: entry 0 white", {{TableEntry(0), 0xFFFFFF}, {L"ScreenColors", 0x07}}},
      {"entries 0 and 15 swapped",
       {{TableEntry(0), 0xFFFFFF}, {TableEntry(15), 0x000000}, {L"ScreenColors", 0x0F}}},
      {"color F0", {{L"ScreenColors", 0xF0}}},
  };
  for (const ColourCase& c : cases) {
    SCOPED_TRACE(c.name);
    const ConsoleDefaults defaults(c.defaults);
    ConsoleChild& game = LaunchAlone();
    ASSERT_TRUE(SeeTitleText());
    EXPECT_TRUE(MeetsFloor(game.Last(), {1, 2, 6}, 1.5));
    game.Type(" ");
    ASSERT_TRUE(See(SpeedPrompt));
    game.Type("9");
    ASSERT_TRUE(See("9"));
    EXPECT_TRUE(MeetsFloor(game.Last(), {0, 1}, 4.5));
    game.Type("\r");
    std::optional<int> digit;
    ASSERT_TRUE(game.WaitFor(
        [&](const ConsoleSnapshot& s) { return (digit = DigitAtHome(s)).has_value(); }));
    EXPECT_TRUE(MeetsFloor(game.Last(), {0}, 4.5));
    ASSERT_TRUE(game.WaitFor([](const ConsoleSnapshot& s) { return s.Empty(); }));
    // The echo of the right key, then a wrong one for round 2, typed ahead.
    game.Type(std::string(1, static_cast<char>('0' + *digit)));
    ASSERT_TRUE(game.WaitFor([](const ConsoleSnapshot& s) { return !s.Empty(); }));
    EXPECT_TRUE(MeetsFloor(game.Last(), {0}, 4.5));
    game.Type(std::string(1, static_cast<char>('0' + (*digit + 1) % 10)));
    ASSERT_TRUE(See("Your score is 1"));
    EXPECT_TRUE(MeetsFloor(game.Last(), {0, 1, 2}, 4.5));
    game.Press(StrokeFor(' '));
    EXPECT_EQ(game.WaitForExit(), DWORD{0});
    game_.reset();
  }
}

TEST_F(OwnConsoleTest, AWindowSmallerThan80x25AtStartShowsTheTopLeftOfTheTitle) {
  const DWORD size = 12 << 16 | 40;
  const ConsoleDefaults defaults({{L"WindowSize", size}, {L"ScreenBufferSize", size}});
  ConsoleChild& game = LaunchAlone();
  const bool cut = game.WaitFor([](const ConsoleSnapshot& s) {
    return s.columns == 40 && s.RowText(1) == TitlePresents.substr(0, 40) &&
           s.RowText(2) == TitleName.substr(0, 40) && s.RowText(6) == TitleAuthor.substr(0, 40);
  });
  EXPECT_TRUE(cut) << game.Last().columns << "x" << game.Last().rows << ":\n" << game.Last().Text();
  game.RaiseCtrlC();
  ASSERT_TRUE(See("^C"));
  game.Press(StrokeFor(' '));
  EXPECT_EQ(game.WaitForExit(), DWORD{255});
}

}  // namespace
}  // namespace quorrin::windows_e2e
