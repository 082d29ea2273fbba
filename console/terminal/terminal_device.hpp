// The console's device on the player's terminal: /dev/tty in raw mode, keys
// read as they arrive, the screen drawn by the renderer, signals turned into
// events, and the terminal handed back as it was found on every way out.
#pragma once

#include <termios.h>

#include <memory>
#include <string>

#include "console/console_device.hpp"
#include "console/key_table.hpp"
#include "console/renderer.hpp"
#include "console/terminal/background_query.hpp"
#include "console/wait/deadline_wait.hpp"
#include "console/terminal/key_modes.hpp"
#include "console/terminal/signal_pipe.hpp"

namespace quorrin {

class TerminalDevice final : public ConsoleDevice {
 public:
  // Opens the controlling terminal and takes it over; nullptr with a
  // message in `error` when there is none.
  static std::unique_ptr<TerminalDevice> Open(std::string& error);
  ~TerminalDevice() override;

  int Columns() const { return columns_; }
  int Rows() const { return rows_; }
  bool Utf8() const { return utf8_; }
  // What this terminal's keys send, from its terminfo entry.
  const KeyTable& Keys() const { return keys_; }

  Micros Now() override;
  void Wait(std::optional<Micros> deadline, Events& events) override;
  void Show(const ScreenModel& model) override;
  TimeOfDay LocalTime() override;
  [[noreturn]] void Exit(int status) override;

 private:
  TerminalDevice(int fd, const termios& saved, bool utf8, RenderOptions options,
                 const TerminalDescription& description);

  // Reads every byte waiting on the terminal; false if there was none.
  bool ReadInput(Events& events);
  // Acts on the signals that arrived; false if there was none.
  bool HandleSignals(Events& events);
  // Adds the signals that arrived to those not acted on yet.
  void CollectSignals();
  // Hands the terminal back and stops, as Ctrl-Z asks; takes it again
  // once continued.
  void Suspend();
  void TakeTerminal();
  void HandBack();
  void ReadSize();
  // Picks the backdrop for the terminal's background, asking it if need be.
  void ChooseBackdrop(RenderOptions options, const std::string& term,
                      const TerminalDescription& description);
  // Hands the console what arrived while the background was asked for.
  bool DeliverEarlyInput(Events& events);
  void WriteAll(const std::string& bytes);
  // From here on the program is on its way out: writes wait for the
  // terminal only until HandBackWait has passed, and what it does not take
  // by then is dropped.
  void Leave();
  // The terminal is gone: the program ends as SIGHUP would end it.
  [[noreturn]] void HangUp();
  // A call the device relies on failed: the terminal is handed back as
  // far as it can be, and the program ends with status 1.
  [[noreturn]] void Fail(const char* call, int error);
  // A signal that ends the program arrived: the terminal is handed back,
  // and the program ends by the signal.
  [[noreturn]] void Die(int signal);

  // How long the hand-back on the way out may wait for a terminal that
  // does not take its output (a stalled connection).
  static constexpr Micros HandBackWait = 50'000;

  int fd_;
  termios saved_;
  bool utf8_;
  Renderer renderer_;
  KeyModes key_modes_;
  bool key_modes_taken_ = false;  // and not handed back since
  KeyTable keys_;
  SignalPipe signals_;
  std::string out_;
  int columns_ = ScreenModel::DefaultColumns;
  int rows_ = ScreenModel::DefaultRows;
  std::unique_ptr<DeadlineWait> waiter_;
  std::vector<ArrivedInput> early_input_;
  ArrivedSignals arrived_;  // not acted on yet
  std::optional<Micros> leave_by_;
  bool output_flushed_ = false;  // on the way out, what the terminal did not take
  bool output_dropped_ = false;  // since the last write
  bool failing_ = false;
  int restore_error_ = 0;  // of the last hand-back's tcsetattr()
};

}  // namespace quorrin
