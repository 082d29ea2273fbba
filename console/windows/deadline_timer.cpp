#include "console/windows/deadline_timer.hpp"

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace quorrin {

DeadlineTimer::DeadlineTimer(CreateTimerCall create) {
  // A high-resolution timer is a manual-reset one with the flag; systems
  // before Windows 10 1803 refuse the flag.
  constexpr DWORD Access = TIMER_ALL_ACCESS;
  handle_ = create(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, Access);
  if (handle_ != nullptr) {
    high_resolution_ = true;
    return;
  }
  handle_ = create(nullptr, nullptr, 0, Access);
}

DeadlineTimer::~DeadlineTimer() {
  if (handle_ != nullptr) CloseHandle(handle_);
}

bool DeadlineTimer::Arm(std::int64_t micros) {
  if (micros < 1) micros = 1;
  // Negative due times are relative, in 100 ns units: the device works the
  // time left out from its absolute deadline on the performance counter,
  // so that a change of the wall clock cannot move a deadline.
  LARGE_INTEGER due;
  due.QuadPart = -micros * 10;
  return SetWaitableTimer(handle_, &due, 0, nullptr, nullptr, FALSE) != 0;
}

}  // namespace quorrin
