// quorrin: a memory-training game for the terminal.
#include "console/terminal/terminal_console.hpp"
#include "game/game_flow.hpp"

int main() {
  return quorrin::RunOnTerminal(quorrin::RunGame);
}
