// The key decoder on any bytes with any arrival times.
//
// Input: one mode byte (bit 0: Latin-1 in place of UTF-8; bits 5..7 the
// key table: none, or one of real terminals' terminfo entries; the others
// pick the checks at the end), then events. An event's header byte gives the
// time since the previous event in its low 3 bits (an index into Gaps, which
// sits around EscTimeout and AnswerTimeout) and in its high 5 bits either 31 (an Expire call)
// or n: the next n + 1 bytes arrive together in one read.
//
// Checked: every key is a character or a known scan code; no call yields
// more keys than bytes it was given plus the two it may resolve (an Esc
// before a pending Esc); the deadline is the last byte's arrival plus
// EscTimeout, or AnswerTimeout in an answer; splitting the same bytes into
// other reads changes nothing; and once the pending deadline has passed the
// decoder is as good as new: the same events give the same keys again, a
// known sequence gives its key, and no CSI sequence leaks characters.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "console/terminal/key_decoder.hpp"
#include "console/terminal/terminal_description.hpp"
#include "console/terminal/terminfo_keys.hpp"
#include "fuzz/fuzz_check.hpp"

namespace {

using quorrin::Key;
using quorrin::KeyDecoder;
using quorrin::KeyTable;
using quorrin::Micros;

// The tables of terminals whose keys differ most, read once.
const std::array<KeyTable, 8>& Tables() {
  static const std::array<KeyTable, 8> tables = [] {
    std::array<KeyTable, 8> t{};
    const char* names[] = {"xterm-256color", "rxvt-unicode-256color", "st-256color", "linux",
                           "tmux-256color"};
    for (std::size_t i = 0; i < std::size(names); ++i) {
      t[i + 1] = quorrin::TerminfoKeyTable(quorrin::TerminalDescription::Load(names[i], -1));
    }
    return t;
  }();
  return tables;
}
const KeyTable* g_table = nullptr;

KeyDecoder NewDecoder(bool utf8) {
  return KeyDecoder(utf8, *g_table);
}

constexpr Micros Timeout = KeyDecoder::EscTimeout;
constexpr Micros AnswerTimeout = KeyDecoder::AnswerTimeout;
constexpr std::array<Micros, 8> Gaps = {
    0, 1'000, Timeout - 1, Timeout, Timeout + 1, 6 * Timeout, AnswerTimeout, 5'000'000,
};
constexpr std::uint8_t ExpireEvent = 31;

struct Event {
  Micros gap = 0;
  bool expire = false;
  std::span<const std::uint8_t> bytes;
};

std::vector<Event> ParseEvents(std::span<const std::uint8_t> data) {
  std::vector<Event> events;
  std::size_t i = 0;
  while (i < data.size()) {
    const std::uint8_t header = data[i++];
    Event e;
    e.gap = Gaps[header & 7u];
    const std::size_t kind = header >> 3;
    if (kind == ExpireEvent) {
      e.expire = true;
    } else {
      const std::size_t n = std::min(kind + 1, data.size() - i);
      if (n == 0) break;
      e.bytes = data.subspan(i, n);
      i += n;
    }
    events.push_back(e);
  }
  return events;
}

// The scan codes a PC gives its keys without a character, and 3 for
// Ctrl-2 (a terminal's NUL).
constexpr std::array<bool, 256> KnownScans = [] {
  std::array<bool, 256> known{};
  auto range = [&known](int from, int to) {
    for (int s = from; s <= to; ++s) known[static_cast<std::size_t>(s)] = true;
  };
  range(59, 68);    // F1..F10
  range(84, 113);   // Shift, Ctrl and Alt F1..F10
  range(133, 140);  // F11, F12 and their variants
  // Home, Up, PgUp, Left, Right, End, Down, PgDn, Ins, Del: plain (also
  // Shift), Ctrl, Alt.
  for (int s : {71, 72, 73, 75, 77, 79, 80, 81, 82, 83}) range(s, s);
  for (int s : {119, 141, 132, 115, 116, 117, 145, 118, 146, 147}) range(s, s);
  for (int s : {151, 152, 153, 155, 157, 159, 160, 161, 162, 163}) range(s, s);
  range(16, 25);    // Alt Q..P
  range(30, 38);    // Alt A..L
  range(44, 50);    // Alt Z..M
  range(120, 131);  // Alt 1..0, minus, equals
  range(15, 15);    // Shift-Tab
  range(3, 3);      // Ctrl-2
  return known;
}();

void CheckKeys(const std::vector<Key>& keys, std::size_t from) {
  for (std::size_t i = from; i < keys.size(); ++i) {
    const Key k = keys[i];
    if (k.code != 0) {
      FUZZ_CHECK(k.scan == 0, "key %zu: character %u with scan code %u", i, k.code, k.scan);
    } else {
      FUZZ_CHECK(KnownScans[k.scan], "key %zu: unknown scan code %u", i, k.scan);
    }
  }
}

// The keys so far and the time of the last event.
struct Run {
  std::vector<Key> keys;
  Micros now = 0;
};

void FeedChecked(KeyDecoder& d, std::span<const std::uint8_t> bytes, Micros at, Run& run,
                 std::size_t& bytes_so_far) {
  const std::size_t before = run.keys.size();
  d.Feed(bytes, at, run.keys);
  bytes_so_far += bytes.size();
  CheckKeys(run.keys, before);
  FUZZ_CHECK(run.keys.size() - before <= bytes.size() + 2, "%zu keys from %zu bytes",
             run.keys.size() - before, bytes.size());
  const auto deadline = d.Deadline();
  FUZZ_CHECK(!deadline || *deadline == at + Timeout || *deadline == at + AnswerTimeout,
             "deadline %lld after bytes at %lld", static_cast<long long>(deadline.value_or(0)),
             static_cast<long long>(at));
}

void ExpireChecked(KeyDecoder& d, Micros now, Run& run) {
  const auto deadline = d.Deadline();
  const std::size_t before = run.keys.size();
  d.Expire(now, run.keys);
  CheckKeys(run.keys, before);
  if (deadline && now >= *deadline) {
    FUZZ_CHECK(!d.Deadline(), "still pending after Expire at its deadline");
    FUZZ_CHECK(run.keys.size() - before <= 2, "%zu keys from one expiry", run.keys.size() - before);
  } else {
    FUZZ_CHECK(run.keys.size() == before, "Expire before the deadline gave keys");
    FUZZ_CHECK(d.Deadline() == deadline, "Expire before the deadline changed it");
  }
}

// Feeds the events as given, checking every call.
Run FeedAsGiven(KeyDecoder& d, const std::vector<Event>& events, Micros start) {
  Run run;
  run.now = start;
  std::size_t bytes = 0;
  for (const Event& e : events) {
    run.now += e.gap;
    if (e.expire) {
      ExpireChecked(d, run.now, run);
    } else {
      FeedChecked(d, e.bytes, run.now, run, bytes);
    }
    FUZZ_CHECK(run.keys.size() <= bytes, "%zu keys from %zu bytes", run.keys.size(), bytes);
  }
  return run;
}

// One byte per read, each after an Expire at its own arrival time, which
// must not make a difference.
std::vector<Key> FeedBytewise(bool utf8, const std::vector<Event>& events) {
  KeyDecoder d = NewDecoder(utf8);
  std::vector<Key> keys;
  Micros now = 0;
  for (const Event& e : events) {
    now += e.gap;
    if (e.expire) {
      d.Expire(now, keys);
      continue;
    }
    for (std::size_t i = 0; i < e.bytes.size(); ++i) {
      d.Expire(now, keys);
      d.Feed(e.bytes.subspan(i, 1), now, keys);
    }
  }
  return keys;
}

// Reads that arrive at the same time joined into one.
std::vector<Key> FeedMerged(bool utf8, const std::vector<Event>& events) {
  KeyDecoder d = NewDecoder(utf8);
  std::vector<Key> keys;
  std::vector<std::uint8_t> pending;
  Micros pending_at = 0;
  Micros now = 0;
  auto flush = [&] {
    if (!pending.empty()) d.Feed(pending, pending_at, keys);
    pending.clear();
  };
  for (const Event& e : events) {
    now += e.gap;
    if (e.expire) {
      flush();
      d.Expire(now, keys);
      continue;
    }
    if (!pending.empty() && now != pending_at) flush();
    pending_at = now;
    pending.insert(pending.end(), e.bytes.begin(), e.bytes.end());
  }
  flush();
  return keys;
}

void CheckSame(const std::vector<Key>& want, const std::vector<Key>& got, const char* how) {
  FUZZ_CHECK(want.size() == got.size(), "%s: %zu keys, as given %zu", how, got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    FUZZ_CHECK(want[i] == got[i], "%s: key %zu is %u/%u, as given %u/%u", how, i, got[i].code,
               got[i].scan, want[i].code, want[i].scan);
  }
}

// Lets the pending sequence time out, as the console does when the
// deadline passes without input.
void Settle(KeyDecoder& d, Run& run, Micros extra) {
  run.now = std::max(run.now + Timeout, d.Deadline().value_or(0)) + extra;
  ExpireChecked(d, run.now, run);
  FUZZ_CHECK(!d.Deadline(), "pending after its deadline");
}

// Sequences and the key each gives.
struct Known {
  std::string_view bytes;
  Key key;
  enum { Both, Utf8Only, Latin1Only } mode = Both;
  bool waits = false;  // known only by the pause after it
};

constexpr Known KnownSequences[] = {
    {"x", Key::Char('x')},
    {"\r", Key::Char(13)},
    {"\x7f", Key::Char(8)},
    {std::string_view("\0", 1), Key::Special(3)},
    {"\x1b[A", Key::Special(72)},
    {"\x1bOB", Key::Special(80)},
    {"\x1b[1;5C", Key::Special(116)},
    {"\x1b[3~", Key::Special(83)},
    {"\x1b[15~", Key::Special(63)},
    {"\x1b[24;3~", Key::Special(140)},
    {"\x1bOP", Key::Special(59)},
    {"\x1b[[A", Key::Special(59)},
    {"\x1bOM", Key::Char(13)},
    {"\x1b[Z", Key::Special(15)},
    {"\x1bq", Key::Special(16)},
    {"\x1b"
     "0",
     Key::Special(129)},
    {"\xc3\xa9", Key::Char(130), Known::Utf8Only},
    {"\xe2\x96\x88", Key::Char(219), Known::Utf8Only},
    {"\xe9", Key::Char(130), Known::Latin1Only},
    {"\x1b", Key::Char(27), Known::Both, true},
    {"\x1bO", Key::Special(24), Known::Both, true},
    {"\x1bP", Key::Special(25), Known::Both, true},
};

void CheckKnown(KeyDecoder& d, bool utf8, Run& run, std::size_t pick) {
  std::vector<const Known*> usable;
  for (const Known& k : KnownSequences) {
    if (k.mode == Known::Both || (k.mode == Known::Utf8Only) == utf8) usable.push_back(&k);
  }
  const Known& k = *usable[pick % usable.size()];
  const auto bytes =
      std::span(reinterpret_cast<const std::uint8_t*>(k.bytes.data()), k.bytes.size());
  const std::size_t before = run.keys.size();
  d.Feed(bytes, run.now, run.keys);
  FUZZ_CHECK(k.waits || !d.Deadline(), "known sequence %zu left pending", pick % usable.size());
  FUZZ_CHECK(!k.waits || run.keys.size() == before, "known sequence %zu gave a key early",
             pick % usable.size());
  Settle(d, run, 0);
  FUZZ_CHECK(run.keys.size() == before + 1 && run.keys.back() == k.key,
             "known sequence %zu gave %zu keys, first %u/%u", pick % usable.size(),
             run.keys.size() - before, run.keys.size() > before ? run.keys[before].code : 0,
             run.keys.size() > before ? run.keys[before].scan : 0);
}

// ESC [ or ESC O with parameter and intermediate bytes from the input and a
// final byte: at most one key, and never a character from CSI. SS3 gives
// characters only for the keypad.
void CheckIntroduced(KeyDecoder& d, Run& run, std::uint8_t intro,
                     std::span<const std::uint8_t> data) {
  std::vector<std::uint8_t> seq = {0x1b, intro};
  const std::size_t body = std::min<std::size_t>(data.size(), 12);
  for (std::size_t i = 0; i + 1 < body; ++i) {
    const unsigned v = data[i] & 0x1Fu;
    seq.push_back(static_cast<std::uint8_t>(v < 16 ? 0x30 + v : 0x20 + (v - 16)));
  }
  seq.push_back(static_cast<std::uint8_t>(0x40 + (body > 0 ? data[body - 1] % 0x3F : 0)));
  const std::size_t before = run.keys.size();
  d.Feed(seq, run.now, run.keys);
  Settle(d, run, 0);
  FUZZ_CHECK(run.keys.size() <= before + 1, "%zu keys from one sequence", run.keys.size() - before);
  constexpr std::string_view KeypadChars = "0123456789+-*/.,=\r";
  for (std::size_t i = before; i < run.keys.size(); ++i) {
    const Key k = run.keys[i];
    if (intro == '[') {
      FUZZ_CHECK(k.code == 0, "CSI sequence gave character %u", k.code);
    } else {
      FUZZ_CHECK(k.code == 0 || KeypadChars.find(static_cast<char>(k.code)) != KeypadChars.npos,
                 "SS3 sequence gave character %u", k.code);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t mode = data[0];
  const bool utf8 = (mode & 1u) == 0;
  const auto rest = std::span(data + 1, size - 1);
  const std::vector<Event> events = ParseEvents(rest);
  g_table = &Tables()[mode >> 5];

  KeyDecoder d = NewDecoder(utf8);
  constexpr Micros Start = 1'000'000'000;
  Run run = FeedAsGiven(d, events, Start);
  CheckSame(run.keys, FeedBytewise(utf8, events), "one byte per read");
  CheckSame(run.keys, FeedMerged(utf8, events), "same-time reads joined");

  // After the pause the same events must give the same keys again.
  const std::vector<Key> first = run.keys;
  Settle(d, run, Gaps[(mode >> 1) & 7u]);
  Run again = FeedAsGiven(d, events, run.now);
  CheckSame(first, again.keys, "after a pause");

  run.now = again.now;
  run.keys.clear();
  Settle(d, run, (mode >> 4) & 1u);
  CheckKnown(d, utf8, run, mode >> 1);
  CheckIntroduced(d, run, '[', rest);
  CheckIntroduced(d, run, 'O', rest);
  return 0;
}
