#include "console/terminal/terminal_device.hpp"

#include <fcntl.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>
#include <utility>

#include "console/terminal/colour_depth.hpp"
#include "console/terminal/hang_up.hpp"
#include "console/terminal/linux_keymap.hpp"
#include "console/terminal/start_question.hpp"
#include "console/terminal/terminal_description.hpp"
#include "console/terminal/terminal_key_table.hpp"
#include "console/terminal/wait/deadline_wait.hpp"
#include "console/terminal/wait/monotonic_clock.hpp"
#include "console/terminal/write_fully.hpp"

namespace quorrin {
namespace {

// EIO from a terminal that is still there: the program runs in a process
// group the kernel will not let touch it (an orphaned background group).
constexpr const char* BackgroundJobMessage =
    "cannot take the terminal: this is a background job that no shell can bring to the "
    "foreground; start the game in the foreground";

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

// The terminal is there, but another process group is in its foreground. A
// terminal that hung up answers no tcgetpgrp().
bool InBackground(int fd) {
  const pid_t foreground = tcgetpgrp(fd);
  return foreground >= 0 && foreground != getpgrp();
}

bool LocaleIsUtf8() {
  std::setlocale(LC_CTYPE, "");
  const std::string_view codeset = nl_langinfo(CODESET);
  return codeset == "UTF-8" || codeset == "utf8";
}

std::optional<Micros> Earliest(std::optional<Micros> a, std::optional<Micros> b) {
  if (!a) return b;
  if (!b) return a;
  return std::min(*a, *b);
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
  std::unique_ptr<TerminalDevice> device(
      new TerminalDevice(fd, found, utf8, options, description, IsLinuxConsole(term)));
  if (!device->hand_back_.CatchCrashes() || !device->signals_.Install()) {
    error = std::string("cannot set up signal handling: ") + std::strerror(errno);
    return nullptr;
  }
  // The one wait is select(), which names descriptors below FD_SETSIZE only.
  if (fd >= FD_SETSIZE || device->signals_.ReadFd() >= FD_SETSIZE) {
    error = "too many files are open to wait for the terminal";
    return nullptr;
  }
  AskForPreciseWakeUps();
  device->ReadSize();
  // The modes first: a terminal that cannot be had is left untouched.
  if (const int failed = device->SetModes(RawModes(found)); failed != 0) {
    if (IsHangUpError(failed) && InBackground(fd)) {
      error = BackgroundJobMessage;
      return nullptr;
    }
    if (IsHangUpError(failed)) device->HangUp();
    error = std::string("cannot set the modes of /dev/tty: ") + std::strerror(failed);
    return nullptr;
  }
  device->hand_back_.ModesTaken();
  device->AskAtStart(options, term, description);
  device->TakeTerminal();
  return device;
}

TerminalDevice::TerminalDevice(int fd, const termios& found, bool utf8, RenderOptions options,
                               const TerminalDescription& description, bool linux_console)
    : fd_(fd),
      found_(found),
      renderer_(options),
      key_modes_(description, linux_console),
      hand_back_(fd, found),
      decoder_(utf8, TerminalKeyTable(description, ReadLinuxKeymap(fd))) {}

TerminalDevice::~TerminalDevice() {
  HandBackBy(leave_by_ ? *leave_by_ : Now() + EndWait);
  signals_.Uninstall();
  close(fd_);
}

void TerminalDevice::AskAtStart(RenderOptions options, const std::string& term,
                                const TerminalDescription& description) {
  const bool may_ask = MayAskAtStart(term, description);
  // Without colours there is no backdrop to choose, and no reason to ask.
  const bool background = may_ask && options.colours != ColourMode::None;
  const bool cursor_style = may_ask && key_modes_.SetsCursorStyle();
  const bool inside_screen = InsideGnuScreen(std::getenv("STY"), std::getenv("TMUX"));
  const std::string question = StartQuestion(background, cursor_style, inside_screen);
  const TerminalReplies before = decoder_.Replies();
  if (!question.empty()) {
    // A terminal that does not take the question soon is not asked.
    const Micros bound = Now() + StartAnswerBound;
    std::string_view rest = question;
    const WriteResult written = WriteFully(fd_, rest, -1, bound);
    if (written.outcome == WriteResult::Outcome::HungUp) HangUp();
    if (written.outcome == WriteResult::Outcome::Failed) Fail(written.call, written.error);
    // The fence comes last: until its answer, the others' rest may be on
    // its way.
    const auto answered = [&] {
      return decoder_.Replies().device_attributes > before.device_attributes;
    };
    if (written.outcome == WriteResult::Outcome::Written) {
      // An answer begun by the bound is awaited to its end, however slowly
      // its bytes come; one whose rest does not come in time is dropped.
      decoder_.AwaitAnswers(true);
      while (!answered() && (Now() < bound || decoder_.Deadline())) {
        Block(Now() < bound ? std::optional<Micros>(bound) : std::nullopt);
        Gather();
      }
      decoder_.AwaitAnswers(false);
    }
  }
  const TerminalReplies& replies = decoder_.Replies();
  std::optional<Rgb> measured;
  if (replies.backgrounds > before.backgrounds) measured = replies.background;
  std::optional<int> style;
  if (replies.cursor_styles > before.cursor_styles) style = replies.cursor_style;
  cursor_style_hand_back_ = key_modes_.CursorStyleHandBack(style);
  if (options.colours == ColourMode::None) return;
  options.backdrop = BackdropFor(ChooseBackground(measured, term, std::getenv("COLORFGBG")));
  renderer_ = Renderer(options);
}

void TerminalDevice::TakeTerminal() {
  if (const int error = SetModes(RawModes(found_)); error != 0) Fail("tcsetattr", error);
  hand_back_.ModesTaken();
  WriteAll(key_modes_taken_ ? key_modes_.Reassert() : key_modes_.Take());
  key_modes_taken_ = true;
  hand_back_.SetKeyModes(key_modes_.HandBack());
  hand_back_.SetCursorStyle(cursor_style_hand_back_);
}

int TerminalDevice::SetModes(const termios& modes) {
  int interrupted = 0;
  while (tcsetattr(fd_, TCSANOW, &modes) != 0) {
    if (errno != EINTR) return errno;
    CollectSignals();
    if (arrived_.terminating != 0) Die(arrived_.terminating);
    if (arrived_.job == ArrivedSignals::Job::Stop) {
      // SIGTTOU: the program is in the background. Stopped as its default
      // action would stop it, nothing of the terminal taken yet, it tries
      // again once continued.
      arrived_.job = ArrivedSignals::Job::None;
      signals_.StopHere();
      continue;
    }
    if (++interrupted == HandBack::MaxInterruptedTries) return EINTR;
  }
  return 0;
}

int TerminalDevice::HandBackBy(Micros write_until) {
  std::string restore;
  renderer_.Restore(restore);
  hand_back_.SetRestore(restore);
  const HandBack::Outcome outcome = hand_back_.Run(write_until);
  // Bytes the terminal did not take left its key modes the program's: taken
  // again, they must not save the program's setting over the terminal's.
  key_modes_taken_ = key_modes_taken_ && !outcome.written;
  return outcome.modes_error;
}

void TerminalDevice::NoteRestore() {
  std::string restore;
  renderer_.RestoreBytes(restore);
  hand_back_.SetRestore(restore);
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

// --- The one loop -------------------------------------------------------------

void TerminalDevice::Wait(std::optional<Micros> deadline, Events& events) {
  Gather();
  while (!Deliver(events)) {
    if (deadline && *deadline <= Now()) return;
    Block(deadline);
    Gather();
  }
}

void TerminalDevice::Block(std::optional<Micros> deadline) {
  Woken woken;
  if (!BlockUntil(fd_, Readiness::Read, signals_.ReadFd(), Earliest(deadline, decoder_.Deadline()),
                  woken)) {
    Fail("pselect", errno);
  }
}

void TerminalDevice::Gather() {
  HandleSignals();
  ReadInput();
  // A lone Esc becomes a key once its time is up, judged by the time now.
  if (decoder_.Deadline()) {
    decoded_.clear();
    decoder_.Expire(Now(), decoded_);
    for (const Key& key : decoded_) {
      if (keys_.size() < KeyCapacity) keys_.push_back(key);
    }
  }
}

bool TerminalDevice::Deliver(Events& events) {
  bool any = false;
  if (break_pending_) {
    break_pending_ = false;
    events.OnBreak();
    any = true;
  }
  if (redraw_pending_) {
    redraw_pending_ = false;
    ReadSize();
    renderer_.Invalidate();
    events.OnResize(columns_, rows_);
    any = true;
  }
  if (!keys_.empty()) {
    // Swapped out first: a key's handling may wait for more. The two
    // buffers trade places and keep their room, so a flood of keys costs
    // no allocation a delivery.
    std::vector<Key> keys = std::move(spare_keys_);
    keys.clear();
    keys.swap(keys_);
    for (const Key& key : keys) events.OnKey(key);
    spare_keys_ = std::move(keys);
    any = true;
  }
  return any;
}

bool TerminalDevice::ReadInput() {
  bool any = false;
  std::uint8_t buffer[4096];
  while (true) {
    const ssize_t n = read(fd_, buffer, sizeof buffer);
    if (n > 0) {
      any = true;
      const Micros at = Now();
      const auto bytes = std::span<const std::uint8_t>(buffer, static_cast<std::size_t>(n));
      if (observe_input_) observe_input_(bytes, at);
      decoded_.clear();
      decoder_.Feed(bytes, at, decoded_);
      for (const Key& key : decoded_) {
        if (keys_.size() < KeyCapacity) keys_.push_back(key);
      }
      continue;
    }
    // A signal is seen by the loop first: reading again from the background
    // would only raise SIGTTIN again.
    if (n < 0 && errno == EINTR) return any;
    if (n < 0 && errno == EAGAIN) return any;
    if (n == 0) HangUp();  // end of file: the terminal is gone
    Fail("read", errno);
  }
}

void TerminalDevice::HandleSignals() {
  // Signals that arrive while stopped (a shell's kill of a stopped job
  // sends the signal, then SIGCONT) are seen once continued, so keep
  // looking until nothing more has arrived.
  while (true) {
    CollectSignals();
    if (!arrived_.Any()) return;
    const ArrivedSignals arrived = std::exchange(arrived_, {});
    if (arrived.terminating != 0) Die(arrived.terminating);
    if (arrived.interrupt) break_pending_ = true;
    if (arrived.job == ArrivedSignals::Job::Stop) {
      Suspend();
      redraw_pending_ = true;
    } else if (arrived.job == ArrivedSignals::Job::Continue) {
      // Stopped by something other than Ctrl-Z: the shell may have
      // changed the modes and drawn over the screen meanwhile.
      TakeTerminal();
      redraw_pending_ = true;
    }
    if (arrived.resized) redraw_pending_ = true;
  }
}

void TerminalDevice::CollectSignals() {
  arrived_.Add(signals_.Take());
  if (arrived_.interrupt || arrived_.terminating != 0) Leave();
}

void TerminalDevice::Suspend() {
  HandBackBy(Now() + HandBackWait);
  // A break (or an end) that came meanwhile is acted on instead of the
  // stop: stopped, the program could not end before it is continued.
  CollectSignals();
  if (!break_pending_ && !arrived_.interrupt && arrived_.terminating == 0) {
    // The last job-control signal decides: a stop that came during the
    // hand-back is answered by this one (kept, it would stop the program
    // again as soon as it is continued), a continue cancels it.
    const bool continued = arrived_.job == ArrivedSignals::Job::Continue;
    arrived_.job = ArrivedSignals::Job::None;
    if (!continued) signals_.StopHere();
  }
  TakeTerminal();
}

// --- Output --------------------------------------------------------------------

void TerminalDevice::Show(const ScreenModel& model) {
  out_.clear();
  if (model.Columns() == columns_ && model.Rows() == rows_) {
    renderer_.Render(model, out_);
  } else {
    model.ShowIn(columns_, rows_, view_);
    renderer_.Render(view_, out_);
  }
  WriteAll(out_);
  NoteRestore();
}

namespace {

// After output was dropped the terminal may be inside a sequence cut short,
// with a colour the renderer does not know of: CAN ends the sequence, and
// the colours are reset.
std::string_view Resynced(const std::string& bytes, std::string& buffer) {
  constexpr std::string_view Resync = "\x18\x1b[0m";
  buffer.assign(Resync);
  buffer += bytes;
  return buffer;
}

}  // namespace

void TerminalDevice::WriteAll(const std::string& bytes) {
  using Outcome = WriteResult::Outcome;
  std::string resynced;
  std::string_view rest = bytes;
  if (std::exchange(output_dropped_, false)) rest = Resynced(bytes, resynced);
  while (true) {
    // A blocked write wakes for signals, unless the program is leaving
    // already; then it waits only until leave_by_.
    const int wake_fd = leave_by_ ? -1 : signals_.ReadFd();
    const WriteResult result = WriteFully(fd_, rest, wake_fd, leave_by_);
    switch (result.outcome) {
      case Outcome::Written:
        return;
      case Outcome::Woken:
        if (!WriteOnAfterSignals()) return;
        continue;
      case Outcome::TimedOut:
        if (output_flushed_) {
          output_dropped_ = true;
          return;
        }
        // What the terminal has not taken yet is dropped, which may leave
        // room for these bytes; one more try, without waiting.
        tcflush(fd_, TCOFLUSH);
        output_flushed_ = true;
        rest = Resynced(bytes, resynced);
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

bool TerminalDevice::WriteOnAfterSignals() {
  CollectSignals();
  if (arrived_.terminating != 0) Die(arrived_.terminating);
  if (leave_by_) {
    // The break: the rest of this screen would only delay it.
    output_dropped_ = true;
    return false;
  }
  if (arrived_.job != ArrivedSignals::Job::None) {
    // A stop is acted on now, not once the terminal takes output again,
    // which may be never; the screen is drawn whole after it.
    output_dropped_ = true;
    renderer_.Invalidate();
    HandleSignals();
    return false;
  }
  return true;  // a new size is acted on after the write
}

// --- The ways out ----------------------------------------------------------------

void TerminalDevice::Leave() {
  if (!leave_by_) leave_by_ = Now() + HandBackWait;
}

void TerminalDevice::HangUp() {
  // Nothing can be written any more; only the modes are worth a try.
  HandBackBy(Now());
  DieOf(SIGHUP);
}

void TerminalDevice::Fail(const char* call, int error) {
  std::string message = std::string(call) + ": " + std::strerror(error);
  if (IsHangUpError(error)) {
    if (!InBackground(fd_)) HangUp();
    message = BackgroundJobMessage;
  }
  leave_by_ = Now();  // what cannot be written at once is not waited for
  HandBackBy(*leave_by_);
  throw TerminalEnd{1, std::move(message)};
}

void TerminalDevice::Die(int signal) {
  Leave();
  HandBackBy(*leave_by_);
  DieOf(signal);
}

void TerminalDevice::Exit(int status) {
  const int error = HandBackBy(leave_by_ ? *leave_by_ : Now() + EndWait);
  if (error != 0) Fail("tcsetattr", error);
  throw TerminalEnd{status, {}};
}

}  // namespace quorrin
