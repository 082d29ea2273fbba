/*
 * Builds one KeyTable from two lists of bindings, the keymap's and then terminfo's; without a
 * keymap, terminfo's stand alone.
 */
#include "console/terminal/terminal_key_table.hpp"

#include <iterator>
#include <utility>

#include "console/terminal/terminfo_keys.hpp"

namespace quorrin {

KeyTable TerminalKeyTable(const TerminalDescription& description,
                          const std::optional<LinuxKeymap>& keymap) {
  std::vector<KeyBinding> bindings;
  if (keymap) bindings = LinuxKeymapBindings(*keymap);
  std::vector<KeyBinding> terminfo = TerminfoKeyBindings(description);
  // Appending keeps the keymap's bindings ahead of terminfo's; the moves spare copying each
  // binding.
  bindings.insert(bindings.end(), std::make_move_iterator(terminfo.begin()),
                  std::make_move_iterator(terminfo.end()));
  return KeyTable(std::move(bindings));
}

}  // namespace quorrin
