/*
 * Wraps a libvterm terminal so that tests can feed it a program's output and examine the resulting
 * screen. Bytes enter through Feed or FeedAll, which pass them to a small string scanner, to
 * libvterm and to the key mode tracker; libvterm reports back through static callbacks that update
 * flags and counters in the object. Readers such as At and Cursor query libvterm directly, while
 * Take copies the whole screen into a Snapshot that can be compared or dumped later. Rows and
 * columns count from 1 here and from 0 in libvterm.
 */
#include "testing/pty/emulated_screen.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <sstream>

namespace quorrin::e2e {

namespace {

// ANSI colour index 0..7 -> PC colour (the table is its own inverse).
constexpr int kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Gives 0..15 in PC numbering, or a marker for the default colour and for anything outside the 16
// colours. The table swaps the low three bits and the bright bit is kept: ANSI 9 becomes 4 + 8 =
// 12.
int PcColour(const VTermColor& colour, bool foreground) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) {
    return kDefaultColour;
  }
  if (!VTERM_COLOR_IS_INDEXED(&colour) || colour.indexed.idx > 15) return kOtherColour;
  const int index = colour.indexed.idx;
  return kAnsiToPc[index & 7] + (index & 8);
}

std::string ColourName(int colour) {
  if (colour == kDefaultColour) return "default";
  if (colour == kOtherColour) return "non-16-colour";
  return std::to_string(colour);
}

// Runs of equal colour over one row, e.g. " 2@25-45"; for the foreground
// only the non-blank cells count (a blank has no visible foreground).
std::string ColourRuns(const Snapshot& snap, int row, bool foreground) {
  std::string runs;
  int start = 0;
  int end = 0;
  int current = kDefaultColour;
  // A start of 0 means that no run is open. Runs in the default colour are dropped, so a plain row
  // gives an empty text.
  auto flush = [&] {
    if (start != 0 && current != kDefaultColour) {
      runs += " " + ColourName(current) + "@" + std::to_string(start);
      if (end > start) runs += "-" + std::to_string(end);
    }
    start = 0;
  };
  for (int c = 1; c <= snap.columns; ++c) {
    const Cell& cell = snap.At(row, c);
    // A skipped blank neither ends nor extends a run: two red words with a gap between them form
    // one run, and trailing blanks stay out of it.
    if (foreground && cell.Blank()) continue;
    const int colour = foreground ? cell.fg : cell.bg;
    if (start == 0 || colour != current) {
      flush();
      current = colour;
      start = c;
    }
    end = c;
  }
  flush();
  return runs;
}

// In ANSI order, as libvterm indexes its palette: entry 1 is red and entry 4 is blue, unlike PC
// numbering.
constexpr Rgb8 kXtermPalette[16] = {
    {0, 0, 0},     {205, 0, 0},     {0, 205, 0},     {205, 205, 0},   {0, 0, 238}, {205, 0, 205},
    {0, 205, 205}, {229, 229, 229}, {127, 127, 127}, {255, 0, 0},     {0, 255, 0}, {255, 255, 0},
    {92, 92, 255}, {255, 0, 255},   {0, 255, 255},   {255, 255, 255},
};

Theme XtermTheme(Rgb8 foreground, Rgb8 background) {
  Theme theme{foreground, background, {}};
  std::copy(std::begin(kXtermPalette), std::end(kXtermPalette), theme.palette);
  return theme;
}

// Undoes the sRGB curve for one channel of 0..255, giving 0..1 in linear light, which is what the
// luminance weights apply to.
double Linear(int channel) {
  const double c = channel / 255.0;
  return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(const Rgb8& colour) {
  return 0.2126 * Linear(colour.red) + 0.7152 * Linear(colour.green) + 0.0722 * Linear(colour.blue);
}

VTermColor ToVterm(const Rgb8& colour) {
  VTermColor c{};
  vterm_color_rgb(&c, static_cast<uint8_t>(colour.red), static_cast<uint8_t>(colour.green),
                  static_cast<uint8_t>(colour.blue));
  return c;
}

}  // namespace

Theme XtermLightTheme() {
  return XtermTheme({0, 0, 0}, {255, 255, 255});
}

Theme XtermDarkTheme() {
  return XtermTheme({255, 255, 255}, {0, 0, 0});
}

// The WCAG contrast ratio, from 1 for equal colours to 21 for black on white: (1 + 0.05) / (0 +
// 0.05). The lighter colour goes on top, so the order of the arguments does not matter.
double Contrast(const Rgb8& a, const Rgb8& b) {
  const double la = Luminance(a);
  const double lb = Luminance(b);
  return la > lb ? (la + 0.05) / (lb + 0.05) : (lb + 0.05) / (la + 0.05);
}

// Picks the length by range and puts six bits into each continuation byte: U+2588 becomes E2 96
// 88.
std::string Utf8(char32_t glyph) {
  std::string out;
  const auto g = static_cast<std::uint32_t>(glyph);
  if (g < 0x80) {
    out += static_cast<char>(g);
  } else if (g < 0x800) {
    out += static_cast<char>(0xC0 | (g >> 6));
    out += static_cast<char>(0x80 | (g & 0x3F));
  } else if (g < 0x10000) {
    out += static_cast<char>(0xE0 | (g >> 12));
    out += static_cast<char>(0x80 | ((g >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (g & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (g >> 18));
    out += static_cast<char>(0x80 | ((g >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((g >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (g & 0x3F));
  }
  return out;
}

void PrintTo(const Position& position, std::ostream* out) {
  *out << "row " << position.row << " column " << position.column;
}

// On two blank cells a foreground cannot be seen, so only the background and reverse are compared;
// otherwise every field counts.
bool Cell::LooksLike(const Cell& other) const {
  if (Blank() && other.Blank()) return bg == other.bg && reverse == other.reverse;
  return *this == other;
}

bool Snapshot::LooksLike(const Snapshot& other) const {
  return Differences(other).empty();
}

// An empty result means that the snapshots look alike, which LooksLike relies on; the cursor
// position is part of that. Different sizes return at once, since cells could not be paired up. At
// most five cells are listed to keep a failure message readable.
std::string Snapshot::Differences(const Snapshot& other) const {
  if (rows != other.rows || columns != other.columns) {
    return "size " + std::to_string(rows) + "x" + std::to_string(columns) + " vs " +
           std::to_string(other.rows) + "x" + std::to_string(other.columns);
  }
  std::string text;
  if (cursor != other.cursor) {
    text += "cursor at " + std::to_string(cursor.row) + "," + std::to_string(cursor.column) +
            " vs " + std::to_string(other.cursor.row) + "," + std::to_string(other.cursor.column) +
            "; ";
  }
  int shown = 0;
  for (int r = 1; r <= rows && shown < 5; ++r) {
    for (int c = 1; c <= columns && shown < 5; ++c) {
      const Cell& a = At(r, c);
      const Cell& b = other.At(r, c);
      if (a.LooksLike(b)) continue;
      ++shown;
      text += "row " + std::to_string(r) + " column " + std::to_string(c) + ": '" + Utf8(a.glyph) +
              "' fg " + std::to_string(a.fg) + " bg " + std::to_string(a.bg) + " vs '" +
              Utf8(b.glyph) + "' fg " + std::to_string(b.fg) + " bg " + std::to_string(b.bg) + "; ";
    }
  }
  return text;
}

const Cell& Snapshot::At(int row, int column) const {
  // Cells lie row by row: with 80 columns, row 2 column 1 is index 80. An index past the end
  // throws std::out_of_range.
  return cells.at(static_cast<std::size_t>((row - 1) * columns + (column - 1)));
}

// Trailing blanks are cut off, so expected texts must not carry them. Cells without a glyph inside
// the text become spaces to keep the columns aligned.
std::string Snapshot::RowText(int row) const {
  std::string text;
  int last = 0;
  for (int c = 1; c <= columns; ++c) {
    if (!At(row, c).Blank()) last = c;
  }
  for (int c = 1; c <= last; ++c) {
    const Cell& cell = At(row, c);
    text += cell.glyph == 0 ? std::string(" ") : Utf8(cell.glyph);
  }
  return text;
}

std::string Snapshot::Dump() const {
  std::ostringstream out;
  out << "screen " << rows << " rows x " << columns << " columns, cursor at row " << cursor.row
      << " column " << cursor.column << "\n";
  // Five blanks match the width of the row number and " |" below, so the ruler lines up. It marks
  // every tenth column with its tens digit: column 20 shows 2 and column 100 shows 0.
  out << "     ";
  for (int c = 1; c <= columns; ++c)
    out << (c % 10 == 0 ? static_cast<char>('0' + (c / 10) % 10) : ' ');
  out << "\n";
  for (int r = 1; r <= rows; ++r) {
    std::string line;
    for (int c = 1; c <= columns; ++c) {
      const Cell& cell = At(r, c);
      line += cell.glyph == 0 ? std::string(" ") : Utf8(cell.glyph);
    }
    char number[16];
    std::snprintf(number, sizeof number, "%3d", r);
    out << number << " |" << line << "|";
    const std::string fg = ColourRuns(*this, r, true);
    const std::string bg = ColourRuns(*this, r, false);
    if (!fg.empty()) out << " fg" << fg;
    if (!bg.empty()) out << " bg" << bg;
    out << "\n";
    if (r == cursor.row)
      out << "     " << std::string(static_cast<std::size_t>(cursor.column - 1), ' ')
          << "^ cursor\n";
  }
  return out.str();
}

// The screen and state handles come from vt_, so vt_ must be declared before them: members are
// initialised in declaration order. libvterm keeps the address of callbacks_ and of this object,
// so neither may move while the terminal lives.
EmulatedScreen::EmulatedScreen(int rows, int columns)
    : vt_(vterm_new(rows, columns)),
      screen_(vterm_obtain_screen(vt_)),
      state_(vterm_obtain_state(vt_)) {
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, &EmulatedScreen::OnVtermOutput, this);
  callbacks_.damage = &EmulatedScreen::OnDamage;
  callbacks_.moverect = &EmulatedScreen::OnMoveRect;
  callbacks_.movecursor = &EmulatedScreen::OnMoveCursor;
  callbacks_.settermprop = &EmulatedScreen::OnTermProp;
  callbacks_.bell = &EmulatedScreen::OnBell;
  vterm_screen_set_callbacks(screen_, &callbacks_, this);
  // Like xterm: an alternate screen exists, so a program that switches to
  // it is seen doing so.
  vterm_screen_enable_altscreen(screen_, 1);
  // The reset comes after the callbacks are set, so the initial cursor properties reach
  // OnTermProp.
  vterm_screen_reset(screen_, 1);
  SetTheme(XtermDarkTheme());
  // The setup itself has reported changes; they must not count as the program's output.
  changed_ = false;
}

// The theme goes to libvterm and is also kept here, because Drawn looks up default and palette
// colours in theme_. Text already on the screen therefore takes on a new theme as well.
void EmulatedScreen::SetTheme(const Theme& theme) {
  theme_ = theme;
  const VTermColor fg = ToVterm(theme.foreground);
  const VTermColor bg = ToVterm(theme.background);
  vterm_state_set_default_colors(state_, &fg, &bg);
  for (int i = 0; i < 16; ++i) {
    const VTermColor colour = ToVterm(theme.palette[i]);
    vterm_state_set_palette_color(state_, i, &colour);
  }
}

// Resolves a cell colour to what a viewer would see. Only colours beyond the defaults and the
// first 16 are left to libvterm, which converts in place and so gets a copy.
Rgb8 EmulatedScreen::Drawn(const VTermColor& colour, bool foreground) const {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) {
    return foreground ? theme_.foreground : theme_.background;
  }
  if (VTERM_COLOR_IS_INDEXED(&colour) && colour.indexed.idx < 16) {
    return theme_.palette[colour.indexed.idx];
  }
  VTermColor rgb = colour;
  vterm_screen_convert_color_to_rgb(screen_, &rgb);
  return Rgb8{rgb.rgb.red, rgb.rgb.green, rgb.rgb.blue};
}

Rgb8 EmulatedScreen::DrawnForeground(int row, int column) const {
  VTermScreenCell raw{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &raw);
  // Reverse swaps the two colours, and the flag must follow the colour, not the role: a reversed
  // default cell in the dark theme is drawn with a black foreground, the theme's background.
  return raw.attrs.reverse ? Drawn(raw.bg, false) : Drawn(raw.fg, true);
}

Rgb8 EmulatedScreen::DrawnBackground(int row, int column) const {
  VTermScreenCell raw{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &raw);
  return raw.attrs.reverse ? Drawn(raw.fg, true) : Drawn(raw.bg, false);
}

// Follows the byte stream beside libvterm to collect the bodies of OSC (ESC ]) and DCS (ESC P)
// strings. The state persists between calls, so a string may arrive in any number of pieces.
void EmulatedScreen::ScanForOsc(unsigned char byte) {
  constexpr unsigned char kEsc = 0x1B;
  switch (osc_scan_) {
    case OscScan::Text:
      if (byte == kEsc) osc_scan_ = OscScan::Esc;
      return;
    case OscScan::Esc:
      if (byte == ']' || byte == 'P') {
        osc_scan_ = OscScan::String;
        osc_is_dcs_ = byte == 'P';
        osc_body_.clear();
      } else if (byte != kEsc) {
        osc_scan_ = OscScan::Text;
      }
      return;
    case OscScan::String:
      if (byte == 0x07) {
        osc_scan_ = OscScan::Text;
        EndString();
      } else if (byte == kEsc) {
        osc_scan_ = OscScan::StringEsc;
      } else if (osc_body_.size() < 256) {
        osc_body_ += static_cast<char>(byte);
      }
      return;
    case OscScan::StringEsc:
      osc_scan_ = OscScan::Text;
      if (byte == '\\') EndString();
      return;
  }
}

// Delivers the body without its introducer and terminator to the sink of its kind; without a sink
// it is dropped.
void EmulatedScreen::EndString() {
  const auto& sink = osc_is_dcs_ ? dcs_sink_ : osc_sink_;
  if (sink) sink(osc_body_);
}

EmulatedScreen::~EmulatedScreen() {
  // This also frees the screen and state obtained from the terminal.
  vterm_free(vt_);
}

int EmulatedScreen::OnDamage(VTermRect, void* self) {
  static_cast<EmulatedScreen*>(self)->changed_ = true;
  return 1;
}

int EmulatedScreen::OnMoveRect(VTermRect, VTermRect, void* self) {
  static_cast<EmulatedScreen*>(self)->changed_ = true;
  return 0;  // let libvterm report the move as damage
}

// A cursor move counts as a change even when no cell is touched.
int EmulatedScreen::OnMoveCursor(VTermPos, VTermPos, int visible, void* self) {
  auto* me = static_cast<EmulatedScreen*>(self);
  me->changed_ = true;
  me->cursor_visible_ = visible != 0;
  return 1;
}

// The value is a union, so the property decides which member may be read. Returning 1 accepts the
// property; libvterm does not store one that its callback refuses.
int EmulatedScreen::OnTermProp(VTermProp prop, VTermValue* value, void* self) {
  auto* me = static_cast<EmulatedScreen*>(self);
  if (prop == VTERM_PROP_CURSORVISIBLE) me->cursor_visible_ = value->boolean != 0;
  if (prop == VTERM_PROP_ALTSCREEN) me->alt_screen_ = value->boolean != 0;
  if (prop == VTERM_PROP_CURSORSHAPE) me->cursor_shape_ = value->number;
  if (prop == VTERM_PROP_CURSORBLINK) me->cursor_blinks_ = value->boolean != 0;
  me->changed_ = true;
  return 1;
}

// A bell is counted but leaves changed_ alone, since nothing on the screen differs.
int EmulatedScreen::OnBell(void* self) {
  ++static_cast<EmulatedScreen*>(self)->bells_;
  return 1;
}

// Receives what the terminal sends back to the program: replies to queries and the bytes of keys
// given to Press. The text is delimited by length, not by a terminating zero.
void EmulatedScreen::OnVtermOutput(const char* bytes, std::size_t length, void* self) {
  auto* me = static_cast<EmulatedScreen*>(self);
  if (me->sink_) me->sink_(std::string_view(bytes, length));
}

bool EmulatedScreen::Feed(unsigned char byte) {
  // Cleared first, so that the result speaks for this byte alone.
  changed_ = false;
  ScanForOsc(byte);
  const char c = static_cast<char>(byte);
  vterm_input_write(vt_, &c, 1);
  key_modes_.Feed(byte);
  return changed_;
}

// The scanner sees the whole text before libvterm sees any of it, so a sink called from here finds
// the screen as it was before these bytes. In Feed the screen lags by one byte only.
void EmulatedScreen::FeedAll(std::string_view bytes) {
  for (const char c : bytes) ScanForOsc(static_cast<unsigned char>(c));
  vterm_input_write(vt_, bytes.data(), bytes.size());
  key_modes_.FeedAll(bytes);
}

void EmulatedScreen::Resize(int rows, int columns) {
  vterm_set_size(vt_, rows, columns);
}

void EmulatedScreen::Press(VTermKey key, VTermModifier modifiers) {
  // Nothing is returned: the encoded key leaves through OnVtermOutput, in the form the terminal's
  // current modes call for.
  vterm_keyboard_key(vt_, key, modifiers);
}

int EmulatedScreen::Rows() const {
  int rows = 0;
  int columns = 0;
  // Asked of libvterm each time, so the answer follows Resize without a second copy to keep in
  // step.
  vterm_get_size(vt_, &rows, &columns);
  return rows;
}

int EmulatedScreen::Columns() const {
  int rows = 0;
  int columns = 0;
  vterm_get_size(vt_, &rows, &columns);
  return columns;
}

Cell EmulatedScreen::At(int row, int column) const {
  VTermScreenCell raw{};
  Cell cell;
  // A position off the screen gives a default Cell instead of an error.
  if (!vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &raw)) return cell;
  const std::uint32_t glyph = raw.chars[0];
  // libvterm marks the right half of a double-width character with -1; it is treated as having no
  // glyph. Only the first code point is kept, so combining marks are left out.
  cell.glyph = glyph == static_cast<std::uint32_t>(-1) ? 0 : static_cast<char32_t>(glyph);
  cell.fg = PcColour(raw.fg, true);
  cell.bg = PcColour(raw.bg, false);
  cell.bold = raw.attrs.bold != 0;
  cell.reverse = raw.attrs.reverse != 0;
  return cell;
}

// Trims like Snapshot::RowText, but reads the live screen.
std::string EmulatedScreen::RowText(int row) const {
  std::string text;
  int last = 0;
  const int columns = Columns();
  for (int c = 1; c <= columns; ++c) {
    if (!At(row, c).Blank()) last = c;
  }
  for (int c = 1; c <= last; ++c) {
    const Cell cell = At(row, c);
    text += cell.glyph == 0 ? std::string(" ") : Utf8(cell.glyph);
  }
  return text;
}

Position EmulatedScreen::Cursor() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(state_, &pos);
  return Position{pos.row + 1, pos.col + 1};
}

// The pen is the set of attributes the next character would get, so this tells whether a program
// has restored them, whatever the cells show.
bool EmulatedScreen::PenIsDefault() const {
  VTermValue value{};
  vterm_state_get_penattr(state_, VTERM_ATTR_FOREGROUND, &value);
  if (!VTERM_COLOR_IS_DEFAULT_FG(&value.color)) return false;
  vterm_state_get_penattr(state_, VTERM_ATTR_BACKGROUND, &value);
  if (!VTERM_COLOR_IS_DEFAULT_BG(&value.color)) return false;
  for (VTermAttr attr : {VTERM_ATTR_BOLD, VTERM_ATTR_ITALIC, VTERM_ATTR_BLINK, VTERM_ATTR_REVERSE,
                         VTERM_ATTR_STRIKE}) {
    vterm_state_get_penattr(state_, attr, &value);
    if (value.boolean) return false;
  }
  // Underline is a number because it has several styles; 0 means none.
  vterm_state_get_penattr(state_, VTERM_ATTR_UNDERLINE, &value);
  return value.number == 0;
}

std::string EmulatedScreen::PenDescription() const {
  VTermValue fg{};
  VTermValue bg{};
  VTermValue bold{};
  VTermValue reverse{};
  vterm_state_get_penattr(state_, VTERM_ATTR_FOREGROUND, &fg);
  vterm_state_get_penattr(state_, VTERM_ATTR_BACKGROUND, &bg);
  vterm_state_get_penattr(state_, VTERM_ATTR_BOLD, &bold);
  vterm_state_get_penattr(state_, VTERM_ATTR_REVERSE, &reverse);
  std::string text = "fg " + ColourName(PcColour(fg.color, true)) + ", bg " +
                     ColourName(PcColour(bg.color, false));
  if (bold.boolean) text += ", bold";
  if (reverse.boolean) text += ", reverse";
  // Italic, blink, strike and underline are not named above, but this note still reveals them.
  if (!PenIsDefault()) text += " (not the default pen)";
  return text;
}

bool EmulatedScreen::Empty() const {
  const int rows = Rows();
  const int columns = Columns();
  for (int r = 1; r <= rows; ++r) {
    for (int c = 1; c <= columns; ++c) {
      if (!At(r, c).Blank()) return false;
    }
  }
  return true;
}

Snapshot EmulatedScreen::Take() const {
  Snapshot snap;
  snap.rows = Rows();
  snap.columns = Columns();
  snap.cursor = Cursor();
  snap.cells.reserve(static_cast<std::size_t>(snap.rows * snap.columns));
  for (int r = 1; r <= snap.rows; ++r) {
    // This row by row order is the one Snapshot::At computes its index from.
    for (int c = 1; c <= snap.columns; ++c) snap.cells.push_back(At(r, c));
  }
  return snap;
}

std::string EmulatedScreen::Dump() const {
  return Take().Dump() + "cursor " + (cursor_visible_ ? "visible" : "hidden") + ", pen " +
         PenDescription() + (alt_screen_ ? ", ALTERNATE SCREEN" : "") + ", bells " +
         std::to_string(bells_) + "\n";
}

// Compares text only, not colours. Rows not listed must be blank, a row listed twice takes its
// last text, and a listed row beyond the screen is not looked at.
bool ShowsExactly(const EmulatedScreen& screen,
                  const std::vector<std::pair<int, std::string>>& rows) {
  for (int r = 1; r <= screen.Rows(); ++r) {
    std::string expected;
    for (const auto& [row, text] : rows) {
      if (row == r) expected = text;
    }
    if (screen.RowText(r) != expected) return false;
  }
  return true;
}

// Makes terminal output readable in messages. A literal backslash is doubled, so it cannot be
// confused with an escape written here.
std::string Visible(std::string_view bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte == 0x1B) {
      out += "\\e";
    } else if (byte == '\r') {
      out += "\\r";
    } else if (byte == '\n') {
      out += "\\n";
    } else if (byte == '\t') {
      out += "\\t";
    } else if (byte == '\\') {
      out += "\\\\";
    } else if (byte < 0x20) {
      out += '^';
      // Caret notation: byte 0x07 becomes ^G.
      out += static_cast<char>('@' + byte);
    } else if (byte == 0x7F) {
      out += "^?";
    } else if (byte < 0x80) {
      out += static_cast<char>(byte);
    } else {
      // Keep a valid UTF-8 sequence whole, show any other byte as hex.
      const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC2 ? 2 : 0;
      // The length is checked before the following bytes are read. C3 A9 is kept whole, while a C3
      // at the end of the text becomes \xC3.
      bool valid = length > 0 && i + length <= bytes.size();
      for (std::size_t k = 1; valid && k < length; ++k) {
        valid = (static_cast<unsigned char>(bytes[i + k]) & 0xC0) == 0x80;
      }
      if (valid) {
        out += bytes.substr(i, length);
        // The loop's own increment accounts for the remaining byte.
        i += length - 1;
      } else {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", byte);
        out += hex;
      }
    }
  }
  return out;
}

}  // namespace quorrin::e2e
