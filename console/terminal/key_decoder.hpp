// Decodes the bytes a terminal sends for key presses into PC keys: a
// character code, or 0 and a scan code for a key without a character.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "console/key.hpp"
#include "console/micros.hpp"
#include "console/terminal/key_table.hpp"
#include "console/terminal/terminal_reply.hpp"

namespace quorrin {

class KeyDecoder {
 public:
  // How long an Esc waits for the rest of a sequence before it is a key.
  static constexpr Micros EscTimeout = 50'000;
  // How long the rest of a terminal's answer may take once it has begun
  // (an OSC or DCS string, a CSI with a marker no key sends, an 8-bit
  // introducer): a slow connection may split it anywhere, and its tail must
  // not become keys.
  static constexpr Micros AnswerTimeout = 1'000'000;

  // utf8: typed text arrives as UTF-8; otherwise bytes >= 128 are Latin-1.
  // `table`: what this terminal's keys send, looked up before the common
  // VT forms, which serve when it is empty or does not know a sequence.
  explicit KeyDecoder(bool utf8 = true, KeyTable table = {});

  // Feeds bytes that arrived at time `at`; appends the keys they complete.
  void Feed(std::span<const std::uint8_t> bytes, Micros at, std::vector<Key>& out);

  // Resolves a sequence left unfinished for its timeout (EscTimeout, or
  // AnswerTimeout for an answer) or longer by `now`.
  void Expire(Micros now, std::vector<Key>& out);

  // When the unfinished sequence times out, if there is one.
  std::optional<Micros> Deadline() const;

  // While the terminal's answers are awaited (the question at start), every
  // unfinished sequence, a lone ESC too, waits AnswerTimeout after its last
  // byte, and one that times out is dropped, never made keys: an answer may
  // be split anywhere. Typed characters are keys as always.
  void AwaitAnswers(bool awaiting) { awaiting_answers_ = awaiting; }

  // The terminal's answers found among the keys and taken out of them.
  const TerminalReplies& Replies() const { return replies_; }

 private:
  // What the bytes so far have started. Every state but Ground is an
  // unfinished sequence that times out EscTimeout after its last byte, or
  // AnswerTimeout once it is known to be an answer.
  enum class State : std::uint8_t {
    Ground,     // nothing pending
    Utf8,       // inside a multi-byte character
    Esc,        // ESC alone so far
    Seq,        // ESC [ (CSI) or ESC O (SS3), parameters so far
    LinuxFKey,  // ESC [ [, the Linux console's F1..F5
    Mouse,      // ESC [ M, the three bytes of an X10 mouse report follow
    String,     // OSC, DCS or APC, discarded up to BEL or ESC
  };

  // Enough for every key sequence; more makes the sequence unknown.
  static constexpr std::size_t MaxParams = 4;
  static constexpr int MaxParamValue = 9999;

  void Step(std::uint8_t b, std::vector<Key>& out);
  void Dispatch(std::uint8_t b, std::vector<Key>& out);
  void StartPending();
  // The key of the table's binding that is the whole pending sequence.
  std::optional<Key> TableKey() const;
  // The pending bytes are a CSI or SS3 sequence, not ESC and one byte.
  bool PendingIsSequence() const;
  // Ends the pending sequence with its key: with Alt after ESC ESC when
  // it is a CSI or SS3 sequence, otherwise after an Esc of its own.
  void EmitKey(Key key, bool sequence, std::vector<Key>& out);
  void TimeOut(std::vector<Key>& out);
  void GroundByte(std::uint8_t b, std::vector<Key>& out);
  void StartUtf8(std::uint8_t lead, bool alt);
  void Utf8Byte(std::uint8_t b, std::vector<Key>& out);
  void EscByte(std::uint8_t b, std::vector<Key>& out);
  void BeginSeq(char intro);
  void SeqParamByte(std::uint8_t b);
  void SeqByte(std::uint8_t b, std::vector<Key>& out);
  void FinishCsi(std::uint8_t final_byte, std::vector<Key>& out);
  void FinishSs3(std::uint8_t final_byte, std::vector<Key>& out);
  int Param(std::size_t i) const;
  void LinuxFKeyByte(std::uint8_t b, std::vector<Key>& out);
  void MouseByte(std::uint8_t b, std::vector<Key>& out);
  void StringByte(std::uint8_t b, std::vector<Key>& out);
  // The 8-bit controls that only terminals send: CSI, OSC, DCS and ST,
  // as bytes where the terminal is not UTF-8, as characters where it is.
  void C1Control(char32_t control);
  void EndString();
  Micros Timeout() const;

  bool utf8_;
  KeyTable table_;
  State state_ = State::Ground;
  // Arrival of the last byte of the pending sequence.
  Micros last_ = 0;

  // Utf8: continuation bytes still needed, the range the next one must be
  // in (which rules out overlong forms and surrogates), and whether an ESC
  // came first (Alt+character, which the PC has no code for).
  char32_t utf8_codepoint_ = 0;
  std::uint8_t utf8_needed_ = 0;
  std::uint8_t utf8_low_ = 0;
  std::uint8_t utf8_high_ = 0;
  bool utf8_alt_ = false;

  // Seq: '[' or 'O', and the parameters parsed so far (-1: left out).
  char seq_intro_ = 0;
  bool seq_empty_ = true;
  // Seen something no key sends; the sequence is read to its end and dropped.
  bool seq_unknown_ = false;
  std::uint8_t param_count_ = 0;
  std::array<int, MaxParams> params_{};

  std::uint8_t mouse_left_ = 0;

  // The bytes of the sequence since its ESC, for the table; past
  // MaxLength no binding can match.
  std::array<std::uint8_t, KeyTable::MaxLength> pending_{};
  std::uint8_t pending_length_ = 0;
  bool pending_overflow_ = false;
  // An ESC came before the pending one: Alt with the key the sequence
  // names (rxvt's ESC ESC [ A), or else an Esc of its own.
  bool alt_prefix_ = false;
  // The key of a sequence that may be whole, if nothing goes on with it.
  std::optional<Key> held_;

  // Answers: a CSI that began with '?' (a report, no key), and the OSC or
  // DCS string being collected.
  void NoteCsiReply(std::uint8_t final_byte);
  void NoteStringEnd();
  bool seq_report_ = false;
  bool string_is_osc_ = false;
  bool string_is_dcs_ = false;
  ReplyStringCollector reply_string_;
  TerminalReplies replies_;

  // String: ESC P with nothing after it yet, which may still be Alt+P.
  bool string_may_be_alt_p_ = false;
  // String, UTF-8: a C2 that may begin the terminator U+009C.
  bool string_c2_ = false;
  // The pending Seq or String is a terminal's answer: no key sends it.
  bool answer_begun_ = false;
  bool awaiting_answers_ = false;
};

}  // namespace quorrin
