// How a terminal whose other end has gone answers reads and writes.
#pragma once

#include <cerrno>

namespace quorrin {

// EIO (or ENXIO on some systems): a hang-up, not a failure of the call.
inline bool IsHangUpError(int error) {
  return error == EIO || error == ENXIO;
}

}  // namespace quorrin
