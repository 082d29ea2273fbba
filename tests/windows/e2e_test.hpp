// What the Windows end-to-end tests share: quorrin.exe started beside this
// test, the console's state before it, and the checks of what it shows.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "game/game_state.hpp"
#include "testing/windows/console_child.hpp"

namespace quorrin::windows_e2e {

// The PC's attributes: colour on black.
constexpr std::uint16_t BlueOnBlack = 0x01, GreenOnBlack = 0x02, RedOnBlack = 0x04,
                        YellowOnBlack = 0x0E, WhiteOnBlack = 0x0F;

class WindowsE2eTest : public testing::Test {
 protected:
  void SetUp() override;
  // Starts quorrin.exe beside this test.
  ConsoleChild& Launch(bool no_input = false, ConsoleOf console = ConsoleOf::Shared);

  // The title: its three texts in their colours, the cursor below.
  testing::AssertionResult SeeTitle();
  testing::AssertionResult SeePrompt();
  // Past the title to the prompt.
  testing::AssertionResult PassTitle();
  // The console is as it was before the game: the original buffer active
  // with its text, the game's last lines after it (`last_lines`) and the
  // cursor below them, its cursor's shape, the modes and the code pages.
  testing::AssertionResult HandedBack(const std::vector<std::string>& last_lines);

  ConsoleSnapshot before_;
  std::unique_ptr<ConsoleChild> game_;
};

// The key record of the key that types `c`, pressed or let go.
INPUT_RECORD KeyRecord(char c, bool down);

// A mouse, a focus, a menu and a size record: what a console sends besides
// keys, which mean nothing to the game.
std::vector<INPUT_RECORD> OtherRecords();

// The row's non-blank cells all have `attribute`.
testing::AssertionResult RowIn(const ConsoleSnapshot& s, int row, std::uint16_t attribute);

}  // namespace quorrin::windows_e2e
