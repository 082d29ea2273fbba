// The console services over a screen model, a key queue, line input and the
// generator. Everything that touches the outside goes through the
// ConsoleDevice it owns, so the same console serves the terminal, the web
// page and the tests.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string_view>

#include "console/console.hpp"
#include "console/console_device.hpp"
#include "console/generator.hpp"
#include "console/key.hpp"
#include "console/line_input.hpp"
#include "console/micros.hpp"
#include "console/screen_model.hpp"

namespace quorrin {

class ModelConsole : public Console, private ConsoleDevice::Events {
 public:
  // Keys beyond this many waiting in the queue are dropped, as a full PC
  // keyboard buffer drops them, so a flood cannot grow without bound. It
  // is far more than a game's worth of typing ahead, so that the Enter of
  // a very long line still arrives.
  static constexpr std::size_t KeyQueueCapacity = 65536;
  // What a failed number read leaves in InputErrorCode().
  static constexpr int InvalidNumericFormat = 106;
  // How soon after the last pause's end a pause must start, with no wait
  // for a key in between, to be counted from that end: time enough for
  // drawing.
  static constexpr Micros PauseChainMicros = 5'000;

  ModelConsole(std::unique_ptr<ConsoleDevice> device, ScreenModel model);

  void ClearScreen() override;
  void SetForeground(std::uint8_t colour) override;
  void PutText(std::string_view text) override;
  void PutChar(std::uint8_t code) override;
  void PutNumber(std::int16_t n) override;
  void EndLine() override;
  std::uint8_t GetKey() override;
  std::int16_t ReadNumberLine() override;
  void PauseMs(std::uint16_t ms) override;
  void SeedFromClock() override;
  std::uint16_t RandomBelow(std::uint16_t n) override;
  [[noreturn]] void EndProgram(int status) override;

  const ScreenModel& Screen() const { return model_; }
  int InputErrorCode() const { return input_error_; }
  std::size_t QueuedKeys() const { return keys_.size(); }

 protected:
  // For a console built on a device of a type it knows.
  ConsoleDevice& Device() { return *device_; }

 private:
  void OnKey(Key key) override;
  void OnBreak() override;
  void OnResize(int columns, int rows) override;

  void Show() { device_->Show(model_); }
  // Takes in what the device has so far, without waiting.
  void Poll();
  // Blocks until a key is queued and takes it; a break ends the program.
  Key WaitForKey();
  // Ends the program if a break was requested.
  void CheckBreak();
  [[noreturn]] void Break();

  std::unique_ptr<ConsoleDevice> device_;
  ScreenModel model_;
  std::deque<Key> keys_;
  std::optional<std::uint8_t> pending_scan_;
  LineInput line_;
  Generator generator_;
  int input_error_ = 0;
  bool break_requested_ = false;
  std::optional<Micros> last_pause_end_;
  bool waited_for_key_ = false;  // since the last pause ended
};

}  // namespace quorrin
