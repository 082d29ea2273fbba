// A small full-screen terminal program to test the harness with: it takes
// /dev/tty, reads raw keys and answers them.
//   q      restores the terminal and ends with status 0
//   x      ends with status 7, leaving the terminal in raw mode
//   f      draws "F" at the top-left and clears it again at once
//   other  writes "key N" on a line of its own
// It shows "size RxC" after a resize, and "back" when continued after
// Ctrl-Z (it restores the terminal before it stops). Ctrl-C kills it.
#include <fcntl.h>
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
volatile sig_atomic_t resized = 0;
volatile sig_atomic_t continued = 0;

void Say(const std::string& text) {
  if (write(tty, text.data(), text.size()) < 0) _exit(3);
}

void Handle(int sig, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: the key read returns to show the news
  sigaction(sig, &action, nullptr);
}

void OnWinch(int) {
  resized = 1;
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
  continued = 1;
}

}  // namespace

int main() {
  tty = open("/dev/tty", O_RDWR);
  if (tty < 0) {
    std::fprintf(stderr, "stub: cannot open /dev/tty: %s\n", std::strerror(errno));
    return 1;
  }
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
    unsigned char key = 0;
    const ssize_t n = read(tty, &key, 1);
    if (n < 0 && errno == EINTR) {
      if (resized) {
        resized = 0;
        winsize size{};
        ioctl(tty, TIOCGWINSZ, &size);
        Say("size " + std::to_string(size.ws_row) + "x" + std::to_string(size.ws_col) + "\r\n");
      }
      if (continued) {
        continued = 0;
        Say("back\r\n");
      }
      continue;
    }
    if (n <= 0) return 2;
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
