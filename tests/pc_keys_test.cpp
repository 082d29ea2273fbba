// The codes the PC gives for the keys it decides by the modifier alone.
#include "console/pc_keys.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace quorrin {
namespace {

// Checks a mapping from a control key and one modifier to a key code. The table holds the expected
// results, built by Code and Scan, and the first test compares the mapping with every cell. The
// second covers the step before it, where held modifier flags become a single modifier.
constexpr std::optional<Key> Code(std::uint8_t c) {
  return Key::Char(c);
}
constexpr std::optional<Key> Scan(std::uint8_t s) {
  return Key::Special(s);
}
// For a combination that gives no key, such as Alt with KeypadEnter.
constexpr std::optional<Key> None = std::nullopt;

// Each key alone, with Shift, with Ctrl and with Alt.
struct Row {
  PcControlKey key;
  std::optional<Key> plain, shift, ctrl, alt;
};
const Row Table[] = {
    {PcControlKey::Enter, Code(13), Code(13), Code(10), Scan(28)},
    {PcControlKey::KeypadEnter, Code(13), Code(13), Code(10), None},
    {PcControlKey::Backspace, Code(8), Code(8), Code(127), Scan(14)},
    {PcControlKey::Tab, Code(9), Scan(15), Scan(148), Scan(165)},
    {PcControlKey::Esc, Code(27), Code(27), Code(27), Scan(1)},
    {PcControlKey::Space, Code(' '), Code(' '), Code(' '), Code(' ')},
    {PcControlKey::Keypad5, Scan(76), Scan(76), Scan(143), None},
};

TEST(PcControlKeys, EachModifierGivesThePcsCode) {
  for (const Row& row : Table) {
    // Names the row in a failure message, which otherwise shows just the two values.
    SCOPED_TRACE(static_cast<int>(row.key));
    EXPECT_EQ(PcControl(row.key, KeyMod::None), row.plain);
    EXPECT_EQ(PcControl(row.key, KeyMod::Shift), row.shift);
    EXPECT_EQ(PcControl(row.key, KeyMod::Ctrl), row.ctrl);
    EXPECT_EQ(PcControl(row.key, KeyMod::Alt), row.alt);
  }
}

TEST(PcControlKeys, AltWinsOverCtrlOverShift) {
  // The flags run shift, ctrl, alt, so each line releases the strongest modifier still held.
  EXPECT_EQ(ModFromKeys(true, true, true), KeyMod::Alt);
  EXPECT_EQ(ModFromKeys(true, true, false), KeyMod::Ctrl);
  EXPECT_EQ(ModFromKeys(true, false, false), KeyMod::Shift);
  EXPECT_EQ(ModFromKeys(false, false, false), KeyMod::None);
}

}  // namespace
}  // namespace quorrin
