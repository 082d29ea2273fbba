#include "console/windows/windows_device.hpp"

#include <algorithm>
#include <cstdlib>

#include "console/windows/console_hand_back.hpp"
#include "console/windows/windows_keys.hpp"

namespace quorrin {
namespace {

// The cursor's height in percent of the cell: the PC's underline, 2 of
// its 16 scan lines.
constexpr DWORD UnderlineCursorPercent = 13;

// Set by the console's control handler, which runs on a thread of its own
// and so only wakes the wait; the device owns them.
HANDLE break_event = nullptr;
HANDLE close_event = nullptr;
// Set once the console is handed back on the way out, which lets the
// control handler return.
HANDLE left_event = nullptr;

BOOL WINAPI OnControl(DWORD type) {
  switch (type) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      SetEvent(break_event);
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      // The system ends the process when this returns (or after a few
      // seconds): give the game's thread the time to hand back and end.
      SetEvent(close_event);
      WaitForSingleObject(left_event, 3000);
      HandBackConsole();
      return FALSE;
    default:
      return FALSE;
  }
}

std::string LastError(const char* what) {
  return std::string(what) + " failed (error " + std::to_string(GetLastError()) + ")";
}

int Clamp(int size) {
  return std::clamp(size, 1, WindowsDevice::MaxWindowSize);
}

constexpr DWORD Access = GENERIC_READ | GENERIC_WRITE;
constexpr DWORD Share = FILE_SHARE_READ | FILE_SHARE_WRITE;

OwnedHandle OpenConsoleFile(const wchar_t* name) {
  return OwnedHandle(CreateFileW(name, Access, Share, nullptr, OPEN_EXISTING, 0, nullptr));
}

// What is handed back at the end, read from the console at start, with its
// buffer's state (the colour table among it).
bool ReadConsoleState(HANDLE input, HANDLE original, SavedConsole& saved,
                      CONSOLE_SCREEN_BUFFER_INFOEX& info) {
  saved.input = input;
  saved.original = original;
  info.cbSize = sizeof info;
  if (!GetConsoleMode(input, &saved.input_mode) || !GetConsoleMode(original, &saved.output_mode) ||
      !GetConsoleCursorInfo(original, &saved.cursor) ||
      !GetConsoleScreenBufferInfoEx(original, &info)) {
    return false;
  }
  saved.cursor_at = info.dwCursorPosition;
  saved.input_code_page = GetConsoleCP();
  saved.output_code_page = GetConsoleOutputCP();
  std::wstring title(1024, L'\0');
  const DWORD length = GetConsoleTitleW(title.data(), static_cast<DWORD>(title.size()));
  title.resize(std::min<std::size_t>(length, title.size()));
  saved.title = std::move(title);
  saved.title_read = true;
  return true;
}

// The colours found under the cursor: the game's background.
WORD FoundAttribute(HANDLE original, const CONSOLE_SCREEN_BUFFER_INFOEX& info) {
  WORD found = info.wAttributes;
  DWORD read = 0;
  ReadConsoleOutputAttribute(original, &found, 1, info.dwCursorPosition, &read);
  return found;
}

ColourTable ColoursOf(const CONSOLE_SCREEN_BUFFER_INFOEX& info) {
  ColourTable table{};
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = FromColorRef(info.ColorTable[i]);
  return table;
}

bool ConsoleOfItsOwn() {
  DWORD processes[2];
  return GetConsoleProcessList(processes, 2) == 1;
}

}  // namespace

std::unique_ptr<WindowsDevice> WindowsDevice::Open(std::string& error) {
  // Input must be the console's own keyboard: a redirected input has no
  // key records to read.
  DWORD mode = 0;
  if (!GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode)) {
    error =
        "the input is not a console; start quorrin in a console window (Windows Terminal, "
        "PowerShell or cmd) with nothing redirected to it";
    return nullptr;
  }
  OwnedHandle input = OpenConsoleFile(L"CONIN$");
  OwnedHandle original = OpenConsoleFile(L"CONOUT$");
  if (!input.Valid() || !original.Valid()) {
    error = LastError("opening the console");
    return nullptr;
  }
  SavedConsole saved;
  CONSOLE_SCREEN_BUFFER_INFOEX info{};
  if (!ReadConsoleState(input.Get(), original.Get(), saved, info)) {
    error = LastError("reading the console's state");
    return nullptr;
  }
  OwnedHandle screen(
      CreateConsoleScreenBuffer(Access, Share, nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr));
  if (!screen.Valid()) {
    error = LastError("making the game's screen buffer");
    return nullptr;
  }
  // Manual-reset, so that the wait that wakes on one leaves it set for
  // the device to see.
  ControlEvents control{OwnedHandle(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
                        OwnedHandle(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
                        OwnedHandle(CreateEventW(nullptr, TRUE, FALSE, nullptr))};
  if (!control.on_break.Valid() || !control.on_close.Valid() || !control.left.Valid()) {
    error = LastError("CreateEvent");
    return nullptr;
  }
  break_event = control.on_break.Get();
  close_event = control.on_close.Get();
  left_event = control.left.Get();

  const HANDLE shown = screen.Get();
  std::unique_ptr<WindowsDevice> device(new WindowsDevice(
      std::move(input), std::move(original), std::move(screen), std::move(control),
      CellAttributes(FoundAttribute(saved.original, info), ColoursOf(info))));
  device->original_attribute_ = info.wAttributes;
  device->console_of_its_own_ = ConsoleOfItsOwn();
  if (!device->timer_.Valid()) {
    error = LastError("CreateWaitableTimerEx");
    return nullptr;
  }

  // From here on everything taken is handed back on every way out,
  // the device's destruction among them.
  saved.ctrl_handler = &OnControl;
  KeepForHandBack(saved);
  // Ctrl-C is caught even where the parent had the process ignore it.
  SetConsoleCtrlHandler(nullptr, FALSE);
  SetConsoleCtrlHandler(&OnControl, TRUE);
  // Keys as key records: no line editing or echo, Ctrl-C as a key, no
  // mouse or quick edit selection, and the window's size changes.
  SetConsoleMode(saved.input, ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS);
  SetConsoleMode(shown, ENABLE_PROCESSED_OUTPUT);
  const CONSOLE_CURSOR_INFO underline{UnderlineCursorPercent, TRUE};
  SetConsoleCursorInfo(shown, &underline);
  SetConsoleTitleW(PlayingTitle);
  if (!SetConsoleActiveScreenBuffer(shown)) {
    error = LastError("showing the game's screen buffer");
    return nullptr;
  }
  // The game's buffer is the size of the window found at start (a new
  // buffer's own size is the console's default, not the window's).
  device->FitBuffer(info.srWindow.Right - info.srWindow.Left + 1,
                    info.srWindow.Bottom - info.srWindow.Top + 1);
  return device;
}

WindowsDevice::WindowsDevice(OwnedHandle input, OwnedHandle original, OwnedHandle screen,
                             ControlEvents control, CellAttributes attributes)
    : input_(std::move(input)),
      original_(std::move(original)),
      screen_(std::move(screen)),
      control_(std::move(control)),
      attributes_(attributes) {
  QueryPerformanceFrequency(&frequency_);
}

WindowsDevice::~WindowsDevice() {
  HandBackConsole();
}

Micros WindowsDevice::Now() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  const std::int64_t f = frequency_.QuadPart;
  return now.QuadPart / f * 1'000'000 + now.QuadPart % f * 1'000'000 / f;
}

TimeOfDay WindowsDevice::LocalTime() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  return {t.wHour, t.wMinute, t.wSecond, t.wMilliseconds / 10};
}

void WindowsDevice::FitBuffer(int columns, int rows) {
  columns = Clamp(columns);
  rows = Clamp(rows);
  // The buffer is just the window: nothing to scroll to, and the window's
  // top-left is cell 0, 0. A buffer can grow only around its window and a
  // window shrink only inside its buffer, so the window is made to fit
  // both sizes first.
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (GetConsoleScreenBufferInfo(screen_.Get(), &info) &&
      (info.dwSize.X != columns || info.dwSize.Y != rows || info.srWindow.Left != 0 ||
       info.srWindow.Top != 0)) {
    const SMALL_RECT small{0, 0, static_cast<SHORT>(std::min<int>(columns, info.dwSize.X) - 1),
                           static_cast<SHORT>(std::min<int>(rows, info.dwSize.Y) - 1)};
    SetConsoleWindowInfo(screen_.Get(), TRUE, &small);
    SetConsoleScreenBufferSize(screen_.Get(),
                               COORD{static_cast<SHORT>(columns), static_cast<SHORT>(rows)});
    const SMALL_RECT whole{0, 0, static_cast<SHORT>(columns - 1), static_cast<SHORT>(rows - 1)};
    SetConsoleWindowInfo(screen_.Get(), TRUE, &whole);
  }
  if (GetConsoleScreenBufferInfo(screen_.Get(), &info)) {
    columns = Clamp(info.srWindow.Right - info.srWindow.Left + 1);
    rows = Clamp(info.srWindow.Bottom - info.srWindow.Top + 1);
  }
  columns_ = columns;
  rows_ = rows;
  shown_.clear();
}

bool WindowsDevice::ReadWindowSize() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(screen_.Get(), &info)) return false;
  const int columns = Clamp(info.srWindow.Right - info.srWindow.Left + 1);
  const int rows = Clamp(info.srWindow.Bottom - info.srWindow.Top + 1);
  if (columns == columns_ && rows == rows_ && info.dwSize.X == columns && info.dwSize.Y == rows) {
    return false;
  }
  FitBuffer(columns, rows);
  return true;
}

void WindowsDevice::ReadInput(Events& events) {
  INPUT_RECORD records[RecordBatch];
  DWORD read = 0;
  if (!ReadConsoleInputW(input_.Get(), records, RecordBatch, &read)) return;
  bool resized = false;
  for (DWORD i = 0; i < read; ++i) {
    const INPUT_RECORD& r = records[i];
    if (r.EventType == WINDOW_BUFFER_SIZE_EVENT) {
      resized = true;
      continue;
    }
    // Mouse, focus and menu records mean nothing to the game.
    if (r.EventType != KEY_EVENT) continue;
    const KEY_EVENT_RECORD& k = r.Event.KeyEvent;
    held_.Record(k.bKeyDown != 0, k.wVirtualKeyCode);
    const ConsoleKeyPress press = PcKeyForConsole(
        ConsoleKeyEvent{k.bKeyDown != 0, k.wVirtualKeyCode, k.wVirtualScanCode,
                        static_cast<char16_t>(k.uChar.UnicodeChar), k.dwControlKeyState});
    if (press.kind == ConsoleKeyPress::Break) {
      events.OnBreak();
    } else if (press.kind == ConsoleKeyPress::Press) {
      // A held key repeats; the console's queue bounds what is kept.
      const WORD repeats = std::clamp<WORD>(k.wRepeatCount, 1, RecordBatch);
      for (WORD n = 0; n < repeats; ++n) events.OnKey(press.key);
    }
  }
  // A storm of size changes is one repaint.
  if (resized && ReadWindowSize()) events.OnResize(columns_, rows_);
}

void WindowsDevice::Wait(std::optional<Micros> deadline, Events& events) {
  // One wait tells what came, the window's closing first and the break
  // before keys; with a deadline already past it only looks. Records are
  // read at once: the console's input is signalled only while it holds
  // some, and what is left keeps it signalled for the next wait.
  HANDLE handles[4] = {close_event, break_event, input_.Get(), timer_.Handle()};
  DWORD count = 3;
  DWORD timeout = INFINITE;
  if (deadline) {
    const Micros left = *deadline - Now();
    if (left <= 0) {
      timeout = 0;
    } else if (timer_.Arm(left)) {
      count = 4;
    } else {
      // Should the timer refuse, the wait's own timeout, in whole
      // milliseconds rounded up, still ends the pause.
      timeout = static_cast<DWORD>(std::min<Micros>((left + 999) / 1000, INFINITE - 1));
    }
  }
  switch (WaitForMultipleObjects(count, handles, FALSE, timeout)) {
    case WAIT_OBJECT_0:
      Close(1);
    case WAIT_OBJECT_0 + 1:
      ResetEvent(break_event);
      events.OnBreak();
      return;
    case WAIT_OBJECT_0 + 2:
      ReadInput(events);
      return;
    case WAIT_FAILED:
      HandBackConsole();
      ExitProcess(1);
    default:  // the deadline
      return;
  }
}

void WindowsDevice::Show(const ScreenModel& model) {
  model.ShowIn(columns_, rows_, view_);
  const std::size_t width = static_cast<std::size_t>(columns_);
  std::vector<CHAR_INFO> frame(width * static_cast<std::size_t>(rows_));
  // Beyond the largest screen the view keeps, the window is blank.
  for (int r = 0; r < rows_; ++r) {
    for (int c = 0; c < columns_; ++c) {
      CHAR_INFO& out = frame[static_cast<std::size_t>(r) * width + static_cast<std::size_t>(c)];
      if (r < view_.Rows() && c < view_.Columns()) {
        const Cell& cell = view_.At(r, c);
        out.Char.UnicodeChar = static_cast<WCHAR>(ConsoleGlyph(cell.code));
        out.Attributes = attributes_.For(cell.fg);
      } else {
        out.Char.UnicodeChar = L' ';
        out.Attributes = attributes_.Blank();
      }
    }
  }
  const bool all = shown_.size() != frame.size();
  const COORD size{static_cast<SHORT>(columns_), static_cast<SHORT>(rows_)};
  const auto same = [](const CHAR_INFO& a, const CHAR_INFO& b) {
    return a.Char.UnicodeChar == b.Char.UnicodeChar && a.Attributes == b.Attributes;
  };
  // Each row's changed run, from its first changed cell to its last.
  for (int r = 0; r < rows_; ++r) {
    const std::size_t row = static_cast<std::size_t>(r) * width;
    int first = 0;
    int last = columns_ - 1;
    if (!all) {
      while (first < columns_ && same(frame[row + static_cast<std::size_t>(first)],
                                      shown_[row + static_cast<std::size_t>(first)])) {
        ++first;
      }
      if (first == columns_) continue;
      while (same(frame[row + static_cast<std::size_t>(last)],
                  shown_[row + static_cast<std::size_t>(last)])) {
        --last;
      }
    }
    SMALL_RECT region{static_cast<SHORT>(first), static_cast<SHORT>(r), static_cast<SHORT>(last),
                      static_cast<SHORT>(r)};
    WriteConsoleOutputW(screen_.Get(), frame.data(), size,
                        COORD{static_cast<SHORT>(first), static_cast<SHORT>(r)}, &region);
  }
  shown_ = std::move(frame);
  const COORD cursor{static_cast<SHORT>(view_.CursorColumn()),
                     static_cast<SHORT>(view_.CursorRow())};
  if (all || cursor.X != cursor_.X || cursor.Y != cursor_.Y) {
    SetConsoleCursorPosition(screen_.Get(), cursor);
    cursor_ = cursor;
  }
  if (model.Bells() != bells_seen_) {
    bells_seen_ = model.Bells();
    // BEL through processed output sounds and leaves the cursor.
    DWORD written = 0;
    WriteConsoleW(screen_.Get(), L"\a", 1, &written, nullptr);
  }
}

void WindowsDevice::Close(int status) {
  HandBackConsole();
  SetEvent(left_event);
  ExitProcess(static_cast<UINT>(status));
}

void WindowsDevice::WaitForAKey(int status) {
  SetConsoleTitleW(EndTitle);
  // What was typed before the last screen, break included, is not an
  // answer to it: read away, noting which keys are still held.
  ResetEvent(break_event);
  INPUT_RECORD records[RecordBatch];
  DWORD waiting = 0;
  DWORD read = 0;
  while (GetNumberOfConsoleInputEvents(input_.Get(), &waiting) && waiting > 0 &&
         ReadConsoleInputW(input_.Get(), records, RecordBatch, &read) && read > 0) {
    for (DWORD i = 0; i < read; ++i) {
      if (records[i].EventType != KEY_EVENT) continue;
      const KEY_EVENT_RECORD& k = records[i].Event.KeyEvent;
      held_.Record(k.bKeyDown != 0, k.wVirtualKeyCode);
    }
  }
  HANDLE handles[3] = {close_event, break_event, input_.Get()};
  while (true) {
    switch (WaitForMultipleObjects(3, handles, FALSE, INFINITE)) {
      case WAIT_OBJECT_0:
        Close(status);
      case WAIT_OBJECT_0 + 2:
        break;
      default:  // the break, or a wait that fails
        return;
    }
    if (!ReadConsoleInputW(input_.Get(), records, RecordBatch, &read)) return;
    // A key pressed now, not one held since before (whose repeats come as
    // key-downs); key-ups, mouse, focus, menu and size records pass.
    for (DWORD i = 0; i < read; ++i) {
      if (records[i].EventType != KEY_EVENT) continue;
      const KEY_EVENT_RECORD& k = records[i].Event.KeyEvent;
      if (held_.Record(k.bKeyDown != 0, k.wVirtualKeyCode)) return;
    }
  }
}

void WindowsDevice::LeaveLastScreen() {
  const int last = view_.CursorColumn() > 0 ? view_.CursorRow() : view_.CursorRow() - 1;
  bool any = false;
  for (int r = 0; r <= last && r < view_.Rows(); ++r) any = any || !view_.RowText(r).empty();
  if (!any) return;
  // In the game's colours, a run of cells at a time.
  DWORD written = 0;
  for (int r = 0; r <= last && r < view_.Rows(); ++r) {
    const int width = static_cast<int>(view_.RowText(r).size());
    int c = 0;
    while (c < width) {
      const WORD attribute = attributes_.For(view_.At(r, c).fg);
      std::wstring run;
      for (; c < width && attributes_.For(view_.At(r, c).fg) == attribute; ++c) {
        run += static_cast<wchar_t>(ConsoleGlyph(view_.At(r, c).code));
      }
      SetConsoleTextAttribute(original_.Get(), attribute);
      WriteConsoleW(original_.Get(), run.data(), static_cast<DWORD>(run.size()), &written, nullptr);
    }
    SetConsoleTextAttribute(original_.Get(), original_attribute_);
    WriteConsoleW(original_.Get(), L"\r\n", 2, &written, nullptr);
  }
}

void WindowsDevice::Exit(int status) {
  // A console made for the game closes with it: its last screen stays to
  // be read until a key.
  if (console_of_its_own_) WaitForAKey(status);
  HandBackConsole();
  LeaveLastScreen();
  ExitProcess(static_cast<UINT>(status));
}

}  // namespace quorrin
