/*
 * Fills a LinuxKeymap with one request for each pairing of key and modifier, and one more for each
 * distinct function keysym met on the way. A failed request discards what was read so far, so
 * callers never see a partly filled keymap.
 */
#include "console/terminal/linux_keymap.hpp"

#if __has_include(<linux/kd.h>)
#include <linux/kd.h>
#include <sys/ioctl.h>

#include <string.h>
#include <cerrno>
#define QUORRIN_HAVE_LINUX_KD 1
#endif

namespace quorrin {

#ifdef QUORRIN_HAVE_LINUX_KD
namespace {

// ioctl(), tried again when a signal interrupts it.
template <typename Argument>
bool Ask(int fd, unsigned long request, Argument* argument) {
  while (ioctl(fd, request, argument) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

}  // namespace

std::optional<LinuxKeymap> ReadLinuxKeymap(int fd) {
  char type = 0;
  // Only the success of this request matters; the type it reports is not looked at.
  if (!Ask(fd, KDGKBTYPE, &type)) return std::nullopt;
  LinuxKeymap keymap;
  std::array<bool, 256> have_string{};
  for (int k = 0; k < PcKeyCount; ++k) {
    for (std::size_t m = 0; m < LinuxKeymap::ModCount; ++m) {
      kbentry entry{};
      entry.kb_table = LinuxKeymapTable(static_cast<KeyMod>(m));
      entry.kb_index = LinuxKeycode(static_cast<PcKey>(k));
      if (!Ask(fd, KDGKBENT, &entry)) return std::nullopt;
      keymap.keysyms[static_cast<std::size_t>(k)][m] = entry.kb_value;
      // The high byte is the keysym's type and the low byte its value: 0x0105 splits into 1 and 5.
      if (entry.kb_value >> 8 != LinuxFunctionKeysym) continue;
      const std::uint8_t value = entry.kb_value & 0xFFu;
      // Several keys or modifiers can share a function keysym, whose string is fetched once.
      if (have_string[value]) continue;
      kbsentry string{};
      string.kb_func = value;
      if (!Ask(fd, KDGKBSENT, &string)) return std::nullopt;
      const auto* bytes = reinterpret_cast<const char*>(string.kb_string);
      keymap.strings[value].assign(bytes, strnlen(bytes, sizeof string.kb_string));
      have_string[value] = true;
    }
  }
  return keymap;
}
#else
std::optional<LinuxKeymap> ReadLinuxKeymap(int) {
  return std::nullopt;  // no Linux console here
}
#endif

}  // namespace quorrin
