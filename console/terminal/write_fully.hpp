// Writing all of a buffer to the terminal, which is non-blocking: a full
// output queue is waited out in poll(), never spun on.
#pragma once

#include <string_view>

namespace quorrin {

// False when the terminal is gone or refuses the bytes.
bool WriteFully(int fd, std::string_view bytes);

}  // namespace quorrin
