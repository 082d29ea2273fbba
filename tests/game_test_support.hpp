// Watching and playing the game through the headless console: a recorder of
// what the screen showed and when, and a player that reads the digits off the
// screen and types them back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/screen_model.hpp"
#include "game/game_flow.hpp"
#include "testing/headless_console.hpp"

namespace quorrin::game_test {

// The screen as it was shown from `at` on, until the next picture.
struct Picture {
  Micros at = 0;
  ScreenModel screen;
};

inline bool SameContents(const ScreenModel& a, const ScreenModel& b) {
  if (a.Columns() != b.Columns() || a.Rows() != b.Rows()) return false;
  for (int r = 0; r < a.Rows(); ++r) {
    for (int c = 0; c < a.Columns(); ++c) {
      if (!(a.At(r, c) == b.At(r, c))) return false;
    }
  }
  return true;
}

// True if the top-left cell holds something and every other cell is blank.
inline bool AloneAtTopLeft(const ScreenModel& s) {
  if (s.At(0, 0).code == ' ') return false;
  for (int r = 0; r < s.Rows(); ++r) {
    for (int c = 0; c < s.Columns(); ++c) {
      if ((r != 0 || c != 0) && s.At(r, c).code != ' ') return false;
    }
  }
  return true;
}

// The digit of a presentation picture: one white digit alone at the top left.
inline std::optional<std::int16_t> PresentedDigit(const ScreenModel& s) {
  const Cell& cell = s.At(0, 0);
  if (!AloneAtTopLeft(s) || cell.fg != White || cell.code < '0' || cell.code > '9') {
    return std::nullopt;
  }
  return static_cast<std::int16_t>(cell.code - '0');
}

// Keeps one picture per change of the screen's contents (characters and
// colours); cursor moves alone are not pictures.
class ScreenRecorder {
 public:
  explicit ScreenRecorder(HeadlessConsole& console) {
    console.Device().on_show = [this](const ScreenModel& model, Micros now) {
      if (!pictures_.empty() && SameContents(pictures_.back().screen, model)) return;
      pictures_.push_back({now, model});
      if (on_picture) on_picture(pictures_.back());
    };
  }
  ScreenRecorder(const ScreenRecorder&) = delete;
  ScreenRecorder& operator=(const ScreenRecorder&) = delete;

  const std::vector<Picture>& Pictures() const { return pictures_; }

  // Called for each new picture.
  std::function<void(const Picture&)> on_picture;

 private:
  std::vector<Picture> pictures_;
};

// One character alone at the top left: when it appeared and when the screen
// was next cleared (nullopt if something other than a clear followed it, or
// nothing did).
struct Flash {
  std::uint8_t code = 0;
  std::uint8_t fg = 0;
  Micros shown = 0;
  std::optional<Micros> cleared;
  friend bool operator==(const Flash&, const Flash&) = default;
};

inline std::vector<Flash> Flashes(const std::vector<Picture>& pictures, std::uint8_t fg) {
  std::vector<Flash> flashes;
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    const ScreenModel& s = pictures[i].screen;
    if (!AloneAtTopLeft(s) || s.At(0, 0).fg != fg) continue;
    Flash flash{s.At(0, 0).code, fg, pictures[i].at, std::nullopt};
    if (i + 1 < pictures.size() && pictures[i + 1].screen.IsBlank()) {
      flash.cleared = pictures[i + 1].at;
    }
    flashes.push_back(flash);
  }
  return flashes;
}

// Plays like a person at the keyboard: a key at the title, the speed line at
// the prompt, then, whenever the game waits for a key, the next digit of the
// sequence it has just shown.
class ScriptedPlayer {
 public:
  ScriptedPlayer(HeadlessConsole& console, ScreenRecorder& recorder, std::string speed_line)
      : console_(console), recorder_(recorder), speed_line_(std::move(speed_line)) {
    console.Device().on_idle = [this] { OnIdle(); };
  }
  ScriptedPlayer(const ScriptedPlayer&) = delete;
  ScriptedPlayer& operator=(const ScriptedPlayer&) = delete;

  // Types a wrong digit at `position` (1-based) of round `round`.
  void MissAt(std::size_t round, std::size_t position) { miss_ = {round, position}; }

  // Types each digit the moment it is shown, so the whole answer is queued
  // before the recall starts.
  void TypeAhead() {
    recorder_.on_picture = [this](const Picture& picture) {
      if (const auto digit = PresentedDigit(picture.screen)) Answer(*digit, picture.at);
    };
  }

  // The sequence shown in each round, as read off the screen.
  std::vector<std::vector<std::int16_t>> Rounds() {
    TakeShownDigits();
    return rounds_;
  }
  // Waits for a key after the speed prompt.
  int RecallWaits() const { return recall_waits_; }

 private:
  void OnIdle() {
    if (!title_done_) {
      title_done_ = true;
      console_.Device().Type(console_.Now(), " ");
      return;
    }
    if (!speed_done_) {
      speed_done_ = true;
      console_.Device().Type(console_.Now(), speed_line_ + "\r");
      return;
    }
    ++recall_waits_;
    TakeShownDigits();
    if (rounds_.empty() || next_ >= rounds_.back().size()) return;  // out of input
    console_.Device().Type(console_.Now(), NextKeyText(rounds_.back()[next_]));
  }

  void Answer(std::int16_t digit, Micros at) {
    if (pending_.empty()) ++rounds_seen_;
    pending_.push_back(digit);
    // A typing-ahead player answers each digit of the round as it appears.
    const std::size_t position = pending_.size();
    std::int16_t typed = digit;
    if (miss_ && miss_->first == rounds_seen_ && miss_->second == position) {
      typed = static_cast<std::int16_t>((digit + 1) % 10);
    }
    console_.Device().Type(at, std::string(1, static_cast<char>('0' + typed)));
    if (pending_.size() == rounds_seen_) {
      rounds_.push_back(pending_);
      pending_.clear();
    }
  }

  // Moves the digits presented since the last look into a new round.
  void TakeShownDigits() {
    if (recorder_.on_picture) return;  // typing ahead keeps its own record
    std::vector<std::int16_t> shown;
    const auto& pictures = recorder_.Pictures();
    for (; seen_pictures_ < pictures.size(); ++seen_pictures_) {
      if (const auto digit = PresentedDigit(pictures[seen_pictures_].screen)) {
        shown.push_back(*digit);
      }
    }
    if (!shown.empty()) {
      rounds_.push_back(std::move(shown));
      next_ = 0;
    }
  }

  std::string NextKeyText(std::int16_t digit) {
    ++next_;
    if (miss_ && miss_->first == rounds_.size() && miss_->second == next_) {
      digit = static_cast<std::int16_t>((digit + 1) % 10);
    }
    return std::string(1, static_cast<char>('0' + digit));
  }

  HeadlessConsole& console_;
  ScreenRecorder& recorder_;
  std::string speed_line_;
  std::optional<std::pair<std::size_t, std::size_t>> miss_;
  bool title_done_ = false;
  bool speed_done_ = false;
  int recall_waits_ = 0;
  std::vector<std::vector<std::int16_t>> rounds_;
  std::size_t seen_pictures_ = 0;
  std::size_t next_ = 0;  // position of the current round to type next
  // Typing ahead: the round being shown and how many rounds have begun.
  std::vector<std::int16_t> pending_;
  std::size_t rounds_seen_ = 0;
};

// Everything a whole-game test needs, built in order.
struct PlayedGame {
  explicit PlayedGame(std::string speed_line) : player(console, recorder, std::move(speed_line)) {}

  int Run() {
    return console.Run([](Console& c) { RunGame(c); });
  }

  HeadlessConsole console;
  ScreenRecorder recorder{console};
  ScriptedPlayer player;
};

}  // namespace quorrin::game_test
