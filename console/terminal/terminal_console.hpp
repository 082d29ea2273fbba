// The console services on the player's terminal.
#pragma once

#include <memory>
#include <string>

#include "console/model_console.hpp"
#include "console/terminal/terminal_device.hpp"

namespace quorrin {

// Holds the device so that it is built before the console that uses it.
struct TerminalDeviceHolder {
  std::unique_ptr<TerminalDevice> device;
};

class TerminalConsole : private TerminalDeviceHolder, public ModelConsole {
 public:
  // Takes over the controlling terminal; nullptr with a message in `error`
  // when there is none.
  static std::unique_ptr<TerminalConsole> Open(std::string& error) {
    std::unique_ptr<TerminalDevice> device = TerminalDevice::Open(error);
    if (!device) return nullptr;
    return std::unique_ptr<TerminalConsole>(new TerminalConsole(std::move(device)));
  }

 private:
  explicit TerminalConsole(std::unique_ptr<TerminalDevice> opened)
      : TerminalDeviceHolder{std::move(opened)},
        ModelConsole(*device, ScreenModel(device->Columns(), device->Rows()), device->Utf8(),
                     device->Keys()) {}
};

}  // namespace quorrin
