// A console for tests: the real screen model, key decoding and line input,
// with scripted input and a virtual clock that pauses advance without
// sleeping. The program's end unwinds to the test instead of exiting.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "console/console_device.hpp"
#include "console/model_console.hpp"
#include "console/terminal/key_decoder.hpp"

namespace quorrin {

constexpr Micros Ms(std::int64_t ms) {
  return ms * 1000;
}

// Thrown by EndProgram (and a break) in place of ending the process.
struct ProgramEnded {
  int status;
};

// Thrown when the program waits for a key that nothing will ever send.
struct OutOfInput {};

class HeadlessDevice final : public ConsoleDevice {
 public:
  // Bytes as a terminal would send them, arriving at virtual time `at`.
  void Type(Micros at, std::string_view bytes);
  void Break(Micros at);
  void Resize(Micros at, int columns, int rows);
  void SetTimeOfDay(TimeOfDay time) { time_ = time; }

  // Called when the program waits for a key and nothing is scripted; a
  // player may Type() from here. If it types nothing the wait throws
  // OutOfInput.
  std::function<void()> on_idle;
  // Called after every change the console shows, with the virtual time.
  std::function<void(const ScreenModel&, Micros now)> on_show;

  Micros Now() override { return now_; }
  void Wait(std::optional<Micros> deadline, Events& events) override;
  void Show(const ScreenModel& model) override;
  TimeOfDay LocalTime() override { return time_; }
  [[noreturn]] void Exit(int status) override;

 private:
  struct Event {
    Micros at;
    enum Kind { Input, BreakRequest, WindowSize } kind;
    std::string bytes;
    int columns = 0;
    int rows = 0;
  };
  void Schedule(Event event);
  // Delivers every event due by now_; true if there was one.
  bool DeliverDue(Events& events);
  bool DeliverKeys(Events& events);

  std::vector<Event> events_;  // sorted by time, equal times in order given
  // The typed bytes as keys, as a terminal device decodes them.
  KeyDecoder decoder_;
  std::vector<Key> decoded_;
  Micros now_ = 0;
  TimeOfDay time_;
};

class HeadlessConsole : public ModelConsole {
 public:
  explicit HeadlessConsole(int columns = ScreenModel::DefaultColumns,
                           int rows = ScreenModel::DefaultRows);

  HeadlessDevice& Device() { return device_; }
  Micros Now() { return device_.Now(); }

  // Runs `program`, which ends through EndProgram, and returns its status.
  int Run(const std::function<void(Console&)>& program);

 private:
  HeadlessDevice& device_;  // the console's own
};

}  // namespace quorrin
