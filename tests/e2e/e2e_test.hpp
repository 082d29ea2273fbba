// The fixture of every end-to-end test: it starts programs on terminals of
// their own and, when the test failed, prints each one's screen and log.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/pty/pty_session.hpp"

namespace quorrin::e2e {

class E2eTest : public testing::Test {
 protected:
  Session& Launch(const std::string& program, StartOptions options = {}) {
    sessions_.push_back(Session::Start(program, std::move(options)));
    return *sessions_.back();
  }

  // QUORRIN_E2E_REPORT=1 prints them for passing tests too.
  void TearDown() override {
    const char* always = std::getenv("QUORRIN_E2E_REPORT");
    if (!HasFailure() && (always == nullptr || *always == '\0')) return;
    for (const auto& session : sessions_) std::cout << session->Report() << std::flush;
  }

 private:
  std::vector<std::unique_ptr<Session>> sessions_;
};

// What a program must leave behind on every way out: the terminal's modes
// and keyboard modes as they were before it started, default colours, a
// visible cursor and the normal screen.
inline testing::AssertionResult HandsTerminalBack(const Session& session) {
  const std::string modes = DescribeModesDifference(session.ModesAtStart(), session.Modes());
  const EmulatedScreen& screen = session.Screen();
  const std::string key_modes =
      DescribeKeyModesDifference(session.KeyModesAtStart(), screen.KeyModes());
  if (modes.empty() && key_modes.empty() && screen.PenIsDefault() && screen.CursorVisible() &&
      !screen.AltScreen()) {
    return testing::AssertionSuccess();
  }
  auto failure = testing::AssertionFailure() << "the terminal was not handed back:";
  if (!modes.empty()) failure << " modes differ from the start (" << modes << ");";
  if (!key_modes.empty()) failure << " keyboard modes differ from the start (" << key_modes << ");";
  if (!screen.PenIsDefault())
    failure << " colours not reset (pen " << screen.PenDescription() << ");";
  if (!screen.CursorVisible()) failure << " cursor hidden;";
  if (screen.AltScreen()) failure << " still on the alternate screen;";
  return failure;
}

// A wait status that is a normal exit with `code`.
inline testing::AssertionResult ExitedWith(const std::optional<int>& status, int code) {
  if (!status) return testing::AssertionFailure() << "the program did not end in time";
  if (WIFEXITED(*status) && WEXITSTATUS(*status) == code) return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << "expected an exit with status " << code << ", but it " << DescribeStatus(*status);
}

// A wait status that is the end by `signal`, as its default action ends a
// process.
inline testing::AssertionResult EndedBySignal(const std::optional<int>& status, int signal) {
  if (!status) return testing::AssertionFailure() << "the program did not end in time";
  if (WIFSIGNALED(*status) && WTERMSIG(*status) == signal) return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << "expected the end by signal " << signal << ", but it " << DescribeStatus(*status);
}

// The terminal's modes are as before the program started (the keyboard
// modes and colours are bytes, which a terminal that takes no output never
// sees).
inline testing::AssertionResult HandsModesBack(const Session& session) {
  const std::string modes = DescribeModesDifference(session.ModesAtStart(), session.Modes());
  if (modes.empty()) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "the modes differ from the start (" << modes << ")";
}

}  // namespace quorrin::e2e
