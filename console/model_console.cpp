#include "console/model_console.hpp"

#include <cstdlib>
#include <string>
#include <utility>

namespace quorrin {

ModelConsole::ModelConsole(std::unique_ptr<ConsoleDevice> device, ScreenModel model)
    : device_(std::move(device)), model_(std::move(model)) {}

// --- Input ------------------------------------------------------------------

void ModelConsole::OnKey(Key key) {
  if (keys_.size() < KeyQueueCapacity) keys_.push_back(key);
}

void ModelConsole::OnBreak() {
  break_requested_ = true;
}

void ModelConsole::OnResize(int /*columns*/, int /*rows*/) {
  // The screen stays as it was found at start, so that nothing written is
  // lost: the device shows what fits of it in the new window.
  Show();
}

void ModelConsole::Poll() {
  device_->Wait(device_->Now(), *this);
}

void ModelConsole::CheckBreak() {
  if (break_requested_) Break();
}

void ModelConsole::Break() {
  break_requested_ = false;
  keys_.clear();
  pending_scan_.reset();
  model_.Put('^');
  model_.Put('C');
  model_.EndLine();
  Show();
  device_->Exit(255);
  std::abort();  // Exit() does not return
}

Key ModelConsole::WaitForKey() {
  while (true) {
    if (!keys_.empty()) {
      const Key key = keys_.front();
      keys_.pop_front();
      return key;
    }
    // A break ends the wait at once, as it would on the PC, where the break
    // key itself wakes the key read.
    CheckBreak();
    waited_for_key_ = true;
    device_->Wait(std::nullopt, *this);
  }
}

std::uint8_t ModelConsole::GetKey() {
  Poll();
  std::uint8_t code;
  if (pending_scan_) {
    code = *pending_scan_;
    pending_scan_.reset();
  } else {
    const Key key = WaitForKey();
    if (key.code == 0) pending_scan_ = key.scan;
    code = key.code;
  }
  CheckBreak();
  return code;
}

std::int16_t ModelConsole::ReadNumberLine() {
  // Line input reads whole keys: a scan code still pending from GetKey
  // never reaches it.
  pending_scan_.reset();
  const auto next_key = [this] {
    Poll();
    const Key key = WaitForKey();
    CheckBreak();
    return key;
  };
  const auto echo = [this](std::string_view codes) {
    for (char c : codes) model_.Put(static_cast<std::uint8_t>(c));
    Show();
  };
  const LineInput::NumberRead read = line_.ReadNumber(next_key, echo);
  if (!read.ok) input_error_ = InvalidNumericFormat;
  return read.value;
}

// --- Output -----------------------------------------------------------------

void ModelConsole::ClearScreen() {
  model_.Clear();
  Show();
  Poll();
}

void ModelConsole::SetForeground(std::uint8_t colour) {
  model_.SetForeground(colour & 0x0F);
}

void ModelConsole::PutText(std::string_view text) {
  for (char c : text) model_.Put(static_cast<std::uint8_t>(c));
  Show();
  Poll();
  CheckBreak();
}

void ModelConsole::PutChar(std::uint8_t code) {
  model_.Put(code);
  Show();
  Poll();
  CheckBreak();
}

void ModelConsole::PutNumber(std::int16_t n) {
  PutText(std::to_string(n));
}

void ModelConsole::EndLine() {
  model_.EndLine();
  Show();
  Poll();
  CheckBreak();
}

// --- Time, random numbers, end ------------------------------------------------

void ModelConsole::PauseMs(std::uint16_t ms) {
  // A pause that follows the last one with only drawing in between counts
  // from where the last one was due to end, not from when it woke up: the
  // digits of a sequence then keep to their schedule instead of each adding
  // its wake-up and drawing time to the next.
  Micros start = device_->Now();
  if (last_pause_end_ && !waited_for_key_ && start >= *last_pause_end_ &&
      start - *last_pause_end_ <= PauseChainMicros) {
    start = *last_pause_end_;
  }
  const Micros deadline = device_->PauseDeadline(start, start + Micros{ms} * 1000);
  do {
    device_->Wait(deadline, *this);
    // A break does not wait for the pause to end: a long pause must not
    // hold Ctrl-C back.
    CheckBreak();
  } while (device_->Now() < deadline);
  last_pause_end_ = deadline;
  waited_for_key_ = false;
}

void ModelConsole::SeedFromClock() {
  generator_.Seed(Generator::SeedFromTime(device_->LocalTime()));
}

std::uint16_t ModelConsole::RandomBelow(std::uint16_t n) {
  return generator_.Below(n);
}

void ModelConsole::EndProgram(int status) {
  Poll();
  CheckBreak();
  device_->Exit(status);
  std::abort();  // Exit() does not return
}

}  // namespace quorrin
