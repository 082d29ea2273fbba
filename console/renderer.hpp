// Turns changes of the screen model into the bytes that make an ANSI/VT
// terminal show them, keeping a copy of what the terminal shows so that
// each render sends only the difference.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/screen_model.hpp"

namespace quorrin {

enum class ColourMode : std::uint8_t {
  None,     // NO_COLOR: no colour sequences at all
  Basic8,   // 8 colours: bright ones as bold
  Bright16  // SGR 30..37 and 90..97
};

struct RenderOptions {
  bool utf8 = true;  // CP437 glyphs as UTF-8; ASCII stand-ins otherwise
  ColourMode colours = ColourMode::Bright16;
};

class Renderer {
 public:
  explicit Renderer(RenderOptions options = {});

  // Appends to `out` the bytes that take the terminal from what it showed
  // after the last render to what `model` holds: cells, colour, cursor,
  // scrolling and bells.
  void Render(const ScreenModel& model, std::string& out);

  // What the terminal shows is no longer known (at start, after a resize or
  // after the program was stopped): the next render repaints everything.
  void Invalidate();

  // Appends the bytes that hand the terminal back: default colours, cursor
  // where the model has it. The renderer then assumes default colours.
  void Restore(std::string& out);

 private:
  // ... implementation state: shadow cells, terminal cursor, SGR state,
  // counters last seen.
};

}  // namespace quorrin
