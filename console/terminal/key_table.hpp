// A table of the bytes one terminal sends for its keys, each with the PC
// key it stands for. The table is filled
// from the terminal's description; the decoder looks sequences up in it
// before its own knowledge of the common VT forms.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "console/key.hpp"
#include "console/pc_keys.hpp"

namespace quorrin {

struct KeyBinding {
  std::string bytes;
  Key key;
};

class KeyTable {
 public:
  // Longer sequences are left out of the table.
  static constexpr std::size_t MaxLength = 16;

  KeyTable() = default;
  // Only escape sequences are taken (ESC and at least one more byte), so
  // typed text can never be mistaken for a key. Where two bindings have the
  // same bytes the first wins: the terminal cannot tell the two keys apart,
  // so the caller lists the plain keys first.
  explicit KeyTable(std::vector<KeyBinding> bindings);

  bool Empty() const { return bindings_.empty(); }
  std::size_t Size() const { return bindings_.size(); }

  struct Match {
    bool exact = false;   // the bytes are a binding's; `key` is its key
    bool longer = false;  // some binding starts with the bytes and goes on
    Key key;
  };
  Match Look(std::span<const std::uint8_t> bytes) const;

 private:
  std::vector<KeyBinding> bindings_;  // sorted by bytes
};

}  // namespace quorrin
