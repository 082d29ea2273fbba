#include "console/terminal/signal_pipe.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstddef>

namespace quorrin {
namespace {

constexpr std::array CaughtSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT, SIGWINCH};

int g_pipe[2] = {-1, -1};
// Indexed as CaughtSignals (NSIG, a bound for all signals, is not POSIX).
struct sigaction g_previous[CaughtSignals.size()];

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
  const auto byte = static_cast<unsigned char>(signal);
  // A full pipe already holds a wake-up; dropping this one loses nothing
  // that the reader would act on differently, except repeats.
  [[maybe_unused]] const ssize_t n = write(g_pipe[1], &byte, 1);
  errno = saved_errno;
}

}  // namespace

bool SignalPipe::Install() {
  if (!NonBlockingPipe(g_pipe)) return false;
  for (int signal : CaughtSignals) Catch(signal);
  return true;
}

void SignalPipe::Catch(int signal) {
  const std::size_t slot = Slot(signal);
  if (slot == CaughtSignals.size()) return;
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: poll() must wake up
  struct sigaction previous {};
  sigaction(signal, &action, &previous);
  // Keep the disposition from before the program caught it, not our own.
  if (previous.sa_handler == OnSignal) return;
  g_previous[slot] = previous;
  // A signal the parent chose to ignore (a job started without job
  // control, say) stays ignored.
  if (previous.sa_handler == SIG_IGN) sigaction(signal, &previous, nullptr);
}

void SignalPipe::Default(int signal) {
  const std::size_t slot = Slot(signal);
  if (slot < CaughtSignals.size()) sigaction(signal, &g_previous[slot], nullptr);
}

void SignalPipe::Uninstall() {
  for (int signal : CaughtSignals) Default(signal);
}

int SignalPipe::ReadFd() const {
  return g_pipe[0];
}

std::vector<int> SignalPipe::Take() {
  std::vector<int> signals;
  unsigned char buffer[64];
  while (true) {
    const ssize_t n = read(g_pipe[0], buffer, sizeof buffer);
    if (n > 0) {
      for (ssize_t i = 0; i < n; ++i) signals.push_back(buffer[i]);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return signals;
  }
}

bool IsTerminating(int signal) {
  return signal == SIGTERM || signal == SIGHUP || signal == SIGQUIT;
}

}  // namespace quorrin
