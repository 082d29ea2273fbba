// The console services on the Windows console.
#pragma once

#include <memory>
#include <string>

#include "console/console.hpp"

namespace quorrin {

// Takes over the console the program runs in; nullptr with a message in
// `error` when there is none.
std::unique_ptr<Console> OpenWindowsConsole(std::string& error);

}  // namespace quorrin
