// The keymap of the Linux virtual console, read from the kernel: which keysym
// each PC key has with each modifier, and the string of each function keysym
// among them.
#pragma once

#include <optional>

#include "console/terminal/keymap_bindings.hpp"

namespace quorrin {

// The keymap of the console on fd, or nothing where fd is no Linux virtual
// console (KDGKBTYPE fails) or the keymap cannot be read. Only reads: the
// keymap is shared by every console.
std::optional<LinuxKeymap> ReadLinuxKeymap(int fd);

}  // namespace quorrin
