// The console's device on the Windows console: keys read as key records,
// the screen drawn in the cells of a screen buffer of the game's own with
// the PC's attributes, every wait one WaitForMultipleObjects on the
// deadline's timer, the console's input and the break, and the console
// handed back as it was found on every way out. On a console made for the
// game alone (a double-click's), the last screen stays until a key.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "console/console_device.hpp"
#include "console/windows/cell_attributes.hpp"
#include "console/windows/deadline_timer.hpp"
#include "console/windows/held_keys.hpp"
#include "console/windows/owned_handle.hpp"

namespace quorrin {

class WindowsDevice final : public ConsoleDevice {
 public:
  // The largest window taken from the console, in each direction.
  static constexpr int MaxWindowSize = 1000;
  // Key records read at a time; the console bounds its own queue.
  static constexpr DWORD RecordBatch = 256;

  // The window's title while the game plays, and while its last screen
  // waits for a key.
  static constexpr const wchar_t* PlayingTitle = L"Quorrin";
  static constexpr const wchar_t* EndTitle = L"Quorrin: press a key to close";

  // Takes over the console the program runs in; nullptr with a message in
  // `error` when there is none, or input does not come from it.
  static std::unique_ptr<WindowsDevice> Open(std::string& error);
  ~WindowsDevice() override;

  // The window's size, which the game's screen is made.
  int Columns() const { return columns_; }
  int Rows() const { return rows_; }

  Micros Now() override;
  void Wait(std::optional<Micros> deadline, Events& events) override;
  void Show(const ScreenModel& model) override;
  TimeOfDay LocalTime() override;
  [[noreturn]] void Exit(int status) override;

 private:
  // The events the console's control handler sets, on its own thread.
  struct ControlEvents {
    OwnedHandle on_break;
    OwnedHandle on_close;
    OwnedHandle left;  // set once the console is handed back on the way out
  };

  WindowsDevice(OwnedHandle input, OwnedHandle original, OwnedHandle screen, ControlEvents control,
                CellAttributes attributes);

  // Hands over one batch of the records waiting.
  void ReadInput(Events& events);
  // On a console of the game's own: waits for a key pressed after the last
  // screen, or a break. Keys typed before it do not count.
  void WaitForAKey(int status);
  // Makes the game's buffer the window's size, and takes the size it got.
  void FitBuffer(int columns, int rows);
  // The window's size from the game's buffer after a change; true if it
  // changed.
  bool ReadWindowSize();
  // Closing the window, logoff or shutdown: hand back and end.
  [[noreturn]] void Close(int status);
  // The game's last screen, down to the cursor, written in its colours at
  // the original buffer's cursor: the score or the "^C" stays after the
  // game, as a program's last output does.
  void LeaveLastScreen();

  OwnedHandle input_;
  OwnedHandle original_;
  WORD original_attribute_ = 0;  // what the original buffer writes in
  OwnedHandle screen_;           // the game's own buffer
  ControlEvents control_;
  CellAttributes attributes_;
  // No other process shares the console: it closes when the game ends.
  bool console_of_its_own_ = false;
  HeldKeys held_;
  DeadlineTimer timer_;
  LARGE_INTEGER frequency_{};
  int columns_ = ScreenModel::DefaultColumns;
  int rows_ = ScreenModel::DefaultRows;
  ScreenModel view_;
  // What the game's buffer shows; empty when not known.
  std::vector<CHAR_INFO> shown_;
  COORD cursor_{-1, -1};
  std::uint64_t bells_seen_ = 0;
};

}  // namespace quorrin
