// A terminal as the player sees it: libvterm fed with everything the program
// writes. Rows and columns count from 1 at the top-left, as the game's own
// texts do.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <vterm.h>

#include "testing/pty/key_mode_tracker.hpp"

namespace quorrin::e2e {

// Colours are PC colour numbers 0..15 (the ANSI indices mapped back).
inline constexpr int kDefaultColour = -1;  // no SGR colour in force
inline constexpr int kOtherColour = -2;    // 256-colour or RGB: never expected

inline constexpr int kBlue = 1;
inline constexpr int kGreen = 2;
inline constexpr int kRed = 4;
inline constexpr int kYellow = 14;
inline constexpr int kWhite = 15;

struct Cell {
  char32_t glyph = 0;  // 0: nothing was ever written there
  int fg = kDefaultColour;
  int bg = kDefaultColour;
  bool bold = false;
  bool reverse = false;

  bool Blank() const { return glyph == 0 || glyph == U' '; }
  bool operator==(const Cell&) const = default;
  // Looks the same on the screen: a blank's glyph and foreground do not
  // show.
  bool LooksLike(const Cell& other) const;
};

// A colour as the terminal draws it, 0..255 a channel.
struct Rgb8 {
  int red = 0;
  int green = 0;
  int blue = 0;
  bool operator==(const Rgb8&) const = default;
};

// The colours a terminal draws with: its default foreground and background
// and its 16-colour palette.
struct Theme {
  Rgb8 foreground;
  Rgb8 background;
  Rgb8 palette[16];
};
// xterm's default palette, black on white (xterm's default look) and white
// on black (as xterm -bg black -fg white).
Theme XtermLightTheme();
Theme XtermDarkTheme();

// WCAG 2 contrast ratio of two colours, 1 to 21.
double Contrast(const Rgb8& a, const Rgb8& b);

struct Position {
  int row = 1;
  int column = 1;
  bool operator==(const Position&) const = default;
};
void PrintTo(const Position& position, std::ostream* out);

// A copy of the whole screen at one moment.
struct Snapshot {
  int rows = 0;
  int columns = 0;
  std::vector<Cell> cells;
  Position cursor;

  const Cell& At(int row, int column) const;
  // The row's glyphs in UTF-8, trailing blanks dropped.
  std::string RowText(int row) const;
  // Same size, cursor and look of every cell.
  bool LooksLike(const Snapshot& other) const;
  // Where this differs from `other`, at most a few cells; empty if alike.
  std::string Differences(const Snapshot& other) const;
  // Rows as text with their row numbers, the runs of colour on each row and
  // a caret under the cursor.
  std::string Dump() const;
};

std::string Utf8(char32_t glyph);

class EmulatedScreen {
 public:
  EmulatedScreen(int rows, int columns);
  ~EmulatedScreen();
  EmulatedScreen(const EmulatedScreen&) = delete;
  EmulatedScreen& operator=(const EmulatedScreen&) = delete;

  // Bytes the terminal sends back on its own (answers to queries) and for
  // keys pressed with Press.
  void OnOutput(std::function<void(std::string_view)> sink) { sink_ = std::move(sink); }

  // OSC strings libvterm does not act on itself (such as a question for a
  // colour), without their introducer and terminator.
  void OnUnknownOsc(std::function<void(std::string_view)> sink) { osc_sink_ = std::move(sink); }
  // DCS strings, the same way (libvterm answers no DECRQSS for the cursor).
  void OnDcs(std::function<void(std::string_view)> sink) { dcs_sink_ = std::move(sink); }
  // The colours to draw with; set it before anything is drawn.
  void SetTheme(const Theme& theme);
  const Theme& CurrentTheme() const { return theme_; }
  // The colours the cell's glyph and background are drawn in.
  Rgb8 DrawnForeground(int row, int column) const;
  Rgb8 DrawnBackground(int row, int column) const;

  // Feeds one byte; true when it changed a cell, the cursor or a mode.
  bool Feed(unsigned char byte);
  void FeedAll(std::string_view bytes);
  void Resize(int rows, int columns);
  // What the terminal sends for a key, in its current modes (cursor keys
  // follow DECCKM, as a real terminal's do).
  void Press(VTermKey key, VTermModifier modifiers = VTERM_MOD_NONE);

  int Rows() const;
  int Columns() const;
  Cell At(int row, int column) const;
  std::string RowText(int row) const;
  Position Cursor() const;
  bool CursorVisible() const { return cursor_visible_; }
  // The cursor's shape (VTERM_PROP_CURSORSHAPE_*) and whether it blinks.
  int CursorShape() const { return cursor_shape_; }
  bool CursorBlinks() const { return cursor_blinks_; }
  bool AltScreen() const { return alt_screen_; }
  int Bells() const { return bells_; }
  // The keyboard modes the program's output has set.
  const KeyModesState& KeyModes() const { return key_modes_.State(); }
  // True when a plain character written now would get the terminal's
  // default colours and no attributes.
  bool PenIsDefault() const;
  std::string PenDescription() const;
  bool Empty() const;
  Snapshot Take() const;
  std::string Dump() const;

 private:
  static int OnDamage(VTermRect rect, void* self);
  static int OnMoveRect(VTermRect dest, VTermRect src, void* self);
  static int OnMoveCursor(VTermPos pos, VTermPos old, int visible, void* self);
  static int OnTermProp(VTermProp prop, VTermValue* value, void* self);
  static int OnBell(void* self);
  static void OnVtermOutput(const char* bytes, std::size_t length, void* self);
  // libvterm drops an OSC it does not know when the string comes a byte at
  // a time, so the strings are picked out of the bytes here.
  void ScanForOsc(unsigned char byte);
  void EndString();
  Rgb8 Drawn(const VTermColor& colour, bool foreground) const;

  VTerm* vt_;
  VTermScreen* screen_;
  VTermState* state_;
  VTermScreenCallbacks callbacks_{};
  std::function<void(std::string_view)> sink_;
  std::function<void(std::string_view)> osc_sink_;
  std::function<void(std::string_view)> dcs_sink_;
  bool osc_is_dcs_ = false;
  enum class OscScan { Text, Esc, String, StringEsc } osc_scan_ = OscScan::Text;
  std::string osc_body_;
  Theme theme_;
  bool changed_ = false;
  bool cursor_visible_ = true;
  int cursor_shape_ = VTERM_PROP_CURSORSHAPE_BLOCK;
  bool cursor_blinks_ = false;
  bool alt_screen_ = false;
  int bells_ = 0;
  KeyModeTracker key_modes_;
};

// Each listed row holds exactly its text; every other row is blank.
bool ShowsExactly(const EmulatedScreen& screen,
                  const std::vector<std::pair<int, std::string>>& rows);
// Shows bytes readably: ESC as \e, other controls as ^X or \r \n \t, bytes
// outside ASCII as \xNN unless they form valid UTF-8.
std::string Visible(std::string_view bytes);

}  // namespace quorrin::e2e
