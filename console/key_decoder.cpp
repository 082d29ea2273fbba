// Placeholder until the decoder lands: printable ASCII only.
#include "console/key_decoder.hpp"

namespace quorrin {

KeyDecoder::KeyDecoder(bool) {}

void KeyDecoder::Feed(std::span<const std::uint8_t> bytes, Micros, std::vector<Key>& out) {
  for (std::uint8_t b : bytes) out.push_back(Key::Char(b == 127 ? std::uint8_t{8} : b));
}

void KeyDecoder::Expire(Micros, std::vector<Key>&) {}

std::optional<Micros> KeyDecoder::Deadline() const { return std::nullopt; }

}  // namespace quorrin
