// quorrin: a memory-training game for the terminal.
#include <cstdio>
#include <string>

#include "console/terminal/terminal_console.hpp"
#include "game/game_flow.hpp"

int main() {
  std::string error;
  const auto console = quorrin::OpenTerminalConsole(error);
  if (!console) {
    std::fprintf(stderr, "quorrin: %s\n", error.c_str());
    return 1;
  }
  quorrin::RunGame(*console);
}
