// What the console does with a device that reports keys as PC keys and ends
// pauses on its own frames, as the web page's device does.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <vector>

#include "console/model_console.hpp"
#include "testing/headless_console.hpp"

namespace quorrin {
namespace {

// A virtual clock whose pauses end on frames 16 ms apart; keys arrive as
// PC keys at given times.
class FrameDevice final : public ConsoleDevice {
 public:
  static constexpr Micros Frame = Ms(16);

  struct Press {
    Micros at;
    Key key;
  };
  std::deque<Press> presses;
  std::vector<Micros> deadlines_asked;

  Micros Now() override { return now_; }
  void Wait(std::optional<Micros> deadline, Events& events) override {
    if (Deliver(events)) return;
    if (deadline && *deadline <= now_) return;
    if (presses.empty() && !deadline) throw OutOfInput{};
    if (!presses.empty() && (!deadline || presses.front().at <= *deadline)) {
      now_ = std::max(now_, presses.front().at);
      Deliver(events);
      return;
    }
    now_ = *deadline;
  }
  Micros PauseDeadline(Micros start, Micros deadline) override {
    deadlines_asked.push_back(deadline - start);
    // To the frame boundary nearest the deadline.
    return (deadline + Frame / 2) / Frame * Frame;
  }
  void Show(const ScreenModel&) override {}
  TimeOfDay LocalTime() override { return {}; }
  [[noreturn]] void Exit(int status) override { throw ProgramEnded{status}; }

 private:
  bool Deliver(Events& events) {
    bool any = false;
    while (!presses.empty() && presses.front().at <= now_) {
      events.OnKey(presses.front().key);
      presses.pop_front();
      any = true;
    }
    return any;
  }
  Micros now_ = 0;
};

// The console, and the device it owns, to script and to read.
template <typename Device>
class ConsoleOn : public testing::Test {
 protected:
  std::unique_ptr<Device> owned_ = std::make_unique<Device>();
  Device& device = *owned_;
  ModelConsole console{std::move(owned_), ScreenModel()};
};

using ModelConsoleDeviceHooks = ConsoleOn<FrameDevice>;

TEST_F(ModelConsoleDeviceHooks, PausesEndWhereTheDeviceSaysAndKeepTheirLengths) {
  std::vector<Micros> ends;
  for (int i = 0; i < 3; ++i) {
    console.PauseMs(100);
    ends.push_back(device.Now());
  }
  // 100 ms is nearest to 96 ms (6 frames); each pause asks for the full
  // 100 ms from where the last one ended.
  EXPECT_EQ(ends, (std::vector<Micros>{Ms(96), Ms(192), Ms(288)}));
  EXPECT_EQ(device.deadlines_asked, (std::vector<Micros>{Ms(100), Ms(100), Ms(100)}));
}

TEST_F(ModelConsoleDeviceHooks, KeysReportedAsPcKeysAreQueuedInOrder) {
  device.presses = {{Ms(10), Key::Special(59)}, {Ms(20), Key::Char('7')}, {Ms(30), Key::Char(3)}};
  console.PauseMs(50);  // all three arrive meanwhile
  std::vector<int> codes;
  for (int i = 0; i < 4; ++i) codes.push_back(console.GetKey());
  EXPECT_EQ(codes, (std::vector<int>{0, 59, '7', 3}));
}

// A virtual clock that wakes a set time after each deadline, as a real
// device's wait does.
class LateDevice final : public ConsoleDevice {
 public:
  static constexpr Micros Lateness = 300;

  Micros Now() override { return now_; }
  void Wait(std::optional<Micros> deadline, Events&) override {
    if (!deadline) throw OutOfInput{};
    now_ = std::max(now_, *deadline + Lateness);
  }
  void Show(const ScreenModel&) override {}
  TimeOfDay LocalTime() override { return {}; }
  [[noreturn]] void Exit(int status) override { throw ProgramEnded{status}; }

  // Time the program spends between two pauses (drawing, say).
  void Spend(Micros time) { now_ += time; }

 private:
  Micros now_ = 0;
};

using ModelConsoleLateWakeUps = ConsoleOn<LateDevice>;

TEST_F(ModelConsoleLateWakeUps, PausesInARowKeepToTheirScheduleDespiteLateWakeUps) {
  std::vector<Micros> ends;
  for (int i = 0; i < 3; ++i) {
    console.PauseMs(100);
    ends.push_back(device.Now());
  }
  // One lateness in all, not one a pause.
  constexpr Micros Late = LateDevice::Lateness;
  EXPECT_EQ(ends, (std::vector<Micros>{Ms(100) + Late, Ms(200) + Late, Ms(300) + Late}));
}

TEST_F(ModelConsoleLateWakeUps, APauseLongAfterTheLastCountsFromNow) {
  console.PauseMs(100);
  device.Spend(ModelConsole::PauseChainMicros + 1);
  const Micros start = device.Now();
  console.PauseMs(100);
  EXPECT_EQ(device.Now(), start + Ms(100) + LateDevice::Lateness);
}

}  // namespace
}  // namespace quorrin
