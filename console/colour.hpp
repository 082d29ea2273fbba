// Colours as the eye sees them: what every device needs to keep a text
// readable on its background.
#pragma once

namespace quorrin {

// A colour with each channel in 0..1.
struct Rgb {
  double red = 0;
  double green = 0;
  double blue = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// WCAG 2 relative luminance, 0 (black) to 1 (white).
double RelativeLuminance(const Rgb& colour);
// WCAG 2 contrast ratio, 1 to 21.
double ContrastRatio(const Rgb& a, const Rgb& b);

}  // namespace quorrin
