// The console's device on the player's terminal: /dev/tty in raw mode, every
// byte to and from it owned here. Its one loop blocks in the one wait (for
// reading, or for writing while output waits), reads what arrived and
// decodes it into keys with the one key decoder, which also picks out the
// terminal's answers to the question asked at start; signals become events,
// and one hand-back (hand_back.hpp) gives the terminal back as it was found
// on every way out.
#pragma once

#include <termios.h>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "console/console_device.hpp"
#include "console/terminal/hand_back.hpp"
#include "console/terminal/key_decoder.hpp"
#include "console/terminal/key_modes.hpp"
#include "console/terminal/renderer.hpp"
#include "console/terminal/signal_pipe.hpp"
#include "console/terminal/terminal_description.hpp"

namespace quorrin {

// How the program ends on the terminal once the device has handed it back:
// thrown by Exit() and by a failure, so that whoever owns the console
// destroys it before the process ends. `message` (a failure's) goes to
// standard error then.
struct TerminalEnd {
  int status = 0;
  std::string message;
};

class TerminalDevice final : public ConsoleDevice {
 public:
  // The largest window size taken from the terminal, in each direction,
  // before anything is computed from it.
  static constexpr int MaxWindowSize = 1000;
  // Keys decoded and not yet delivered beyond this many are dropped, as a
  // full keyboard buffer drops them (those typed while the terminal is asked
  // at start wait longest).
  static constexpr std::size_t KeyCapacity = 65536;

  // Opens the controlling terminal and takes it over; nullptr with a
  // message in `error` when there is none, or when it cannot be had.
  static std::unique_ptr<TerminalDevice> Open(std::string& error);
  ~TerminalDevice() override;

  int Columns() const { return columns_; }
  int Rows() const { return rows_; }

  // Every read's bytes as they arrived, before they are decoded (the key
  // recorder's log).
  void ObserveInput(std::function<void(std::span<const std::uint8_t>, Micros)> observer) {
    observe_input_ = std::move(observer);
  }

  Micros Now() override;
  void Wait(std::optional<Micros> deadline, Events& events) override;
  void Show(const ScreenModel& model) override;
  TimeOfDay LocalTime() override;
  // Hands the terminal back and throws TerminalEnd.
  [[noreturn]] void Exit(int status) override;

 private:
  TerminalDevice(int fd, const termios& found, bool utf8, RenderOptions options,
                 const TerminalDescription& description, bool linux_console);

  // Asks the question of the start (background, cursor style, fence) and
  // reads the answers in the device's own loop, up to their bound.
  void AskAtStart(RenderOptions options, const std::string& term,
                  const TerminalDescription& description);
  // Delivers the keys decoded so far, and what the signals left for the
  // console (a break, a redraw); false if there was nothing.
  bool Deliver(Events& events);
  // Reads every byte waiting on the terminal and decodes it; false if
  // there was none.
  bool ReadInput();
  // Acts on the signals that arrived: a stop, a continue, the end; a
  // break and a new size are kept for Deliver().
  void HandleSignals();
  // Adds the signals that arrived to those not acted on yet.
  void CollectSignals();
  // Hands the terminal back and stops, as Ctrl-Z asks; takes it again
  // once continued. A break that comes while handing back wins.
  void Suspend();
  // Raw modes, then the key modes: set again where they were not handed
  // back (a stop other than Ctrl-Z), so the remembered setting is kept.
  void TakeTerminal();
  // The one hand-back, waiting for the terminal only until `write_until`;
  // the errno of a tcsetattr() that failed, or 0.
  int HandBackBy(Micros write_until);
  // Keeps the hand-back's record of the renderer's restore current.
  void NoteRestore();
  // Blocks in the one wait for input, a signal, `deadline` or the
  // decoder's own deadline, whichever is first.
  void Block(std::optional<Micros> deadline);
  // Takes in what has arrived: signals, bytes, a lone Esc whose time is up.
  void Gather();
  // tcsetattr(), tried again when a signal interrupts it: a stop from the
  // background stops the program until it is continued, a signal that ends
  // it ends it, and other interruptions are tried again only so often. The
  // errno of a failure, or 0.
  int SetModes(const termios& modes);
  void ReadSize();
  // Writes all of `bytes`, waiting for a terminal that does not take them
  // (only until leave_by_ on the way out); a stop or an end that arrives
  // meanwhile is acted on at once, and what could not be written is made
  // up for by a resync and a redraw.
  void WriteAll(const std::string& bytes);
  // A blocked write woke for signals: whether to go on writing.
  bool WriteOnAfterSignals();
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
  // How long a normal end waits for the terminal to take the last bytes.
  static constexpr Micros EndWait = 1'000'000;

  int fd_;
  termios found_;
  Renderer renderer_;
  KeyModes key_modes_;
  HandBack hand_back_;
  // What this terminal's keys send, from its terminfo entry.
  KeyDecoder decoder_;
  std::vector<Key> keys_;        // decoded, not delivered yet
  std::vector<Key> spare_keys_;  // the last delivery's, kept for its room
  std::vector<Key> decoded_;
  SignalPipe signals_;
  std::string out_;
  int columns_ = ScreenModel::DefaultColumns;
  int rows_ = ScreenModel::DefaultRows;
  // What the window shows of the game's screen when their sizes differ.
  ScreenModel view_;
  ArrivedSignals arrived_;  // not acted on yet
  bool break_pending_ = false;
  bool redraw_pending_ = false;
  bool key_modes_taken_ = false;  // and not handed back since
  std::string cursor_style_hand_back_;
  std::optional<Micros> leave_by_;
  bool output_flushed_ = false;  // on the way out, what the terminal did not take
  bool output_dropped_ = false;  // since the last write
  std::function<void(std::span<const std::uint8_t>, Micros)> observe_input_;
};

}  // namespace quorrin
