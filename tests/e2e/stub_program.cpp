// A small full-screen terminal program to test the harness with: it takes
// /dev/tty, reads raw keys and answers them.
//   q      restores the terminal and ends with status 0
//   x      ends with status 7, leaving the terminal in raw mode
//   f      draws "F" at the top-left and clears it again at once
//   other  writes "key N" on a line of its own
// It shows "size RxC" after a resize, and "back" when continued after
// Ctrl-Z (it restores the terminal before it stops). Ctrl-C kills it.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

int tty = -1;
termios saved{};
termios raw{};
int news[2] = {-1, -1};  // self-pipe: the signal handlers' news for the main loop

void Tell(char what) {
  if (write(news[1], &what, 1) < 0) _exit(4);
}

void Say(const std::string& text) {
  if (write(tty, text.data(), text.size()) < 0) _exit(3);
}

void Handle(int sig, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(sig, &action, nullptr);
}

void OnWinch(int) {
  Tell('w');
}

void OnStop(int) {
  tcsetattr(tty, TCSANOW, &saved);
  signal(SIGTSTP, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);
  // Continued.
  Handle(SIGTSTP, OnStop);
  tcsetattr(tty, TCSANOW, &raw);
  Tell('c');
}

}  // namespace

int main() {
  tty = open("/dev/tty", O_RDWR);
  if (tty < 0) {
    std::fprintf(stderr, "stub: cannot open /dev/tty: %s\n", std::strerror(errno));
    return 1;
  }
  if (pipe(news) < 0) return 5;
  tcgetattr(tty, &saved);
  raw = saved;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(tty, TCSANOW, &raw);
  Handle(SIGWINCH, OnWinch);
  Handle(SIGTSTP, OnStop);
  Say("\x1b[32mready\x1b[m\r\n");
  for (;;) {
    pollfd fds[2] = {{tty, POLLIN, 0}, {news[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) continue;  // EINTR
    if (fds[1].revents != 0) {
      char what = 0;
      if (read(news[0], &what, 1) != 1) return 6;
      if (what == 'w') {
        winsize size{};
        ioctl(tty, TIOCGWINSZ, &size);
        Say("size " + std::to_string(size.ws_row) + "x" + std::to_string(size.ws_col) + "\r\n");
      } else {
        Say("back\r\n");
      }
      continue;
    }
    unsigned char key = 0;
    if (read(tty, &key, 1) != 1) return 2;
    switch (key) {
      case 'q':
        tcsetattr(tty, TCSANOW, &saved);
        return 0;
      case 'x':
        return 7;
      case 'f':
        Say("\x1b[HF");
        Say("\x1b[H\x1b[2J");
        break;
      default:
        Say("key " + std::to_string(key) + "\r\n");
    }
  }
}
