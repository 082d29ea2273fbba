// Under Wine: how long quorrin.exe keeps each digit of level 9 (100 ms) on
// the screen, and how soon a typed key is echoed, against a plain
// presenter measured by the same watcher in the same run: one that shows a
// digit, waits on a high-resolution waitable timer and clears it, and a raw
// ReadConsoleInputW -> write loop that echoes a key record at once. The watcher reads cell 1,1 of
// the active screen buffer as fast as the console answers.
//
//   digit_bench.exe [ROUNDS]          (default 8: 36 digits and keys)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "testing/windows/console_child.hpp"

namespace {

using quorrin::windows_e2e::ConsoleChild;
using quorrin::windows_e2e::ReadConsole;
using quorrin::windows_e2e::StrokeFor;

double NowMs() {
  static LARGE_INTEGER f = [] {
    LARGE_INTEGER x;
    QueryPerformanceFrequency(&x);
    return x;
  }();
  LARGE_INTEGER c;
  QueryPerformanceCounter(&c);
  return static_cast<double>(c.QuadPart) * 1000.0 / static_cast<double>(f.QuadPart);
}

HANDLE ActiveBuffer() {
  return CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     nullptr, OPEN_EXISTING, 0, nullptr);
}

wchar_t CornerOf(HANDLE out) {
  wchar_t c = L' ';
  DWORD n = 0;
  ReadConsoleOutputCharacterW(out, &c, 1, COORD{0, 0}, &n);
  return c;
}

bool IsDigit(wchar_t c) {
  return c >= L'0' && c <= L'9';
}

// Times from a digit's first sight to its clear, `count` of them; gives
// up after `quiet_ms` with no digit.
std::vector<double> WatchDigits(HANDLE out, std::size_t count, double quiet_ms,
                                std::vector<int>* digits = nullptr) {
  std::vector<double> shown;
  double since = NowMs();
  double on = -1;
  wchar_t last = L' ';
  while (shown.size() < count && NowMs() - since < quiet_ms) {
    const wchar_t c = CornerOf(out);
    const double t = NowMs();
    if (IsDigit(c) && !IsDigit(last)) on = t;
    if (!IsDigit(c) && IsDigit(last) && on >= 0) {
      shown.push_back(t - on);
      if (digits) digits->push_back(last - L'0');
      since = t;
    }
    last = c;
  }
  return shown;
}

// Types `key` and times until it shows at the top-left.
double EchoTime(ConsoleChild& child, HANDLE out, char key) {
  const double start = NowMs();
  child.Press(StrokeFor(key));
  while (CornerOf(out) != static_cast<wchar_t>(key)) {
    if (NowMs() - start > 2000) return -1;
  }
  return NowMs() - start;
}

void WaitForCorner(HANDLE out, bool blank) {
  const double start = NowMs();
  while ((CornerOf(out) == L' ') != blank && NowMs() - start < 2000) {
  }
}

// The baseline: a buffer of its own, digits for 100 ms on a
// high-resolution timer, then echoes of keys until Esc.
int PlainPresenter(int digits) {
  const HANDLE screen =
      CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
  const HANDLE original = ActiveBuffer();
  SetConsoleActiveScreenBuffer(screen);
  const HANDLE timer = CreateWaitableTimerExW(nullptr, nullptr, 0x2, TIMER_ALL_ACCESS);
  const HANDLE in =
      CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, 3, nullptr, OPEN_EXISTING, 0, nullptr);
  SetConsoleMode(in, ENABLE_EXTENDED_FLAGS);
  auto wait_ms = [&](int ms) {
    LARGE_INTEGER due;
    due.QuadPart = -ms * 10'000LL;
    SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE);
    WaitForSingleObject(timer, INFINITE);
  };
  DWORD n = 0;
  wait_ms(500);
  for (int i = 0; i < digits; ++i) {
    const wchar_t d = static_cast<wchar_t>(L'0' + i % 10);
    WriteConsoleOutputCharacterW(screen, &d, 1, COORD{0, 0}, &n);
    wait_ms(100);
    WriteConsoleOutputCharacterW(screen, L" ", 1, COORD{0, 0}, &n);
    wait_ms(150);
  }
  while (true) {
    INPUT_RECORD r;
    if (!ReadConsoleInputW(in, &r, 1, &n) || n == 0) break;
    if (r.EventType != KEY_EVENT || !r.Event.KeyEvent.bKeyDown) continue;
    const wchar_t c = r.Event.KeyEvent.uChar.UnicodeChar;
    if (c == 27) break;
    WriteConsoleOutputCharacterW(screen, &c, 1, COORD{0, 0}, &n);
    wait_ms(50);
    WriteConsoleOutputCharacterW(screen, L" ", 1, COORD{0, 0}, &n);
  }
  SetConsoleActiveScreenBuffer(original);
  return 0;
}

struct Figures {
  double median = 0, p99 = 0;
};
Figures Of(std::vector<double> v) {
  if (v.empty()) return {};
  std::sort(v.begin(), v.end());
  const auto at = [&](double q) {
    return v[std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())))];
  };
  return {at(0.5), at(0.99)};
}

std::wstring Beside(const wchar_t* name) {
  wchar_t path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring self(path, n);
  return self.substr(0, self.find_last_of(L"\\/") + 1) + name;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--plain") return PlainPresenter(std::atoi(argv[2]));
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 8;
  const std::size_t total = static_cast<std::size_t>(rounds * (rounds + 1) / 2);

  // The baseline.
  std::vector<double> plain_digits, plain_echo;
  {
    ConsoleChild plain(L"\"" + Beside(L"digit_bench.exe") + L"\" --plain " +
                       std::to_wstring(total));
    Sleep(300);
    const HANDLE out = ActiveBuffer();
    plain_digits = WatchDigits(out, total, 3000);
    for (std::size_t i = 0; i < total; ++i) {
      WaitForCorner(out, true);
      plain_echo.push_back(EchoTime(plain, out, static_cast<char>('0' + i % 10)));
    }
    plain.Press(StrokeFor('\x1b'));
    plain.WaitForExit();
    CloseHandle(out);
  }

  // The game at level 9.
  std::vector<double> game_digits, game_echo;
  {
    ConsoleChild game(L"\"" + Beside(L"quorrin.exe") + L"\"");
    game.WaitFor(
        [](const quorrin::windows_e2e::ConsoleSnapshot& s) { return s.RowText(1).size() > 10; });
    game.Type(" ");
    game.WaitFor(
        [](const quorrin::windows_e2e::ConsoleSnapshot& s) { return s.RowText(0).size() > 10; },
        std::chrono::seconds(20));
    game.Type("9\r");
    const HANDLE out = ActiveBuffer();
    std::vector<int> sequence;
    for (int round = 1; round <= rounds; ++round) {
      std::vector<int> shown;
      const auto times = WatchDigits(out, static_cast<std::size_t>(round), 1000, &shown);
      game_digits.insert(game_digits.end(), times.begin(), times.end());
      if (shown.size() != static_cast<std::size_t>(round)) break;
      // Let the clear after the last digit come.
      Sleep(50);
      for (int d : shown) {
        game_echo.push_back(EchoTime(game, out, static_cast<char>('0' + d)));
        WaitForCorner(out, true);
      }
    }
    game.RaiseCtrlC();
    game.WaitForExit();
    CloseHandle(out);
  }

  const Figures pd = Of(plain_digits), gd = Of(game_digits), pe = Of(plain_echo),
                ge = Of(game_echo);
  std::printf(
      "digit on screen, level 9 (100 ms): quorrin %.2f ms median, %.2f ms p99 (%zu digits);"
      " plain presenter %.2f ms median, %.2f ms p99 (%zu)\n",
      gd.median, gd.p99, game_digits.size(), pd.median, pd.p99, plain_digits.size());
  std::printf(
      "key to echo: quorrin %.2f ms median, %.2f ms p99 (%zu keys); raw read-write loop %.2f ms"
      " median, %.2f ms p99 (%zu)\n",
      ge.median, ge.p99, game_echo.size(), pe.median, pe.p99, plain_echo.size());
  std::printf("goal: the digit's median within the baseline's + 0.5 ms: %s\n",
              gd.median <= pd.median + 0.5 ? "met" : "not met");
  std::printf("goal: the echo's median within 1.3x the raw loop's (or + 0.3 ms): %s (%.2fx)\n",
              ge.median <= std::max(1.3 * pe.median, pe.median + 0.3) ? "met" : "not met",
              pe.median > 0 ? ge.median / pe.median : 0.0);
  return 0;
}
