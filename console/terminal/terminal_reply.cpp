/*
 * Turns the text of a terminal's answers into values, refusing any that does not fit the expected
 * form in full. The collector gathers one string between Begin() and End(); the two parsers take
 * such a body as a view and keep no state, so only the collector depends on the order of calls.
 */
#include "console/terminal/terminal_reply.hpp"

#include <cmath>

namespace quorrin {
namespace {

// One channel: 1 to 4 hex digits, scaled by their count (f is as bright
// as ffff).
std::optional<double> Channel(std::string_view digits) {
  if (digits.empty() || digits.size() > 4) return std::nullopt;
  unsigned value = 0;
  for (const char c : digits) {
    unsigned d = 0;
    if (c >= '0' && c <= '9') {
      d = static_cast<unsigned>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      d = static_cast<unsigned>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      d = static_cast<unsigned>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    value = value * 16 + d;
  }
  // The largest value for this many digits: "80" gives 128 / 255, about 0.5.
  const unsigned full = (1u << (4 * digits.size())) - 1;
  return static_cast<double>(value) / full;
}

}  // namespace

std::optional<Rgb> ParseBackgroundReply(std::string_view body) {
  std::size_t channels = 3;
  if (body.starts_with("11;rgb:")) {
    body.remove_prefix(7);
  } else if (body.starts_with("11;rgba:")) {
    body.remove_prefix(8);
    channels = 4;
  } else {
    return std::nullopt;
  }
  double value[4] = {};
  for (std::size_t i = 0; i < channels; ++i) {
    // The last channel takes all that remains, so a surplus slash reaches Channel() and is refused
    // as a non-digit.
    const std::size_t slash = i + 1 < channels ? body.find('/') : body.size();
    if (slash == std::string_view::npos) return std::nullopt;
    const auto channel = Channel(body.substr(0, slash));
    if (!channel) return std::nullopt;
    value[i] = *channel;
    body.remove_prefix(slash == body.size() ? slash : slash + 1);
  }
  return Rgb{value[0], value[1], value[2]};
}

std::optional<int> ParseCursorStyleReply(std::string_view body) {
  if (!body.starts_with("1$r") || !body.ends_with(" q")) return std::nullopt;
  // Prefix and suffix cannot overlap, so the size is at least 5: "1$r2 q" leaves "2".
  body = body.substr(3, body.size() - 5);
  if (body.empty()) return 0;  // Ps left out is 0
  if (body.size() != 1 || body[0] < '0' || body[0] > '6') return std::nullopt;
  return body[0] - '0';
}

void ReplyStringCollector::Byte(std::uint8_t b) {
  if (size_ < Capacity) {
    body_[size_++] = static_cast<char>(b);
  } else {
    // Stays at 41 however many bytes follow, so the count never wraps back into range.
    size_ = Capacity + 1;
  }
}

std::optional<std::string_view> ReplyStringCollector::End() const {
  if (size_ > Capacity) return std::nullopt;
  // The view points into body_, so the next string's bytes overwrite it.
  return std::string_view(body_.data(), size_);
}

}  // namespace quorrin
