#include "console/terminal/key_modes.hpp"

namespace quorrin {
namespace {

constexpr const char* SaveAltMode = "\x1b[?1036s";
constexpr const char* SetAltMode = "\x1b[?1036h";
constexpr const char* RestoreAltMode = "\x1b[?1036r";
// DECSCUSR's blinking underline, and the terminal's default shape.
constexpr int PcCursorShape = 3;
// Where the entry has no Se: the terminal's default shape.
constexpr const char* DefaultCursorShape = "\x1b[0 q";

// A terminal whose entry sets its keypad through DEC private modes parses
// them, and so ignores one it does not have instead of showing it; the
// others (rxvt's ESC =, entries without smkx) are left without 1036. ncurses
// has no capability for metaSendsEscape itself.
bool TakesDecPrivateModes(const std::string& smkx) {
  return smkx.find("\x1b[?") != std::string::npos;
}

}  // namespace

KeyModes::KeyModes(const TerminalDescription& description) {
  const std::string smkx = description.String("smkx").value_or("");
  const std::string rmkx = description.String("rmkx").value_or("");
  if (TakesDecPrivateModes(smkx)) {
    take_ = std::string(SaveAltMode) + SetAltMode;
    reassert_ = SetAltMode;
    hand_back_ = RestoreAltMode;
  }
  take_ += smkx;
  reassert_ += smkx;
  hand_back_ = rmkx + hand_back_;
  if (const auto shape = description.String("Ss")) {
    const std::string pc_cursor = WithParameter(*shape, PcCursorShape);
    if (!pc_cursor.empty()) {
      take_ += pc_cursor;
      reassert_ += pc_cursor;
      set_style_ = *shape;
      end_style_ = description.String("Se").value_or(DefaultCursorShape);
    }
  }
}

std::string KeyModes::CursorStyleHandBack(std::optional<int> style) const {
  if (set_style_.empty()) return {};
  if (style) {
    std::string found = WithParameter(set_style_, *style);
    if (!found.empty()) return found;
  }
  return end_style_;
}

}  // namespace quorrin
