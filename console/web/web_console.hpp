// The console services in a web page.
#pragma once

#include "console/model_console.hpp"
#include "console/web/web_device.hpp"

namespace quorrin {

// Holds the device so that it is built before the console that uses it.
struct WebDeviceHolder {
  WebDevice device;
};

class WebConsole : private WebDeviceHolder, public ModelConsole {
 public:
  WebConsole() : ModelConsole(device, ScreenModel()) {}

  WebDevice& Device() { return device; }
};

// The one console of the page; the page's key events reach its device.
WebConsole& ThePageConsole();

// The page asked for the key-code display in place of the game.
bool KeyEchoRequested();
// Shows the code of each key GetKey returns, until a break; for checking
// the keyboard.
[[noreturn]] void RunKeyEcho(Console& console);

}  // namespace quorrin
