// The start-up and memory baseline: opens the terminal as the game does,
// writes one byte, and waits for a line so that its memory can be read.
#include <fcntl.h>
#include <unistd.h>

int main() {
  const int fd = open("/dev/tty", O_RDWR | O_CLOEXEC);
  if (fd < 0) return 1;
  if (write(fd, "x", 1) != 1) return 1;
  char line[16];
  return read(fd, line, sizeof line) > 0 ? 0 : 1;
}
