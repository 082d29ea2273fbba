#include "console/web/web_console.hpp"

#include <emscripten.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

#include "console/model_console.hpp"
#include "console/web/web_device.hpp"

// clang-format off
EM_JS(int, quorrin_page_key_echo, (), { return QuorrinPage.keyEcho ? 1 : 0; });
EM_JS(void, quorrin_page_key_code, (int code), { QuorrinPage.keyCode(code); });
// clang-format on

namespace quorrin {
namespace {

// The page's console and, for the page's key events, the device it owns.
struct Page {
  explicit Page(std::unique_ptr<WebDevice> owned)
      : device(*owned), console(std::move(owned), ScreenModel()) {}

  WebDevice& device;
  ModelConsole console;
};

Page& ThePage() {
  static Page page(std::make_unique<WebDevice>());
  return page;
}

}  // namespace

Console& ThePageConsole() {
  return ThePage().console;
}

bool KeyEchoRequested() {
  return quorrin_page_key_echo() != 0;
}

void RunKeyEcho(Console& console) {
  console.ClearScreen();
  console.SetForeground(White);
  console.PutText("Key codes:");
  console.EndLine();
  while (true) {
    const std::uint8_t code = console.GetKey();
    quorrin_page_key_code(code);
    console.PutNumber(static_cast<std::int16_t>(code));
    console.PutChar(' ');
  }
}

}  // namespace quorrin

namespace {
// The code of the key being reported, KeyboardEvent.code in ASCII.
char key_code_name[32];
}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE char* quorrin_key_code_buffer() {
  return key_code_name;
}

// One keydown of the page: the code's name is in the buffer, `length`
// bytes; `character` the one character the key gives, 0 if none; modifiers
// as bits 1 Shift, 2 Ctrl, 4 Alt. Returns 1 when the page is to keep the
// key from the browser.
EMSCRIPTEN_KEEPALIVE int quorrin_key(int length, int character, int modifiers) {
  const auto size = static_cast<std::size_t>(length) < sizeof key_code_name
                        ? static_cast<std::size_t>(length)
                        : sizeof key_code_name;
  quorrin::BrowserKey key;
  key.code = std::string_view(key_code_name, size);
  key.character = static_cast<char32_t>(character);
  key.shift = (modifiers & 1) != 0;
  key.ctrl = (modifiers & 2) != 0;
  key.alt = (modifiers & 4) != 0;
  return quorrin::ThePage().device.Press(key) ? 1 : 0;
}

// A frame of the page ran at `time_ms`; `follows` is 1 when the frame
// before it asked for it. Returns the display's rate, 0 until it is known.
EMSCRIPTEN_KEEPALIVE double quorrin_frame(double time_ms, int follows) {
  quorrin::FrameRateEstimate& rate = quorrin::ThePage().device.FrameRate();
  rate.OnFrame(time_ms, follows != 0);
  return rate.Rate();
}

// The page may be on another display now.
EMSCRIPTEN_KEEPALIVE void quorrin_display_changed() {
  quorrin::ThePage().device.FrameRate().DisplayChanged();
}

}  // extern "C"
