/*
 * Wraps the opened terminal device in a console, runs the program on it, and turns a thrown
 * TerminalEnd into the exit status.
 */
#include "console/terminal/terminal_console.hpp"

#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "console/model_console.hpp"
#include "console/terminal/terminal_device.hpp"

namespace quorrin {

int RunOnTerminal(const std::function<void(Console&)>& program) {
  std::string error;
  // Status 1 stands when the program merely returns, since only the message is set then.
  TerminalEnd end{1, {}};
  try {
    std::unique_ptr<TerminalDevice> device = TerminalDevice::Open(error);
    if (!device) {
      std::fprintf(stderr, "quorrin: %s\n", error.c_str());
      return 1;
    }
    // The size is read before the next line moves the device away.
    ScreenModel model(device->Columns(), device->Rows());
    ModelConsole console(std::move(device), std::move(model));
    program(console);
    // A program that returns without ending is a fault of the program.
    end.message = "the game returned without ending";
  } catch (TerminalEnd& ended) {
    end = std::move(ended);
  }
  // Leaving the try block has destroyed the console, so this prints on a terminal already handed
  // back.
  if (!end.message.empty()) std::fprintf(stderr, "quorrin: %s\n", end.message.c_str());
  return end.status;
}

}  // namespace quorrin
