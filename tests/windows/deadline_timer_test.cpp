// The Windows device's timer: it asks for a high-resolution one, falls back
// to a plain one where that is refused, and fires at its time. Wine's
// timers are fine either way, so only the set-up can show the asking.
#include "console/windows/deadline_timer.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace quorrin {
namespace {

std::vector<DWORD> asked_flags;
bool refuse_high_resolution = false;

HANDLE WINAPI RecordingCreate(LPSECURITY_ATTRIBUTES security, LPCWSTR name, DWORD flags,
                              DWORD access) {
  asked_flags.push_back(flags);
  if (refuse_high_resolution && (flags & 0x2) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return CreateWaitableTimerExW(security, name, flags, access);
}

class DeadlineTimerTest : public testing::Test {
 protected:
  void SetUp() override {
    asked_flags.clear();
    refuse_high_resolution = false;
  }
};

TEST_F(DeadlineTimerTest, AsksForAHighResolutionTimerFirst) {
  const DeadlineTimer timer(&RecordingCreate);
  ASSERT_EQ(asked_flags.size(), 1u);
  EXPECT_EQ(asked_flags[0], DWORD{0x2}) << "CREATE_WAITABLE_TIMER_HIGH_RESOLUTION";
  EXPECT_TRUE(timer.Valid());
  EXPECT_TRUE(timer.HighResolution());
}

TEST_F(DeadlineTimerTest, FallsBackToAPlainTimerWhereTheSystemRefuses) {
  refuse_high_resolution = true;
  const DeadlineTimer timer(&RecordingCreate);
  ASSERT_EQ(asked_flags.size(), 2u);
  EXPECT_EQ(asked_flags[0], DWORD{0x2});
  EXPECT_EQ(asked_flags[1], DWORD{0});
  EXPECT_TRUE(timer.Valid());
  EXPECT_FALSE(timer.HighResolution());
}

TEST_F(DeadlineTimerTest, TheSystemsTimerIsAcceptedAndFiresNoSoonerThanArmed) {
  DeadlineTimer timer;
  ASSERT_TRUE(timer.Valid());
  EXPECT_TRUE(timer.HighResolution()) << "Wine 8 and Windows 10 1803 on accept the flag";
  LARGE_INTEGER frequency, start, end;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  ASSERT_TRUE(timer.Arm(20'000));
  ASSERT_EQ(WaitForSingleObject(timer.Handle(), 10'000), WAIT_OBJECT_0);
  QueryPerformanceCounter(&end);
  const double waited_us = static_cast<double>(end.QuadPart - start.QuadPart) * 1e6 /
                           static_cast<double>(frequency.QuadPart);
  EXPECT_GE(waited_us, 20'000 - 1);
  // Armed again, it is unsignalled until its new time.
  ASSERT_TRUE(timer.Arm(5'000'000));
  EXPECT_EQ(WaitForSingleObject(timer.Handle(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
}

}  // namespace
}  // namespace quorrin
