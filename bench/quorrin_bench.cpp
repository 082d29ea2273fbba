// Measures the game on pseudo-terminals, each figure against a baseline
// taken in the same run, and prints one table. It reports; it never fails
// on a figure (only when it cannot measure at all).
//
//   quorrin_bench [--beside OTHER_GAME] [GAME ECHO ONE_BYTE]
//
// OTHER_GAME, another build of the game (the one before a change, say),
// plays the same games beside GAME; its timing is a second table.
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "bench/device_comparison.hpp"
#include "bench/proc_usage.hpp"
#include "bench/pty_program.hpp"
#include "bench/statistics.hpp"
#include "bench/vt_cost.hpp"
#include "bench/watched_program.hpp"

namespace quorrin::bench {
namespace {

// The window for the games, the baselines and the starts that do not test another size; Bound
// relies on all of a bot's screens sharing it.
constexpr int kRows = 25;
constexpr int kColumns = 80;
constexpr int kWhite = e2e::kWhite;
constexpr int kYellow = e2e::kYellow;
constexpr int kBlue = e2e::kBlue;

// The lengths the game is expected to hold its title and an echoed key. They are subtracted from
// the measured times, so they must equal the game's own pauses or the errors shift by the
// difference.
constexpr Nanos kTitlePause = 7 * kSecond;
constexpr Nanos kRecallPause = 200 * kMilli;
// How long the bot waits after the screen clears before it types the next
// key: the game is then blocked waiting for it, as it is for a player.
constexpr Nanos kThinkTime = 10 * kMilli;
// Keys typed at the echo baseline. The game's latencies are cut to the same number before the two
// are compared.
constexpr int kEchoKeys = 200;
constexpr int kStartups = 20;

// Rows count from 1. The leading blanks are part of the match, and TimeToEnd looks for the text of
// row 7 in the raw bytes, so a change of title affects both.
const std::vector<std::pair<int, std::string>> kTitleRows = {
    {2, "                        Vorlentis PRESENTS..."},
    {3, "                    Quorrin version 1.0"},
    {7, "                             By: Tuvrest"}};
constexpr std::string_view kPrompt = "What level of speed can you handle[10 MAX].";

// --- Screen states ------------------------------------------------------------

bool TitleShown(const e2e::EmulatedScreen& screen) {
  // The cursor test makes this true only once the cursor has come to row 8, below the text, not
  // while the rows are still being written.
  return screen.Cursor() == e2e::Position{8, 1} && e2e::ShowsExactly(screen, kTitleRows);
}

// The one glyph at the top left, in `colour`, on an otherwise empty screen.
std::optional<char32_t> LoneGlyph(const e2e::EmulatedScreen& screen, int colour) {
  const e2e::Cell first = screen.At(1, 1);
  if (first.Blank() || first.fg != colour) return std::nullopt;
  // Row 1 starts at column 2, since cell (1, 1) holds the glyph itself. A single other filled
  // cell, such as the rest of a prompt, rules the screen out.
  for (int r = 1; r <= screen.Rows(); ++r) {
    for (int c = r == 1 ? 2 : 1; c <= screen.Columns(); ++c) {
      if (!screen.At(r, c).Blank()) return std::nullopt;
    }
  }
  return first.glyph;
}

// Wants the cursor back at the top left as well as no text: the screen can be empty a moment
// before the cursor arrives.
bool BlankAtHome(const e2e::EmulatedScreen& screen) {
  return screen.Cursor() == e2e::Position{1, 1} && screen.Empty();
}

// --- Statistics -----------------------------------------------------------------

double Ms(Nanos ns) {
  return static_cast<double>(ns) / static_cast<double>(kMilli);
}

// --- Fewest bytes -----------------------------------------------------------------

// The cheapest way to show a state and clear it again, remembered by the
// pen at the start and the glyph, each checked on libvterm once.
class Bound {
 public:
  // checked is true when both strings, applied to their starting states, reach the wanted ones;
  // BytesRow marks the figure otherwise.
  struct Cycle {
    std::string show;
    std::string clear;
    bool checked = false;
  };

  // The key holds both pens, the cursor and every filled cell with its colour, which is what
  // varies between a bot's screens. A 5 at the top left adds a part beginning "0:53:", cell 0 and
  // code 53. The screen size is left out, so one Bound must serve one size only.
  const Cycle& ShowAndClear(int pen_before, const ScreenState& shown, int pen_shown) {
    std::string key = std::to_string(pen_before) + ' ' + std::to_string(pen_shown) + ' ' +
                      std::to_string(shown.row) + ' ' + std::to_string(shown.column);
    for (std::size_t i = 0; i < shown.cells.size(); ++i) {
      const Look& look = shown.cells[i];
      if (look.glyph == 0) continue;
      key += ' ' + std::to_string(i) + ':' +
             std::to_string(static_cast<std::uint32_t>(look.glyph)) + ':' + std::to_string(look.fg);
    }
    auto it = cycles_.find(key);
    if (it != cycles_.end()) return it->second;
    const ScreenState blank = Blank(shown.rows, shown.columns);
    Cycle cycle;
    cycle.show = CheapestChange(blank, pen_before, shown);
    // Clearing starts from the pen that drew the glyph, not from pen_before, since showing it may
    // have changed the colour.
    cycle.clear = CheapestChange(shown, pen_shown, blank);
    cycle.checked = Reaches(blank, pen_before, shown, cycle.show) &&
                    Reaches(shown, pen_shown, blank, cycle.clear);
    // A map's nodes stay put, so the reference handed back outlives later insertions.
    return cycles_.emplace(std::move(key), std::move(cycle)).first->second;
  }

 private:
  std::map<std::string, Cycle> cycles_;
};

// --- One game played by a bot ---------------------------------------------------------

struct IdleFigure {
  double cpu_ms = 0;
  std::int64_t cpu_ticks = 0;
  std::int64_t wakeups = 0;
  double seconds = 0;
  double WakeupsPerSecond() const {
    return seconds > 0 ? static_cast<double>(wakeups) / seconds : 0;
  }
};

// What one bot plays and measures. The tables pick results by position in the list of plans: the
// first supplies drift, latency and memory, the second the idle figures.
struct GamePlan {
  int level = 9;
  int rounds = 10;
  bool measure_idle = false;
  bool read_memory = false;
  int drift_round = 0;  // 0: none
  bool light = false;   // on a light terminal, for the bytes of its rendition
};

// A light terminal: xterm's default black on white, with 16 colours so that
// the bounds' colour sequences are the ones the game sends.
TerminalSide LightTerminal() {
  return {"xterm-16color", "ffff/ffff/ffff"};
}

// Sums over many show-and-clear cycles, divided by count only in BytesRow. One unchecked bound
// makes checked false for the whole sum.
struct Bytes {
  std::size_t program = 0;
  std::size_t fewest = 0;
  std::size_t count = 0;
  bool checked = true;
  std::string program_sample;  // one cycle as the program sent it, and the bound
  std::string fewest_sample;
};

// Filled step by step during Play, so a game that stops early still carries the samples taken up
// to then beside its error. An optional left empty means the figure was not planned or not
// reached.
struct GameResult {
  GamePlan plan;
  std::string error;
  std::vector<double> digit_error_ms;
  std::optional<double> drift_ms;
  std::vector<double> key_latency_us;
  // Lone pauses, each after a wait for a key: the echo's time on screen
  // and the title's, minus the pause.
  std::vector<double> echo_error_ms;
  std::optional<double> title_error_ms;
  Bytes digit_bytes;
  Bytes key_bytes;
  std::optional<IdleFigure> title_idle;
  std::optional<IdleFigure> key_idle;
  std::int64_t peak_rss_kib = 0;
  double total_cpu_ms = 0;
};

// The caller reads the clock just after each sample, so the counters and the span cover nearly the
// same time.
IdleFigure IdleBetween(const Usage& a, const Usage& b, Nanos from, Nanos to) {
  IdleFigure f;
  f.cpu_ms = Ms(b.cpu_ns - a.cpu_ns);
  f.cpu_ticks = b.cpu_ticks - a.cpu_ticks;
  f.wakeups = b.Wakeups() - a.Wakeups();
  f.seconds = static_cast<double>(to - from) / static_cast<double>(kSecond);
  return f;
}

// Plays one game as a person would, going by the emulated screen, and times what it sees. Run owns
// the program's life, Play the course of the game, and Wait turns a timeout into a message. w_ is
// valid only while Run is executing.
class Bot {
 public:
  Bot(const std::string& game, GamePlan plan) : game_(game) { result_.plan = plan; }

  GameResult Run() {
    std::string error;
    auto program = PtyProgram::Start(game_, kRows, kColumns, error,
                                     result_.plan.light ? LightTerminal() : TerminalSide{});
    if (!program) return Fail(error);
    WatchedProgram w(std::move(program), kRows, kColumns);
    w_ = &w;
    if (!Play()) {
      if (result_.error.empty()) result_.error = "stopped";
      result_.error += "\n" + w.Screen().Dump() + "last bytes: " +
                       e2e::Visible(w.Shown().substr(w.Shown().size() -
                                                     std::min<std::size_t>(w.Shown().size(), 200)));
    }
    // Play stops after its last planned round without ending the game, so it is ended here;
    // WaitExit returns only once it is gone.
    w.Program().Signal(SIGTERM);
    w.Program().WaitExit();
    w_ = nullptr;
    return result_;
  }

 private:
  GameResult Fail(std::string what) {
    result_.error = std::move(what);
    return result_;
  }

  // Waits for done for at most timeout from now. On failure it records which step was missed, so
  // callers need only return false.
  bool Wait(const char* what, const std::function<bool()>& done, Nanos timeout) {
    if (w_->WaitFor(done, Now() + timeout)) return true;
    result_.error = std::string("level ") + std::to_string(result_.plan.level) +
                    ": gave up waiting for " + what + (w_->Ended() ? " (the game ended)" : "");
    return false;
  }

  std::optional<Usage> Sample() { return ReadUsage(w_->Program().Pid()); }

  // The order mirrors the game: title, speed prompt, level, then rounds in which round n shows n
  // digits and takes n keys back. Ten rounds therefore give 55 of each and twenty give 210. Any
  // missed step ends the play, since everything later depends on it.
  bool Play() {
    const GamePlan& plan = result_.plan;
    const auto& screen = w_->Screen();
    if (!Wait(
            "the title", [&] { return TitleShown(screen); }, 5 * kSecond))
      return false;
    const Nanos title_at = w_->MatchedAt();
    if (plan.measure_idle) {
      // The title pause, then the wait for a key, each well inside its span.
      w_->Idle(title_at + 50 * kMilli);
      // From 50 ms after the title to 100 ms before the pause ends gives a span of about 6.85 s.
      // The second span starts 200 ms after the pause should be over, when the game should be
      // waiting for a key, and lasts 5 s.
      const auto a = Sample();
      const Nanos a_at = Now();
      w_->Idle(title_at + kTitlePause - 100 * kMilli);
      const auto b = Sample();
      const Nanos b_at = Now();
      w_->Idle(title_at + kTitlePause + 200 * kMilli);
      const auto c = Sample();
      const Nanos c_at = Now();
      w_->Idle(c_at + 5 * kSecond);
      const auto d = Sample();
      const Nanos d_at = Now();
      if (a && b && c && d) {
        result_.title_idle = IdleBetween(*a, *b, a_at, b_at);
        result_.key_idle = IdleBetween(*c, *d, c_at, d_at);
      }
    }
    w_->Program().Type(" ");  // during the pause it waits in the queue
    if (!Wait(
            "the speed prompt",
            [&] {
              return screen.Cursor() == e2e::Position{2, 1} &&
                     e2e::ShowsExactly(screen, {{1, std::string(kPrompt)}});
            },
            kTitlePause + 5 * kSecond)) {
      return false;
    }
    // The key was queued before the pause ended, unless the idle wait held it.
    if (!plan.measure_idle) result_.title_error_ms = Ms(w_->MatchedAt() - title_at - kTitlePause);
    w_->Program().Type(std::to_string(plan.level) + "\r");
    if (!Wait(
            "the first clear", [&] { return BlankAtHome(screen); }, 5 * kSecond))
      return false;

    // The time each digit stays up: 100 ms at level 9, 500 ms at level 5, 1000 ms at level 0.
    // Main's baselines are chosen by the same formula.
    const Nanos pace = (1000 - 100 * plan.level) * kMilli;
    int pen = kWhite;  // the level was echoed in white
    // Learnt from the screen as the game reveals it: each round repeats the known digits and adds
    // one.
    std::vector<char32_t> sequence;
    for (int round = 1; round <= plan.rounds; ++round) {
      Nanos round_start = 0;
      Nanos round_end = 0;
      for (int i = 1; i <= round; ++i) {
        // Taken before the digit appears, so the bytes counted later include any change of colour
        // and the glyph itself.
        const std::size_t start = w_->Shown().size();
        char32_t digit = 0;
        if (!Wait(
                "a digit",
                [&] {
                  const auto g = LoneGlyph(screen, kWhite);
                  if (g) digit = *g;
                  return g.has_value();
                },
                pace + 2 * kSecond)) {
          return false;
        }
        const Nanos drawn_at = w_->MatchedAt();
        if (!Wait(
                "the digit's line end",
                [&] {
                  return LoneGlyph(screen, kWhite) && screen.Cursor() == e2e::Position{2, 1};
                },
                pace + 2 * kSecond)) {
          return false;
        }
        // The drawing is complete only when the cursor has moved to row 2; the state is copied
        // after that so that the bound has to place the cursor there too.
        const ScreenState shown = FromEmulator(screen);
        if (!Wait(
                "the digit's clear", [&] { return screen.Empty(); }, pace + 2 * kSecond))
          return false;
        // The moment the glyph vanished. The cursor may get home slightly later, which is waited
        // for separately so that it counts as bytes but not as time on screen.
        const Nanos cleared_at = w_->MatchedAt();
        if (!Wait(
                "the cursor home", [&] { return BlankAtHome(screen); }, 2 * kSecond))
          return false;
        // A digit seen in an earlier round must be the same again; in round n only the nth is new.
        if (i <= static_cast<int>(sequence.size())) {
          if (sequence[static_cast<std::size_t>(i - 1)] != digit) {
            result_.error = "a digit of the sequence changed";
            return false;
          }
        } else {
          sequence.push_back(digit);
        }
        // At level 9 a digit drawn at 0 ms and cleared at 100.2 ms gives an error of 0.2 ms; one
        // cleared early gives a negative error.
        result_.digit_error_ms.push_back(Ms(cleared_at - drawn_at - pace));
        // Must come before pen is updated: the first digit of a round after a recall starts from
        // yellow, the following ones from white.
        Count(result_.digit_bytes, start, pen, shown, kWhite);
        pen = kWhite;
        if (i == 1) round_start = drawn_at;
        round_end = cleared_at;
      }
      // From the first digit drawn to the last one cleared, less round times pace. For round 20 at
      // level 9 the ideal is 2000 ms, so 2001.5 ms is a drift of 1.5 ms. Small delays add up here
      // that a single digit's error would hide.
      if (round == plan.drift_round) result_.drift_ms = Ms(round_end - round_start - round * pace);

      for (int j = 1; j <= round; ++j) {
        w_->Idle(Now() + kThinkTime);
        const std::size_t start = w_->Shown().size();
        const char32_t digit = sequence[static_cast<std::size_t>(j - 1)];
        // Type returns the time just before its write, so the latency covers the way in, the
        // game's handling and the way back.
        const Nanos typed_at = w_->Program().Type(std::string(1, static_cast<char>(digit)));
        // An empty optional never equals the digit, so this holds only when that very key is alone
        // on the screen in yellow.
        if (!Wait(
                "an echo", [&] { return LoneGlyph(screen, kYellow) == digit; }, 2 * kSecond))
          return false;
        result_.key_latency_us.push_back(static_cast<double>(w_->MatchedAt() - typed_at) / kMicro);
        const Nanos echoed_at = w_->MatchedAt();
        if (!Wait(
                "the echo's cursor",
                [&] {
                  return LoneGlyph(screen, kYellow) && screen.Cursor() == e2e::Position{1, 2};
                },
                2 * kSecond)) {
          return false;
        }
        const ScreenState shown = FromEmulator(screen);
        if (!Wait(
                "the echo's clear", [&] { return BlankAtHome(screen); },
                kRecallPause + 2 * kSecond)) {
          return false;
        }
        // Unlike a digit's error, this one runs until the cursor is home too. Each echo follows a
        // wait for a key, so lateness cannot carry over from the previous pause.
        result_.echo_error_ms.push_back(Ms(w_->MatchedAt() - echoed_at - kRecallPause));
        Count(result_.key_bytes, start, pen, shown, kYellow);
        pen = kYellow;
      }
    }
    // Read while the game is still running, since its entries in /proc go away once it has been
    // collected.
    if (plan.read_memory) {
      if (const auto usage = Sample()) {
        result_.peak_rss_kib = usage->peak_rss_kib;
        result_.total_cpu_ms = Ms(usage->cpu_ns);
      }
    }
    return true;
  }

  // The bytes of one show-and-clear cycle since `start`, and the fewest.
  void Count(Bytes& bytes, std::size_t start, int pen_before, const ScreenState& shown,
             int pen_shown) {
    // Call it after the clear has been seen and before more output is awaited: the program's share
    // is everything shown since start. The bound stands for showing from pen_before and clearing
    // from pen_shown.
    const Bound::Cycle& fewest = bound_.ShowAndClear(pen_before, shown, pen_shown);
    const std::string program = w_->Shown().substr(start);
    bytes.program += program.size();
    bytes.fewest += fewest.show.size() + fewest.clear.size();
    bytes.checked = bytes.checked && fewest.checked;
    ++bytes.count;
    // Keep the first cycle that had to change colour: the costliest kind.
    if (bytes.program_sample.empty() && pen_before != pen_shown) {
      bytes.program_sample = e2e::Visible(program);
      bytes.fewest_sample = e2e::Visible(fewest.show) + " | " + e2e::Visible(fewest.clear);
    }
  }

  std::string game_;
  WatchedProgram* w_ = nullptr;
  GameResult result_;
  Bound bound_;
};

// --- Baselines ----------------------------------------------------------------------

// Absolute-deadline sleeps of `length`, back to back, each starting where
// the last one woke: overshoot of each, in ms. With the same 1 ns timer
// slack the game asks for.
std::vector<double> SleepOvershoots(Nanos length, int count,
                                    std::vector<Nanos>* wakeups = nullptr) {
  // The slack setting belongs to the calling thread, so it is made here, in the thread that
  // sleeps, and not once in Main.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  std::vector<double> overshoots;
  for (int i = 0; i < count; ++i) {
    const Nanos start = Now();
    const Nanos deadline = start + length;
    const timespec until{static_cast<time_t>(deadline / kSecond),
                         static_cast<long>(deadline % kSecond)};
    // A deadline given as an absolute time lets an interrupted sleep resume without growing
    // longer.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
    const Nanos end = Now();
    overshoots.push_back(Ms(end - start - length));
    // Despite the name this receives each sleep's full length, 100.05 ms for a 100 ms sleep, say,
    // not the time of waking.
    if (wakeups) wakeups->push_back(end - start);
  }
  return overshoots;
}

// The baseline's drift: 20 of the 100 ms sleeps back to back.
double ChainedSleepDrift(const std::vector<Nanos>& chained) {
  // Adds the first 20 real lengths and takes off the ideal 2000 ms: 20 sleeps of 100.05 ms give a
  // drift of 1 ms. It expects at least 20 entries from 100 ms sleeps.
  double drift = 0;
  for (std::size_t i = 0; i < 20 && i < chained.size(); ++i) drift += Ms(chained[i]);
  return drift - 20 * 100;
}

struct EchoBaseline {
  std::string error;
  std::vector<double> latency_us;
};

EchoBaseline MeasureEchoBaseline(const std::string& echo) {
  EchoBaseline result;
  std::string error;
  auto program = PtyProgram::Start(echo, kRows, kColumns, error);
  if (!program) {
    result.error = error;
    return result;
  }
  // It writes '>' once its terminal is raw; then each key comes back as is.
  std::string seen;
  while (seen.find('>') == std::string::npos) {
    // An empty result means five seconds without output, a missing one that the program ended;
    // either way there is nothing to measure.
    auto chunks = program->Read(Now() + 5 * kSecond);
    if (!chunks || chunks->empty()) {
      result.error = "the echo program did not start";
      return result;
    }
    for (const Chunk& c : *chunks) seen += c.bytes;
  }
  for (int i = 0; i < kEchoKeys; ++i) {
    // The same rhythm as the game's recall: echo, pause, clear, think.
    program->Read(Now() + kRecallPause + kThinkTime);
    const char key = static_cast<char>('0' + i % 10);
    const Nanos typed_at = program->Type(std::string(1, key));
    auto chunks = program->Read(Now() + 2 * kSecond);
    // The first chunk after the key has to hold it. The pause above has already taken any earlier
    // output, so its arrival time belongs to this key.
    if (!chunks || chunks->empty() || chunks->front().bytes.find(key) == std::string::npos) {
      result.error = "the echo program did not echo";
      return result;
    }
    result.latency_us.push_back(static_cast<double>(chunks->front().at - typed_at) / kMicro);
  }
  program->Type("q");
  program->WaitExit();
  return result;
}

// --- Start-up, memory, full redraws -----------------------------------------------------

struct StartupResult {
  std::string error;
  std::vector<double> game_ms;
  std::vector<double> minimal_ms;
  std::int64_t minimal_rss_kib = 0;
};

// Counts from the child's stamp just before exec, which leaves fork and pty set-up out. Read takes
// out the question for the background, so a chunk that held nothing else does not count as the
// first bytes.
std::optional<double> FirstBytesAfterExec(PtyProgram& program) {
  auto chunks = program.Read(Now() + 5 * kSecond);
  if (!chunks || chunks->empty()) return std::nullopt;
  return Ms(chunks->front().at - program.ExecAt());
}

// Game and one-byte writer start in turn, 20 times each, so a slow spell of the machine touches
// both. The first failure ends the series, keeping the samples so far.
StartupResult MeasureStartup(const std::string& game, const std::string& one_byte) {
  StartupResult result;
  std::string error;
  for (int i = 0; i < kStartups; ++i) {
    {
      auto program = PtyProgram::Start(game, kRows, kColumns, error);
      const auto ms = program ? FirstBytesAfterExec(*program) : std::nullopt;
      if (!ms) {
        result.error = "the game wrote nothing " + error;
        return result;
      }
      result.game_ms.push_back(*ms);
    }  // killed here
    auto program = PtyProgram::Start(one_byte, kRows, kColumns, error);
    const auto ms = program ? FirstBytesAfterExec(*program) : std::nullopt;
    if (!ms) {
      result.error = "the one-byte writer wrote nothing " + error;
      return result;
    }
    result.minimal_ms.push_back(*ms);
    // It waits for a line before it ends: its peak is final by now.
    if (const auto usage = ReadUsage(program->Pid())) {
      result.minimal_rss_kib = std::max(result.minimal_rss_kib, usage->peak_rss_kib);
    }
    program->Type("\n");
    program->WaitExit();
  }
  return result;
}

struct RedrawResult {
  std::string error;
  Bytes resize;
  Bytes resume;
};

// Covers two causes in one run, a resize and then a stop and continue. Both have to fit in the 7 s
// title pause, as the check wants the title back: each may take up to 2 s, and quiet of 200 ms
// marks its end.
RedrawResult MeasureRedraws(const std::string& game, bool light) {
  RedrawResult result;
  std::string error;
  auto program =
      PtyProgram::Start(game, kRows, kColumns, error, light ? LightTerminal() : TerminalSide{});
  if (!program) {
    result.error = error;
    return result;
  }
  WatchedProgram w(std::move(program), kRows, kColumns);
  if (!w.WaitFor([&] { return TitleShown(w.Screen()); }, Now() + 5 * kSecond)) {
    result.error = "no title";
    return result;
  }
  // Both redraws happen during the title pause, on a screen the program
  // must take as unknown. The title's last glyphs were blue.
  const auto measure = [&](Bytes& bytes, const std::function<void()>& cause) {
    const std::size_t start = w.Shown().size();
    cause();
    if (!w.WaitQuiet(200 * kMilli, Now() + 2 * kSecond) || !TitleShown(w.Screen())) {
      result.error = "the title did not come back whole:\n" + w.Screen().Dump();
      return;
    }
    const ScreenState shown = FromEmulator(w.Screen());
    const ScreenState unknown = Unknown(shown.rows, shown.columns);
    const std::string fewest = CheapestChange(unknown, kBlue, shown);
    const std::string sent = w.Shown().substr(start);
    bytes.program = sent.size();
    // On a light terminal the black under the pen is still in force, as
    // the colour is: the same bound holds.
    bytes.fewest = fewest.size();
    bytes.count = 1;
    bytes.checked = Reaches(unknown, kBlue, shown, fewest);
    bytes.program_sample = e2e::Visible(sent);
    bytes.fewest_sample = e2e::Visible(fewest);
  };
  measure(result.resize, [&] { w.Resize(30, 100); });
  measure(result.resume, [&] {
    w.Program().Signal(SIGSTOP);
    // The waits for the stopped and continued states keep SIGCONT from being sent before the stop
    // has taken hold.
    w.Program().WaitStopped();
    w.Program().Signal(SIGCONT);
    w.Program().WaitContinued();
  });
  return result;
}

// --- A window of the largest size a terminal can report --------------------------------

struct WindowSizeResult {
  std::string error;
  std::int64_t peak_rss_kib = 0;  // during the title
  double break_ms = 0;            // Ctrl-C to the end of the process
};

// The game during its title in a window of `rows` x `columns`, at start or
// (`by_resize`) after a resize from 80x25; then Ctrl-C.
WindowSizeResult MeasureWindowSize(const std::string& game, int rows, int columns, bool by_resize) {
  // Works on the raw chunks with no emulator, so a window of 65535 by 65535 costs the benchmark no
  // screen of its own.
  WindowSizeResult result;
  std::string error;
  auto program = by_resize ? PtyProgram::Start(game, kRows, kColumns, error)
                           : PtyProgram::Start(game, rows, columns, error);
  if (!program) {
    result.error = error;
    return result;
  }
  // Reads until nothing has come for a while: the title is drawn.
  const auto settle = [&] {
    // Silence of 300 ms after some output counts as drawn. No output at all, the program's end, or
    // output going on past 3 s counts as a failure.
    const Nanos deadline = Now() + 3 * kSecond;
    bool any = false;
    while (Now() < deadline) {
      const auto chunks = program->Read(Now() + 300 * kMilli);
      if (!chunks) return false;
      if (chunks->empty()) return any;
      any = true;
    }
    return false;
  };
  if (!settle()) {
    result.error = "no title";
    return result;
  }
  if (by_resize) {
    program->Resize(rows, columns);
    if (!settle()) {
      result.error = "no redraw after the resize";
      return result;
    }
  }
  // The peak is read before Ctrl-C, so it includes the redraw after a resize but not the ending.
  if (const auto usage = ReadUsage(program->Pid())) result.peak_rss_kib = usage->peak_rss_kib;
  const Nanos typed = program->Type("\x03");
  const Nanos end_by = Now() + 5 * kSecond;
  // Output is taken until the terminal closes, so that a full pty cannot hold up the game's last
  // writes.
  while (Now() < end_by && program->Read(end_by)) {
  }
  const int status = program->WaitExit();
  result.break_ms = Ms(Now() - typed);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 255) result.error = "Ctrl-C did not end it";
  return result;
}

// --- Ending with the output blocked ------------------------------------------------------

constexpr int kEndings = 10;

struct EndingResult {
  std::string error;
  // Signal (or Ctrl-C typed) to the end of the process, in ms.
  std::vector<double> sigterm_blocked_ms;
  std::vector<double> sigterm_flowing_ms;
  std::vector<double> break_blocked_ms;
  std::vector<double> break_flowing_ms;
};

// One game to the title, then ended by SIGTERM or Ctrl-C; with `blocked`,
// the terminal first stops taking output and a resize makes the game block
// writing its redraw. The time to the end, or nothing if it could not be
// measured or ended otherwise.
std::optional<double> TimeToEnd(const std::string& game, bool blocked, bool ctrl_c,
                                std::string& error) {
  auto program = PtyProgram::Start(game, kRows, kColumns, error);
  if (!program) return std::nullopt;
  std::string seen;
  // Matched in the raw bytes, gathered over several reads because the text may be split between
  // chunks.
  while (seen.find("By: Tuvrest") == std::string::npos) {
    auto chunks = program->Read(Now() + 5 * kSecond);
    if (!chunks || chunks->empty()) {
      error = "the game showed no title";
      return std::nullopt;
    }
    for (const Chunk& c : *chunks) seen += c.bytes;
  }
  // The stop has to precede the resize; otherwise the redraw might get through before the output
  // is held.
  if (blocked && !program->StopOutput()) {
    error = "cannot stop the terminal's output";
    return std::nullopt;
  }
  program->Resize(kRows + 5, kColumns + 20);
  // Time for the redraw to start (and, blocked, to block).
  program->Read(Now() + 20 * kMilli);
  // Type gives the time just before its write; for SIGTERM the clock is read just after the signal
  // is sent.
  const Nanos sent = ctrl_c ? program->Type("\x03") : (program->Signal(SIGTERM), Now());
  // Nothing is read from here on: with blocked output the game must end although its write cannot
  // finish.
  const int status = program->WaitExit();
  const Nanos ended = Now();
  program->ResumeOutput();
  // Ctrl-C should give exit status 255, while SIGTERM has to show as death by that signal, not as
  // an ordinary exit.
  const bool expected = ctrl_c ? WIFEXITED(status) && WEXITSTATUS(status) == 255
                               : WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM;
  if (!expected) {
    error = "the game did not end as expected";
    return std::nullopt;
  }
  return Ms(ended - sent);
}

EndingResult MeasureEndings(const std::string& game) {
  EndingResult result;
  for (int i = 0; i < kEndings; ++i) {
    // The four kinds take turns within each pass. Each entry names blocked, ctrl_c and the list
    // its time goes to.
    for (const auto& [blocked, ctrl_c, into] :
         {std::tuple{true, false, &result.sigterm_blocked_ms},
          std::tuple{false, false, &result.sigterm_flowing_ms},
          std::tuple{true, true, &result.break_blocked_ms},
          std::tuple{false, true, &result.break_flowing_ms}}) {
      const auto ms = TimeToEnd(game, blocked, ctrl_c, result.error);
      if (!ms) return result;
      into->push_back(*ms);
    }
  }
  return result;
}

// --- The table --------------------------------------------------------------------------

struct Row {
  std::string figure;
  std::string program;
  std::string baseline;
  std::string comparison;
  std::string goal;
  std::optional<bool> met;
};

// Fixed(2.5, 2, " B") gives "2.50 B"; Signed also writes the plus, "+2.50 B", for the difference
// column.
std::string Fixed(double value, int decimals, const char* unit = "") {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f%s", decimals, value, unit);
  return text;
}

std::string Signed(double value, int decimals, const char* unit = "") {
  char text[64];
  std::snprintf(text, sizeof text, "%+.*f%s", decimals, value, unit);
  return text;
}

void Print(const std::vector<Row>& rows) {
  std::printf("| Figure | Quorrin | Baseline | Ratio or difference | Goal | Met |\n");
  std::printf("|---|---:|---:|---:|---|---|\n");
  for (const Row& row : rows) {
    const char* met = !row.met ? "n/a" : *row.met ? "yes" : "**no**";
    std::printf("| %s | %s | %s | %s | %s | %s |\n", row.figure.c_str(), row.program.c_str(),
                row.baseline.c_str(), row.comparison.c_str(), row.goal.c_str(), met);
  }
}

Row BytesRow(const std::string& figure, const Bytes& bytes) {
  // Averages per cycle; the max keeps an empty sum from dividing by zero. With 660 bytes sent and
  // 440 needed over 55 cycles, 12 B against 8 B is a ratio of 1.5, which still meets the goal.
  const double per = static_cast<double>(bytes.program) /
                     static_cast<double>(std::max<std::size_t>(bytes.count, 1));
  const double fewest = static_cast<double>(bytes.fewest) /
                        static_cast<double>(std::max<std::size_t>(bytes.count, 1));
  const double ratio = fewest > 0 ? per / fewest : 0;
  return {figure + " (" + std::to_string(bytes.count) + ")",
          Fixed(per, 2, " B"),
          Fixed(fewest, 2, " B") + (bytes.checked ? "" : " (unchecked!)"),
          Fixed(ratio, 2, "×"),
          "≤ 1.5×",
          ratio <= 1.5};
}

// The same-run baselines for the pauses the device comparison shows.
struct PauseBaselines {
  // Points at Main's sleep lists, keyed by pace in ms. The lists are filled by threads after the
  // map is made, so it may be followed only after the join.
  std::map<int, const std::vector<double>*> digits_by_pace;
  std::vector<double> echo;
  std::vector<double> title;
};

// The two builds' games side by side: `games` and `beside`
// were played to the same plans.
DeviceComparison CompareDevices(const std::vector<GameResult>& games,
                                const std::vector<GameResult>& beside,
                                const PauseBaselines& baselines,
                                const std::vector<Nanos>& chained) {
  DeviceComparison c;
  PauseErrors echo{"Key echo on screen, a lone 200 ms pause", {}, {}, baselines.echo, {}};
  PauseErrors title{"Title on screen, a lone 7 s pause", {}, {}, baselines.title, {}};
  // The two lists match by index, since both were played from the same plans. Light games are left
  // out here: they were not played by the other build.
  for (std::size_t i = 0; i < games.size() && i < beside.size(); ++i) {
    const GameResult& t = games[i];
    const GameResult& p = beside[i];
    if (t.plan.light) continue;
    const int pace = 1000 - 100 * t.plan.level;
    // at() throws for a pace without a baseline, so a plan with a new level needs its own sleep
    // list. The trailing 1.0 is the goal, in ms, for the other build's median.
    c.pauses.push_back({"Digit on screen, level " + std::to_string(t.plan.level) + ", " +
                            std::to_string(pace) + " ms",
                        t.digit_error_ms, p.digit_error_ms, *baselines.digits_by_pace.at(pace),
                        1.0});
    echo.this_ms.insert(echo.this_ms.end(), t.echo_error_ms.begin(), t.echo_error_ms.end());
    echo.beside_ms.insert(echo.beside_ms.end(), p.echo_error_ms.begin(), p.echo_error_ms.end());
    if (t.title_error_ms) title.this_ms.push_back(*t.title_error_ms);
    if (p.title_error_ms) title.beside_ms.push_back(*p.title_error_ms);
    if (t.plan.drift_round == 20) {
      c.this_drift_ms = t.drift_ms;
      c.beside_drift_ms = p.drift_ms;
    }
    if (t.title_idle && p.title_idle) {
      c.this_title = IdleWakeups{t.title_idle->wakeups, t.title_idle->seconds};
      c.beside_title = IdleWakeups{p.title_idle->wakeups, p.title_idle->seconds};
    }
  }
  c.pauses.push_back(std::move(echo));
  c.pauses.push_back(std::move(title));
  c.baseline_drift_ms = ChainedSleepDrift(chained);
  return c;
}

}  // namespace

int Main(int argc, char** argv) {
  const char* self = argv[0];
  std::string beside_game;
  // The option has to come first. Removing its two arguments moves argv[0] on, which is why self
  // was saved before; the rest is then either no paths or exactly three.
  if (argc >= 3 && std::string_view(argv[1]) == "--beside") {
    beside_game = argv[2];
    argc -= 2;
    argv += 2;
  }
  if (argc != 1 && argc != 4) {
    std::fprintf(stderr, "usage: %s [--beside OTHER_GAME] [GAME ECHO ONE_BYTE]\n", self);
    return 2;
  }
  const std::string game = argc == 4 ? argv[1] : QUORRIN_BENCH_GAME;
  const std::string echo = argc == 4 ? argv[2] : QUORRIN_BENCH_ECHO;
  const std::string one_byte = argc == 4 ? argv[3] : QUORRIN_BENCH_ONE_BYTE;
  signal(SIGPIPE, SIG_IGN);
  const Nanos began = Now();

  // Short measurements first, alone on the machine.
  std::fprintf(stderr, "bench: start-up and redraws...\n");
  const StartupResult startup = MeasureStartup(game, one_byte);
  const RedrawResult redraws = MeasureRedraws(game, false);
  const RedrawResult light_redraws = MeasureRedraws(game, true);
  const WindowSizeResult usual_window = MeasureWindowSize(game, kRows, kColumns, false);
  const WindowSizeResult huge_window = MeasureWindowSize(game, 65535, 65535, false);
  const WindowSizeResult huge_resize = MeasureWindowSize(game, 65535, 65535, true);
  const EndingResult endings = MeasureEndings(game);

  // Then the games and the baselines side by side, so that they share the
  // machine's state.
  std::fprintf(stderr, "bench: three games and the baselines (about 80 s)...\n");
  const std::vector<GamePlan> plans = {
      {9, 20, false, true, 20},        // 210 digits, 210 keys, round 20 for the drift
      {5, 10, true, false, 0},         // 55 digits; the idle figures
      {0, 10, false, false, 0},        // 55 digits
      {9, 10, false, false, 0, true},  // 55 digits on a light terminal: its bytes
  };
  // Sized in full before the threads start: each writes to its own element, and no growth can move
  // it meanwhile.
  std::vector<GameResult> games(plans.size());
  std::vector<GameResult> beside_games(beside_game.empty() ? 0 : plans.size());
  std::vector<double> sleeps_100;
  std::vector<double> sleeps_500;
  std::vector<double> sleeps_1000;
  std::vector<Nanos> chained;
  EchoBaseline echo_baseline;
  PauseBaselines pause_baselines{
      {{100, &sleeps_100}, {500, &sleeps_500}, {1000, &sleeps_1000}}, {}, {}};
  {
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < plans.size(); ++i) {
      threads.emplace_back([&, i] { games[i] = Bot(game, plans[i]).Run(); });
    }
    // The light terminal's game is there for its bytes, which do not
    // depend on the device.
    for (std::size_t i = 0; i < beside_games.size(); ++i) {
      // The element stays default-made, with no error and no samples, so the index still matches
      // the plan.
      if (plans[i].light) continue;
      threads.emplace_back([&, i] { beside_games[i] = Bot(beside_game, plans[i]).Run(); });
    }
    // The baselines of the lone pauses serve the second table only. 210 sleeps of 200 ms take 42 s
    // and 4 of 7 s take 28 s, within the time the games need.
    if (!beside_game.empty()) {
      threads.emplace_back([&] { pause_baselines.echo = SleepOvershoots(kRecallPause, 210); });
      threads.emplace_back([&] { pause_baselines.title = SleepOvershoots(kTitlePause, 4); });
    }
    threads.emplace_back([&] { sleeps_100 = SleepOvershoots(100 * kMilli, 210, &chained); });
    threads.emplace_back([&] { sleeps_500 = SleepOvershoots(500 * kMilli, 60); });
    threads.emplace_back([&] { sleeps_1000 = SleepOvershoots(1000 * kMilli, 60); });
    threads.emplace_back([&] { echo_baseline = MeasureEchoBaseline(echo); });
    for (std::thread& t : threads) t.join();
  }

  // Missing measurements affect the exit status but not the printing: what was gathered still goes
  // into the table. Goals that are not met leave complete as it is.
  bool complete = startup.error.empty() && redraws.error.empty() && light_redraws.error.empty() &&
                  echo_baseline.error.empty() && endings.error.empty() &&
                  usual_window.error.empty() && huge_window.error.empty() &&
                  huge_resize.error.empty();
  for (const auto& [what, error] : {std::pair{"start-up", startup.error},
                                    {"redraws", redraws.error},
                                    {"light redraws", light_redraws.error},
                                    {"80x25 window", usual_window.error},
                                    {"65535x65535 window", huge_window.error},
                                    {"resize to 65535x65535", huge_resize.error},
                                    {"echo baseline", echo_baseline.error},
                                    {"endings", endings.error}}) {
    if (!error.empty()) std::fprintf(stderr, "bench: %s: %s\n", what, error.c_str());
  }
  for (const GameResult& g : games) {
    if (!g.error.empty()) {
      complete = false;
      std::fprintf(stderr, "bench: %s\n", g.error.c_str());
    }
  }
  for (const GameResult& g : beside_games) {
    if (!g.error.empty()) {
      complete = false;
      std::fprintf(stderr, "bench: the game beside: %s\n", g.error.c_str());
    }
  }

  std::vector<Row> rows;
  for (const GameResult& g : games) {
    if (g.plan.light) continue;
    const int pace = 1000 - 100 * g.plan.level;
    // Anything that is neither 100 nor 500 ms takes the 1000 ms sleeps, which suits only level 0
    // among the plans.
    const auto& base = pace == 100 ? sleeps_100 : pace == 500 ? sleeps_500 : sleeps_1000;
    const std::string label = "Digit on screen, level " + std::to_string(g.plan.level) + " (" +
                              std::to_string(pace) + " ms, " +
                              std::to_string(g.digit_error_ms.size()) + " digits): ";
    const double median = Median(g.digit_error_ms);
    const double base_median = Median(base);
    const double p99 = Percentile(g.digit_error_ms, 99);
    const double base_p99 = Percentile(base, 99);
    rows.push_back(
        {label + "median error", Fixed(median, 3, " ms"), Fixed(base_median, 3, " ms"),
         Signed(median - base_median, 3, " ms"), "within 0.3 ms of baseline",
         g.digit_error_ms.empty() ? std::nullopt : std::optional(median - base_median <= 0.3)});
    rows.push_back(
        {label + "p99 error", Fixed(p99, 3, " ms"), Fixed(base_p99, 3, " ms"),
         Signed(p99 - base_p99, 3, " ms"), "within 1 ms of baseline",
         g.digit_error_ms.empty() ? std::nullopt : std::optional(p99 - base_p99 <= 1.0)});
  }
  {
    // The first plan is the one with drift_round 20, so this index has to follow if the plans are
    // reordered.
    const GameResult& g = games[0];
    const double base_drift = ChainedSleepDrift(chained);
    const double drift = g.drift_ms.value_or(0);
    rows.push_back({"Drift over round 20, level 9: last clear vs the round's ideal schedule",
                    g.drift_ms ? Fixed(drift, 3, " ms") : "n/a", Fixed(base_drift, 3, " ms"),
                    Signed(drift - base_drift, 3, " ms"), "under 2 ms",
                    g.drift_ms ? std::optional(drift < 2.0) : std::nullopt});
    std::vector<double> keys = g.key_latency_us;
    // The 210 keys of the level 9 game become the first 200, as many as the baseline typed.
    if (keys.size() > kEchoKeys) keys.resize(kEchoKeys);
    const std::string n = std::to_string(keys.size()) + " keys";
    // The ratio, not the difference, is judged: 90 µs against a baseline of 75 µs is 1.2× and
    // meets the goal. Without keys or a usable baseline there is no verdict.
    for (const auto& [name, p] : {std::pair{"median", 50.0}, {"p99", 99.0}}) {
      const double value = p == 50.0 ? Median(keys) : Percentile(keys, p);
      const double base =
          p == 50.0 ? Median(echo_baseline.latency_us) : Percentile(echo_baseline.latency_us, p);
      const double ratio = base > 0 ? value / base : 0;
      rows.push_back({std::string("Key to echo during recall, ") + name + " (" + n + ")",
                      Fixed(value, 1, " µs"), Fixed(base, 1, " µs"), Fixed(ratio, 2, "×"),
                      "at most 1.5×",
                      keys.empty() || base <= 0 ? std::nullopt : std::optional(ratio <= 1.5)});
    }
  }
  Bytes digits;
  Bytes keys;
  Bytes light_digits;
  Bytes light_keys;
  // Sums of the dark games and of the light ones stay apart, because the two renditions need
  // different bytes. The sample kept is the first one any game of the group had.
  for (const GameResult& g : games) {
    Bytes* const digits_into = g.plan.light ? &light_digits : &digits;
    Bytes* const keys_into = g.plan.light ? &light_keys : &keys;
    for (auto [into, from] : {std::pair{digits_into, &g.digit_bytes}, {keys_into, &g.key_bytes}}) {
      into->program += from->program;
      into->fewest += from->fewest;
      into->count += from->count;
      into->checked = into->checked && from->checked;
      if (into->program_sample.empty()) {
        into->program_sample = from->program_sample;
        into->fewest_sample = from->fewest_sample;
      }
    }
  }
  rows.push_back(BytesRow("Bytes per digit shown and cleared", digits));
  rows.push_back(BytesRow("Bytes per key echoed and cleared", keys));
  rows.push_back(BytesRow("Bytes per full redraw, after a resize", redraws.resize));
  rows.push_back(BytesRow("Bytes per full redraw, after SIGSTOP + SIGCONT", redraws.resume));
  rows.push_back(BytesRow("Light terminal: bytes per digit shown and cleared", light_digits));
  rows.push_back(BytesRow("Light terminal: bytes per key echoed and cleared", light_keys));
  rows.push_back(
      BytesRow("Light terminal: bytes per full redraw, after a resize", light_redraws.resize));
  rows.push_back(BytesRow("Light terminal: bytes per full redraw, after SIGSTOP + SIGCONT",
                          light_redraws.resume));
  {
    // The second plan is the only one with measure_idle set.
    const GameResult& g = games[1];
    for (const auto& [name, idle] :
         {std::pair{"title pause", g.title_idle}, {"wait for a key", g.key_idle}}) {
      if (!idle) {
        rows.push_back({std::string("Idle, ") + name, "n/a", "0", "n/a", "", std::nullopt});
        continue;
      }
      const std::string span = " (" + Fixed(idle->seconds, 2, " s") + ")";
      rows.push_back(
          {std::string("Idle CPU time, ") + name + span,
           Fixed(idle->cpu_ms, 3, " ms") + " (" + std::to_string(idle->cpu_ticks) + " ticks)",
           "0 ms", Signed(idle->cpu_ms, 3, " ms"), "under 2 ms", idle->cpu_ms < 2.0});
      rows.push_back(
          {std::string("Idle wake-ups, ") + name + span,
           Fixed(idle->WakeupsPerSecond(), 2, "/s") + " (" + std::to_string(idle->wakeups) + ")",
           "0/s", Signed(idle->WakeupsPerSecond(), 2, "/s"), "under 5 per second",
           idle->WakeupsPerSecond() < 5.0});
    }
  }
  {
    const double ms = Median(startup.game_ms);
    const double base = Median(startup.minimal_ms);
    rows.push_back({"Start-up: exec to the title's first bytes (median of " +
                        std::to_string(startup.game_ms.size()) + ")",
                    Fixed(ms, 3, " ms"), Fixed(base, 3, " ms") + " (one-byte writer)",
                    Signed(ms - base, 3, " ms"), "under 5 ms more",
                    startup.game_ms.empty() ? std::nullopt : std::optional(ms - base < 5.0)});
    const double mib = static_cast<double>(games[0].peak_rss_kib) / 1024.0;
    const double base_mib = static_cast<double>(startup.minimal_rss_kib) / 1024.0;
    rows.push_back({"Memory: peak resident set (VmHWM) after 20 rounds", Fixed(mib, 2, " MiB"),
                    Fixed(base_mib, 2, " MiB") + " (one-byte writer)",
                    Signed(mib - base_mib, 2, " MiB"), "under 4 MiB",
                    games[0].peak_rss_kib > 0 ? std::optional(mib < 4.0) : std::nullopt});
  }

  for (const auto& [how, huge] :
       {std::pair{"at start", &huge_window}, {"after a resize", &huge_resize}}) {
    const double mib = static_cast<double>(huge->peak_rss_kib) / 1024.0;
    const double base_mib = static_cast<double>(usual_window.peak_rss_kib) / 1024.0;
    const bool measured = huge->error.empty() && usual_window.error.empty();
    rows.push_back({std::string("Window of 65535×65535 ") + how + ": peak resident set (VmHWM)",
                    Fixed(mib, 2, " MiB"), Fixed(base_mib, 2, " MiB") + " (80×25 window)",
                    Signed(mib - base_mib, 2, " MiB"), "within 1 MiB",
                    measured ? std::optional(mib - base_mib <= 1.0) : std::nullopt});
    rows.push_back(
        {std::string("Window of 65535×65535 ") + how + ": Ctrl-C to the exit",
         Fixed(huge->break_ms, 3, " ms"),
         Fixed(usual_window.break_ms, 3, " ms") + " (80×25 window)",
         Signed(huge->break_ms - usual_window.break_ms, 3, " ms"), "within 5 ms",
         measured ? std::optional(huge->break_ms - usual_window.break_ms <= 5.0) : std::nullopt});
  }

  for (const auto& [name, blocked, flowing] :
       {std::tuple{"SIGTERM", &endings.sigterm_blocked_ms, &endings.sigterm_flowing_ms},
        {"Ctrl-C", &endings.break_blocked_ms, &endings.break_flowing_ms}}) {
    // The goal is for the blocked time itself; the flowing time is there to show what blocking
    // adds.
    const double ms = Median(*blocked);
    const double base = Median(*flowing);
    rows.push_back({std::string(name) + " to exit, output blocked (median of " +
                        std::to_string(blocked->size()) + ")",
                    Fixed(ms, 3, " ms"), Fixed(base, 3, " ms") + " (output flowing)",
                    Signed(ms - base, 3, " ms"), "under 100 ms",
                    blocked->empty() ? std::nullopt : std::optional(ms < 100.0)});
  }

  char date[64];
  const std::time_t now = std::time(nullptr);
  std::strftime(date, sizeof date, "%Y-%m-%d %H:%M %Z", std::localtime(&now));
  std::printf("Quorrin benchmarks, %s, %ld cores, run took %.0f s\n\n", date,
              sysconf(_SC_NPROCESSORS_ONLN),
              static_cast<double>(Now() - began) / static_cast<double>(kSecond));
  Print(rows);
  if (!beside_game.empty()) {
    PrintDeviceComparison(CompareDevices(games, beside_games, pause_baselines, chained));
  }
  std::printf(
      "\nFewest bytes (worked out per change, checked on libvterm) against what the game sent:\n");
  // Prints one cycle of each kind in readable form. For digits and keys it is one that changed
  // colour; for redraws it is the single redraw measured.
  for (const auto& [name, bytes] :
       {std::pair<const char*, const Bytes*>{"digit shown and cleared", &digits},
        {"key echoed and cleared", &keys},
        {"redraw after a resize", &redraws.resize},
        {"redraw after SIGCONT", &redraws.resume},
        {"light terminal: key echoed and cleared", &light_keys},
        {"light terminal: redraw after a resize", &light_redraws.resize}}) {
    std::printf("  %s\n    game:   %s\n    fewest: %s\n", name, bytes->program_sample.c_str(),
                bytes->fewest_sample.c_str());
  }
  std::printf(
      "\nFor scale: the level 9 game used %.1f ms of CPU time in all (start to round 20).\n",
      games[0].total_cpu_ms);
  // 0 says that all was measured, not that all goals were met; a usage error gives 2.
  return complete ? 0 : 1;
}

}  // namespace quorrin::bench

int main(int argc, char** argv) {
  return quorrin::bench::Main(argc, argv);
}
