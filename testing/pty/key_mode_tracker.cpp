/*
 * Follows a terminal's byte stream through a three-state parser and keeps the keyboard modes it
 * sets. Feed takes one byte and remembers its place, so a sequence may be split across calls at
 * any point; on the final byte of a CSI sequence it passes the gathered parameters to Finish,
 * which applies them to the state. A free function words the difference between two such states.
 */
#include "testing/pty/key_mode_tracker.hpp"

namespace quorrin::e2e {

std::string DescribeKeyModesDifference(const KeyModesState& before, const KeyModesState& after) {
  std::string out;
  const auto field = [&](const char* name, bool was, bool is) {
    if (was == is) return;
    if (!out.empty()) out += ", ";
    out += std::string(name) + (is ? " on" : " off") + " (was " + (was ? "on" : "off") + ")";
  };
  field("application cursor keys", before.application_cursor, after.application_cursor);
  field("application keypad", before.application_keypad, after.application_keypad);
  field("Alt sends ESC (1036)", before.alt_sends_escape, after.alt_sends_escape);
  return out;
}

void KeyModeTracker::Feed(unsigned char b) {
  switch (parse_) {
    case Parse::Ground:
      if (b == 0x1b) parse_ = Parse::Esc;
      return;
    case Parse::Esc:
      parse_ = Parse::Ground;
      if (b == '=') state_.application_keypad = true;
      if (b == '>') state_.application_keypad = false;
      if (b == 'c') state_ = {};  // RIS
      if (b == '[') {
        parse_ = Parse::Csi;
        private_ = false;
        params_.fill(0);
        param_count_ = 0;
      }
      if (b == 0x1b) parse_ = Parse::Esc;
      return;
    case Parse::Csi:
      if (b == '?' && param_count_ == 0) {
        private_ = true;
      } else if (b >= '0' && b <= '9') {
        // The first digit opens the first parameter: "?1;1036h" ends with params_ starting 1, 1036
        // and param_count_ 2.
        if (param_count_ == 0) param_count_ = 1;
        // Parameters past the array's end are counted but not stored, so the index stays in range.
        if (param_count_ <= params_.size()) {
          int& p = params_[param_count_ - 1];
          p = p * 10 + (b - '0');
        }
      } else if (b == ';') {
        ++param_count_;
      } else if (b >= 0x40 && b <= 0x7e) {
        parse_ = Parse::Ground;
        Finish(b);
      } else if (b == 0x1b) {
        parse_ = Parse::Esc;
      } else if (b < 0x20 || b > 0x7e) {
        parse_ = Parse::Ground;
      }
      return;
  }
}

void KeyModeTracker::Finish(unsigned char f) {
  if (!private_) return;
  for (std::size_t i = 0; i < param_count_ && i < params_.size(); ++i) {
    const int mode = params_[i];
    if (mode == 1 && (f == 'h' || f == 'l')) state_.application_cursor = f == 'h';
    if (mode != 1036) continue;
    if (f == 'h' || f == 'l') state_.alt_sends_escape = f == 'h';
    if (f == 's') saved_alt_sends_escape_ = state_.alt_sends_escape;
    // With nothing saved yet, a restore leaves the mode as it is.
    if (f == 'r' && saved_alt_sends_escape_) state_.alt_sends_escape = *saved_alt_sends_escape_;
  }
}

}  // namespace quorrin::e2e
