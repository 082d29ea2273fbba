// The key-to-echo baseline: the least a program can do to echo a key. It
// puts /dev/tty in the game's raw modes, writes '>' when ready, then writes
// back every byte it reads until it reads 'q'.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

int main() {
  const int fd = open("/dev/tty", O_RDWR | O_CLOEXEC);
  if (fd < 0) return 1;
  termios saved{};
  if (tcgetattr(fd, &saved) != 0) return 1;
  termios raw = saved;
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP | INPCK);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(fd, TCSANOW, &raw);
  if (write(fd, ">", 1) != 1) return 1;
  char buffer[64];
  bool quit = false;
  while (!quit) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) quit = quit || buffer[i] == 'q';
    if (write(fd, buffer, static_cast<size_t>(n)) != n) break;
  }
  tcsetattr(fd, TCSANOW, &saved);
  return 0;
}
