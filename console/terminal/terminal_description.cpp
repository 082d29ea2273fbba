#include "console/terminal/terminal_description.hpp"

#include "console/terminal/terminfo_parameters.hpp"

// term.h defines macros with everyday names (lines, columns, bell...), so it
// stays in this file alone, included last.
#include <curses.h>
#include <term.h>

#include <array>
#include <utility>

namespace quorrin {
namespace {

// What the console asks of a description. ncurses' extended names
// (kUP5 and the like) are found by name as the standard ones are.
constexpr std::array NumberNames = {"colors"};
// Background colour erase: erases fill with the current background.
constexpr std::array FlagNames = {"bce"};

// The standard key and mode capabilities, and the extended modified-key
// names built from a base and a modifier digit (3 Alt, 5 Ctrl, ...).
constexpr std::array StringNames = {
    "smkx", "rmkx", "kcuu1", "kcud1", "kcuf1", "kcub1", "khome", "kend", "kich1", "kdch1", "kpp",
    "knp",  "kcbt", "kent",  "kbs",   "kf1",   "kf2",   "kf3",   "kf4",  "kf5",   "kf6",   "kf7",
    "kf8",  "kf9",  "kf10",  "kf11",  "kf12",  "kf13",  "kf14",  "kf15", "kf16",  "kf17",  "kf18",
    "kf19", "kf20", "kf21",  "kf22",  "kf23",  "kf24",  "kf25",  "kf26", "kf27",  "kf28",  "kf29",
    "kf30", "kf31", "kf32",  "kf33",  "kf34",  "kf35",  "kf36",  "kf37", "kf38",  "kf39",  "kf40",
    "kf41", "kf42", "kf43",  "kf44",  "kf45",  "kf46",  "kf47",  "kf48", "kf49",  "kf50",  "kf51",
    "kf52", "kf53", "kf54",  "kf55",  "kf56",  "kf57",  "kf58",  "kf59", "kf60",  "kf61",  "kf62",
    "kf63", "kHOM", "kEND",  "kIC",   "kDC",   "kPRV",  "kNXT",  "kLFT", "kRIT",  "ka1",   "ka3",
    "kb2",  "kc1",  "kc3",
};
// What the console needs to know of the screen itself: whether the cursor
// can be placed at all, and how to choose its shape (DECSCUSR).
constexpr std::array ScreenNames = {"cup", "Ss"};
constexpr std::array ModifiedBases = {"kUP",  "kDN", "kLFT", "kRIT", "kHOM",
                                      "kEND", "kIC", "kDC",  "kPRV", "kNXT"};
constexpr std::array ModifierDigits = {'2', '3', '4', '5', '6', '7', '8'};

}  // namespace

TerminalDescription TerminalDescription::Load(const std::string& term, int fd) {
  TerminalDescription description;
  if (term.empty()) return description;
  int error = 0;
  TERMINAL* const previous = cur_term;
  if (setupterm(term.c_str(), fd, &error) != OK) {
    // ncurses may have loaded the entry before refusing it.
    TERMINAL* const refused = cur_term;
    set_curterm(previous);
    if (refused != nullptr && refused != previous) del_curterm(refused);
    // 1: a hardcopy (printing) terminal, which ncurses refuses to set up.
    // It has an entry, and it cannot place the cursor.
    description.found_ = error == 1;
    return description;
  }
  TERMINAL* const loaded = cur_term;
  description.found_ = true;
  for (const char* name : FlagNames) {
    if (tigetflag(const_cast<char*>(name)) > 0) description.flags_.insert(name);
  }
  for (const char* name : NumberNames) {
    const int value = tigetnum(const_cast<char*>(name));
    if (value >= 0) description.numbers_[name] = value;
  }
  const auto take_string = [&](const std::string& name) {
    const char* value = tigetstr(const_cast<char*>(name.c_str()));
    // 0: absent; (char*)-1: not a string capability.
    if (value != nullptr && value != reinterpret_cast<const char*>(-1) && *value != '\0') {
      description.strings_[name] = value;
    }
  };
  for (const char* name : StringNames) take_string(name);
  for (const char* name : ScreenNames) take_string(name);
  for (const char* base : ModifiedBases) {
    for (char digit : ModifierDigits) take_string(std::string(base) + digit);
  }
  set_curterm(previous);
  del_curterm(loaded);
  return description;
}

TerminalDescription TerminalDescription::FromCapabilities(
    std::map<std::string, int> numbers, std::map<std::string, std::string> strings,
    std::set<std::string> flags) {
  TerminalDescription description;
  description.found_ = true;
  description.flags_ = std::move(flags);
  description.numbers_ = std::move(numbers);
  description.strings_ = std::move(strings);
  return description;
}

std::optional<int> TerminalDescription::Number(const std::string& name) const {
  const auto it = numbers_.find(name);
  if (it == numbers_.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> TerminalDescription::String(const std::string& name) const {
  const auto it = strings_.find(name);
  if (it == strings_.end()) return std::nullopt;
  return it->second;
}

bool IsLinuxConsole(std::string_view term) {
  return term == "linux";
}

std::string WithParameter(const std::string& capability, int parameter) {
  // tiparm() would read an int where the string wants a pointer.
  if (!TakesOnlyNumbers(capability, 1)) return "";
  const char* expanded = tiparm(capability.c_str(), parameter);
  return expanded != nullptr ? expanded : "";
}

}  // namespace quorrin
