// The game's screen for the console's window at start: the PC's 80x25 at
// least, so that a smaller window shows the top-left part that fits, as
// after a resize, and no text wraps onto another row; a larger window is
// used whole. Pure, so the native tests check it.
#pragma once

#include <algorithm>

#include "console/screen_model.hpp"

namespace quorrin {

inline ScreenModel GameScreenFor(int columns, int rows) {
  return ScreenModel(std::max(columns, ScreenModel::DefaultColumns),
                     std::max(rows, ScreenModel::DefaultRows));
}

}  // namespace quorrin
