// The waitable timer the Windows device waits on for its deadlines. It asks
// for a high-resolution timer, which wakes within a fraction of a
// millisecond instead of at the system's next tick (15.6 ms by default);
// where the system refuses that, it falls back to a plain one.
#pragma once

#include <windows.h>

#include <cstdint>

namespace quorrin {

// CreateWaitableTimerExW's signature, so that tests can see what is asked.
using CreateTimerCall = HANDLE(WINAPI*)(LPSECURITY_ATTRIBUTES, LPCWSTR, DWORD, DWORD);

class DeadlineTimer {
 public:
  // Invalid (Valid() false) when no timer at all can be made.
  explicit DeadlineTimer(CreateTimerCall create = &CreateWaitableTimerExW);
  ~DeadlineTimer();
  DeadlineTimer(const DeadlineTimer&) = delete;
  DeadlineTimer& operator=(const DeadlineTimer&) = delete;

  bool Valid() const { return handle_ != nullptr; }
  bool HighResolution() const { return high_resolution_; }
  HANDLE Handle() const { return handle_; }

  // Arms the timer to fire `micros` from now (at least 1 µs).
  bool Arm(std::int64_t micros);

 private:
  HANDLE handle_ = nullptr;
  bool high_resolution_ = false;
};

}  // namespace quorrin
