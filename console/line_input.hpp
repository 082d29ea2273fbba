// Typed-line input with the PC's editing keys, and the number reading that
// takes its text from those lines.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/key.hpp"
#include "numtext/number_text.hpp"

namespace quorrin {

class LineInput {
 public:
  static constexpr std::size_t MaxLineLength = 126;
  static constexpr std::size_t MaxNumberText = 32;

  struct NumberRead {
    std::int16_t value = 0;
    bool ok = false;
  };

  // Starts editing a new line at the buffer's start. What earlier lines
  // left beyond the cursor stays there for Ctrl-D and Ctrl-F.
  void BeginLine();
  // Applies one key; appends what must be echoed (character codes for the
  // screen) to `echo`. True when Enter has completed the line.
  bool Edit(Key key, std::string& echo);

  // Skips blanks and line ends, completing lines as needed, takes up to 32
  // characters above blank as the number's text and parses it. After a
  // number the rest of the line is dropped. `next_key()` blocks for a key;
  // `echo(codes)` writes the echo of one key to the screen.
  template <class NextKey, class Echo>
  NumberRead ReadNumber(NextKey&& next_key, Echo&& echo) {
    while (true) {
      if (read_ == end_) {
        CompleteLine(next_key, echo);
        continue;
      }
      if (buffer_[read_] > ' ') break;
      ++read_;
    }
    std::string text;
    while (read_ < end_ && buffer_[read_] > ' ' && text.size() < MaxNumberText) {
      text += static_cast<char>(buffer_[read_++]);
    }
    const ParsedNumber parsed = ParseNumber(text);
    if (!parsed.ok) return {};
    read_ = end_;
    return {Low16(parsed.value), true};
  }

  // The stored characters of the line being edited, or of the last line
  // completed (without its line end).
  std::string Line() const;

 private:
  template <class NextKey, class Echo>
  void CompleteLine(NextKey& next_key, Echo& echo) {
    BeginLine();
    std::string out;
    bool done = false;
    while (!done) {
      done = Edit(next_key(), out);
      if (!out.empty()) echo(std::string_view(out));
      out.clear();
    }
  }
  void Store(std::uint8_t code, std::string& echo);
  void Erase(std::string& echo);
  // Brings back the character beyond the cursor; false if there is none.
  bool Recall(std::string& echo);

  // The line, then CR LF once Enter completes it.
  std::array<std::uint8_t, MaxLineLength + 2> buffer_{};
  std::size_t length_ = 0;    // characters stored in the line being edited
  std::size_t furthest_ = 0;  // furthest point ever typed in the buffer
  std::size_t read_ = 0;      // next character for the number reader
  std::size_t end_ = 0;       // end of the completed line's text, CR LF included
};

}  // namespace quorrin
