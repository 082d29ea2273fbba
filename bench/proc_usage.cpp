/*
 * Takes one snapshot of a process's use from three places: CPU ticks from its stat file, context
 * switches and peak memory from its status file, and CPU nanoseconds from its CPU clock. The reads
 * follow one another, so the figures are not from a single instant. ReadUsage gives nullopt when
 * the stat line or the clock cannot be read; fields absent from status stay 0.
 */
#include "bench/proc_usage.hpp"

#include <time.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

namespace quorrin::bench {

std::optional<Usage> ReadUsage(pid_t pid) {
  Usage usage;
  const std::string dir = "/proc/" + std::to_string(pid);
  {
    std::ifstream stat(dir + "/stat");
    std::string text;
    if (!std::getline(stat, text)) return std::nullopt;
    // The command name may hold blanks and parentheses: fields start after
    // the last ')'. utime and stime are fields 14 and 15.
    const auto close = text.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream fields(text.substr(close + 1));
    std::string field;
    std::int64_t utime = 0;
    std::int64_t stime = 0;
    // Counting starts at 3 because the pid and the name, fields 1 and 2, lie before the cut; the
    // loop can stop once stime is read.
    for (int number = 3; number <= 15 && fields >> field; ++number) {
      if (number == 14) utime = std::stoll(field);
      if (number == 15) stime = std::stoll(field);
    }
    usage.cpu_ticks = utime + stime;
  }
  {
    std::ifstream status(dir + "/status");
    std::string line;
    while (std::getline(status, line)) {
      const auto colon = line.find(':');
      if (colon == std::string::npos) continue;
      const std::string name = line.substr(0, colon);
      std::int64_t* into = name == "voluntary_ctxt_switches"      ? &usage.voluntary_switches
                           : name == "nonvoluntary_ctxt_switches" ? &usage.involuntary_switches
                           : name == "VmHWM"                      ? &usage.peak_rss_kib
                                                                  : nullptr;
      if (into != nullptr) *into = std::stoll(line.substr(colon + 1));
    }
  }
  clockid_t clock{};
  timespec cpu{};
  if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &cpu) != 0) {
    return std::nullopt;
  }
  usage.cpu_ns = std::int64_t{cpu.tv_sec} * 1'000'000'000 + cpu.tv_nsec;
  return usage;
}

}  // namespace quorrin::bench
