/*
 * Opens the device, sizes a screen model to its window and joins both in one console.
 */
#include "console/windows/windows_console.hpp"

#include <utility>

#include "console/model_console.hpp"
#include "console/windows/game_screen.hpp"
#include "console/windows/windows_device.hpp"

namespace quorrin {

std::unique_ptr<Console> OpenWindowsConsole(std::string& error) {
  std::unique_ptr<WindowsDevice> device = WindowsDevice::Open(error);
  if (!device) return nullptr;
  // Sized while device still owns the object; the next line moves it away.
  ScreenModel screen = GameScreenFor(device->Columns(), device->Rows());
  return std::make_unique<ModelConsole>(std::move(device), std::move(screen));
}

}  // namespace quorrin
