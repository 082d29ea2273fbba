/*
 * Keeps a terminal's key sequences in a sorted vector without duplicates, so that one binary
 * search tells both whether the bytes are a key and whether more bytes could still make one.
 */
#include "console/terminal/key_table.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

namespace quorrin {
namespace {

std::string_view View(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

KeyTable::KeyTable(std::vector<KeyBinding> bindings) {
  for (KeyBinding& binding : bindings) {
    const std::string& b = binding.bytes;
    if (b.size() < 2 || b.size() > MaxLength || b[0] != '\x1b') continue;
    const auto at = std::lower_bound(
        bindings_.begin(), bindings_.end(), b,
        [](const KeyBinding& have, const std::string& bytes) { return have.bytes < bytes; });
    if (at != bindings_.end() && at->bytes == b) continue;  // the first one stays
    // `b` refers to the string moved away here, so nothing may read it afterwards.
    bindings_.insert(at, std::move(binding));
  }
}

KeyTable::Match KeyTable::Look(std::span<const std::uint8_t> bytes) const {
  Match match;
  const std::string_view wanted = View(bytes);
  // Empty input lands on the first binding: never exact, but longer unless the table is empty.
  auto at = std::lower_bound(
      bindings_.begin(), bindings_.end(), wanted,
      [](const KeyBinding& have, std::string_view w) { return std::string_view(have.bytes) < w; });
  if (at != bindings_.end() && at->bytes == wanted) {
    match.exact = true;
    match.key = at->key;
    // With ESC O and ESC O P both bound, looking up ESC O steps on to ESC O P and reports exact
    // and longer together.
    ++at;
  }
  // Sorted, so the bindings that extend the bytes come right after them.
  match.longer = at != bindings_.end() && std::string_view(at->bytes).starts_with(wanted);
  return match;
}

}  // namespace quorrin
