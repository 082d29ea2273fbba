// What the game takes of the console at start, and the one routine that
// gives it back: the original screen buffer (its text untouched, as the
// game draws on a buffer of its own), its cursor and mode, the input's
// mode, both code pages, the window's title and the catching of Ctrl-C. It runs on every way
// out: the end of the game, a break, the window's closing, logoff,
// shutdown and a crash; only the first call does anything.
#pragma once

#include <windows.h>

#include <string>

namespace quorrin {

struct SavedConsole {
  HANDLE input = INVALID_HANDLE_VALUE;
  // The buffer active at start, opened as CONOUT$ then: Wine's standard
  // output follows the active buffer, so only this handle still names it.
  HANDLE original = INVALID_HANDLE_VALUE;
  DWORD input_mode = 0;
  DWORD output_mode = 0;
  CONSOLE_CURSOR_INFO cursor{};
  COORD cursor_at{};
  UINT input_code_page = 0;
  UINT output_code_page = 0;
  std::wstring title;
  bool title_read = false;
  PHANDLER_ROUTINE ctrl_handler = nullptr;  // installed after saving
};

// Keeps `saved` for the hand-back, and makes a crash hand it back too.
void KeepForHandBack(const SavedConsole& saved);
// Gives the console back as it was saved; safe from any thread, at most once.
void HandBackConsole();

}  // namespace quorrin
