// A byte-at-a-time state machine in the manner of a VT500 input parser: every
// byte costs a bounded amount of work, the state has a fixed size, and how
// the bytes were split into reads makes no difference.
#include "console/terminal/key_decoder.hpp"

#include <iterator>
#include <string_view>
#include <utility>

#include "console/cp437.hpp"

namespace quorrin {
namespace {

constexpr std::uint8_t EscByteValue = 0x1B;
constexpr std::uint8_t Bel = 0x07;
constexpr std::uint8_t Can = 0x18;
constexpr std::uint8_t Sub = 0x1A;
// The 8-bit controls: Device Control String, Control Sequence Introducer,
// String Terminator, Operating System Command.
constexpr std::uint8_t Dcs = 0x90;
constexpr std::uint8_t Csi = 0x9B;
constexpr std::uint8_t St = 0x9C;
constexpr std::uint8_t Osc = 0x9D;
constexpr std::uint8_t Utf8C1Lead = 0xC2;  // of U+0080..U+00BF

bool IsC1Control(char32_t c) {
  return c == Dcs || c == Csi || c == St || c == Osc;
}

using Pc = PcKey;
using Mod = KeyMod;
using enum PcKey;

constexpr std::uint8_t ShiftTabScan = 15;
constexpr std::uint8_t AltOScan = 24;
constexpr std::uint8_t AltPScan = 25;
// The PC's Ctrl-2, the key a terminal reports as NUL.
constexpr std::uint8_t CtrlTwoScan = 3;

// Cursor keys and Home/End share their finals between ESC [ and ESC O, as do
// F1..F4 (xterm sends them modified as ESC [ 1 ; m P).
std::optional<Pc> KeyForFinal(std::uint8_t f) {
  constexpr std::string_view Finals = "ABCDHFPQRS";
  constexpr Pc Keys[] = {Up,  Down,           Right,          Left,           Home,
                         End, FunctionKey(1), FunctionKey(2), FunctionKey(3), FunctionKey(4)};
  const auto i = Finals.find(static_cast<char>(f));
  if (i == std::string_view::npos) return std::nullopt;
  return Keys[i];
}

// rxvt reports modified arrows with lower-case finals.
std::optional<Pc> ArrowForLowerFinal(std::uint8_t f) {
  constexpr std::string_view Finals = "abcd";
  constexpr Pc Keys[] = {Up, Down, Right, Left};
  const auto i = Finals.find(static_cast<char>(f));
  if (i == std::string_view::npos) return std::nullopt;
  return Keys[i];
}

// The n of ESC [ n ~; X marks numbers no key sends.
std::optional<Pc> NumberedKey(int n) {
  constexpr Pc X = static_cast<Pc>(PcKeyCount);
  constexpr Pc Keys[] = {
      X,
      Home,
      Ins,
      Del,
      End,
      PgUp,
      PgDn,
      Home,
      End,
      X,
      X,
      FunctionKey(1),
      FunctionKey(2),
      FunctionKey(3),
      FunctionKey(4),
      FunctionKey(5),
      X,
      FunctionKey(6),
      FunctionKey(7),
      FunctionKey(8),
      FunctionKey(9),
      FunctionKey(10),
      X,
      FunctionKey(11),
      FunctionKey(12),
  };
  if (n < 0 || n >= static_cast<int>(std::size(Keys)) || Keys[n] == X) return std::nullopt;
  return Keys[n];
}

// The application keypad's characters, ESC O then the final.
std::optional<std::uint8_t> KeypadChar(std::uint8_t f) {
  constexpr std::string_view Finals = "pqrstuvwxyMkmjonlX";
  constexpr std::string_view Chars = "0123456789\r+-*/.,=";
  const auto i = Finals.find(static_cast<char>(f));
  if (i == std::string_view::npos) return std::nullopt;
  return static_cast<std::uint8_t>(Chars[i]);
}

// The VT220's F13..F20 (ESC [ 25 ~ .. ESC [ 34 ~), which rxvt and the Linux
// console send for Shift+F3..F10; Shift+F1 and F2 are F11 and F12 there.
std::optional<Pc> ShiftedFunctionKey(int n) {
  constexpr int Numbers[] = {25, 26, 28, 29, 31, 32, 33, 34};
  for (int i = 0; i < static_cast<int>(std::size(Numbers)); ++i) {
    if (Numbers[i] == n) return FunctionKey(3 + i);
  }
  return std::nullopt;
}

// A typed non-ASCII character. CP437 draws codes 1..31 as pictures (☺, ♪,
// ◘, also § and ¶), but a typed picture must not act as the control key of
// the same code (♪ as Enter, ☺ as erase-line), so those are dropped with the
// characters CP437 lacks.
void EmitTyped(char32_t codepoint, std::vector<Key>& out) {
  const auto code = Cp437FromCodepoint(codepoint);
  if (code && *code >= 32) out.push_back(Key::Char(*code));
}

}  // namespace

KeyDecoder::KeyDecoder(bool utf8, KeyTable table) : utf8_(utf8), table_(std::move(table)) {}

void KeyDecoder::Feed(std::span<const std::uint8_t> bytes, Micros at, std::vector<Key>& out) {
  for (const std::uint8_t b : bytes) {
    if (state_ != State::Ground && at - last_ >= Timeout()) TimeOut(out);
    Step(b, out);
    last_ = at;
  }
}

void KeyDecoder::Expire(Micros now, std::vector<Key>& out) {
  if (state_ != State::Ground && now - last_ >= Timeout()) TimeOut(out);
}

std::optional<Micros> KeyDecoder::Deadline() const {
  if (state_ == State::Ground) return std::nullopt;
  return last_ + Timeout();
}

Micros KeyDecoder::Timeout() const {
  if (awaiting_answers_) return AnswerTimeout;
  const bool answer = (state_ == State::Seq || state_ == State::String) && answer_begun_;
  return answer ? AnswerTimeout : EscTimeout;
}

void KeyDecoder::Step(std::uint8_t b, std::vector<Key>& out) {
  if (held_) {
    if (b < 0x20 || b > 0x7E) {
      // Nothing a sequence goes on with: the held key was the whole of it.
      EmitKey(*held_, true, out);
      GroundByte(b, out);
      return;
    }
    // The sequence goes on, so it was not the held key's (and a final
    // typed at once after such a key is taken for the sequence's).
    held_.reset();
  }
  const bool in_sequence =
      state_ == State::Esc || state_ == State::Seq || state_ == State::LinuxFKey;
  std::optional<Key> binding;
  if (in_sequence) {
    if (pending_length_ < pending_.size()) {
      pending_[pending_length_++] = b;
    } else {
      pending_overflow_ = true;
    }
    binding = TableKey();
    // A binding that the VT grammar would go on with (rxvt's ESC [ 3 $) is
    // held like the built-in $ forms.
    const bool goes_on = state_ == State::Seq && b >= 0x20 && b <= 0x3F;
    if (binding && !goes_on) {
      EmitKey(*binding, PendingIsSequence(), out);
      return;
    }
  }
  const bool key_sequence = state_ == State::Seq || state_ == State::LinuxFKey;
  const std::size_t before = out.size();
  Dispatch(b, out);
  if (binding) held_ = binding;
  if (key_sequence && alt_prefix_ && state_ != State::Seq && state_ != State::LinuxFKey) {
    // The sequence after ESC ESC is over: its key is held with Alt.
    for (std::size_t i = before; i < out.size(); ++i) out[i] = WithAlt(out[i]);
    alt_prefix_ = false;
  }
}

void KeyDecoder::StartPending() {
  pending_[0] = EscByteValue;
  pending_length_ = 1;
  pending_overflow_ = false;
}

bool KeyDecoder::PendingIsSequence() const {
  return pending_length_ > 1 && (pending_[1] == '[' || pending_[1] == 'O');
}

std::optional<Key> KeyDecoder::TableKey() const {
  if (table_.Empty() || pending_overflow_) return std::nullopt;
  const KeyTable::Match match = table_.Look(std::span(pending_.data(), pending_length_));
  // A binding that others extend waits for the grammar to end the sequence.
  if (!match.exact || match.longer) return std::nullopt;
  return match.key;
}

void KeyDecoder::EmitKey(Key key, bool sequence, std::vector<Key>& out) {
  if (alt_prefix_) {
    if (sequence) {
      key = WithAlt(key);
    } else {
      out.push_back(Key::Char(keycode::Esc));  // ESC, then a binding of ESC and one byte
    }
    alt_prefix_ = false;
  }
  out.push_back(key);
  held_.reset();
  state_ = State::Ground;
}

void KeyDecoder::Dispatch(std::uint8_t b, std::vector<Key>& out) {
  switch (state_) {
    case State::Ground:
      GroundByte(b, out);
      return;
    case State::Utf8:
      Utf8Byte(b, out);
      return;
    case State::Esc:
      EscByte(b, out);
      return;
    case State::Seq:
      SeqByte(b, out);
      return;
    case State::LinuxFKey:
      LinuxFKeyByte(b, out);
      return;
    case State::Mouse:
      MouseByte(b, out);
      return;
    case State::String:
      StringByte(b, out);
      return;
  }
}

// Nothing followed in time: an ESC alone is the Esc key, and ESC O or ESC P
// alone were Alt+O and Alt+P. Everything else unfinished is dropped.
void KeyDecoder::TimeOut(std::vector<Key>& out) {
  if (awaiting_answers_) {
    // The rest of an answer did not come: what came of it is no key.
    held_.reset();
    alt_prefix_ = false;
    state_ = State::Ground;
    return;
  }
  const bool in_sequence =
      state_ == State::Esc || state_ == State::Seq || state_ == State::LinuxFKey;
  if (held_) {
    EmitKey(*held_, true, out);
    return;
  }
  if (in_sequence && !table_.Empty() && !pending_overflow_) {
    // A binding that longer ones extend, left alone by the terminal.
    const KeyTable::Match match = table_.Look(std::span(pending_.data(), pending_length_));
    if (match.exact) {
      EmitKey(match.key, PendingIsSequence(), out);
      return;
    }
  }
  if (alt_prefix_) {
    out.push_back(Key::Char(keycode::Esc));  // the first of two ESCs was a key
    alt_prefix_ = false;
  }
  switch (state_) {
    case State::Esc:
      out.push_back(Key::Char(keycode::Esc));
      break;
    case State::Seq:
      if (seq_intro_ == 'O' && seq_empty_) out.push_back(Key::Special(AltOScan));
      break;
    case State::String:
      if (string_may_be_alt_p_) out.push_back(Key::Special(AltPScan));
      break;
    default:
      break;
  }
  state_ = State::Ground;
}

void KeyDecoder::GroundByte(std::uint8_t b, std::vector<Key>& out) {
  state_ = State::Ground;
  if (b == EscByteValue) {
    state_ = State::Esc;
    StartPending();
  } else if (b == 0) {
    out.push_back(Key::Special(CtrlTwoScan));
  } else if (b == 127) {
    out.push_back(Key::Char(keycode::Backspace));  // Backspace; 8 itself is its own code
  } else if (b < 0x80) {
    out.push_back(Key::Char(b));
  } else if (!utf8_ && IsC1Control(b)) {
    C1Control(b);
  } else if (!utf8_) {
    EmitTyped(b, out);  // Latin-1: the byte is the code point
  } else {
    StartUtf8(b, false);
  }
}

void KeyDecoder::StartUtf8(std::uint8_t lead, bool alt) {
  // The ranges of the second byte exclude overlong forms (E0, F0), UTF-16
  // surrogates (ED) and code points beyond U+10FFFF (F4).
  if (lead >= 0xC2 && lead <= 0xDF) {
    utf8_needed_ = 1;
    utf8_codepoint_ = lead & 0x1Fu;
    utf8_low_ = 0x80;
    utf8_high_ = 0xBF;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    utf8_needed_ = 2;
    utf8_codepoint_ = lead & 0x0Fu;
    utf8_low_ = lead == 0xE0 ? 0xA0 : 0x80;
    utf8_high_ = lead == 0xED ? 0x9F : 0xBF;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    utf8_needed_ = 3;
    utf8_codepoint_ = lead & 0x07u;
    utf8_low_ = lead == 0xF0 ? 0x90 : 0x80;
    utf8_high_ = lead == 0xF4 ? 0x8F : 0xBF;
  } else {
    state_ = State::Ground;  // a stray continuation or a byte UTF-8 never uses
    return;
  }
  utf8_alt_ = alt;
  state_ = State::Utf8;
}

void KeyDecoder::Utf8Byte(std::uint8_t b, std::vector<Key>& out) {
  if (b < utf8_low_ || b > utf8_high_) {
    // The character is broken; the byte may start the next key.
    GroundByte(b, out);
    return;
  }
  utf8_codepoint_ = (utf8_codepoint_ << 6) | (b & 0x3Fu);
  utf8_low_ = 0x80;
  utf8_high_ = 0xBF;
  if (--utf8_needed_ > 0) return;
  state_ = State::Ground;
  if (IsC1Control(utf8_codepoint_)) {
    C1Control(utf8_codepoint_);
  } else if (!utf8_alt_) {
    EmitTyped(utf8_codepoint_, out);
  }
}

void KeyDecoder::C1Control(char32_t control) {
  state_ = State::Ground;
  if (control == Csi) {
    BeginSeq('[');
    StartPending();
    pending_overflow_ = true;  // no binding of the key table starts so
    seq_unknown_ = true;
  } else if (control == Osc || control == Dcs) {
    state_ = State::String;
    string_may_be_alt_p_ = false;
    string_c2_ = false;
    string_is_osc_ = control == Osc;
    string_is_dcs_ = control == Dcs;
    reply_string_.Begin();
  } else {
    return;  // ST outside a string ends nothing
  }
  answer_begun_ = true;
}

void KeyDecoder::EscByte(std::uint8_t b, std::vector<Key>& out) {
  state_ = State::Ground;
  if (b == '[' || b == 'O') {
    BeginSeq(static_cast<char>(b));  // after ESC ESC, Alt+the key it names
    return;
  }
  if (alt_prefix_) {
    // Not a key's sequence: the first ESC was the Esc key.
    out.push_back(Key::Char(keycode::Esc));
    alt_prefix_ = false;
    if (b == EscByteValue) {
      alt_prefix_ = true;
      state_ = State::Esc;
      StartPending();
      return;
    }
  }
  switch (b) {
    case ']':
    case '_':
    case 'P':
      state_ = State::String;
      // Alone, ESC ] and ESC _ may still be Alt with a key; the next byte
      // shows an answer.
      answer_begun_ = false;
      string_c2_ = false;
      string_may_be_alt_p_ = b == 'P';
      string_is_osc_ = b == ']';
      string_is_dcs_ = b == 'P';
      reply_string_.Begin();
      return;
    case EscByteValue:
      alt_prefix_ = true;
      state_ = State::Esc;
      StartPending();
      return;
    default:
      break;
  }
  if (const auto scan = AltScanForChar(b)) {
    out.push_back(Key::Special(*scan));
  } else if (b >= 0x80 && utf8_) {
    StartUtf8(b, true);  // consume the whole character, then drop it
  }
  // Any other Alt combination has no PC code and is dropped.
}

void KeyDecoder::BeginSeq(char intro) {
  state_ = State::Seq;
  held_.reset();
  seq_intro_ = intro;
  seq_empty_ = true;
  seq_unknown_ = false;
  seq_report_ = false;
  answer_begun_ = false;
  param_count_ = 0;
  params_.fill(-1);
}

void KeyDecoder::SeqParamByte(std::uint8_t b) {
  if (b >= '0' && b <= '9') {
    if (param_count_ == 0) param_count_ = 1;
    int& p = params_[param_count_ - 1u];
    p = (p < 0 ? 0 : p) * 10 + (b - '0');
    if (p > MaxParamValue) {
      p = MaxParamValue;
      seq_unknown_ = true;
    }
  } else if (b == ';') {
    if (param_count_ == 0) param_count_ = 1;
    if (param_count_ == MaxParams) {
      seq_unknown_ = true;
    } else {
      ++param_count_;
    }
  } else {
    // Sub-parameters (:) or a private marker (< = > ?, which starts reports
    // from the terminal): no key is sent that way.
    seq_unknown_ = true;
  }
}

void KeyDecoder::SeqByte(std::uint8_t b, std::vector<Key>& out) {
  if (seq_intro_ == '[' && seq_empty_ && b == '[') {
    state_ = State::LinuxFKey;
  } else if (b >= 0x30 && b <= 0x3F) {
    if (seq_empty_ && b == '?') seq_report_ = true;
    // A private marker (< = > ?) first: a report, mouse or other answer.
    if (seq_empty_ && b >= 0x3C) answer_begun_ = true;
    SeqParamByte(b);
    seq_empty_ = false;
  } else if (b == '$' && seq_intro_ == '[' && param_count_ == 1 && !seq_unknown_) {
    // rxvt's Shift form of a numbered key, ESC [ n $, ends without a final;
    // it is held until the next byte shows the sequence is not going on.
    const std::size_t before = out.size();
    FinishCsi(b, out);
    if (out.size() == before + 1) held_ = out.back();
    out.resize(before);
    seq_unknown_ = true;
    seq_empty_ = false;
  } else if (b >= 0x20 && b <= 0x2F) {
    seq_unknown_ = true;  // no other key has intermediates
    seq_empty_ = false;
  } else if (b >= 0x40 && b <= 0x7E) {
    state_ = State::Ground;
    NoteCsiReply(b);
    if (seq_unknown_) return;
    if (seq_intro_ == '[') {
      FinishCsi(b, out);
    } else {
      FinishSs3(b, out);
    }
  } else {
    // A byte no sequence contains: the sequence is abandoned (ESC O alone
    // was Alt+O) and the byte is a key of its own.
    if (seq_intro_ == 'O' && seq_empty_) out.push_back(Key::Special(AltOScan));
    GroundByte(b, out);
  }
}

int KeyDecoder::Param(std::size_t i) const {
  return i < param_count_ ? params_[i] : -1;
}

void KeyDecoder::FinishCsi(std::uint8_t f, std::vector<Key>& out) {
  if (f == 'M' && seq_empty_) {
    state_ = State::Mouse;
    mouse_left_ = 3;
    return;
  }
  if (param_count_ > 2) return;
  const int first = Param(0);
  const Mod mod = ModFromParameter(Param(1));
  if (param_count_ == 0) {
    // st outside keypad-transmit mode: editing functions in place of keys.
    constexpr std::string_view Finals = "PJL";
    constexpr Pc Keys[] = {Del, End, Ins};
    constexpr Mod Mods[] = {Mod::None, Mod::Ctrl, Mod::Ctrl};
    if (const auto i = Finals.find(static_cast<char>(f)); i != std::string_view::npos) {
      out.push_back(PcSpecial(Keys[i], Mods[i]));
      return;
    }
  }
  if (f == 'h' && param_count_ == 1 && first == 4) {
    out.push_back(PcSpecial(Ins, Mod::None));  // st: insert mode on
    return;
  }
  if (const auto key = KeyForFinal(f)) {
    if (first <= 1) out.push_back(PcSpecial(*key, mod));
  } else if (f == 'Z') {
    if (first <= 1 && (mod == Mod::None || mod == Mod::Shift)) {
      out.push_back(Key::Special(ShiftTabScan));
    }
  } else if (f == '~' || f == '^' || f == '@' || f == '$') {
    // rxvt marks Shift with $, Ctrl with ^ and Ctrl+Shift with @ in place
    // of a parameter.
    const auto shifted = ShiftedFunctionKey(first);
    const auto numbered = shifted ? shifted : NumberedKey(first);
    if (!numbered) return;
    const Mod base = shifted ? Mod::Shift : Mod::None;
    if (f == '~') {
      out.push_back(PcSpecial(*numbered, Param(1) >= 0 ? mod : base));
    } else if (param_count_ <= 1) {
      out.push_back(PcSpecial(*numbered, f == '$' ? Mod::Shift : Mod::Ctrl));
    }
  } else if (const auto arrow = ArrowForLowerFinal(f)) {
    if (param_count_ == 0) out.push_back(PcSpecial(*arrow, Mod::Shift));  // rxvt
  }
}

void KeyDecoder::FinishSs3(std::uint8_t f, std::vector<Key>& out) {
  // Modifiers come as ESC O m X, or in a few terminals as ESC O 1 ; m X.
  int m = -1;
  if (param_count_ == 1) {
    m = Param(0);
  } else if (param_count_ == 2 && Param(0) <= 1) {
    m = Param(1);
  } else if (param_count_ != 0) {
    return;
  }
  if (const auto key = KeyForFinal(f)) {
    out.push_back(PcSpecial(*key, ModFromParameter(m)));
  } else if (const auto c = KeypadChar(f)) {
    out.push_back(Key::Char(*c));
  } else if (const auto arrow = ArrowForLowerFinal(f)) {
    if (param_count_ == 0) out.push_back(PcSpecial(*arrow, Mod::Ctrl));  // rxvt
  }
}

void KeyDecoder::LinuxFKeyByte(std::uint8_t b, std::vector<Key>& out) {
  state_ = State::Ground;
  if (b >= 'A' && b <= 'E') {
    out.push_back(PcSpecial(static_cast<Pc>(b - 'A'), Mod::None));
  } else if (b < 0x20 || b > 0x7E) {
    GroundByte(b, out);
  }
  // Any other printable final: an unknown sequence, dropped.
}

void KeyDecoder::MouseByte(std::uint8_t b, std::vector<Key>& out) {
  // The report's bytes are 32 + a value (or 0 off the coordinate range), so
  // an ESC means the report was cut short.
  if (b == EscByteValue) {
    GroundByte(b, out);
  } else if (--mouse_left_ == 0) {
    state_ = State::Ground;
  }
}

void KeyDecoder::StringByte(std::uint8_t b, std::vector<Key>& out) {
  if (string_c2_) {
    string_c2_ = false;
    if (b == St) {
      EndString();  // U+009C, the terminator in UTF-8
      return;
    }
    if (string_is_osc_ || string_is_dcs_) reply_string_.Byte(Utf8C1Lead);
  }
  if (b == Bel || b == Can || b == Sub) {
    // CAN and SUB cancel the string: no answer.
    if (b == Bel) NoteStringEnd();
    state_ = State::Ground;
  } else if (b == EscByteValue) {
    // ESC ends the string; ESC \ (the terminator) then goes as Alt+\, which
    // is dropped. ESC P ESC was Alt+P and then Esc.
    if (string_may_be_alt_p_) out.push_back(Key::Special(AltPScan));
    NoteStringEnd();
    state_ = State::Esc;
    StartPending();
  } else if (b == St && !utf8_) {
    EndString();
  } else {
    string_may_be_alt_p_ = false;
    answer_begun_ = true;
    if (b == Utf8C1Lead && utf8_) {
      string_c2_ = true;  // collected once the next byte shows it is no ST
    } else if (string_is_osc_ || string_is_dcs_) {
      reply_string_.Byte(b);
    }
  }
}

void KeyDecoder::EndString() {
  NoteStringEnd();
  state_ = State::Ground;
}

// --- Answers from the terminal ------------------------------------------------

void KeyDecoder::NoteCsiReply(std::uint8_t final_byte) {
  // Primary device attributes: ESC [ ? ... c.
  if (seq_intro_ == '[' && seq_report_ && final_byte == 'c') ++replies_.device_attributes;
}

void KeyDecoder::NoteStringEnd() {
  const bool osc = std::exchange(string_is_osc_, false);
  const bool dcs = std::exchange(string_is_dcs_, false);
  const auto body = reply_string_.End();
  if (!body) return;
  if (osc) {
    if (const auto colour = ParseBackgroundReply(*body)) {
      replies_.background = *colour;
      ++replies_.backgrounds;
    }
  } else if (dcs) {
    if (const auto style = ParseCursorStyleReply(*body)) {
      replies_.cursor_style = *style;
      ++replies_.cursor_styles;
    }
  }
}

}  // namespace quorrin
