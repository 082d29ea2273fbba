// The console services on the player's terminal.
#pragma once

#include <functional>

#include "console/console.hpp"

namespace quorrin {

// Takes over the controlling terminal and runs `program` on a console on
// it, which ends the program through EndProgram (or a break). The console
// is destroyed, handing the terminal back, before this returns the status
// to end the process with; a failure's message goes to standard error
// first.
int RunOnTerminal(const std::function<void(Console&)>& program);

}  // namespace quorrin
