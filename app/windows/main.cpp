// quorrin.exe: the game on the Windows console.
#include <cstdio>
#include <string>

#include "console/windows/windows_console.hpp"
#include "game/game_flow.hpp"

int main() {
  std::string error;
  const auto console = quorrin::OpenWindowsConsole(error);
  if (!console) {
    std::fprintf(stderr, "quorrin: %s\n", error.c_str());
    return 1;
  }
  quorrin::RunGame(*console);
}
