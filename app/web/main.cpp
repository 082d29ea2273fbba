// quorrin in a web page: the same game on the page's console.
#include "console/web/web_console.hpp"
#include "game/game_flow.hpp"

int main() {
  quorrin::Console& console = quorrin::ThePageConsole();
  if (quorrin::KeyEchoRequested()) quorrin::RunKeyEcho(console);
  quorrin::RunGame(console);
}
