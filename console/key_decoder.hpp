// Decodes the bytes a terminal sends for key presses into PC keys: a
// character code, or 0 and a scan code for a key without a character.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "console/key.hpp"

namespace quorrin {

class KeyDecoder {
 public:
  // How long an Esc waits for the rest of a sequence before it is a key.
  static constexpr Micros EscTimeout = 50'000;

  // utf8: typed text arrives as UTF-8; otherwise bytes >= 128 are Latin-1.
  explicit KeyDecoder(bool utf8 = true);

  // Feeds bytes that arrived at time `at`; appends the keys they complete.
  void Feed(std::span<const std::uint8_t> bytes, Micros at, std::vector<Key>& out);

  // Resolves a sequence left unfinished for EscTimeout or longer by `now`.
  void Expire(Micros now, std::vector<Key>& out);

  // When the unfinished sequence times out, if there is one.
  std::optional<Micros> Deadline() const;

 private:
  // ... implementation state.
};

}  // namespace quorrin
