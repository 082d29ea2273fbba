// The console services the game is written against: screen, keyboard,
// pauses, clock, random numbers and the end of the program.
#pragma once

#include <cstdint>
#include <string_view>

namespace quorrin {

// The 16-colour PC text palette; the game uses these five.
enum Colour : std::uint8_t {
  Blue = 1,
  Green = 2,
  Red = 4,
  Yellow = 14,
  White = 15,
};

class Console {
 public:
  virtual ~Console() = default;

  // Blanks the whole screen in the current colours; cursor to row 1, column 1.
  virtual void ClearScreen() = 0;
  // Foreground 0..15 for later output; the background never changes.
  virtual void SetForeground(std::uint8_t colour) = 0;
  virtual void PutText(std::string_view text) = 0;
  // 7 bell, 8 back one column, 10 down one row, 13 to column 1; every other
  // code is drawn as its character and the cursor advances.
  virtual void PutChar(std::uint8_t code) = 0;
  // Decimal, "-" first when negative.
  virtual void PutNumber(std::int16_t n) = 0;
  // Column 1 of the next row, scrolling at the bottom.
  virtual void EndLine() = 0;
  // The next key, waiting if none is queued. A key without a character gives
  // 0, and its scan code at the next call.
  virtual std::uint8_t GetKey() = 0;
  // Reads a number from typed lines, 0 if the text is not a number.
  virtual std::int16_t ReadNumberLine() = 0;
  // Blocks for ms milliseconds; keys typed meanwhile are queued.
  virtual void PauseMs(std::uint16_t ms) = 0;
  virtual void SeedFromClock() = 0;
  // 0..n-1 from the generator.
  virtual std::uint16_t RandomBelow(std::uint16_t n) = 0;
  [[noreturn]] virtual void EndProgram(int status) = 0;
};

}  // namespace quorrin
