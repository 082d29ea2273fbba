#include "console/terminal/terminfo_parameters.hpp"

#include <gtest/gtest.h>

#include "console/terminal/terminal_description.hpp"

namespace quorrin {
namespace {

TEST(TerminfoParameters, OnlyStringsThatTakeTheNumbersPassedAreExpanded) {
  const struct {
    const char* capability;
    int count;
    bool takes;
  } cases[] = {
      {"\x1b[%p1%d q", 1, true},  // xterm's Ss
      {"\x1b[?1h\x1b=", 0, true},
      {"\x1b[%i%p1%d;%p2%dH", 2, true},                                                // cup
      {"\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m", 1, true},  // setaf
      {"%p1%'0'%+%c", 1, true},
      {"%p1%Pa%ga%:-2.2x%%", 1, true},
      {"\x1b[%p1%s q", 1, false},  // a string wanted
      {"\x1b[%p1%l q", 1, false},  // its length
      {"\x1b[%p2%d q", 1, false},  // a parameter not passed
      {"\x1b[%p0%d q", 1, false},
      {"\x1b[%p1%d q%", 1, false},  // a % at the end
      {"\x1b[%p", 1, false},
      {"\x1b[%p1%z q", 1, false},     // names nothing
      {"\x1b[%p1%999d q", 1, false},  // a huge width
      {"%{123456}%d", 0, false},
      {"%{12", 0, false},
      {"%'0", 0, false},
      {"%P", 0, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TakesOnlyNumbers(c.capability, c.count), c.takes) << c.capability + 1;
  }
}

// Each string tiparm() must not be given a number for comes back empty,
// without expanding it.
TEST(TerminfoParameters, WithParameterExpandsOnlyWhatTakesANumber) {
  EXPECT_EQ(WithParameter("\x1b[%p1%d q", 3), "\x1b[3 q");
  EXPECT_EQ(WithParameter("\x1b[%p1%s q", 3), "");
  EXPECT_EQ(WithParameter("\x1b[%p3%d q", 3), "");
}

}  // namespace
}  // namespace quorrin
