// The console services on the player's terminal.
#pragma once

#include <memory>
#include <string>

#include "console/console.hpp"

namespace quorrin {

// Takes over the controlling terminal; nullptr with a message in `error`
// when there is none.
std::unique_ptr<Console> OpenTerminalConsole(std::string& error);

}  // namespace quorrin
