// The terminal's own description in the terminfo database: how many colours
// the terminal named by TERM has, which modes it has and which bytes its
// keys send. Read once at start; every lookup afterwards is a map lookup.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace quorrin {

class TerminalDescription {
 public:
  // The entry for `term` (TERM's value); an empty description when the
  // name is empty or has no entry. `fd` is the terminal itself.
  static TerminalDescription Load(const std::string& term, int fd);

  // A description from known capabilities, for tests.
  static TerminalDescription FromCapabilities(std::map<std::string, int> numbers,
                                              std::map<std::string, std::string> strings,
                                              std::set<std::string> flags = {});

  bool Found() const { return found_; }
  // A numeric capability such as "colors"; nothing when absent.
  std::optional<int> Number(const std::string& name) const;
  // Whether a boolean capability such as "bce" is present.
  bool Flag(const std::string& name) const { return flags_.contains(name); }
  // A string capability such as "smkx", "kcuu1" or the extended "kUP5";
  // nothing when absent or cancelled.
  std::optional<std::string> String(const std::string& name) const;

 private:
  bool found_ = false;
  std::map<std::string, int> numbers_;
  std::map<std::string, std::string> strings_;
  std::set<std::string> flags_;
};

// A parameterised string capability (such as "Ss") with its one parameter, a
// number; empty when the string wants anything else of it (see
// terminfo_parameters.hpp).
std::string WithParameter(const std::string& capability, int parameter);

// Whether TERM (`term`) names the Linux console, which has escapes of its own.
bool IsLinuxConsole(std::string_view term);

}  // namespace quorrin
