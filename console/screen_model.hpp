// The screen as the game sees it: a grid of character codes with colours and
// a cursor, changed by the PC's character output rules. The renderer makes
// a real terminal show it; tests read it directly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quorrin {

// Foreground the terminal had before the game chose one.
constexpr std::uint8_t DefaultForeground = 16;

struct Cell {
  std::uint8_t code = ' ';
  std::uint8_t fg = DefaultForeground;
  friend bool operator==(const Cell&, const Cell&) = default;
};

class ScreenModel {
 public:
  static constexpr int DefaultColumns = 80;
  static constexpr int DefaultRows = 25;
  // The largest screen kept, and shown of a larger window: well beyond the
  // PC's largest text modes (132x60), and small enough that a huge window
  // costs hardly more memory than an 80x25 one.
  static constexpr int MaxColumns = 256;
  static constexpr int MaxRows = 128;

  // Sizes of 0 or less stand for an unknown size and give 80x25; larger
  // ones than the largest give the largest.
  ScreenModel(int columns = DefaultColumns, int rows = DefaultRows);

  int Columns() const { return columns_; }
  int Rows() const { return rows_; }
  // Zero-based cursor position; always inside the screen.
  int CursorRow() const { return cursor_row_; }
  int CursorColumn() const { return cursor_column_; }
  std::uint8_t Foreground() const { return foreground_; }
  const Cell& At(int row, int column) const {
    return cells_[static_cast<std::size_t>(row * columns_ + column)];
  }

  void Clear();
  void SetForeground(std::uint8_t colour) { foreground_ = colour; }
  // One character with the PC's output rules for 7, 8, 10 and 13.
  void Put(std::uint8_t code);
  // Column 1 of the next row, scrolling at the bottom.
  void EndLine();
  // Keeps what fits of the old contents, anchored top-left, and pulls the
  // cursor inside.
  void Resize(int columns, int rows);
  // What a window of `columns` x `rows` shows of this screen, into `view`:
  // the part that fits from the top left, blanks beyond it, the cursor
  // pulled inside, at most the largest size. Its scrolls are this screen's
  // only where the view reaches the window's bottom row, where a line feed
  // scrolls the window as this screen scrolls; elsewhere `view` keeps its
  // own count.
  void ShowIn(int columns, int rows, ScreenModel& view) const;

  // Counters the renderer compares with what it has already shown.
  std::uint64_t Scrolls() const { return scrolls_; }
  std::uint64_t Bells() const { return bells_; }

  // The row's codes, trailing blanks removed; for tests and diagnostics.
  std::string RowText(int row) const;
  bool IsBlank() const;

 private:
  void LineFeed();
  // Sizes as the constructor takes them.
  static int BoundColumns(int columns);
  static int BoundRows(int rows);
  Cell& CellAt(int row, int column) {
    return cells_[static_cast<std::size_t>(row * columns_ + column)];
  }

  int columns_;
  int rows_;
  std::vector<Cell> cells_;
  int cursor_row_ = 0;
  int cursor_column_ = 0;
  std::uint8_t foreground_ = DefaultForeground;
  std::uint64_t scrolls_ = 0;
  std::uint64_t bells_ = 0;
};

}  // namespace quorrin
