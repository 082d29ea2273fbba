#include "console/terminal/terminal_console.hpp"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "console/model_console.hpp"
#include "console/terminal/terminal_device.hpp"

namespace quorrin {

int RunOnTerminal(const std::function<void(Console&)>& program) {
  std::string error;
  TerminalEnd end{1, {}};
  try {
    std::unique_ptr<TerminalDevice> device = TerminalDevice::Open(error);
    if (!device) {
      std::fprintf(stderr, "quorrin: %s\n", error.c_str());
      return 1;
    }
    // The game's screen is the window found, but never smaller than the
    // PC's: a window that starts small shows its top left, and all of it
    // once enlarged.
    ScreenModel model(std::max(device->Columns(), ScreenModel::DefaultColumns),
                      std::max(device->Rows(), ScreenModel::DefaultRows));
    ModelConsole console(std::move(device), std::move(model));
    program(console);
    // A program that returns without ending is a fault of the program.
    end.message = "the game returned without ending";
  } catch (TerminalEnd& ended) {
    end = std::move(ended);
  } catch (const std::bad_alloc&) {
    // The console is gone by now, so the terminal is handed back; the
    // message needs no memory.
    std::fputs("quorrin: out of memory\n", stderr);
    return 1;
  }
  if (!end.message.empty()) std::fprintf(stderr, "quorrin: %s\n", end.message.c_str());
  return end.status;
}

}  // namespace quorrin
