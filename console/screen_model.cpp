#include "console/screen_model.hpp"

#include <algorithm>

namespace quorrin {

ScreenModel::ScreenModel(int columns, int rows)
    : columns_(columns > 0 ? columns : DefaultColumns),
      rows_(rows > 0 ? rows : DefaultRows),
      cells_(static_cast<std::size_t>(columns_ * rows_)) {}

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
  if (columns <= 0) columns = DefaultColumns;
  if (rows <= 0) rows = DefaultRows;
  std::vector<Cell> cells(static_cast<std::size_t>(columns * rows));
  for (int r = 0; r < std::min(rows, rows_); ++r) {
    for (int c = 0; c < std::min(columns, columns_); ++c) {
      cells[static_cast<std::size_t>(r * columns + c)] = At(r, c);
    }
  }
  cells_ = std::move(cells);
  columns_ = columns;
  rows_ = rows;
  cursor_row_ = std::min(cursor_row_, rows_ - 1);
  cursor_column_ = std::min(cursor_column_, columns_ - 1);
}

std::string ScreenModel::RowText(int row) const {
  std::string text;
  for (int c = 0; c < columns_; ++c) text += static_cast<char>(At(row, c).code);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

bool ScreenModel::IsBlank() const {
  return std::all_of(cells_.begin(), cells_.end(), [](const Cell& c) { return c.code == ' '; });
}

}  // namespace quorrin
