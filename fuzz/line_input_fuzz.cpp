// Line input and the number reading fed keys from the input.
//
// Input: keys, one byte each (a character code), except that 0 takes the
// next byte as the scan code of a key without a character. When the keys
// run out one Enter follows, then the next key read ends the run.
//
// Checked against a shadow kept from the echo alone: the echo consists of
// stored characters, "\b \b" and "\r\n" and nothing else, and rebuilds the
// stored line exactly; the line never exceeds 126 characters; a recalled
// character is the one the buffer holds at that place; and each number read
// returns ParseNumber of the text a plain reader takes from the completed
// lines (at most 32 characters), truncated to 16 bits.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>

#include "console/line_input.hpp"
#include "fuzz/fuzz_check.hpp"
#include "numtext/number_text.hpp"

namespace {

using quorrin::Key;
using quorrin::LineInput;

using namespace quorrin::keycode;

struct OutOfKeys {};

class Harness {
 public:
  explicit Harness(std::span<const std::uint8_t> data) : data_(data) {}

  void Run() {
    try {
      while (true) ReadOne();
    } catch (const OutOfKeys&) {
    }
  }

 private:
  Key NextKey() {
    CheckLineMatches();
    if (next_ < data_.size()) {
      const std::uint8_t b = data_[next_++];
      if (b == 0) {
        const std::uint8_t scan = next_ < data_.size() ? data_[next_++] : 0;
        return Expect(Key::Special(scan));
      }
      return Expect(Key::Char(b));
    }
    if (!final_enter_given_) {
      final_enter_given_ = true;
      return Expect(Key::Char(Enter));
    }
    throw OutOfKeys{};
  }

  // Notes the key so that its echo can be judged; a key that echoes
  // nothing passes through Echo not at all.
  Key Expect(Key key) {
    FinishKey();
    key_ = key;
    key_pending_ = true;
    echo_.clear();
    return key;
  }

  void Echo(std::string_view codes) {
    FUZZ_CHECK(key_pending_, "echo without a key");
    FUZZ_CHECK(!codes.empty(), "empty echo");
    echo_.append(codes);
  }

  // Judges the echo of the last key against the shadow line.
  void FinishKey() {
    if (!key_pending_) return;
    key_pending_ = false;
    const std::size_t length_before = shadow_.size();
    std::size_t written = 0;
    std::size_t erased = 0;
    bool completed = false;
    std::string_view e = echo_;
    while (!e.empty()) {
      FUZZ_CHECK(!completed, "echo after the line end");
      const auto c = static_cast<std::uint8_t>(e[0]);
      if (c >= ' ') {
        StoreShadow(c);
        ++written;
        e.remove_prefix(1);
      } else if (e.substr(0, 3) == "\b \b") {
        FUZZ_CHECK(!shadow_.empty(), "erase echoed on an empty line");
        shadow_.pop_back();
        ++erased;
        e.remove_prefix(3);
      } else if (e.substr(0, 2) == "\r\n") {
        completed = true;
        e.remove_prefix(2);
      } else {
        FUZZ_CHECK(false, "echo byte %02x for key %u/%u", c, key_.code, key_.scan);
      }
    }
    FUZZ_CHECK(shadow_.size() <= LineInput::MaxLineLength, "line of %zu characters",
               shadow_.size());

    const std::uint8_t code = key_.code;
    if (code == 0) {
      FUZZ_CHECK(echo_.empty(), "a key without a character echoed");
    } else if (code >= ' ') {
      const bool room = length_before < LineInput::MaxLineLength;
      FUZZ_CHECK(echo_.size() == (room ? 1u : 0u) && (!room || echo_[0] == static_cast<char>(code)),
                 "character %u echoed %zu bytes", code, echo_.size());
      if (room) NoteTyped();
    } else if (code == Backspace || code == CtrlS) {
      FUZZ_CHECK(erased == std::min<std::size_t>(length_before, 1) && written == 0 && !completed,
                 "backspace erased %zu of %zu", erased, length_before);
    } else if (code == Esc || code == CtrlA) {
      FUZZ_CHECK(erased == length_before && written == 0 && !completed,
                 "erase-line erased %zu of %zu", erased, length_before);
    } else if (code == CtrlD || code == CtrlF) {
      FUZZ_CHECK(erased == 0 && !completed && (code == CtrlF || written <= 1),
                 "recall key %u: %zu recalled, %zu erased", code, written, erased);
      CheckRecalled(length_before);
    } else if (code == Enter) {
      FUZZ_CHECK(echo_ == "\r\n", "Enter echoed %zu bytes", echo_.size());
      Complete();
    } else {
      FUZZ_CHECK(echo_.empty(), "control code %u echoed", code);
    }
  }

  void StoreShadow(std::uint8_t c) { shadow_.push_back(static_cast<char>(c)); }

  // A typed character: the furthest point typed may move on.
  void NoteTyped() {
    const std::size_t at = shadow_.size() - 1;
    buffer_[at] = static_cast<std::uint8_t>(shadow_.back());
    furthest_ = std::max(furthest_, at + 1);
  }

  // Recalled characters must be what the buffer holds beyond the cursor, up
  // to the furthest point typed and not past a control code; Ctrl-F stops
  // only where the next one could not be recalled.
  void CheckRecalled(std::size_t from) {
    for (std::size_t at = from; at < shadow_.size(); ++at) {
      FUZZ_CHECK(at < furthest_, "recalled position %zu beyond the furthest %zu", at, furthest_);
      FUZZ_CHECK(buffer_[at] >= ' ' && buffer_[at] == static_cast<std::uint8_t>(shadow_[at]),
                 "recalled %02x at %zu, buffer holds %02x", static_cast<std::uint8_t>(shadow_[at]),
                 at, buffer_[at]);
    }
    const std::size_t end = shadow_.size();
    const bool more = end < furthest_ && end < LineInput::MaxLineLength && buffer_[end] >= ' ';
    if (key_.code == CtrlF || shadow_.size() == from) {
      FUZZ_CHECK(!more, "recall stopped at %zu before the furthest %zu (byte %02x)", end, furthest_,
                 buffer_[end]);
    }
  }

  void Complete() {
    buffer_[shadow_.size()] = '\r';
    buffer_[shadow_.size() + 1] = '\n';
    lines_.push_back(shadow_ + "\r\n");
    shadow_.clear();
  }

  void CheckLineMatches() {
    FinishKey();
    // After Enter the next key starts a new line, which the line input
    // begins before asking for it.
    const std::string line = input_.Line();
    FUZZ_CHECK(line.size() <= LineInput::MaxLineLength, "Line() of %zu characters", line.size());
    FUZZ_CHECK(line == shadow_, "Line() \"%s\", echo built \"%s\"", line.c_str(), shadow_.c_str());
  }

  // One ReadNumber, then the plain reader over the same lines.
  void ReadOne() {
    const LineInput::NumberRead got = input_.ReadNumber(
        [this] { return NextKey(); }, [this](std::string_view codes) { Echo(codes); });
    FinishKey();

    std::string text;
    while (true) {
      if (at_ == current_.size()) {
        FUZZ_CHECK(!lines_.empty(), "number read returned without a line to read");
        current_ = lines_.front();
        lines_.pop_front();
        at_ = 0;
        continue;
      }
      if (static_cast<std::uint8_t>(current_[at_]) > ' ') break;
      ++at_;
    }
    while (at_ < current_.size() && static_cast<std::uint8_t>(current_[at_]) > ' ' &&
           text.size() < 32) {
      text += current_[at_++];
    }
    FUZZ_CHECK(lines_.empty(), "number read completed %zu lines more than it needed",
               lines_.size());
    FUZZ_CHECK(text.size() <= LineInput::MaxNumberText, "number text of %zu", text.size());
    const quorrin::ParsedNumber want = quorrin::ParseNumber(text);
    FUZZ_CHECK(got.ok == want.ok, "ok %d for \"%s\"", got.ok, text.c_str());
    const std::int16_t value = want.ok ? quorrin::Low16(want.value) : std::int16_t{0};
    FUZZ_CHECK(got.value == value, "value %d for \"%s\", want %d", got.value, text.c_str(), value);
    if (want.ok) at_ = current_.size();  // the rest of the line is dropped
  }

  std::span<const std::uint8_t> data_;
  std::size_t next_ = 0;
  bool final_enter_given_ = false;

  LineInput input_;
  Key key_;
  bool key_pending_ = false;
  std::string echo_;

  // What the echo shows of the line being edited, and of the buffer under
  // it: earlier lines' characters and line ends stay for Ctrl-D and Ctrl-F.
  std::string shadow_;
  std::array<std::uint8_t, LineInput::MaxLineLength + 2> buffer_{};
  std::size_t furthest_ = 0;

  // Completed lines, CR LF included, not yet read, and the one being read.
  std::deque<std::string> lines_;
  std::string current_;
  std::size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Harness(std::span(data, size)).Run();
  return 0;
}
