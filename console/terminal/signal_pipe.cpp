#include "console/terminal/signal_pipe.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace quorrin {
namespace {

constexpr std::array CaughtSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT, SIGWINCH};

int g_pipe[2] = {-1, -1};
struct sigaction g_previous[NSIG];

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
  if (pipe2(g_pipe, O_NONBLOCK | O_CLOEXEC) != 0) return false;
  for (int signal : CaughtSignals) Catch(signal);
  return true;
}

void SignalPipe::Catch(int signal) {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: poll() must wake up
  struct sigaction previous {};
  sigaction(signal, &action, &previous);
  // Keep the disposition from before the program caught it, not our own.
  if (previous.sa_handler == OnSignal) return;
  g_previous[signal] = previous;
  // A signal the parent chose to ignore (a job started without job
  // control, say) stays ignored.
  if (previous.sa_handler == SIG_IGN) sigaction(signal, &previous, nullptr);
}

void SignalPipe::Default(int signal) {
  sigaction(signal, &g_previous[signal], nullptr);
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
