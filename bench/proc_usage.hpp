// What a running process has used so far, read from /proc and its CPU clock.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>

namespace quorrin::bench {

struct Usage {
  std::int64_t cpu_ns = 0;     // user + system, from the process's CPU clock
  std::int64_t cpu_ticks = 0;  // utime + stime in /proc/<pid>/stat, in clock ticks
  std::int64_t voluntary_switches = 0;
  std::int64_t involuntary_switches = 0;
  std::int64_t peak_rss_kib = 0;  // VmHWM

  std::int64_t Wakeups() const { return voluntary_switches + involuntary_switches; }
};

std::optional<Usage> ReadUsage(pid_t pid);

}  // namespace quorrin::bench
