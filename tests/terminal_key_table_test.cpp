// The key table of the terminal: the Linux console's keymap before
// terminfo's `linux` entry, which names the kernel's default strings.
#include "console/terminal/terminal_key_table.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "console/terminal/key_decoder.hpp"
#include "testing/linux_keymap_text.hpp"

namespace quorrin {
namespace {

std::vector<Key> Decode(const KeyTable& table, const std::string& bytes) {
  KeyDecoder decoder(true, table);
  std::vector<Key> out;
  decoder.Feed({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, 0, out);
  decoder.Expire(KeyDecoder::EscTimeout, out);
  return out;
}

TEST(TerminalKeyTable, TheConsolesKeymapComesBeforeTerminfo) {
  const TerminalDescription linux_entry = TerminalDescription::Load("linux", -1);
  ASSERT_TRUE(linux_entry.Found());
  std::ifstream in(std::string(QUORRIN_KEYMAPS_DIR) + "/debian-us.txt");
  const LinuxKeymap debian = LinuxKeymapFromText(in);
  const std::string f13 = "\x1b[25~";  // Debian's Shift+F1, the VT220's F13
  EXPECT_EQ(Decode(TerminalKeyTable(linux_entry, std::nullopt), f13),
            std::vector<Key>{Key::Special(86)});
  EXPECT_EQ(Decode(TerminalKeyTable(linux_entry, debian), f13), std::vector<Key>{Key::Special(84)});
  // What the keymap does not bind stays terminfo's.
  const std::string up = linux_entry.String("kcuu1").value_or("");
  EXPECT_EQ(Decode(TerminalKeyTable(linux_entry, debian), up), std::vector<Key>{Key::Special(72)});
}

}  // namespace
}  // namespace quorrin
