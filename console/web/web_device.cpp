#include "console/web/web_device.hpp"

#include <emscripten.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "console/cp437.hpp"
#include "console/web/frame_count.hpp"

// The page's side of the device: QuorrinPage, defined by the shell page.
// clang-format off
EM_JS(void, quorrin_page_init, (const char32_t* glyphs), {
  QuorrinPage.init(HEAPU32.slice(glyphs >> 2, (glyphs >> 2) + 256));
});
EM_JS(void, quorrin_page_show, (const void* cells, int columns, int rows, int cursor_row,
                                int cursor_column, double bells), {
  QuorrinPage.show(HEAPU8.subarray(cells, cells + columns * rows * 2), columns, rows, cursor_row,
                   cursor_column, bells);
});
// Sleeps until the page wakes the program: on a key, or on the first frame
// at or after deadline_ms; a negative deadline waits for a key only, and
// NaN for ever.
EM_JS(void, quorrin_page_sleep, (double deadline_ms), {
  Asyncify.handleSleep(function(wakeUp) { QuorrinPage.sleep(deadline_ms, wakeUp); });
});
// The device's clock, which stands still while the page is hidden.
EM_JS(double, quorrin_page_now, (), { return QuorrinPage.now(); });
// The time of the frame being run, NaN outside a frame.
EM_JS(double, quorrin_page_frame_time, (), { return QuorrinPage.frameTime(); });
// Sleeps until the next frame runs; keys do not end this sleep.
EM_JS(void, quorrin_page_next_frame, (), {
  Asyncify.handleSleep(function(wakeUp) { QuorrinPage.nextFrame(wakeUp); });
});
EM_JS(int, quorrin_page_local_time, (), {
  const d = new Date();
  return ((d.getHours() * 100 + d.getMinutes()) * 100 + d.getSeconds()) * 100 +
         Math.floor(d.getMilliseconds() / 10);
});
EM_JS(void, quorrin_page_exit, (int status), { QuorrinPage.exit(status); });
// clang-format on

namespace quorrin {
namespace {

Micros FromMs(double ms) {
  return static_cast<Micros>(std::llround(ms * 1000.0));
}

double ToMs(Micros us) {
  return static_cast<double>(us) / 1000.0;
}

}  // namespace

WebDevice::WebDevice() {
  static char32_t glyphs[256];
  for (int code = 0; code < 256; ++code) {
    glyphs[code] = Cp437Codepoint(static_cast<std::uint8_t>(code));
  }
  quorrin_page_init(glyphs);
}

Micros WebDevice::Now() {
  return FromMs(quorrin_page_now());
}

bool WebDevice::Deliver(Events& events) {
  const bool any = !keys_.empty() || break_requested_;
  while (!keys_.empty()) {
    const Key key = keys_.front();
    keys_.pop_front();
    events.OnKey(key);
  }
  if (break_requested_) {
    break_requested_ = false;
    events.OnBreak();
  }
  return any;
}

void WebDevice::Wait(std::optional<Micros> deadline, Events& events) {
  if (Deliver(events)) return;
  if (deadline && *deadline <= Now()) return;
  quorrin_page_sleep(deadline ? ToMs(*deadline) : -1.0);
  Deliver(events);
}

Micros WebDevice::PauseDeadline(Micros start, Micros deadline) {
  // The page starts the program once the rate is known.
  const double rate = frame_rate_.Rate() > 0 ? frame_rate_.Rate() : 60;
  const std::int64_t frames = FramesFor(deadline - start, rate);
  if (frames <= 0) return start;
  // What was drawn is shown by the frame being run, or, drawn outside one
  // (after a key), by the next frame to run: the pause counts from there.
  double shown = quorrin_page_frame_time();
  if (std::isnan(shown)) {
    quorrin_page_next_frame();
    shown = quorrin_page_frame_time();
  }
  return FromMs(shown + (static_cast<double>(frames) - 0.5) * 1000.0 / rate);
}

void WebDevice::Show(const ScreenModel& model) {
  quorrin_page_show(&model.At(0, 0), model.Columns(), model.Rows(), model.CursorRow(),
                    model.CursorColumn(), static_cast<double>(model.Bells()));
}

TimeOfDay WebDevice::LocalTime() {
  const int t = quorrin_page_local_time();
  return TimeOfDay{t / 1000000, t / 10000 % 100, t / 100 % 100, t % 100};
}

void WebDevice::Exit(int status) {
  quorrin_page_exit(status);
  quorrin_page_sleep(std::nan(""));
  std::abort();  // the page never wakes a program that has ended
}

bool WebDevice::Press(const BrowserKey& key) {
  const PcKeyPress press = PcKeyFor(key);
  switch (press.kind) {
    case PcKeyPress::Press:
      keys_.push_back(press.key);
      break;
    case PcKeyPress::Break:
      break_requested_ = true;
      break;
    case PcKeyPress::Nothing:
      break;
  }
  return press.kind != PcKeyPress::Nothing && !press.browser_keeps;
}

}  // namespace quorrin
