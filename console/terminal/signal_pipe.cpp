#include "console/terminal/signal_pipe.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>

namespace quorrin {
namespace {

// Every signal whose default action ends the process, except the crashes,
// which the terminal device handles apart, and SIGINT, which is the break.
constexpr std::array TerminatingSignals = {
    SIGHUP,    SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ,
#if defined(SIGIO)
    SIGIO,
#elif defined(SIGPOLL)
    SIGPOLL,
#endif
    SIGPIPE,
#if defined(SIGPWR)
    SIGPWR,
#endif
#if defined(SIGSTKFLT)
    SIGSTKFLT,
#endif
};

// SIGTTIN and SIGTTOU come when the program touches the terminal from the
// background, as in the moment between a shell taking the terminal back and
// its SIGTSTP arriving: caught, they are a stop like Ctrl-Z, so the terminal
// is handed back first instead of the kernel stopping the program as it is.
constexpr std::size_t OtherSignalCount = 6;
constexpr std::array<int, TerminatingSignals.size() + OtherSignalCount> CaughtSignals = [] {
  std::array<int, TerminatingSignals.size() + OtherSignalCount> all{SIGINT,  SIGTSTP, SIGTTIN,
                                                                    SIGTTOU, SIGCONT, SIGWINCH};
  for (std::size_t i = 0; i < TerminatingSignals.size(); ++i) {
    all[OtherSignalCount + i] = TerminatingSignals[i];
  }
  return all;
}();

using Job = ArrivedSignals::Job;

static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<Job>::is_always_lock_free,
              "the signal handler may only touch lock-free atomics");

int g_pipe[2] = {-1, -1};
// Indexed as CaughtSignals (NSIG, a bound for all signals, is not POSIX).
std::array<std::atomic<bool>, CaughtSignals.size()> g_arrived{};
std::atomic<Job> g_job{Job::None};
// A byte is in the pipe, or about to be.
std::atomic<bool> g_woken{false};
struct sigaction g_previous[CaughtSignals.size()];
bool g_installed[CaughtSignals.size()] = {};
bool g_inherited_ignored[CaughtSignals.size()] = {};

// Where `signal` is in CaughtSignals; its size for a signal not caught.
std::size_t Slot(int signal) {
  std::size_t slot = 0;
  while (slot < CaughtSignals.size() && CaughtSignals[slot] != signal) ++slot;
  return slot;
}

// pipe2() is not POSIX.1-2008: the flags are set one by one.
bool NonBlockingPipe(int fds[2]) {
  if (pipe(fds) != 0) return false;
  for (int i = 0; i < 2; ++i) {
    if (fcntl(fds[i], F_SETFL, fcntl(fds[i], F_GETFL) | O_NONBLOCK) != 0 ||
        fcntl(fds[i], F_SETFD, FD_CLOEXEC) != 0) {
      return false;
    }
  }
  return true;
}

void OnSignal(int signal) {
  const int saved_errno = errno;
  if (signal == SIGTSTP || signal == SIGTTIN || signal == SIGTTOU) {
    g_job.store(Job::Stop);
  } else if (signal == SIGCONT) {
    g_job.store(Job::Continue);
  } else if (const std::size_t slot = Slot(signal); slot < CaughtSignals.size()) {
    g_arrived[slot].store(true);
  }
  if (!g_woken.exchange(true)) {
    [[maybe_unused]] const ssize_t n = write(g_pipe[1], "", 1);
  }
  errno = saved_errno;
}

bool Arrived(int signal) {
  return g_arrived[Slot(signal)].exchange(false);
}

// Catches `signal` with OnSignal; false (errno set) if sigaction() fails.
bool Catch(int signal) {
  const std::size_t slot = Slot(signal);
  if (slot == CaughtSignals.size() || !g_installed[slot]) return true;
  struct sigaction action {};
  action.sa_handler = OnSignal;
  // A continue that interrupted the handler of a stop (or the other way
  // round) would have its job stored first and overwritten by the earlier
  // signal's: blocked meanwhile, it comes after, as it was sent.
  sigemptyset(&action.sa_mask);
  for (int job : {SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT}) sigaddset(&action.sa_mask, job);
  action.sa_flags = 0;  // no SA_RESTART: the wait must wake up
  return sigaction(signal, &action, nullptr) == 0;
}

// Sets one signal back to its disposition from before Install().
void Default(int signal) {
  const std::size_t slot = Slot(signal);
  if (slot < CaughtSignals.size() && g_installed[slot]) {
    sigaction(signal, &g_previous[slot], nullptr);
  }
}

}  // namespace

void ArrivedSignals::Add(const ArrivedSignals& later) {
  interrupt = interrupt || later.interrupt;
  if (terminating == 0) terminating = later.terminating;
  if (later.job != Job::None) job = later.job;
  resized = resized || later.resized;
}

bool SignalPipe::Install() {
  if (!NonBlockingPipe(g_pipe)) return false;
  for (std::size_t slot = 0; slot < CaughtSignals.size(); ++slot) {
    struct sigaction found {};
    if (sigaction(CaughtSignals[slot], nullptr, &found) != 0) return false;
    // A signal the parent chose to ignore (nohup, a job started without
    // job control) stays ignored; nothing is installed even for a moment.
    g_inherited_ignored[slot] = found.sa_handler == SIG_IGN;
    g_installed[slot] = !g_inherited_ignored[slot];
    if (!g_installed[slot]) continue;
    g_previous[slot] = found;
    if (!Catch(CaughtSignals[slot])) return false;
  }
  return true;
}

void SignalPipe::Uninstall() {
  for (int signal : CaughtSignals) Default(signal);
}

int SignalPipe::ReadFd() const {
  return g_pipe[0];
}

ArrivedSignals SignalPipe::Take() {
  // The pipe is emptied before the flags are looked at, and the wake-up
  // cleared in between: a signal after the emptying writes a new byte, so
  // it wakes the next wait if its flag is not seen here.
  unsigned char buffer[64];
  while (true) {
    const ssize_t n = read(g_pipe[0], buffer, sizeof buffer);
    if (n > 0 || (n < 0 && errno == EINTR)) continue;
    break;
  }
  g_woken.store(false);
  ArrivedSignals arrived;
  arrived.interrupt = Arrived(SIGINT);
  arrived.resized = Arrived(SIGWINCH);
  arrived.job = g_job.exchange(Job::None);
  for (int signal : TerminatingSignals) {
    if (Arrived(signal) && arrived.terminating == 0) arrived.terminating = signal;
  }
  return arrived;
}

void SignalPipe::StopHere() {
  // Blocked while its disposition is the default, SIGTSTP stops the
  // process once, when unblocked: a Ctrl-Z that came in between would
  // otherwise stop it first, and the raise() a second time once continued.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigset_t before;
  sigprocmask(SIG_BLOCK, &stop, &before);
  Default(SIGTSTP);
  raise(SIGTSTP);
  // A SIGCONT after the raise() discards the pending stop itself; one that
  // came just before it is seen here, and the stop is discarded as the
  // kernel would have (setting SIGTSTP ignored drops it).
  if (g_job.load() == Job::Continue) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGTSTP, &ignore, nullptr);
    Default(SIGTSTP);
  }
  sigset_t unblocked = before;
  sigdelset(&unblocked, SIGTSTP);
  sigprocmask(SIG_SETMASK, &unblocked, nullptr);  // stops here until continued
  Catch(SIGTSTP);
  sigprocmask(SIG_SETMASK, &before, nullptr);
  Job expected = Job::Continue;
  g_job.compare_exchange_strong(expected, Job::None);
}

void DieOf(int signal) {
  const std::size_t slot = Slot(signal);
  if (slot == CaughtSignals.size() || !g_inherited_ignored[slot]) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
  }
  // Ignored (or, for a signal that only stops, not ending the process).
  std::_Exit(128 + signal);
}

}  // namespace quorrin
