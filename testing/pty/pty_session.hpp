// Runs a program on a pseudo-terminal of its own, the way a shell in a
// terminal window would, and shows what it writes on an EmulatedScreen.
//
// The pty's session leader is a tiny job-control shell forked by the
// harness: it starts the program in a process group of its own, makes that
// group the terminal's foreground group and reports every wait status
// (stopped, continued, exited) back over a pipe. Without it the program would
// be in an orphaned process group, where the kernel discards Ctrl-Z.
#pragma once

#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "console/console_device.hpp"
#include "testing/pty/emulated_screen.hpp"
#include "testing/pty/pseudo_terminal.hpp"

namespace quorrin::e2e {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

// How the emulated terminal answers the questions a program asks it.
enum class TerminalAnswers {
  LikeXterm,         // its colours (OSC 10/11), cursor style (DECRQSS) and DA1, as xterm does
  DeviceAttributes,  // DA1 and the cursor style, as terminals that keep their colours to themselves
  Nothing,           // nothing at all, as a serial line or a terminal that is not VT
};

struct StartOptions {
  int rows = 25;
  int columns = 80;
  std::vector<std::string> arguments;
  // Added to (or, with no value, removed from) the program's environment.
  // By default it gets TERM=xterm-256color and a UTF-8 locale, and none of
  // NO_COLOR, COLUMNS, LINES.
  std::vector<EnvironmentChange> environment;
  // Standard output, and error, go to these files instead of the terminal.
  std::string stdout_path;
  std::string stderr_path;
  // The size the kernel reports, {rows, columns}, where it is not the
  // emulated screen's: a window too large to emulate.
  std::optional<std::pair<int, int>> reported_size;
  // What the terminal shows before the program starts, as a shell left it.
  std::string shell_text = "$ quorrin\r\n";
  // The terminal's colours and what it answers.
  Theme theme = XtermDarkTheme();
  TerminalAnswers answers = TerminalAnswers::LikeXterm;
  // Keys the player types while the program waits for the terminal's
  // answers: the first one before the first answer, the rest before the
  // next (or all of them when the terminal would answer).
  std::string typed_while_asked;
  // Signals the program inherits as ignored, as from nohup or a shell
  // without job control.
  std::vector<int> ignored_signals;
  // The time of day the program finds, standing still (libfaketime), so
  // what it draws from the clock is known in advance; the monotonic clock
  // it waits by stays real. Unset: the real clock.
  std::optional<TimeOfDay> time_of_day;
  // Libraries preloaded into the program (LD_PRELOAD), as the fault
  // injection of testing/faults/.
  std::vector<std::string> preloaded;
};

// A program's wait status in words, e.g. "exited with status 0".
std::string DescribeStatus(int status);
// The fields in which two sets of terminal modes differ; empty when equal.
std::string DescribeModesDifference(const termios& before, const termios& after);

class Session {
 public:
  static std::unique_ptr<Session> Start(const std::string& program, StartOptions options = {});
  // Kills whatever of the program still runs.
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  const EmulatedScreen& Screen() const { return screen_; }
  pid_t Pid() const { return pid_; }

  // Types bytes on the keyboard (3 is Ctrl-C, 26 is Ctrl-Z: the line
  // discipline turns them into signals, as on a real terminal).
  void Type(std::string_view bytes);
  // Presses a key as the emulated terminal encodes it in its current modes.
  void Press(VTermKey key, VTermModifier modifiers = VTERM_MOD_NONE);
  void Signal(int signal);  // to the program, like kill(1)
  // The shell takes the terminal back first, then stops the program's
  // group: what bash does when a process around the program (an sh) stopped
  // before the program had handed the terminal back.
  void StopFromShell();
  // fg: the shell gives the program's group the terminal and continues it.
  void Foreground();
  void SignalGroup(int signal);  // to its process group, as the terminal does
  // Changes the window size: the kernel sends SIGWINCH. What the program
  // wrote before is shown first, at the old size.
  void Resize(int rows, int columns);
  // Makes the kernel report a new size (and send SIGWINCH) while the
  // emulated screen keeps its own.
  void ReportSize(int rows, int columns);
  // Closes the terminal window: the kernel hangs the terminal up, and the
  // program gets SIGHUP. Nothing can be typed or shown afterwards.
  void HangUp();
  // The terminal stops taking the program's output, as a stalled
  // connection does: its writes block (or fail with EAGAIN) until resumed.
  // What it wrote before is shown first.
  void StopOutput();
  void ResumeOutput();
  // Writes to the terminal as another program on it would (the shell
  // printing its job-control messages while the game is stopped).
  void WriteAsOtherProgram(std::string_view text);
  // Records a step of the test in the log.
  void Note(std::string_view text);

  // Shows the program's output byte by byte until `done` holds after some
  // byte, and leaves the screen at that moment (the rest stays queued for
  // the next wait). So a digit that is drawn and cleared at once is still
  // seen; and a state in the middle of one redraw counts too, so `done`
  // should describe the whole state wanted, the cursor included. Fails when
  // `timeout` passes or the program ends first.
  testing::AssertionResult WaitFor(std::string_view what, const std::function<bool()>& done,
                                   Clock::duration timeout = seconds(10));
  // Shows all output until the program has ended; its wait status.
  std::optional<int> WaitForExit(Clock::duration timeout = seconds(10));
  // Until the program has been stopped (by Ctrl-Z) / continued.
  testing::AssertionResult WaitForStop(Clock::duration timeout = seconds(10));
  testing::AssertionResult WaitForContinue(Clock::duration timeout = seconds(10));
  // Shows everything the program wrote so far.
  void CatchUp();

  // How many bytes of the program's output have been shown so far: a
  // redraw is seen as more of them.
  std::size_t BytesShown() const { return bytes_shown_; }
  // Every byte the program wrote so far, shown yet or not.
  const std::string& Received() const { return received_; }

  bool Ended() const { return status_.has_value(); }
  std::optional<int> Status() const { return status_; }

  // The terminal's modes now, and as they were before the program started.
  termios Modes() const;
  const termios& ModesAtStart() const { return modes_at_start_; }
  // The terminal's keyboard modes before the program started.
  const KeyModesState& KeyModesAtStart() const { return key_modes_at_start_; }

  // Time from the start to the arrival of the byte the last successful wait
  // stopped at.
  Clock::duration MatchedAfter() const { return matched_at_ - started_at_; }

  // The emulated screen and the timed log of what was sent and received.
  std::string Report() const;

 private:
  struct Chunk {
    Clock::time_point at;
    std::string bytes;
    std::size_t next = 0;
  };
  struct LogEntry {
    Clock::time_point at;
    char kind;  // '<' sent, '>' received, '=' answered by the terminal, '!' event, '#' step
    std::string text;
  };

  Session(int rows, int columns);
  void Launch(const std::string& program, const StartOptions& options);
  // Feeds queued output until `done` holds after a byte; true if it did.
  bool FeedQueued(const std::function<bool()>& done);
  // Blocks until output or a status report arrives or `deadline` passes.
  void ReadMore(Clock::time_point deadline);
  bool ReadOutput();
  void ReadReports();
  void HandleStatus(int status);
  bool Pump(Clock::time_point deadline, const std::function<bool()>& done);
  void WriteToMaster(std::string_view bytes, char kind);
  // What the terminal sends back on its own, as `answers_` has it.
  void Answer(std::string_view bytes);
  void AnswerOsc(std::string_view command);
  void AnswerDcs(std::string_view request);
  void TypeWhileAsked(std::size_t count);
  void Log(char kind, std::string text);

  EmulatedScreen screen_;
  int master_ = -1;
  int slave_ = -1;     // kept open: the modes stay readable after the program ends
  int reports_ = -1;   // from the job-control shell
  int commands_ = -1;  // to it
  pid_t shell_pid_ = -1;
  pid_t pid_ = -1;
  std::optional<int> status_;
  bool stopped_ = false;
  bool continued_ = false;
  bool drained_ = false;
  std::string report_buffer_;
  std::deque<Chunk> queued_;
  termios modes_at_start_{};
  KeyModesState key_modes_at_start_{};
  Clock::time_point started_at_;
  Clock::time_point matched_at_;
  Clock::time_point last_fed_at_;  // arrival of the last byte shown
  bool pressing_ = false;          // the terminal's output is a key press
  TerminalAnswers answers_ = TerminalAnswers::LikeXterm;
  std::string typed_while_asked_;
  std::size_t bytes_shown_ = 0;
  std::string received_;
  bool faked_clock_ = false;  // libfaketime was preloaded
  std::vector<LogEntry> log_;
};

// A run with no controlling terminal at all: a new session without a tty,
// standard input from /dev/null, standard output and error into pipes.
struct DetachedRun {
  std::optional<int> status;  // nothing if it had to be killed
  std::string out;
  std::string err;
};
DetachedRun RunWithoutTerminal(const std::string& program, Clock::duration timeout);

}  // namespace quorrin::e2e
