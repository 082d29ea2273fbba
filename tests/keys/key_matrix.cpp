// Checks what terminals send for keys against the PC's codes, decoded by the
// console's own KeyDecoder with the terminal's terminfo table.
//
//   key_matrix recorded TERMINAL LOG KEYS EXCEPTIONS [CONSOLE]
//     LOG as key_recorder wrote it while each key of KEYS was typed, each
//     followed by Ctrl+] (which separates them), the last by Ctrl+G. With
//     CONSOLE, a Linux virtual console (/dev/tty1), its keymap's strings
//     come first, as the game reads them there.
//   key_matrix keymap CONSOLE
//     prints the keymap of the Linux virtual console CONSOLE as the game
//     reads it, in the text of the keymap fixtures (tests/keys/keymaps/).
//   key_matrix terminfo TERM KEYS EXCEPTIONS
//     each key's bytes as the terminfo entry TERM names them.
//
// EXCEPTIONS lists, per terminal, the keys it keeps for itself ("kept":
// nothing arrives) and the keys it sends the same bytes for as another key
// ("as OTHER": OTHER's codes are expected). Prints one line per key and a
// summary; exits 1 if any key gives other codes.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/terminal/key_decoder.hpp"
#include "console/terminal/linux_keymap.hpp"
#include "console/terminal/terminal_description.hpp"
#include "console/terminal/terminal_key_table.hpp"
#include "console/terminal/terminfo_keys.hpp"
#include "testing/linux_keymap_text.hpp"

namespace quorrin {
namespace {

struct KeyLine {
  std::string name, xdotool, tmux, capability, codes;
};

struct Exception {
  bool kept = false;
  std::string as;  // the key whose codes are expected
  std::string why;
};

std::string Trim(const std::string& s) {
  const auto first = s.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream in(line);
  std::string field;
  while (std::getline(in, field, '|')) fields.push_back(Trim(field));
  return fields;
}

std::vector<std::vector<std::string>> ReadTable(const std::string& path, std::size_t columns) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::vector<std::vector<std::string>> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (Trim(line).empty() || Trim(line)[0] == '#') continue;
    auto fields = Fields(line);
    if (fields.size() < columns) throw std::runtime_error("bad line in " + path + ": " + line);
    rows.push_back(std::move(fields));
  }
  return rows;
}

std::vector<KeyLine> ReadKeys(const std::string& path) {
  std::vector<KeyLine> keys;
  for (auto& f : ReadTable(path, 5)) keys.push_back({f[0], f[1], f[2], f[3], f[4]});
  return keys;
}

std::map<std::string, Exception> ReadExceptions(const std::string& path,
                                                const std::string& terminal) {
  std::map<std::string, Exception> exceptions;
  for (auto& f : ReadTable(path, 3)) {
    if (f[0] != terminal) continue;
    Exception e;
    e.kept = f[2] == "kept";
    if (f[2].rfind("as ", 0) == 0) e.as = f[2].substr(3);
    if (f.size() > 3) e.why = f[3];
    exceptions[f[1]] = e;
  }
  return exceptions;
}

std::string Codes(const std::vector<Key>& keys) {
  std::string out;
  for (const Key& key : keys) {
    if (!out.empty()) out += ' ';
    out += key.code != 0 ? std::to_string(key.code) : "0," + std::to_string(key.scan);
  }
  return out;
}

std::string Visible(const std::string& bytes) {
  std::string out;
  for (const char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == 0x1b) {
      out += "\\e";
    } else if (c < 0x20 || c >= 0x7f) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out.empty() ? "(nothing)" : out;
}

struct Tally {
  int right = 0, kept = 0, same = 0, wrong = 0, absent = 0;
};

// Compares one key's decoded codes with what it must give; prints its line.
void Judge(const KeyLine& key, const std::string& bytes, const std::vector<Key>& decoded,
           const std::map<std::string, Exception>& exceptions,
           const std::map<std::string, std::string>& codes_by_name, Tally& tally) {
  const std::string got = Codes(decoded);
  std::string verdict;
  const auto exception = exceptions.find(key.name);
  if (got == key.codes) {
    verdict = "right";
    ++tally.right;
  } else if (exception != exceptions.end() && exception->second.kept && bytes.empty()) {
    verdict = "kept by the terminal";
    ++tally.kept;
  } else if (exception != exceptions.end() && !exception->second.as.empty() &&
             got == codes_by_name.at(exception->second.as)) {
    verdict = "sent as " + exception->second.as + " (the same bytes)";
    ++tally.same;
  } else {
    verdict = "WRONG, expected " + key.codes;
    ++tally.wrong;
  }
  std::printf("  %-14s %-18s -> %-12s %s\n", key.name.c_str(), Visible(bytes).c_str(),
              got.empty() ? "nothing" : got.c_str(), verdict.c_str());
}

std::map<std::string, std::string> CodesByName(const std::vector<KeyLine>& keys) {
  std::map<std::string, std::string> codes;
  for (const KeyLine& key : keys) codes[key.name] = key.codes;
  return codes;
}

int Summary(const std::string& terminal, const Tally& t, int total) {
  std::printf("%s: %d/%d right", terminal.c_str(), t.right + t.kept + t.same, total);
  std::printf(" (%d as the PC, %d kept by the terminal, %d sent as another key", t.right, t.kept,
              t.same);
  if (t.absent > 0) std::printf(", %d not in the entry", t.absent);
  std::printf(", %d wrong)\n", t.wrong);
  return t.wrong == 0 ? 0 : 1;
}

std::vector<Key> DecodeAll(KeyDecoder& decoder, const std::string& bytes, Micros at) {
  std::vector<Key> out;
  decoder.Feed({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, at, out);
  decoder.Expire(at + KeyDecoder::EscTimeout, out);
  return out;
}

// A terminal device opened only to ask it (its keymap), closed at the end.
class Opened {
 public:
  explicit Opened(const char* path)
      : fd_(path != nullptr ? open(path, O_RDONLY | O_NOCTTY | O_CLOEXEC) : -1) {
    if (path != nullptr && fd_ < 0) throw std::runtime_error(std::string("cannot open ") + path);
  }
  ~Opened() {
    if (fd_ >= 0) close(fd_);
  }
  Opened(const Opened&) = delete;
  Opened& operator=(const Opened&) = delete;
  int Fd() const { return fd_; }

 private:
  int fd_;
};

int Recorded(const std::string& terminal, const std::string& log_path,
             const std::vector<KeyLine>& keys, const std::map<std::string, Exception>& exceptions,
             const char* console) {
  std::ifstream log(log_path);
  std::string word, term;
  if (!(log >> word >> term) || word != "term") {
    std::printf("%s: the recording %s has no \"term\" line\n", terminal.c_str(), log_path.c_str());
    return 1;
  }
  // The whole recording through one decoder, at the bytes' arrival times,
  // as the game decodes them; then cut at each Ctrl+].
  const Opened console_device(console);
  KeyDecoder decoder(true, TerminalKeyTable(TerminalDescription::Load(term, -1),
                                            ReadLinuxKeymap(console_device.Fd())));
  std::vector<std::vector<Key>> groups(1);
  std::vector<std::string> raw(1);
  Micros at = 0;
  std::string hex;
  std::vector<Key> out;
  while (log >> at >> hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
      bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    for (char c : bytes) {
      if (c == 0x1d) {
        raw.emplace_back();
      } else {
        raw.back() += c;
      }
    }
    out.clear();
    decoder.Feed({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, at, out);
    for (const Key& key : out) {
      if (key == Key::Char(0x1d)) {
        groups.emplace_back();
      } else {
        groups.back().push_back(key);
      }
    }
  }
  out.clear();
  decoder.Expire(at + KeyDecoder::EscTimeout, out);
  for (const Key& key : out) groups.back().push_back(key);

  std::printf("%s (TERM=%s):\n", terminal.c_str(), term.c_str());
  if (groups.size() != keys.size() + 1 || raw.size() != keys.size() + 1) {
    std::printf("  the recording has %zu keys between separators, expected %zu\n",
                groups.size() - 1, keys.size());
    return 1;
  }
  Tally tally;
  const auto codes_by_name = CodesByName(keys);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    Judge(keys[i], raw[i], groups[i], exceptions, codes_by_name, tally);
  }
  return Summary(terminal, tally, static_cast<int>(keys.size()));
}

// xterm numbers the modified function keys twelve per modifier; an entry
// that stops at kf20 has only the VT220's Shift+F1..F10 as kf11..kf20.
std::optional<std::string> CapabilityBytes(const TerminalDescription& description,
                                           const std::string& capability) {
  int highest = 0;
  for (int n = 1; n <= 63; ++n) {
    if (description.String("kf" + std::to_string(n))) highest = n;
  }
  if (capability.rfind("kf", 0) == 0 && highest > 12 && highest <= 20) {
    const int n = std::stoi(capability.substr(2));
    if (n > 12) {
      const int group = (n - 1) / 12, key = (n - 1) % 12 + 1;
      if (group != 1 || key > 10) return std::nullopt;
      return description.String("kf" + std::to_string(key + 10));
    }
  }
  return description.String(capability);
}

int FromTerminfo(const std::string& term, const std::vector<KeyLine>& keys,
                 const std::map<std::string, Exception>& exceptions) {
  const TerminalDescription description = TerminalDescription::Load(term, -1);
  if (!description.Found()) {
    std::printf("%s: no terminfo entry\n", term.c_str());
    return 1;
  }
  std::printf("%s (the sequences its terminfo entry names):\n", term.c_str());
  Tally tally;
  int total = 0;
  std::string absent;
  const auto codes_by_name = CodesByName(keys);
  for (const KeyLine& key : keys) {
    if (key.capability == "-") continue;
    const auto bytes = CapabilityBytes(description, key.capability);
    if (!bytes) {
      absent += (absent.empty() ? "" : ", ") + key.name;
      ++tally.absent;
      continue;
    }
    ++total;
    KeyDecoder decoder(true, TerminfoKeyTable(description));
    Judge(key, *bytes, DecodeAll(decoder, *bytes, 0), exceptions, codes_by_name, tally);
  }
  if (!absent.empty()) std::printf("  not in the entry: %s\n", absent.c_str());
  return Summary(term, tally, total);
}

int Keymap(const char* console) {
  const Opened device(console);
  const auto keymap = ReadLinuxKeymap(device.Fd());
  if (!keymap) {
    std::fprintf(stderr, "key_matrix: %s is no Linux console whose keymap can be read\n", console);
    return 1;
  }
  std::fputs(LinuxKeymapText(*keymap).c_str(), stdout);
  return 0;
}

}  // namespace
}  // namespace quorrin

int main(int argc, char** argv) {
  try {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "recorded" && (argc == 6 || argc == 7)) {
      return quorrin::Recorded(argv[2], argv[3], quorrin::ReadKeys(argv[4]),
                               quorrin::ReadExceptions(argv[5], argv[2]),
                               argc == 7 ? argv[6] : nullptr);
    }
    if (mode == "keymap" && argc == 3) return quorrin::Keymap(argv[2]);
    if (mode == "terminfo" && argc == 5) {
      return quorrin::FromTerminfo(argv[2], quorrin::ReadKeys(argv[3]),
                                   quorrin::ReadExceptions(argv[4], argv[2]));
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "key_matrix: %s\n", e.what());
    return 2;
  }
  std::fprintf(stderr,
               "usage: key_matrix recorded TERMINAL LOG KEYS EXCEPTIONS [CONSOLE]\n"
               "       key_matrix terminfo TERM KEYS EXCEPTIONS\n"
               "       key_matrix keymap CONSOLE\n");
  return 2;
}
