#include "console/terminal/terminfo_keys.hpp"

#include <string>

namespace quorrin {
namespace {

struct Named {
  const char* name;
  PcKey key;
};

// The cursor and editing keys: the standard names, and the base of
// ncurses' extended names for the same key modified (kUP5 is Ctrl+Up).
constexpr Named PlainKeys[] = {
    {"kcuu1", PcKey::Up},   {"kcud1", PcKey::Down}, {"kcuf1", PcKey::Right}, {"kcub1", PcKey::Left},
    {"khome", PcKey::Home}, {"kend", PcKey::End},   {"kich1", PcKey::Ins},   {"kdch1", PcKey::Del},
    {"kpp", PcKey::PgUp},   {"knp", PcKey::PgDn},
};
constexpr Named ModifiedBases[] = {
    {"kUP", PcKey::Up},    {"kDN", PcKey::Down},  {"kRIT", PcKey::Right}, {"kLFT", PcKey::Left},
    {"kHOM", PcKey::Home}, {"kEND", PcKey::End},  {"kIC", PcKey::Ins},    {"kDC", PcKey::Del},
    {"kPRV", PcKey::PgUp}, {"kNXT", PcKey::PgDn},
};

constexpr int HighestFunctionKey = 63;

// What ncurses' entries mean by the function keys beyond F12. Entries that
// stop at kf20 follow the VT220, whose F11..F20 a PC keyboard reaches with
// Shift+F1..F10 (rxvt, the Linux console); the others follow xterm's
// PC-style keys, twelve per modifier: Shift, Ctrl, Ctrl+Shift, Alt,
// Alt+Shift.
struct FunctionKeyMeaning {
  int number;  // 1..12
  KeyMod mod;
};

FunctionKeyMeaning MeaningOf(int n, bool vt220) {
  if (n <= 12) return {n, KeyMod::None};
  if (vt220) return {n - 10, KeyMod::Shift};
  constexpr KeyMod Groups[] = {KeyMod::None, KeyMod::Shift, KeyMod::Ctrl,
                               KeyMod::Ctrl, KeyMod::Alt,   KeyMod::Alt};
  return {(n - 1) % 12 + 1, Groups[(n - 1) / 12]};
}

}  // namespace

std::vector<KeyBinding> TerminfoKeyBindings(const TerminalDescription& description) {
  std::vector<KeyBinding> bindings;
  const auto add = [&](const std::string& name, Key key) {
    if (const auto bytes = description.String(name)) bindings.push_back({*bytes, key});
  };
  for (const Named& plain : PlainKeys) add(plain.name, PcSpecial(plain.key, KeyMod::None));
  add("kent", Key::Char(keycode::Enter));
  add("kcbt", Key::Special(15));  // Shift+Tab

  int highest = 0;
  for (int n = 1; n <= HighestFunctionKey; ++n) {
    if (description.String("kf" + std::to_string(n))) highest = n;
  }
  const bool vt220 = highest > 12 && highest <= 20;
  for (int n = 1; n <= highest; ++n) {
    const FunctionKeyMeaning meaning = MeaningOf(n, vt220);
    add("kf" + std::to_string(n), PcSpecial(FunctionKey(meaning.number), meaning.mod));
  }

  // Shift with a cursor key is the plain key on the PC; the digit of the
  // extended names is xterm's modifier parameter.
  for (const Named& base : ModifiedBases) add(base.name, PcSpecial(base.key, KeyMod::Shift));
  for (char digit = '2'; digit <= '8'; ++digit) {
    for (const Named& base : ModifiedBases) {
      add(std::string(base.name) + digit, PcSpecial(base.key, ModFromParameter(digit - '0')));
    }
  }
  return bindings;
}

}  // namespace quorrin
