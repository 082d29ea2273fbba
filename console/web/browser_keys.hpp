// Turns a browser's key event into what the PC keyboard reports for the
// same key: a character code, or 0 and a scan code, or the break request.
#pragma once

#include <string_view>

#include "console/key.hpp"

namespace quorrin {

// What a KeyboardEvent says of one key press.
struct BrowserKey {
  std::string_view code;   // KeyboardEvent.code: the physical key
  char32_t character = 0;  // the one character KeyboardEvent.key gives, 0 if it names a key
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

struct PcKeyPress {
  enum Kind { Nothing, Press, Break } kind = Nothing;
  Key key;
  // The browser acts on this combination itself (closing or switching the
  // tab), so the page must leave it to the browser.
  bool browser_keeps = false;

  friend bool operator==(const PcKeyPress&, const PcKeyPress&) = default;
};

PcKeyPress PcKeyFor(const BrowserKey& key);

}  // namespace quorrin
