// Placeholder until the renderer lands: repaints everything every time.
#include "console/renderer.hpp"

namespace quorrin {

Renderer::Renderer(RenderOptions) {}

void Renderer::Render(const ScreenModel& model, std::string& out) {
  out += "\x1b[H\x1b[J";
  for (int r = 0; r < model.Rows(); ++r) {
    out += "\x1b[" + std::to_string(r + 1) + "H" + model.RowText(r);
  }
  out += "\x1b[" + std::to_string(model.CursorRow() + 1) + ";" +
         std::to_string(model.CursorColumn() + 1) + "H";
}

void Renderer::Invalidate() {}

void Renderer::Restore(std::string& out) { out += "\x1b[0m"; }

}  // namespace quorrin
