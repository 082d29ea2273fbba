// What a terminal answers to the console's questions at start: its
// background colour (OSC 11), its cursor style (DECRQSS for DECSCUSR) and
// its primary device attributes (DA1). The
// key decoder finds the answers among the keys and hands them here, so that
// they never reach the game as keys.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "console/colour.hpp"

namespace quorrin {

// The body of an OSC string ("11;rgb:RRRR/GGGG/BBBB", or rgba: with a
// fourth channel; 1 to 4 hex digits a channel) as a background colour;
// nothing for any other string.
std::optional<Rgb> ParseBackgroundReply(std::string_view body);

// The body of a DCS string ("1$r" Ps " q") as the cursor style (DECSCUSR's
// Ps, 0..6) in force; nothing for any other string, and for "0$r", the
// answer of a terminal that does not know the request.
std::optional<int> ParseCursorStyleReply(std::string_view body);

// Collects the body of one OSC or DCS string, a byte at a time, in fixed
// space: an answer is short, so a longer string is no answer.
class ReplyStringCollector {
 public:
  void Begin() { size_ = 0; }
  void Byte(std::uint8_t b);
  // At the string's terminator: the body, or nothing when it was too long.
  std::optional<std::string_view> End() const;

 private:
  static constexpr std::size_t Capacity = 40;
  std::array<char, Capacity> body_{};
  std::uint8_t size_ = 0;  // Capacity + 1: too long
};

// The answers seen so far.
struct TerminalReplies {
  std::uint32_t device_attributes = 0;  // DA1 answers
  std::uint32_t backgrounds = 0;        // OSC 11 answers
  Rgb background;                       // the last one
  std::uint32_t cursor_styles = 0;      // DECRQSS answers with a style
  int cursor_style = 0;                 // the last one
};

}  // namespace quorrin
