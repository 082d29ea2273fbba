#include "console/terminal/key_modes.hpp"

#include <string_view>

#include "console/terminal/hand_back.hpp"

namespace quorrin {
namespace {

constexpr const char* SaveAltMode = "\x1b[?1036s";
constexpr const char* SetAltMode = "\x1b[?1036h";
constexpr const char* RestoreAltMode = "\x1b[?1036r";
// DECSCUSR's blinking underline, and the terminal's own default shape.
constexpr int PcCursorShape = 3;
constexpr int TerminalsCursorShape = 0;
// The Linux console's own cursor sequences (console_codes(4)): the PC's
// underline, and the console's default.
constexpr const char* LinuxConsoleUnderline = "\x1b[?2c";
constexpr const char* LinuxConsoleDefaultCursor = "\x1b[?0c";
// Capabilities longer than this are taken as absent: what they hand back
// must fit the hand-back's record whole, beside the Alt mode's restore.
constexpr std::size_t MaxCapabilityLength = 64;
static_assert(MaxCapabilityLength + std::char_traits<char>::length(RestoreAltMode) <=
              HandBack::PartRoom);

std::string Capability(const TerminalDescription& description, const char* name) {
  std::string value = description.String(name).value_or("");
  return value.size() <= MaxCapabilityLength ? value : "";
}

// A terminal whose entry sets its keypad through DEC private modes parses
// them, and so ignores one it does not have instead of showing it; the
// others (rxvt's ESC =, entries without smkx) are left without 1036. ncurses
// has no capability for metaSendsEscape itself.
bool TakesDecPrivateModes(const std::string& smkx) {
  return smkx.find("\x1b[?") != std::string::npos;
}

}  // namespace

KeyModes::KeyModes(const TerminalDescription& description, bool linux_console) {
  std::string smkx = Capability(description, "smkx");
  std::string rmkx = Capability(description, "rmkx");
  // One without the other would leave the keypad in the program's mode.
  if (smkx.empty() || rmkx.empty()) smkx = rmkx = "";
  if (TakesDecPrivateModes(smkx)) {
    take_ = std::string(SaveAltMode) + SetAltMode;
    reassert_ = SetAltMode;
    hand_back_ = RestoreAltMode;
  }
  take_ += smkx;
  reassert_ += smkx;
  hand_back_ = rmkx + hand_back_;
  if (linux_console) {
    take_ += LinuxConsoleUnderline;
    reassert_ += LinuxConsoleUnderline;
    cursor_default_ = LinuxConsoleDefaultCursor;
  }
  const std::string shape = Capability(description, "Ss");
  const std::string pc_cursor = WithParameter(shape, PcCursorShape);
  const std::string terminals_cursor = WithParameter(shape, TerminalsCursorShape);
  if (!pc_cursor.empty() && pc_cursor.size() <= MaxCapabilityLength && !terminals_cursor.empty() &&
      terminals_cursor.size() <= MaxCapabilityLength) {
    take_ += pc_cursor;
    reassert_ += pc_cursor;
    set_style_ = shape;
    cursor_default_ = terminals_cursor;
  }
}

std::string KeyModes::CursorStyleHandBack(std::optional<int> style) const {
  if (style && !set_style_.empty()) {
    std::string found = WithParameter(set_style_, *style);
    if (!found.empty() && found.size() <= MaxCapabilityLength) return found;
  }
  return cursor_default_;
}

}  // namespace quorrin
