// Preloaded before libfaketime in a program started at a fixed time of day.
// libfaketime moves every absolute timer by the distance between the faked
// and the real time of day, as if each ran on the realtime clock; the
// program's timers run on the monotonic clock, which stays real, so they go
// to the kernel unchanged.
#include <sys/syscall.h>
#include <sys/timerfd.h>
#include <unistd.h>

extern "C" int timerfd_settime(int fd, int flags, const itimerspec* new_value,
                               itimerspec* old_value) {
  return static_cast<int>(syscall(SYS_timerfd_settime, fd, flags, new_value, old_value));
}
