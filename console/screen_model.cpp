/*
 * Keeps the screen as one row-major vector, with the cell at row r and column c stored at r *
 * columns_ + c. Put and EndLine move the cursor and leave scrolling to LineFeed, while ShowIn
 * copies the result into a second model, cut or padded to a window's size. Every change leaves the
 * cursor inside the grid and cells_ holding columns_ * rows_ entries.
 */
#include "console/screen_model.hpp"

#include <algorithm>

namespace quorrin {

int ScreenModel::BoundColumns(int columns) {
  return columns > 0 ? std::min(columns, MaxColumns) : DefaultColumns;
}

int ScreenModel::BoundRows(int rows) {
  return rows > 0 ? std::min(rows, MaxRows) : DefaultRows;
}

// cells_ is sized from the bounded members, so columns_ and rows_ must stay declared before it.
ScreenModel::ScreenModel(int columns, int rows)
    : columns_(BoundColumns(columns)),
      rows_(BoundRows(rows)),
      cells_(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_)) {}

void ScreenModel::Clear() {
  std::fill(cells_.begin(), cells_.end(), Cell{' ', foreground_});
  cursor_row_ = 0;
  cursor_column_ = 0;
}

void ScreenModel::LineFeed() {
  if (cursor_row_ + 1 < rows_) {
    ++cursor_row_;
    return;
  }
  // Moving everything one row forward in the vector drops the top row; with a single row the copy
  // is empty and the fill blanks it.
  std::copy(cells_.begin() + columns_, cells_.end(), cells_.begin());
  std::fill(cells_.end() - columns_, cells_.end(), Cell{' ', foreground_});
  ++scrolls_;
}

void ScreenModel::Put(std::uint8_t code) {
  switch (code) {
    case 7:
      ++bells_;
      return;
    case 8:
      if (cursor_column_ > 0) --cursor_column_;
      return;
    case 10:
      LineFeed();
      return;
    case 13:
      cursor_column_ = 0;
      return;
    default:
      CellAt(cursor_row_, cursor_column_) = Cell{code, foreground_};
      // The wrap happens at once: at 80 columns, a character put in column 79 leaves the cursor at
      // column 0 of the next row, and a 10 after it feeds one more line.
      if (++cursor_column_ == columns_) {
        cursor_column_ = 0;
        LineFeed();
      }
  }
}

void ScreenModel::EndLine() {
  cursor_column_ = 0;
  LineFeed();
}

void ScreenModel::Resize(int columns, int rows) {
  columns = BoundColumns(columns);
  rows = BoundRows(rows);
  std::vector<Cell> cells(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows));
  for (int r = 0; r < std::min(rows, rows_); ++r) {
    for (int c = 0; c < std::min(columns, columns_); ++c) {
      // At still indexes by the old columns_, so the members may change only after this loop.
      cells[static_cast<std::size_t>(r * columns + c)] = At(r, c);
    }
  }
  cells_ = std::move(cells);
  columns_ = columns;
  rows_ = rows;
  cursor_row_ = std::min(cursor_row_, rows_ - 1);
  cursor_column_ = std::min(cursor_column_, columns_ - 1);
}

void ScreenModel::ShowIn(int columns, int rows, ScreenModel& view) const {
  const int view_columns = std::clamp(columns, 1, MaxColumns);
  const int view_rows = std::clamp(rows, 1, MaxRows);
  if (view.columns_ != view_columns || view.rows_ != view_rows) {
    view.columns_ = view_columns;
    view.rows_ = view_rows;
    view.cells_.resize(static_cast<std::size_t>(view_columns) *
                       static_cast<std::size_t>(view_rows));
  }
  const int kept_columns = std::min(view_columns, columns_);
  for (int r = 0; r < view_rows; ++r) {
    const auto to = view.cells_.begin() + static_cast<std::ptrdiff_t>(r) * view_columns;
    int c = 0;
    if (r < rows_) {
      const auto from = cells_.begin() + static_cast<std::ptrdiff_t>(r) * columns_;
      std::copy(from, from + kept_columns, to);
      c = kept_columns;
    }
    std::fill(to + c, to + view_columns, Cell{});
  }
  view.cursor_row_ = std::min(cursor_row_, view_rows - 1);
  view.cursor_column_ = std::min(cursor_column_, view_columns - 1);
  view.foreground_ = foreground_;
  view.bells_ = bells_;
  // For a window of 200 rows view_rows is 128, so the count stays as it was.
  if (view_rows == rows) view.scrolls_ = scrolls_;
}

std::string ScreenModel::RowText(int row) const {
  std::string text;
  for (int c = 0; c < columns_; ++c) text += static_cast<char>(At(row, c).code);
  // On a blank row the search gives npos, and adding 1 wraps to 0, which erases everything.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

bool ScreenModel::IsBlank() const {
  return std::all_of(cells_.begin(), cells_.end(), [](const Cell& c) { return c.code == ' '; });
}

}  // namespace quorrin
