// The Linux console's keymap as key table bindings, with the keymaps of real
// consoles (tests/keys/keymaps/): the kernel's own and Debian's default.
#include "console/terminal/keymap_bindings.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "console/terminal/key_decoder.hpp"
#include "testing/linux_keymap_text.hpp"

namespace quorrin {
namespace {

LinuxKeymap Fixture(const std::string& name) {
  std::ifstream in(std::string(QUORRIN_KEYMAPS_DIR) + "/" + name + ".txt");
  EXPECT_TRUE(in) << name;
  return LinuxKeymapFromText(in);
}

std::vector<Key> Decode(const LinuxKeymap& keymap, const std::string& bytes) {
  KeyDecoder decoder(true, KeyTable(LinuxKeymapBindings(keymap)));
  std::vector<Key> out;
  decoder.Feed({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, 0, out);
  decoder.Expire(KeyDecoder::EscTimeout, out);
  return out;
}

// What a key sends with a modifier under the keymap, if a string.
const std::string* Sends(const LinuxKeymap& keymap, int key, int mod) {
  const std::uint16_t keysym =
      keymap.keysyms[static_cast<std::size_t>(key)][static_cast<std::size_t>(mod)];
  if (keysym >> 8 != LinuxFunctionKeysym) return nullptr;
  const std::string& bytes = keymap.strings[keysym & 0xFFu];
  return bytes.empty() ? nullptr : &bytes;
}

class RealKeymapTest : public testing::TestWithParam<const char*> {};

// Each string gives the key that sent it; a string that several keys send
// gives the first of them, plain keys before Shift, Ctrl and Alt.
TEST_P(RealKeymapTest, EveryStringGivesTheKeyThatSendsIt) {
  const LinuxKeymap keymap = Fixture(GetParam());
  std::map<std::string, Key> first;
  std::size_t strings = 0;
  for (int mod = 0; mod < LinuxKeymap::ModCount; ++mod) {
    for (int key = 0; key < PcKeyCount; ++key) {
      const std::string* bytes = Sends(keymap, key, mod);
      if (bytes == nullptr) continue;
      ++strings;
      first.emplace(*bytes, PcSpecial(static_cast<PcKey>(key), static_cast<KeyMod>(mod)));
    }
  }
  ASSERT_GT(first.size(), 20u);  // F1..F12 and the editing keys at least
  EXPECT_EQ(LinuxKeymapBindings(keymap).size(), strings);
  for (const auto& [bytes, key] : first) {
    const std::vector<Key> got = Decode(keymap, bytes);
    ASSERT_EQ(got.size(), 1u) << bytes.substr(1);
    EXPECT_EQ(got[0], key) << bytes.substr(1) << " gave 0," << int{got[0].scan};
  }
}

INSTANTIATE_TEST_SUITE_P(Keymaps, RealKeymapTest, testing::Values("kernel", "debian-us"));

struct Case {
  const char* keymap;
  PcKey key;
  KeyMod mod;
  int scan;  // what the key's string decodes as
};

class KeymapKeyTest : public testing::TestWithParam<Case> {};

TEST_P(KeymapKeyTest, TheKeysStringDecodesAs) {
  const Case& c = GetParam();
  const LinuxKeymap keymap = Fixture(c.keymap);
  const std::string* bytes = Sends(keymap, static_cast<int>(c.key), static_cast<int>(c.mod));
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(Decode(keymap, *bytes),
            std::vector<Key>{Key::Special(static_cast<std::uint8_t>(c.scan))});
}

INSTANTIATE_TEST_SUITE_P(Keys, KeymapKeyTest,
                         testing::Values(
                             // Debian's keymap sends F13..F20 for Shift+F1..F8, which terminfo's
                             // VT220 reading would take for Shift+F3..F10.
                             Case{"debian-us", FunctionKey(1), KeyMod::Shift, 84},
                             Case{"debian-us", FunctionKey(2), KeyMod::Shift, 85},
                             Case{"debian-us", FunctionKey(3), KeyMod::Shift, 86},
                             Case{"debian-us", FunctionKey(4), KeyMod::Shift, 87},
                             Case{"debian-us", FunctionKey(5), KeyMod::Shift, 88},
                             Case{"debian-us", FunctionKey(6), KeyMod::Shift, 89},
                             Case{"debian-us", FunctionKey(7), KeyMod::Shift, 90},
                             Case{"debian-us", FunctionKey(8), KeyMod::Shift, 91},
                             Case{"debian-us", PcKey::Home, KeyMod::Ctrl, 71},  // Home's own string
                             // The kernel's keymap sends F11 and F12 for Shift+F1 and Shift+F2,
                             // and F13..F20 for Shift+F3..F10.
                             Case{"kernel", FunctionKey(1), KeyMod::Shift, 133},
                             Case{"kernel", FunctionKey(2), KeyMod::Shift, 134},
                             Case{"kernel", FunctionKey(3), KeyMod::Shift, 86},
                             Case{"kernel", FunctionKey(10), KeyMod::Shift, 93},
                             Case{"kernel", FunctionKey(5), KeyMod::None, 63},  // ESC [ [ E
                             Case{"kernel", PcKey::PgDn, KeyMod::None, 81}));

TEST(LinuxKeymap, KeysymsWithoutAStringGiveNoBinding) {
  LinuxKeymap keymap;
  keymap.keysyms[0] = {0x0100, 0x0122, 0x0500, 0x0603};  // F1, F25 (no string), a console, Up
  keymap.strings[0] = "\x1b[[A";
  const std::vector<KeyBinding> bindings = LinuxKeymapBindings(keymap);
  ASSERT_EQ(bindings.size(), 1u);
  EXPECT_EQ(bindings[0].key, PcSpecial(FunctionKey(1), KeyMod::None));
}

}  // namespace
}  // namespace quorrin
