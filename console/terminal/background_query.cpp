/*
 * Decides whether the terminal's background is dark or light, and which backdrop follows from
 * that. FindBackground goes by the terminal's name first, then by a question to the terminal, then
 * by the COLORFGBG value. AskBackground writes the question and feeds what it reads to a key
 * decoder until a colour, the fence, a failure or the deadline ends the wait.
 */
#include "console/terminal/background_query.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

#include "console/key_decoder.hpp"
#include "console/terminal/hang_up.hpp"
#include "console/terminal/write_fully.hpp"

namespace quorrin {
namespace {

// Luminance above which white text would fall below 4.5:1 with a margin,
// and yellow soon after: the terminal's own colours are then no longer
// readable as the PC's on black.
constexpr double DarkLuminanceLimit = 0.15;

// The whole text must be a number: "default", "15x" and an empty text give nothing.
std::optional<int> PaletteNumber(std::string_view text) {
  int value = -1;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

bool MayAskBackground(std::string_view term, const TerminalDescription& description) {
  if (term == "linux") return false;
  return description.Found() && description.String("cup").has_value();
}

bool InsideGnuScreen(const char* sty, const char* tmux) {
  return sty != nullptr && *sty != '\0' && (tmux == nullptr || *tmux == '\0');
}

// The limit itself still counts as dark. White text there has a contrast of (1 + 0.05) / (0.15 +
// 0.05) = 5.25.
Background Classify(const Rgb& background) {
  return RelativeLuminance(background) <= DarkLuminanceLimit ? Background::Dark : Background::Light;
}

Background FromColorFgBg(const char* value) {
  if (value == nullptr) return Background::Unknown;
  const std::string_view text(value);
  // Only the part after the last semicolon counts, so 15;default;0 reads 0 and is dark.
  const auto last = text.rfind(';');
  if (last == std::string_view::npos) return Background::Unknown;
  const auto bg = PaletteNumber(text.substr(last + 1));
  if (!bg) return Background::Unknown;
  if (*bg == 7 || *bg == 15) return Background::Light;
  if ((*bg >= 0 && *bg <= 6) || *bg == 8) return Background::Dark;
  return Background::Unknown;
}

// Unknown goes with Light: the terminal's own backdrop is used only when the background is known
// to be dark.
Backdrop BackdropFor(Background background) {
  return background == Background::Dark ? Backdrop::Terminal : Backdrop::PcScreen;
}

BackgroundFinding AskBackground(int fd, bool utf8, const KeyTable& keys,
                                const std::function<Micros()>& now, std::string_view question) {
  BackgroundFinding finding;
  // A terminal that does not take the question soon is not asked: the
  // program must not hang here, where no signal is acted on yet.
  const Micros deadline = now() + BackgroundAnswerBound;
  if (WriteFully(fd, question, -1, deadline).outcome != WriteResult::Outcome::Written) {
    return finding;
  }
  // One decoder serves all reads, so that an answer split between two of them can still be put
  // together.
  KeyDecoder decoder(utf8, keys);
  std::vector<Key> ignored;
  while (true) {
    const Micros left = deadline - now();
    if (left <= 0) return finding;
    pollfd in{fd, POLLIN, 0};
    // Rounded up: poll's timeout is in milliseconds.
    const int ready = poll(&in, 1, static_cast<int>((left + 999) / 1000));
    // The time left is worked out afresh from the fixed deadline, so interruptions do not lengthen
    // the wait.
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return finding;
    std::uint8_t buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n == 0 || (n < 0 && IsHangUpError(errno))) {
      finding.hung_up = true;
      return finding;
    }
    if (n < 0) {
      finding.read_error = errno;
      return finding;
    }
    const Micros at = now();
    const auto bytes = std::span<const std::uint8_t>(buffer, static_cast<std::size_t>(n));
    // Kept whatever the decoder makes of it: the decoded keys are thrown away, so these bytes are
    // the only record of what was typed.
    finding.input.push_back(ArrivedInput{at, {bytes.begin(), bytes.end()}});
    ignored.clear();
    decoder.Feed(bytes, at, ignored);
    const TerminalReplies& replies = decoder.Replies();
    if (replies.backgrounds > 0) finding.colour = replies.background;
    finding.fenced = replies.device_attributes > 0;
    // A colour ends the wait without the fence, whose answer may then still be unread.
    if (finding.colour || finding.fenced) return finding;
  }
}

BackgroundChoice FindBackground(int fd, bool utf8, const KeyTable& keys, std::string_view term,
                                const TerminalDescription& description, const char* colorfgbg,
                                bool inside_screen, const std::function<Micros()>& now) {
  BackgroundChoice choice;
  if (term == "linux") {
    choice.background = Background::Dark;
    return choice;
  }
  if (MayAskBackground(term, description)) {
    BackgroundFinding finding = AskBackground(
        fd, utf8, keys, now, inside_screen ? ScreenPassThroughQuestion : BackgroundQuestion);
    // Passed on before the colour is looked at, so that input, a hang-up or a read error reaches
    // the caller even when COLORFGBG decides.
    choice.input = std::move(finding.input);
    choice.hung_up = finding.hung_up;
    choice.read_error = finding.read_error;
    if (finding.colour) {
      choice.background = Classify(*finding.colour);
      return choice;
    }
  }
  choice.background = FromColorFgBg(colorfgbg);
  return choice;
}

}  // namespace quorrin
