#include "console/terminal/hand_back.hpp"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "console/terminal/wait/monotonic_clock.hpp"
#include "console/terminal/write_fully.hpp"

namespace quorrin {
namespace {

// How long the crash handler waits for a terminal that takes nothing.
constexpr Micros CrashWriteWait = 50'000;

struct Bytes {
  std::array<char, HandBack::PartRoom> data{};
  std::atomic<std::size_t> size = 0;

  void Set(std::string_view bytes) {
    // Emptied first: a crash in between hands back nothing of this part
    // rather than half of it.
    size.store(0);
    const std::size_t n = std::min(bytes.size(), data.size());
    if (n > 0) std::memcpy(data.data(), bytes.data(), n);
    size.store(n);
  }
  std::size_t AppendTo(char* out) const {
    const std::size_t n = size.load();
    if (n > 0) std::memcpy(out, data.data(), n);
    return n;
  }
};

static_assert(std::atomic<std::size_t>::is_always_lock_free &&
                  std::atomic<bool>::is_always_lock_free,
              "the crash handler may only touch lock-free atomics");

struct Record {
  int fd = -1;
  termios found{};
  std::atomic<bool> modes_taken = false;
  Bytes restore;
  Bytes key_modes;
  Bytes cursor_style;
};

Record g_record;

constexpr int CrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr std::size_t CrashSignalCount = std::size(CrashSignals);
// Indexed as CrashSignals (NSIG, a bound for all signals, is not POSIX).
struct sigaction g_crash_previous[CrashSignalCount];
bool g_crash_caught[CrashSignalCount] = {};
// The crash handlers' stack: an overflow has used up the program's own.
// Fixed in size (MINSIGSTKSZ and SIGSTKSZ need not be constants), with room
// for the hand-back's buffer and a sanitizer's handler after it.
alignas(16) char g_crash_stack[64 * 1024];
stack_t g_previous_stack{};
bool g_stack_set = false;

HandBack::Outcome HandBackNow(Micros write_until) {
  Record& r = g_record;
  HandBack::Outcome outcome;
  if (r.fd < 0) return outcome;
  sigset_t ttou;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigset_t before;
  sigprocmask(SIG_BLOCK, &ttou, &before);
  char all[3 * sizeof r.restore.data];
  std::size_t n = r.restore.AppendTo(all);
  n += r.key_modes.AppendTo(all + n);
  n += r.cursor_style.AppendTo(all + n);
  std::string_view bytes(all, n);
  outcome.written =
      WriteFully(r.fd, bytes, -1, write_until).outcome == WriteResult::Outcome::Written;
  r.key_modes.Set({});
  r.cursor_style.Set({});
  r.restore.Set({});
  if (r.modes_taken.exchange(false)) {
    // At once (TCSANOW), not once the output has drained: that may be never.
    for (int tries = 1; tcsetattr(r.fd, TCSANOW, &r.found) != 0; ++tries) {
      if (errno == EINTR && tries < HandBack::MaxInterruptedTries) continue;
      outcome.modes_error = errno;
      break;
    }
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
  return outcome;
}

void OnCrash(int signal) {
  HandBackNow(MonotonicMicros() + CrashWriteWait);
  // Die of the signal as the program would have without us.
  for (std::size_t i = 0; i < CrashSignalCount; ++i) {
    if (CrashSignals[i] == signal) sigaction(signal, &g_crash_previous[i], nullptr);
  }
  raise(signal);
}

}  // namespace

HandBack::HandBack(int fd, const termios& found) {
  g_record.fd = fd;
  g_record.found = found;
}

bool HandBack::CatchCrashes() {
  stack_t stack{};
  stack.ss_sp = g_crash_stack;
  stack.ss_size = sizeof g_crash_stack;
  if (sigaltstack(&stack, &g_previous_stack) != 0) return false;
  g_stack_set = true;
  for (std::size_t i = 0; i < CrashSignalCount; ++i) {
    struct sigaction action {};
    action.sa_handler = OnCrash;
    sigemptyset(&action.sa_mask);
    action.sa_flags = static_cast<int>(SA_RESETHAND | SA_ONSTACK);
    if (sigaction(CrashSignals[i], &action, &g_crash_previous[i]) != 0) return false;
    g_crash_caught[i] = true;
  }
  return true;
}

HandBack::~HandBack() {
  for (std::size_t i = 0; i < CrashSignalCount; ++i) {
    if (g_crash_caught[i]) sigaction(CrashSignals[i], &g_crash_previous[i], nullptr);
    g_crash_caught[i] = false;
  }
  if (g_stack_set) sigaltstack(&g_previous_stack, nullptr);
  g_stack_set = false;
  g_record.fd = -1;
}

void HandBack::ModesTaken() {
  g_record.modes_taken.store(true);
}

void HandBack::SetRestore(std::string_view bytes) {
  g_record.restore.Set(bytes);
}

void HandBack::SetKeyModes(std::string_view bytes) {
  g_record.key_modes.Set(bytes);
}

void HandBack::SetCursorStyle(std::string_view bytes) {
  g_record.cursor_style.Set(bytes);
}

HandBack::Outcome HandBack::Run(Micros write_until) {
  return HandBackNow(write_until);
}

}  // namespace quorrin
