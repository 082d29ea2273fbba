#include "console/terminal/terminal_console.hpp"

#include <utility>

#include "console/model_console.hpp"
#include "console/terminal/terminal_device.hpp"

namespace quorrin {

std::unique_ptr<Console> OpenTerminalConsole(std::string& error) {
  std::unique_ptr<TerminalDevice> device = TerminalDevice::Open(error);
  if (!device) return nullptr;
  ScreenModel model(device->Columns(), device->Rows());
  const bool utf8 = device->Utf8();
  KeyTable keys = device->Keys();
  return std::make_unique<ModelConsole>(std::move(device), std::move(model), utf8, std::move(keys));
}

}  // namespace quorrin
