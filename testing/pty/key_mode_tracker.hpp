// The keyboard modes a program puts a terminal in, which libvterm keeps to
// itself or does not have: cursor keys (DECCKM), the keypad (DECKPAM /
// DECKPNM) and xterm's Alt-sends-ESC (private mode 1036) with its saved
// setting (CSI ? 1036 s / r), as xterm keeps them.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quorrin::e2e {

struct KeyModesState {
  bool application_cursor = false;
  bool application_keypad = false;
  bool alt_sends_escape = false;
  bool operator==(const KeyModesState&) const = default;
};

// The fields in which two states differ; empty when equal.
std::string DescribeKeyModesDifference(const KeyModesState& before, const KeyModesState& after);

class KeyModeTracker {
 public:
  void Feed(unsigned char byte);
  void FeedAll(std::string_view bytes) {
    for (char c : bytes) Feed(static_cast<unsigned char>(c));
  }
  const KeyModesState& State() const { return state_; }

 private:
  enum class Parse { Ground, Esc, Csi };
  void Finish(unsigned char final_byte);

  KeyModesState state_;
  std::optional<bool> saved_alt_sends_escape_;
  Parse parse_ = Parse::Ground;
  bool private_ = false;
  std::array<int, 16> params_{};
  std::size_t param_count_ = 0;
};

}  // namespace quorrin::e2e
