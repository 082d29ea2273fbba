/*
 * Starts a program on a console, types into it through key records and reads back what the console
 * window shows. The constructor launches the child and, when the child has its own console, moves
 * this process over to it. Input and snapshots then go through CONIN$ and CONOUT$, opened anew for
 * each operation, so they act on whichever console this process is attached to at that moment.
 * WaitFor polls snapshots until a condition holds, and the destructor ends a child that is still
 * running and lets go of its console.
 */
#include "testing/windows/console_child.hpp"

#include <algorithm>
#include <iterator>
#include <thread>

namespace quorrin::windows_e2e {
namespace {

// Both sharing flags let the child keep its own handles to the same console. The caller closes the
// handle and gets INVALID_HANDLE_VALUE when the open fails.
HANDLE OpenConsole(const wchar_t* name) {
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     nullptr, OPEN_EXISTING, 0, nullptr);
}

// How often the console is read while waiting: fine enough to see a digit
// of the fastest level, which stays 100 ms.
constexpr auto ReadInterval = std::chrono::milliseconds(2);

// The harness itself goes on when it raises Ctrl-C for the child. (A
// handler, not SetConsoleCtrlHandler(nullptr, TRUE), whose ignoring the
// child would inherit.)
BOOL WINAPI LetCtrlCPass(DWORD type) {
  // TRUE marks the event as handled, so the default handler, which would end this process, is not
  // reached. Other events go on to the next handler.
  return type == CTRL_C_EVENT ? TRUE : FALSE;
}

}  // namespace

std::string ConsoleSnapshot::RowText(int row) const {
  std::string text;
  for (int c = 0; c < columns; ++c) {
    const char16_t g = At(row, c).glyph;
    text += g == 0 || g == 0xA0 ? ' ' : g < 0x80 ? static_cast<char>(g) : '?';
  }
  // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is an empty
  // string. "ab  " finds index 1 and keeps 2 characters.
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// A snapshot without cells, as when the console could not be opened, counts as empty too.
bool ConsoleSnapshot::Empty() const {
  for (const ConsoleCell& cell : cells) {
    if (!cell.Blank()) return false;
  }
  return true;
}

std::string ConsoleSnapshot::Text() const {
  std::string text;
  for (int r = 0; r < rows; ++r) text += RowText(r) + "\n";
  return text;
}

ConsoleSnapshot ReadConsole() {
  ConsoleSnapshot s;
  // CONOUT$ opens the buffer active now, whichever process made it.
  const HANDLE out = OpenConsole(L"CONOUT$");
  const HANDLE in = OpenConsole(L"CONIN$");
  CONSOLE_SCREEN_BUFFER_INFOEX info{};
  // The call needs the structure's size filled in beforehand, or it fails.
  info.cbSize = sizeof info;
  if (out != INVALID_HANDLE_VALUE && GetConsoleScreenBufferInfoEx(out, &info)) {
    // The window as the plain call gives it, as every test has read it.
    CONSOLE_SCREEN_BUFFER_INFO plain{};
    if (GetConsoleScreenBufferInfo(out, &plain)) info.srWindow = plain.srWindow;
    std::copy(std::begin(info.ColorTable), std::end(info.ColorTable), s.colour_table.begin());
    // The window's edges are inclusive: Left 0 and Right 79 make 80 columns.
    s.columns = info.srWindow.Right - info.srWindow.Left + 1;
    s.rows = info.srWindow.Bottom - info.srWindow.Top + 1;
    std::vector<CHAR_INFO> chars(static_cast<std::size_t>(s.columns * s.rows));
    SMALL_RECT region = info.srWindow;
    // The target is exactly as large as the window and is filled from {0, 0}, so the cells arrive
    // row by row without gaps, as At() indexes them.
    ReadConsoleOutputW(out, chars.data(),
                       COORD{static_cast<SHORT>(s.columns), static_cast<SHORT>(s.rows)},
                       COORD{0, 0}, &region);
    for (const CHAR_INFO& c : chars) {
      s.cells.push_back({static_cast<char16_t>(c.Char.UnicodeChar), c.Attributes});
    }
    // The cursor comes in buffer coordinates. With the window's top at row 100, buffer row 105
    // becomes row 5; a cursor scrolled out of the window falls outside 0 to rows - 1.
    s.cursor_row = info.dwCursorPosition.Y - info.srWindow.Top;
    s.cursor_column = info.dwCursorPosition.X - info.srWindow.Left;
    CONSOLE_CURSOR_INFO cursor{};
    GetConsoleCursorInfo(out, &cursor);
    s.cursor_size = cursor.dwSize;
    s.cursor_visible = cursor.bVisible != 0;
    GetConsoleMode(out, &s.output_mode);
  }
  if (in != INVALID_HANDLE_VALUE) GetConsoleMode(in, &s.input_mode);
  s.input_code_page = GetConsoleCP();
  s.output_code_page = GetConsoleOutputCP();
  std::wstring title(1024, L'\0');
  // Cuts the buffer to the length returned, so no padding zeros stay in the title; 0 gives an
  // empty one.
  title.resize(GetConsoleTitleW(title.data(), static_cast<DWORD>(title.size())));
  s.title = title;
  if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
  if (in != INVALID_HANDLE_VALUE) CloseHandle(in);
  return s;
}

KeyStroke StrokeFor(char c) {
  // The low byte is the virtual key, the high byte the shift state. On a US layout 'A' gives
  // 0x141: key 0x41 with Shift.
  const SHORT vk = VkKeyScanA(c);
  KeyStroke k;
  k.virtual_key = static_cast<WORD>(vk & 0xFF);
  k.scan = static_cast<WORD>(MapVirtualKeyW(k.virtual_key, MAPVK_VK_TO_VSC));
  // Going through unsigned char avoids sign extension: byte 0xE9 becomes 0x00E9, not 0xFFE9.
  k.character = static_cast<wchar_t>(static_cast<unsigned char>(c));
  if (vk & 0x100) k.control |= SHIFT_PRESSED;
  if (vk & 0x200) k.control |= LEFT_CTRL_PRESSED;
  if (c == '\r') {
    k.virtual_key = VK_RETURN;
    k.scan = 28;
  }
  return k;
}

ConsoleChild::ConsoleChild(const std::wstring& command_line, bool no_input, ConsoleOf console,
                           const std::wstring& ready_title) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  HANDLE nul = INVALID_HANDLE_VALUE;
  HANDLE error_write = nullptr;
  if (no_input) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    nul = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                      OPEN_EXISTING, 0, nullptr);
    CreatePipe(&error_read_, &error_write, &inherit, 0);
    // CreatePipe made both ends inheritable; the child is to get the writing end alone.
    SetHandleInformation(error_read_, HANDLE_FLAG_INHERIT, 0);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nul;
    // STARTF_USESTDHANDLES replaces all three handles, so the output that should stay as it is
    // must be passed on explicitly.
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = error_write;
  }
  // CreateProcessW may write into the command line, so it gets a copy that can be changed.
  std::wstring line = command_line;
  PROCESS_INFORMATION info{};
  // Ctrl-C goes to every process on the console; the harness lets it pass.
  static const bool ignoring = SetConsoleCtrlHandler(&LetCtrlCPass, TRUE) != 0;
  static_cast<void>(ignoring);
  const DWORD flags = console == ConsoleOf::Its ? CREATE_NEW_CONSOLE : 0;
  if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, no_input ? TRUE : FALSE, flags,
                     nullptr, nullptr, &startup, &info)) {
    process_ = info.hProcess;
    process_id_ = info.dwProcessId;
    CloseHandle(info.hThread);
  }
  if (process_ != nullptr && console == ConsoleOf::Its) {
    // Up to 10 s for the window's title, then for the console.
    FreeConsole();
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    // Both loops below share this one deadline, and a child that exits early ends them at once.
    const auto running = [&] {
      return Clock::now() < deadline && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT;
    };
    while (!ready_title.empty() && FindWindowW(nullptr, ready_title.c_str()) == nullptr &&
           running()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The attach is tried before running() is asked, so it happens at least once even if waiting
    // for the title used up the 10 s.
    while (!(attached_ = AttachConsole(process_id_) != 0) && running()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  if (nul != INVALID_HANDLE_VALUE) CloseHandle(nul);
  // While this copy of the writing end stayed open, ErrorOutput would never see the end of the
  // pipe.
  if (error_write != nullptr) CloseHandle(error_write);
}

ConsoleChild::~ConsoleChild() {
  if (process_ != nullptr) {
    if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
      TerminateProcess(process_, 99);
      // Termination is asynchronous; the wait, at most 5 s, gives the child time to be gone before
      // its console is released.
      WaitForSingleObject(process_, 5000);
    }
    CloseHandle(process_);
  }
  if (error_read_ != nullptr) CloseHandle(error_read_);
  if (attached_) FreeConsole();
}

void ConsoleChild::Press(const KeyStroke& stroke) {
  INPUT_RECORD records[2]{};
  for (int i = 0; i < 2; ++i) {
    records[i].EventType = KEY_EVENT;
    KEY_EVENT_RECORD& k = records[i].Event.KeyEvent;
    // The first record is the key going down, the second the same key coming up.
    k.bKeyDown = i == 0;
    k.wRepeatCount = 1;
    k.wVirtualKeyCode = stroke.virtual_key;
    k.wVirtualScanCode = stroke.scan;
    k.uChar.UnicodeChar = stroke.character;
    k.dwControlKeyState = stroke.control;
  }
  const HANDLE in = OpenConsole(L"CONIN$");
  DWORD written = 0;  // Wine reports 0 though every record arrives
  WriteConsoleInputW(in, records, 2, &written);
  CloseHandle(in);
}

void ConsoleChild::Write(const std::vector<INPUT_RECORD>& records) {
  const HANDLE in = OpenConsole(L"CONIN$");
  DWORD written = 0;
  WriteConsoleInputW(in, records.data(), static_cast<DWORD>(records.size()), &written);
  CloseHandle(in);
}

void ConsoleChild::Type(const std::string& text) {
  for (char c : text) Press(StrokeFor(c));
}

void ConsoleChild::RaiseCtrlC() {
  // Windows raises CTRL_C_EVENT only for the whole console (group 0).
  GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
}

bool ConsoleChild::WaitFor(const std::function<bool(const ConsoleSnapshot&)>& ready,
                           Clock::duration timeout) {
  const auto deadline = Clock::now() + timeout;
  while (true) {
    // The console is read before the clock is checked, so even a zero timeout gets one look, and
    // last_ holds the snapshot that `ready` judged last.
    last_ = ReadConsole();
    if (ready(last_)) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(ReadInterval);
  }
}

std::optional<DWORD> ConsoleChild::WaitForExit(Clock::duration timeout) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(timeout).count();
  // A child that never started gives nothing as well, just as one still running does.
  if (process_ == nullptr ||
      WaitForSingleObject(process_, static_cast<DWORD>(ms)) != WAIT_OBJECT_0) {
    return std::nullopt;
  }
  DWORD status = 0;
  GetExitCodeProcess(process_, &status);
  return status;
}

std::string ConsoleChild::ErrorOutput() {
  std::string text;
  // Reading goes on until the last writing end is closed, so this blocks while the child runs:
  // call it after the child has exited. A second call finds the pipe drained and returns an empty
  // string.
  if (error_read_ == nullptr) return text;
  char buffer[512];
  DWORD n = 0;
  while (ReadFile(error_read_, buffer, sizeof buffer, &n, nullptr) && n > 0) text.append(buffer, n);
  return text;
}

}  // namespace quorrin::windows_e2e
