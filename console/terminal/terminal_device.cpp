#include "console/terminal/terminal_device.hpp"

#include <fcntl.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>
#include <utility>

#include "console/terminal/colour_depth.hpp"
#include "console/terminal/hang_up.hpp"
#include "console/terminal/linux_keymap.hpp"
#include "console/terminal/terminal_description.hpp"
#include "console/terminal/terminal_key_table.hpp"
#include "console/terminal/write_fully.hpp"
#include "console/wait/monotonic_clock.hpp"

namespace quorrin {
namespace {

// For the crash handler, which may only use async-signal-safe calls.
int g_crash_fd = -1;
termios g_crash_modes;
// The key modes' hand-back, copied where the handler can reach it.
char g_crash_key_modes[128];
std::size_t g_crash_key_modes_length = 0;
constexpr std::array CrashSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// Indexed as CrashSignals (NSIG, a bound for all signals, is not POSIX).
struct sigaction g_crash_previous[CrashSignals.size()];

void OnCrash(int signal) {
  if (g_crash_fd >= 0) {
    tcsetattr(g_crash_fd, TCSANOW, &g_crash_modes);
    [[maybe_unused]] const ssize_t k =
        write(g_crash_fd, g_crash_key_modes, g_crash_key_modes_length);
    constexpr char reset[] = "\x1b[0m\r\n";
    [[maybe_unused]] const ssize_t n = write(g_crash_fd, reset, sizeof reset - 1);
  }
  // Die of the signal as the program would have without us.
  for (std::size_t i = 0; i < CrashSignals.size(); ++i) {
    if (CrashSignals[i] == signal) sigaction(signal, &g_crash_previous[i], nullptr);
  }
  raise(signal);
}

void CatchCrashes(int fd, const termios& modes, const std::string& key_modes) {
  g_crash_fd = fd;
  g_crash_modes = modes;
  g_crash_key_modes_length = std::min(key_modes.size(), sizeof g_crash_key_modes);
  std::memcpy(g_crash_key_modes, key_modes.data(), g_crash_key_modes_length);
  for (std::size_t i = 0; i < CrashSignals.size(); ++i) {
    struct sigaction action {};
    action.sa_handler = OnCrash;
    sigemptyset(&action.sa_mask);
    action.sa_flags = static_cast<int>(SA_RESETHAND);
    sigaction(CrashSignals[i], &action, &g_crash_previous[i]);
  }
}

termios RawModes(const termios& found) {
  termios raw = found;
  // Keys one at a time, unechoed; Enter arrives as CR; Ctrl-S and Ctrl-Q
  // reach the program. ISIG stays on: Ctrl-C, Ctrl-Z and Ctrl-\ are signals.
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP | INPCK);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);  // the renderer's LF must not become CR LF
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

// tcsetattr(), tried again when a signal interrupts it; the errno of a
// failure, or 0.
int SetModes(int fd, const termios& modes) {
  while (tcsetattr(fd, TCSANOW, &modes) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

bool LocaleIsUtf8() {
  std::setlocale(LC_CTYPE, "");
  const std::string_view codeset = nl_langinfo(CODESET);
  return codeset == "UTF-8" || codeset == "utf8";
}

}  // namespace

std::unique_ptr<TerminalDevice> TerminalDevice::Open(std::string& error) {
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = std::string("cannot open the terminal /dev/tty: ") + std::strerror(errno);
    return nullptr;
  }
  termios found{};
  if (tcgetattr(fd, &found) != 0) {
    error = std::string("cannot read the modes of /dev/tty: ") + std::strerror(errno);
    close(fd);
    return nullptr;
  }
  const bool utf8 = LocaleIsUtf8();
  const char* term_env = std::getenv("TERM");
  const std::string term = term_env != nullptr ? term_env : "";
  const TerminalDescription description = TerminalDescription::Load(term, fd);
  // Every screen operation needs the cursor placed; a terminal that cannot
  // would print the sequences. Said before the terminal is touched.
  if (description.Found() && !description.String("cup")) {
    error =
        "this terminal (TERM=" + term + ") cannot place the cursor; run it in a terminal emulator";
    close(fd);
    return nullptr;
  }
  RenderOptions options{
      utf8, ColourDepth(description, std::getenv("NO_COLOR"), std::getenv("COLORTERM"))};
  // Without an entry, the VT fallback erases in the current colours.
  options.erase_fills = !description.Found() || description.Flag("bce");
  std::unique_ptr<TerminalDevice> device(new TerminalDevice(fd, found, utf8, options, description));
  device->waiter_ = OpenDeadlineWait(error);
  if (!device->waiter_) return nullptr;
  if (!device->signals_.Install()) {
    error = std::string("cannot set up signal handling: ") + std::strerror(errno);
    return nullptr;
  }
  CatchCrashes(fd, found, device->key_modes_.HandBack());
  device->ReadSize();
  device->TakeTerminal();
  device->ChooseBackdrop(options, term, description);
  return device;
}

void TerminalDevice::ChooseBackdrop(RenderOptions options, const std::string& term,
                                    const TerminalDescription& description) {
  // Without colours there is nothing to choose, and no reason to ask.
  if (options.colours == ColourMode::None) return;
  BackgroundChoice choice = FindBackground(
      fd_, utf8_, keys_, term, description, std::getenv("COLORFGBG"),
      InsideGnuScreen(std::getenv("STY"), std::getenv("TMUX")), [this] { return Now(); });
  if (choice.hung_up) HangUp();
  if (choice.read_error != 0) Fail("read", choice.read_error);
  early_input_ = std::move(choice.input);
  options.backdrop = BackdropFor(choice.background);
  renderer_ = Renderer(options);
}

bool TerminalDevice::DeliverEarlyInput(Events& events) {
  if (early_input_.empty()) return false;
  for (const ArrivedInput& input : early_input_) events.OnInput(input.bytes, input.at);
  early_input_.clear();
  return true;
}

TerminalDevice::TerminalDevice(int fd, const termios& saved, bool utf8, RenderOptions options,
                               const TerminalDescription& description)
    : fd_(fd),
      saved_(saved),
      utf8_(utf8),
      renderer_(options),
      key_modes_(description),
      keys_(TerminalKeyTable(description, ReadLinuxKeymap(fd))) {}

TerminalDevice::~TerminalDevice() {
  HandBack();
  signals_.Uninstall();
  close(fd_);
}

void TerminalDevice::TakeTerminal() {
  const termios raw = RawModes(saved_);
  if (const int error = SetModes(fd_, raw); error != 0) Fail("tcsetattr", error);
  WriteAll(key_modes_taken_ ? key_modes_.Reassert() : key_modes_.Take());
  key_modes_taken_ = true;
}

void TerminalDevice::HandBack() {
  out_.clear();
  renderer_.Restore(out_);
  if (key_modes_taken_) out_ += key_modes_.HandBack();
  key_modes_taken_ = false;
  WriteAll(out_);
  // At once (TCSANOW), not once the output has drained: that may be never.
  restore_error_ = SetModes(fd_, saved_);
}

void TerminalDevice::ReadSize() {
  winsize size{};
  if (ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
    columns_ = std::min<int>(size.ws_col, MaxWindowSize);
    rows_ = std::min<int>(size.ws_row, MaxWindowSize);
  } else {
    columns_ = ScreenModel::DefaultColumns;
    rows_ = ScreenModel::DefaultRows;
  }
}

Micros TerminalDevice::Now() {
  return MonotonicMicros();
}

TimeOfDay TerminalDevice::LocalTime() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  return {local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(now.tv_nsec / 10'000'000)};
}

bool TerminalDevice::ReadInput(Events& events) {
  bool any = false;
  std::uint8_t buffer[4096];
  while (true) {
    const ssize_t n = read(fd_, buffer, sizeof buffer);
    if (n > 0) {
      any = true;
      events.OnInput(std::span(buffer, static_cast<std::size_t>(n)), Now());
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return any;
    if (n == 0) HangUp();  // end of file: the terminal is gone
    Fail("read", errno);
  }
}

bool TerminalDevice::HandleSignals(Events& events) {
  bool any = false;
  bool redraw = false;
  // Signals that arrive while stopped (a shell's kill of a stopped job
  // sends the signal, then SIGCONT) are seen once continued, so keep
  // looking until nothing more has arrived.
  while (true) {
    CollectSignals();
    if (!arrived_.Any()) break;
    any = true;
    const ArrivedSignals arrived = std::exchange(arrived_, {});
    if (arrived.terminating != 0) Die(arrived.terminating);
    if (arrived.interrupt) events.OnBreak();
    if (arrived.job == ArrivedSignals::Job::Stop) {
      Suspend();
      redraw = true;
    } else if (arrived.job == ArrivedSignals::Job::Continue) {
      // Stopped by something other than Ctrl-Z: the shell may have
      // changed the modes and drawn over the screen meanwhile.
      TakeTerminal();
      redraw = true;
    }
    if (arrived.resized) redraw = true;
  }
  if (redraw) {
    ReadSize();
    renderer_.Invalidate();
    events.OnResize(columns_, rows_);
  }
  return any;
}

void TerminalDevice::CollectSignals() {
  arrived_.Add(signals_.Take());
  if (arrived_.interrupt || arrived_.terminating != 0) Leave();
}

void TerminalDevice::Suspend() {
  HandBack();
  signals_.StopHere();
  TakeTerminal();
}

void TerminalDevice::Wait(std::optional<Micros> deadline, Events& events) {
  const bool early = DeliverEarlyInput(events);
  const bool signalled = HandleSignals(events);
  if (ReadInput(events) || signalled || early) return;
  if (deadline && *deadline <= Now()) return;
  while (true) {
    DeadlineWait::Woken woken;
    if (!waiter_->Block(fd_, signals_.ReadFd(), deadline, woken)) Fail(woken.failed_call, errno);
    const bool woken_by_signal = HandleSignals(events);
    if (woken.hung_up) HangUp();
    if (ReadInput(events) || woken_by_signal) return;
    if (woken.deadline) return;
  }
}

void TerminalDevice::Show(const ScreenModel& model) {
  out_.clear();
  if (model.Columns() == columns_ && model.Rows() == rows_) {
    renderer_.Render(model, out_);
  } else {
    model.ShowIn(columns_, rows_, view_);
    renderer_.Render(view_, out_);
  }
  WriteAll(out_);
}

void TerminalDevice::WriteAll(const std::string& bytes) {
  using Outcome = WriteResult::Outcome;
  // After output was dropped the terminal may be inside a sequence cut
  // short, with a colour the renderer does not know of: CAN ends the
  // sequence, and the colours are reset.
  constexpr std::string_view Resync = "\x18\x1b[0m";
  std::string resynced;
  std::string_view rest = bytes;
  if (output_dropped_) {
    resynced = std::string(Resync) + bytes;
    rest = resynced;
    output_dropped_ = false;
  }
  while (true) {
    // A blocked write wakes for signals, unless the program is leaving
    // already; then it waits only until leave_by_.
    const int wake_fd = leave_by_ ? -1 : signals_.ReadFd();
    const WriteResult result = WriteFully(fd_, rest, wake_fd, leave_by_);
    switch (result.outcome) {
      case Outcome::Written:
        return;
      case Outcome::Woken:
        CollectSignals();
        if (arrived_.terminating != 0) Die(arrived_.terminating);
        if (leave_by_) {
          // The break: the rest of this screen would only delay it.
          output_dropped_ = true;
          return;
        }
        continue;  // anything else is acted on after the write
      case Outcome::TimedOut:
        if (output_flushed_) {
          output_dropped_ = true;
          return;
        }
        // What the terminal has not taken yet is dropped, which may leave
        // room for these bytes; one more try, without waiting.
        tcflush(fd_, TCOFLUSH);
        output_flushed_ = true;
        resynced = std::string(Resync) + bytes;
        rest = resynced;
        continue;
      case Outcome::HungUp:
        if (leave_by_) return;  // on the way out already, as it was
        HangUp();
      case Outcome::Failed:
        if (leave_by_) return;
        Fail(result.call, result.error);
    }
  }
}

void TerminalDevice::Leave() {
  if (!leave_by_) leave_by_ = Now() + HandBackWait;
}

void TerminalDevice::HangUp() {
  // Nothing can be written any more; only the modes are worth a try.
  SetModes(fd_, saved_);
  DieOf(SIGHUP);
}

void TerminalDevice::Fail(const char* call, int error) {
  if (IsHangUpError(error)) HangUp();
  failing_ = true;
  leave_by_ = Now();  // what cannot be written at once is not waited for
  HandBack();
  std::fprintf(stderr, "quorrin: %s: %s\n", call, std::strerror(error));
  std::exit(1);
}

void TerminalDevice::Die(int signal) {
  Leave();
  HandBack();
  DieOf(signal);
}

void TerminalDevice::Exit(int status) {
  HandBack();
  if (restore_error_ != 0 && !failing_) Fail("tcsetattr", restore_error_);
  std::exit(status);
}

}  // namespace quorrin
