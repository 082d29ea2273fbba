// The record of one game and the constants and texts that shape it.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace quorrin {

constexpr std::int16_t MaxRounds = 26;
// The title stays at least this long before a key can end it.
constexpr std::uint16_t TitlePauseMs = 7000;
constexpr std::int16_t BasePaceMs = 1000;  // pace at speed 0
constexpr std::int16_t PaceStepMs = 100;   // taken off per speed level
// How long a matching key stays echoed before the screen is cleared.
constexpr std::uint16_t RecallPauseMs = 200;
// Each new digit is RandomBelow(DigitRange): 0..9.
constexpr std::uint16_t DigitRange = 10;

constexpr std::string_view TitlePresents = "                        Vorlentis PRESENTS...";
constexpr std::string_view TitleName = "                    Quorrin version 1.0";
constexpr std::string_view TitleAuthor = "                             By: Tuvrest";
constexpr std::string_view SpeedPrompt = "What level of speed can you handle[10 MAX].";
constexpr std::string_view ScoreText = "Your score is ";

// Created with every field zero before the title screen and kept for the
// life of the process.
struct GameState {
  std::int16_t speed = 0;  // as typed; no range is enforced
  // Milliseconds each digit stays on the screen. Computed in 16-bit two's
  // complement, so speeds above 10 give long pauses, not negative ones.
  std::uint16_t pace = 0;
  std::int16_t round = 0;  // 1..MaxRounds; round r shows and asks for r digits
  // The hidden sequence at positions 1..MaxRounds; element 0 is unused so
  // that position r is digits[r]. Position r is drawn at the start of round
  // r and never changes afterwards.
  std::array<std::int16_t, MaxRounds + 1> digits{};
  bool missed = false;  // a typed key did not match; set by CheckAnswer only
};

}  // namespace quorrin
