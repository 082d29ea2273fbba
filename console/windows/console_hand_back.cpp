/*
 * Keeps the saved console state in static storage, where the crash filter and the abort handler,
 * which are passed none of it, can reach it to restore the console.
 */
#include "console/windows/console_hand_back.hpp"

#include <csignal>

namespace quorrin {
namespace {

SavedConsole saved_console;
volatile LONG kept = 0;
volatile LONG handed_back = 0;

LONG WINAPI OnCrash(EXCEPTION_POINTERS*) {
  HandBackConsole();
  return EXCEPTION_CONTINUE_SEARCH;  // the system's report of the crash still comes
}

extern "C" void OnAbort(int) {
  HandBackConsole();
  ExitProcess(3);  // abort()'s status
}

}  // namespace

void KeepForHandBack(const SavedConsole& saved) {
  saved_console = saved;
  // Set after the copy, so that a hand-back that sees it finds the state filled in.
  InterlockedExchange(&kept, 1);
  SetUnhandledExceptionFilter(&OnCrash);
  std::signal(SIGABRT, &OnAbort);
}

void HandBackConsole() {
  // A call before anything is kept leaves handed_back at 0, so a later one still restores.
  if (kept == 0 || InterlockedExchange(&handed_back, 1) != 0) return;
  const SavedConsole& s = saved_console;
  SetConsoleActiveScreenBuffer(s.original);
  SetConsoleMode(s.original, s.output_mode);
  SetConsoleCursorInfo(s.original, &s.cursor);
  SetConsoleCursorPosition(s.original, s.cursor_at);
  SetConsoleMode(s.input, s.input_mode);
  if (s.input_code_page != 0) SetConsoleCP(s.input_code_page);
  if (s.output_code_page != 0) SetConsoleOutputCP(s.output_code_page);
  if (s.title_read) SetConsoleTitleW(s.title.c_str());
  if (s.ctrl_handler != nullptr) SetConsoleCtrlHandler(s.ctrl_handler, FALSE);
}

}  // namespace quorrin
