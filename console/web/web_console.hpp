// The console services in a web page.
#pragma once

#include "console/console.hpp"

namespace quorrin {

// The one console of the page; the page's key events reach its device.
Console& ThePageConsole();

// The page asked for the key-code display in place of the game.
bool KeyEchoRequested();
// Shows the code of each key GetKey returns, until a break; for checking
// the keyboard.
[[noreturn]] void RunKeyEcho(Console& console);

}  // namespace quorrin
