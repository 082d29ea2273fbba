// A program started as a child on the console this process runs in, so
// that the harness can drive it as a player would: key records written to
// the console's input, Ctrl-C raised as the console raises it, and every
// cell, attribute and the cursor of the active screen buffer read back.
#pragma once

#include <windows.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quorrin::windows_e2e {

using Clock = std::chrono::steady_clock;

// One cell of the console's active screen buffer.
struct ConsoleCell {
  char16_t glyph = u' ';
  std::uint16_t attribute = 0;
  bool Blank() const { return glyph == u' ' || glyph == 0 || glyph == 0xA0; }
};

// What the console shows: the active buffer's window, its cursor and modes.
struct ConsoleSnapshot {
  int columns = 0;
  int rows = 0;
  std::vector<ConsoleCell> cells;  // the window, row by row
  int cursor_row = 0;              // zero-based, in the window
  int cursor_column = 0;
  DWORD cursor_size = 0;
  bool cursor_visible = false;
  DWORD output_mode = 0;  // of the active buffer
  DWORD input_mode = 0;
  UINT input_code_page = 0;
  UINT output_code_page = 0;
  std::wstring title;
  std::array<COLORREF, 16> colour_table{};

  const ConsoleCell& At(int row, int column) const {
    return cells[static_cast<std::size_t>(row * columns + column)];
  }
  // The row's glyphs as ASCII ('?' for others), trailing blanks removed.
  std::string RowText(int row) const;
  bool Empty() const;
  // The whole window's text, for messages.
  std::string Text() const;
};

// Reads the console as it is now.
ConsoleSnapshot ReadConsole();

// A key record's fields.
struct KeyStroke {
  WORD virtual_key = 0;
  WORD scan = 0;
  wchar_t character = 0;
  DWORD control = 0;
};
// The stroke for an ASCII character typed on a US keyboard.
KeyStroke StrokeFor(char c);

enum class ConsoleOf {
  Shared,  // the child shares this process's console
  // The child gets a console of its own, as a double-click gives it (Wine
  // opens its console window); this process leaves its own console and
  // attaches to the child's, where everything below then acts. It attaches
  // once the window carries the child's title, so that the child, counting
  // its console's processes before it sets the title, finds itself alone.
  Its,
};

class ConsoleChild {
 public:
  // Starts `command_line`; with `no_input` its standard input is the NUL
  // device.
  explicit ConsoleChild(const std::wstring& command_line, bool no_input = false,
                        ConsoleOf console = ConsoleOf::Shared,
                        const std::wstring& ready_title = L"");
  ~ConsoleChild();
  ConsoleChild(const ConsoleChild&) = delete;
  ConsoleChild& operator=(const ConsoleChild&) = delete;

  bool Started() const { return process_ != nullptr; }

  // Writes a key-down and key-up record for each stroke.
  void Press(const KeyStroke& stroke);
  void Type(const std::string& text);
  // Writes records as they are (mouse, focus, menu, many keys at once).
  void Write(const std::vector<INPUT_RECORD>& records);
  // Raises CTRL_C_EVENT on the console, as Ctrl-C typed in it does.
  void RaiseCtrlC();

  // Waits until `ready` holds for what the console shows, reading it every
  // few milliseconds, up to `timeout`. The last snapshot read is kept.
  bool WaitFor(const std::function<bool(const ConsoleSnapshot&)>& ready,
               Clock::duration timeout = std::chrono::seconds(10));
  const ConsoleSnapshot& Last() const { return last_; }

  // The exit status, or nothing if the child is still running after `timeout`.
  std::optional<DWORD> WaitForExit(Clock::duration timeout = std::chrono::seconds(10));
  // What the child wrote to its standard error (with no_input only).
  std::string ErrorOutput();

 private:
  HANDLE process_ = nullptr;
  DWORD process_id_ = 0;
  HANDLE error_read_ = nullptr;
  bool attached_ = false;
  ConsoleSnapshot last_;
};

}  // namespace quorrin::windows_e2e
