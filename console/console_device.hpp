// What a console needs of the world outside the program: time, waiting for
// input, showing the screen and ending the process. The terminal, the
// browser and the headless test device implement it.
#pragma once

#include <cstdint>
#include <optional>

#include "console/key.hpp"
#include "console/micros.hpp"
#include "console/screen_model.hpp"

namespace quorrin {

struct TimeOfDay {
  int hours = 0;
  int minutes = 0;
  int seconds = 0;
  int hundredths = 0;
};

class ConsoleDevice {
 public:
  // Receives what happened while the device waited. Each device turns what
  // its terminal sends into PC keys itself (the terminal's bytes, a
  // browser's key events).
  class Events {
   public:
    // A key pressed, as the PC knows it.
    virtual void OnKey(Key key) = 0;
    // The player asked to break off the program (Ctrl-C).
    virtual void OnBreak() = 0;
    // The window has a new size, or its contents were lost (the program was
    // stopped and continued): the screen must be shown again whole, as much
    // of it as fits.
    virtual void OnResize(int columns, int rows) = 0;

   protected:
    ~Events() = default;
  };

  virtual ~ConsoleDevice() = default;

  virtual Micros Now() = 0;
  // Delivers what has already happened, then blocks until something more
  // happens or `deadline` passes; without a deadline, until something
  // happens. A deadline already past makes it deliver without blocking.
  virtual void Wait(std::optional<Micros> deadline, Events& events) = 0;
  // The deadline a pause from `start` to `deadline` is to end at. A device
  // that shows frames moves it to the frame that shows the pause's length
  // best; the others keep it.
  virtual Micros PauseDeadline(Micros start, Micros deadline) {
    static_cast<void>(start);
    return deadline;
  }
  // Makes the terminal show the model as it is now: what fits of it where
  // the window is smaller.
  virtual void Show(const ScreenModel& model) = 0;
  virtual TimeOfDay LocalTime() = 0;
  // Hands the terminal back and ends the process with `status`.
  [[noreturn]] virtual void Exit(int status) = 0;
};

}  // namespace quorrin
