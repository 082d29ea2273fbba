// The console's device in a web page: the page draws the screen model on
// its canvas, reports key events, and wakes the program on the display's
// frames. Waits suspend the program (Asyncify) until the page wakes it.
#pragma once

#include <deque>

#include "console/console_device.hpp"
#include "console/web/browser_keys.hpp"
#include "console/web/frame_rate.hpp"

namespace quorrin {

class WebDevice final : public ConsoleDevice {
 public:
  WebDevice();

  Micros Now() override;
  // Returns on a key, a break, or the first frame at or after `deadline`.
  void Wait(std::optional<Micros> deadline, Events& events) override;
  // A pause lasts the whole number of frames nearest to its length at the
  // display's nominal rate, counted from the frame that shows what was
  // drawn before it; it ends half a frame before the frame that is to show
  // what comes after it. The page only reports frames: this is the one
  // place their schedule is made.
  Micros PauseDeadline(Micros start, Micros deadline) override;
  void Show(const ScreenModel& model) override;
  TimeOfDay LocalTime() override;
  // Leaves the screen as it is and lets the page offer a new game; the
  // program sleeps for good.
  [[noreturn]] void Exit(int status) override;

  // A key event of the page; true when the page is to keep it from the
  // browser.
  bool Press(const BrowserKey& key);
  // The display's rate, from the frames the page reports.
  FrameRateEstimate& FrameRate() { return frame_rate_; }

 private:
  // Hands over the keys and the break pressed since the last wait.
  bool Deliver(Events& events);

  std::deque<Key> keys_;
  bool break_requested_ = false;
  FrameRateEstimate frame_rate_;
};

}  // namespace quorrin
