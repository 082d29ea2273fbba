// Which keys are held down, from the key records read: a held key repeats
// its key-down records, and those are not new presses. Pure, so the native
// tests check it.
#pragma once

#include <bitset>
#include <cstdint>

namespace quorrin {

class HeldKeys {
 public:
  // Takes one key record's virtual key and direction; true for a key
  // pressed now, not one held since before.
  bool Record(bool down, std::uint16_t virtual_key) {
    const std::size_t key = virtual_key & 0xFF;
    if (!down) {
      held_.reset(key);
      return false;
    }
    const bool fresh = !held_.test(key);
    held_.set(key);
    return fresh;
  }

 private:
  std::bitset<256> held_;
};

}  // namespace quorrin
