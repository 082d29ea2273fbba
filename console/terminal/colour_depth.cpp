/*
 * Takes the colour mode from the first source that settles it: NO_COLOR, then COLORTERM, then the
 * terminfo entry.
 */
#include "console/terminal/colour_depth.hpp"

#include <string_view>

namespace quorrin {

ColourMode ColourDepth(const TerminalDescription& description, const char* no_color,
                       const char* colorterm) {
  if (no_color != nullptr && *no_color != '\0') return ColourMode::None;
  const std::string_view term_colours = colorterm != nullptr ? colorterm : "";
  if (term_colours == "truecolor" || term_colours == "24bit") return ColourMode::Direct;
  // An unrecognised COLORTERM matters only here; with an entry it is ignored.
  if (!description.Found()) {
    return term_colours.empty() ? ColourMode::Basic8 : ColourMode::Bright16;
  }
  const int colours = description.Number("colors").value_or(0);
  // Checked from the largest down, so 88 colours give Bright16.
  if (colours >= 1 << 24) return ColourMode::Direct;
  if (colours >= 256) return ColourMode::Indexed256;
  if (colours >= 16) return ColourMode::Bright16;
  if (colours >= 8) return ColourMode::Basic8;
  return ColourMode::None;
}

}  // namespace quorrin
