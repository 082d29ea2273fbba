#include "console/terminal/start_question.hpp"

#include <charconv>

namespace quorrin {
namespace {

// Luminance above which white text would fall below 4.5:1 with a margin,
// and yellow soon after: the terminal's own colours are then no longer
// readable as the PC's on black.
constexpr double DarkLuminanceLimit = 0.15;

std::optional<int> PaletteNumber(std::string_view text) {
  int value = -1;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

bool MayAskAtStart(std::string_view term, const TerminalDescription& description) {
  if (IsLinuxConsole(term)) return false;
  return description.Found() && description.String("cup").has_value();
}

bool InsideGnuScreen(const char* sty, const char* tmux) {
  return sty != nullptr && *sty != '\0' && (tmux == nullptr || *tmux == '\0');
}

Background Classify(const Rgb& background) {
  return RelativeLuminance(background) <= DarkLuminanceLimit ? Background::Dark : Background::Light;
}

Background FromColorFgBg(const char* value) {
  if (value == nullptr) return Background::Unknown;
  const std::string_view text(value);
  const auto last = text.rfind(';');
  if (last == std::string_view::npos) return Background::Unknown;
  const auto bg = PaletteNumber(text.substr(last + 1));
  if (!bg) return Background::Unknown;
  if (*bg == 7 || *bg == 15) return Background::Light;
  if ((*bg >= 0 && *bg <= 6) || *bg == 8) return Background::Dark;
  return Background::Unknown;
}

Backdrop BackdropFor(Background background) {
  return background == Background::Dark ? Backdrop::Dark : Backdrop::PcScreen;
}

std::string StartQuestion(bool background, bool cursor_style, bool inside_screen) {
  if (!background && !cursor_style) return {};
  std::string question;
  // In GNU screen only the colour is asked, through its pass-through, which
  // carries its own fence.
  if (inside_screen) return background ? std::string(ScreenPassThroughQuestion) : question;
  if (background) question += BackgroundQuestion;
  if (cursor_style) question += CursorStyleQuestion;
  question += Fence;
  return question;
}

Background ChooseBackground(const std::optional<Rgb>& measured, std::string_view term,
                            const char* colorfgbg) {
  if (measured) return Classify(*measured);
  if (IsLinuxConsole(term)) return Background::Dark;
  const Background claimed = FromColorFgBg(colorfgbg);
  return claimed == Background::Light ? Background::Light : Background::Unknown;
}

}  // namespace quorrin
