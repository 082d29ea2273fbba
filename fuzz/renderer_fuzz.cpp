// The screen model and the renderer under any sequence of operations.
//
// Input: a byte whose low 3 bits pick the render options (one of the six
// combinations, that number modulo 6) and bit 3 a small screen, two bytes
// for the starting size, then operations, each a byte whose high nibble is
// the kind and low nibble a parameter (see Apply). One combination an input
// keeps inputs short to run; the fuzzer keeps inputs of each in its corpus,
// as the seeds have each of them.
//
// Checked: the cursor stays inside the screen; the renderer's bytes hold no
// control code but ESC, CR, LF, BS and BEL, every ESC starts a well-formed
// CSI sequence (or is RI, ESC M), BEL only for bells the model rang, no
// background colour and no colour beyond what the colour mode allows; the
// bytes are valid UTF-8 without C1 controls in UTF-8 mode and pure ASCII
// otherwise. And libvterm, fed the same bytes, shows what the model holds:
// every glyph, its colour and the cursor.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <vterm.h>

#include "console/cp437.hpp"
#include "console/screen_model.hpp"
#include "console/terminal/renderer.hpp"
#include "fuzz/fuzz_check.hpp"

namespace {

using quorrin::ColourMode;
using quorrin::Renderer;
using quorrin::RenderOptions;
using quorrin::ScreenModel;

constexpr std::uint8_t Esc = 0x1B;
constexpr std::uint8_t Bel = 0x07;

void Dump(std::string_view out, std::size_t at) {
  const std::size_t from = at > 24 ? at - 24 : 0;
  std::fprintf(stderr, "output around byte %zu:", at);
  for (std::size_t i = from; i < out.size() && i < at + 24; ++i) {
    std::fprintf(stderr, i == at ? " [%02x]" : " %02x", static_cast<std::uint8_t>(out[i]));
  }
  std::fprintf(stderr, "\n");
}

// The checks read every byte and every cell; their comparisons would only
// slow the fuzzing and steer it nowhere.
#define NOT_FUZZED __attribute__((no_sanitize("coverage")))

#define OUT_CHECK(condition, ...)       \
  do {                                  \
    if (!(condition)) Dump(out, i);     \
    FUZZ_CHECK(condition, __VA_ARGS__); \
  } while (false)

// Checks the parameters of one SGR sequence against the colour mode.
NOT_FUZZED void CheckSgr(std::string_view params, ColourMode mode, std::string_view out,
                         std::size_t i) {
  std::size_t start = 0;
  while (start <= params.size()) {
    std::size_t end = params.find(';', start);
    if (end == std::string_view::npos) end = params.size();
    const std::string_view p = params.substr(start, end - start);
    int n = 0;
    for (char c : p) {
      OUT_CHECK(c >= '0' && c <= '9', "SGR parameter byte %02x", static_cast<std::uint8_t>(c));
      n = n * 10 + (c - '0');
      if (n > 1000) n = 1000;
    }
    OUT_CHECK(!(n >= 40 && n <= 49) && !(n >= 100 && n <= 107), "SGR %d sets a background", n);
    OUT_CHECK(n != 38 && n != 48, "SGR %d: extended colour", n);
    if (mode == ColourMode::None) {
      OUT_CHECK(!(n >= 30 && n <= 37) && !(n >= 90 && n <= 97) && n != 1, "SGR %d without colours",
                n);
    } else if (mode == ColourMode::Basic8) {
      OUT_CHECK(!(n >= 90 && n <= 97), "SGR %d with 8 colours", n);
    }
    start = end + 1;
  }
}

// The length of the valid UTF-8 character at the start of `s`, 0 if none.
NOT_FUZZED std::size_t Utf8Length(std::string_view s, char32_t& cp) {
  const auto b0 = static_cast<std::uint8_t>(s[0]);
  std::size_t n = 0;
  char32_t min = 0;
  if (b0 >= 0xC0 && b0 <= 0xDF) {
    n = 2;
    cp = b0 & 0x1Fu;
    min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    n = 3;
    cp = b0 & 0x0Fu;
    min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF7) {
    n = 4;
    cp = b0 & 0x07u;
    min = 0x10000;
  } else {
    return 0;
  }
  if (s.size() < n) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    const auto b = static_cast<std::uint8_t>(s[k]);
    if ((b & 0xC0u) != 0x80u) return 0;
    cp = (cp << 6) | (b & 0x3Fu);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

// Returns the number of BELs.
NOT_FUZZED std::size_t CheckOutput(std::string_view out, const RenderOptions& options) {
  std::size_t bells = 0;
  std::size_t i = 0;
  while (i < out.size()) {
    const auto b = static_cast<std::uint8_t>(out[i]);
    if (b == Esc) {
      if (i + 1 < out.size() && out[i + 1] == 'M') {  // RI, one row up
        i += 2;
        continue;
      }
      OUT_CHECK(i + 1 < out.size() && out[i + 1] == '[', "ESC without [");
      std::size_t j = i + 2;
      while (j < out.size() && out[j] >= 0x30 && out[j] <= 0x3F) ++j;
      const std::size_t params_end = j;
      while (j < out.size() && out[j] >= 0x20 && out[j] <= 0x2F) ++j;
      OUT_CHECK(j < out.size() && out[j] >= 0x40 && out[j] <= 0x7E, "CSI without a final byte");
      if (out[j] == 'm' && params_end == j) {
        CheckSgr(out.substr(i + 2, params_end - (i + 2)), options.colours, out, i);
      }
      i = j + 1;
    } else if (b == '\r' || b == '\n' || b == '\b') {
      ++i;
    } else if (b == Bel) {
      ++bells;
      ++i;
    } else {
      OUT_CHECK(b >= 0x20 && b != 0x7F, "control byte %02x", b);
      if (b < 0x80) {
        ++i;
        continue;
      }
      OUT_CHECK(options.utf8, "byte %02x in ASCII mode", b);
      char32_t cp = 0;
      const std::size_t n = Utf8Length(out.substr(i), cp);
      OUT_CHECK(n > 0, "invalid UTF-8");
      OUT_CHECK(cp >= 0xA0, "C1 control U+%04X", static_cast<unsigned>(cp));
      i += n;
    }
  }
  return bells;
}

// libvterm's memory, kept for the next input instead of given back: a
// large screen's buffers are otherwise mapped, faulted in and unmapped
// again for every input, which made most of the time of a small one.
// Blocks come in powers of two, each with its size class in front; libvterm
// wants them zeroed.
class VtermMemory {
 public:
  static VTermAllocatorFunctions* Functions() {
    static VTermAllocatorFunctions functions{&Allocate, &Free};
    return &functions;
  }

 private:
  static constexpr std::size_t Header = 16;  // keeps malloc's alignment

  NOT_FUZZED static void* Allocate(std::size_t size, void*) {
    std::size_t size_class = 4;
    while ((std::size_t{1} << size_class) < size + Header) ++size_class;
    std::vector<void*>& free = FreeBlocks()[size_class];
    void* block = nullptr;
    if (free.empty()) {
      block = std::malloc(std::size_t{1} << size_class);
      if (block == nullptr) return nullptr;
    } else {
      block = free.back();
      free.pop_back();
    }
    *static_cast<std::size_t*>(block) = size_class;
    void* memory = static_cast<char*>(block) + Header;
    std::memset(memory, 0, size);
    return memory;
  }

  NOT_FUZZED static void Free(void* memory, void*) {
    if (memory == nullptr) return;
    void* block = static_cast<char*>(memory) - Header;
    FreeBlocks()[*static_cast<std::size_t*>(block)].push_back(block);
  }

  // Never destroyed: the blocks stay reachable for the leak check at exit.
  static std::vector<void*>* FreeBlocks() {
    static auto* const blocks = new std::vector<void*>[64];
    return blocks;
  }
};

// libvterm as the terminal the renderer writes to.
class Terminal {
 public:
  Terminal(int columns, int rows, bool utf8)
      : vt_(vterm_new_with_allocator(rows, columns, VtermMemory::Functions(), nullptr)) {
    vterm_set_utf8(vt_, utf8 ? 1 : 0);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_reset(screen_, 1);
  }
  ~Terminal() { vterm_free(vt_); }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  void Write(std::string_view bytes) {
    if (!bytes.empty()) vterm_input_write(vt_, bytes.data(), bytes.size());
  }
  void Resize(int columns, int rows) { vterm_set_size(vt_, rows, columns); }
  VTermPos Cursor() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos;
  }
  VTermScreenCell At(int row, int column) const {
    VTermScreenCell cell;
    vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
    return cell;
  }

 private:
  VTerm* vt_;
  VTermScreen* screen_;
};

// A screen size from two bytes: up to 200x100, or up to 16x8 when `small`
// (small screens reach the edges and scrolling in fewer operations, and are
// many times faster to check).
std::pair<int, int> Size(bool small, std::uint8_t columns, std::uint8_t rows) {
  if (small) return {1 + columns % 16, 1 + rows % 8};
  return {1 + columns % 200, 1 + rows % 100};
}

// ANSI colour index of each PC colour 0..7.
constexpr int AnsiIndex[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// A renderer as new for `options`, copied from one built once: building
// one compares each of the 256 glyphs with those before it, which made a
// third of the time.
Renderer FreshRenderer(const RenderOptions& options) {
  static std::vector<std::pair<RenderOptions, Renderer>> built;
  for (const auto& [built_options, renderer] : built) {
    if (built_options.utf8 == options.utf8 && built_options.colours == options.colours) {
      return renderer;
    }
  }
  built.emplace_back(options, Renderer(options));
  return built.back().second;
}

class Run {
 public:
  Run(RenderOptions options, int columns, int rows)
      : options_(options),
        model_(columns, rows),
        renderer_(FreshRenderer(options)),
        terminal_(model_.Columns(), model_.Rows(), options.utf8) {}

  void Apply(std::span<const std::uint8_t> ops) {
    std::size_t i = 0;
    auto next = [&]() -> std::uint8_t { return i < ops.size() ? ops[i++] : 0; };
    while (i < ops.size()) {
      const std::uint8_t op = next();
      const unsigned kind = op >> 4;
      const unsigned arg = op & 0x0Fu;
      switch (kind) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 4:
        case 5:
          for (unsigned k = 0; k <= arg && i < ops.size(); ++k) Put(next());
          break;
        case 6:
          Put(static_cast<std::uint8_t>(arg));  // the controls 7, 8, 10 and 13 among them
          break;
        case 7:
          Put(static_cast<std::uint8_t>(16 + arg));
          break;
        case 8:
          model_.SetForeground(static_cast<std::uint8_t>(arg));
          break;
        case 9:
          if (arg == 0) {
            model_.SetForeground(quorrin::DefaultForeground);
          } else {
            model_.Clear();
          }
          break;
        case 10:
          model_.EndLine();
          break;
        case 11: {
          // The terminal's window changes size (bit 1: to a small one); the
          // console tells the renderer, unless bit 0 asks to see it find out
          // by itself.
          const std::uint8_t columns_byte = next();
          const auto [columns, rows] = Size(arg & 2u, columns_byte, next());
          model_.Resize(columns, rows);
          terminal_.Resize(columns, rows);
          if (arg & 1u) {
            // Shrinking and growing again loses what the terminal showed
            // without the renderer knowing; only a repaint brings it back.
            known_ = false;
          } else {
            Invalidate();
          }
          break;
        }
        case 12:
          Invalidate();
          break;
        case 13:
          Render();
          break;
        case 14: {
          const std::uint8_t code = next();
          for (unsigned k = 0; k < (arg + 1) * 16; ++k) Put(code);
          break;
        }
        default:
          Restore();
          break;
      }
      CheckCursor();
    }
    Render();
  }

 private:
  void Put(std::uint8_t code) {
    model_.Put(code);
    CheckCursor();
  }

  void Invalidate() {
    renderer_.Invalidate();
    known_ = true;  // the next render repaints everything
  }

  void CheckCursor() const {
    FUZZ_CHECK(model_.CursorRow() >= 0 && model_.CursorRow() < model_.Rows() &&
                   model_.CursorColumn() >= 0 && model_.CursorColumn() < model_.Columns(),
               "cursor at row %d, column %d of %dx%d", model_.CursorRow(), model_.CursorColumn(),
               model_.Columns(), model_.Rows());
  }

  void Render() {
    std::string out;
    renderer_.Render(model_, out);
    const std::size_t bels = CheckOutput(out, options_);
    const std::uint64_t rung = model_.Bells() - bells_rendered_;
    bells_rendered_ = model_.Bells();
    FUZZ_CHECK((bels > 0) == (rung > 0) && bels <= rung, "%zu BEL for %llu bells", bels,
               static_cast<unsigned long long>(rung));
    terminal_.Write(out);
    if (known_) CheckTerminalShowsModel();
  }

  void Restore() {
    std::string out;
    renderer_.Restore(out);
    FUZZ_CHECK(CheckOutput(out, options_) == 0, "BEL on restore");
    terminal_.Write(out);
  }

  // What the terminal should show for a cell: the glyph, and unless it is
  // blank, the colour as an ANSI index (-1 for the default) and boldness.
  struct Look {
    char32_t glyph;
    int colour;
    bool bold;
  };

  NOT_FUZZED Look Expected(const quorrin::Cell& cell) const {
    const char32_t glyph = options_.utf8
                               ? quorrin::Cp437Codepoint(cell.code)
                               : static_cast<char32_t>(quorrin::Cp437AsciiStandIn(cell.code));
    if (options_.colours == ColourMode::None || cell.fg >= quorrin::DefaultForeground) {
      return {glyph, -1, false};
    }
    const int index = AnsiIndex[cell.fg & 7];
    if (options_.colours == ColourMode::Basic8) return {glyph, index, cell.fg >= 8};
    return {glyph, index + (cell.fg & 8), false};
  }

  NOT_FUZZED void CheckTerminalShowsModel() const {
    for (int r = 0; r < model_.Rows(); ++r) {
      for (int c = 0; c < model_.Columns(); ++c) {
        const Look want = Expected(model_.At(r, c));
        const VTermScreenCell got = terminal_.At(r, c);
        const char32_t glyph = got.chars[0] == 0 ? U' ' : static_cast<char32_t>(got.chars[0]);
        FUZZ_CHECK(glyph == want.glyph, "terminal shows U+%04X at row %d column %d, model U+%04X",
                   static_cast<unsigned>(glyph), r, c, static_cast<unsigned>(want.glyph));
        if (want.glyph == U' ') continue;  // a blank looks the same in every colour
        const int colour = VTERM_COLOR_IS_DEFAULT_FG(&got.fg) ? -1
                           : VTERM_COLOR_IS_INDEXED(&got.fg)  ? got.fg.indexed.idx
                                                              : -2;
        FUZZ_CHECK(colour == want.colour && (got.attrs.bold != 0) == want.bold,
                   "terminal shows colour %d%s at row %d column %d, model %d%s", colour,
                   got.attrs.bold ? " bold" : "", r, c, want.colour, want.bold ? " bold" : "");
        FUZZ_CHECK(VTERM_COLOR_IS_DEFAULT_BG(&got.bg), "background set at row %d column %d", r, c);
      }
    }
    const VTermPos cursor = terminal_.Cursor();
    FUZZ_CHECK(cursor.row == model_.CursorRow() && cursor.col == model_.CursorColumn(),
               "terminal cursor at row %d column %d, model at %d, %d", cursor.row, cursor.col,
               model_.CursorRow(), model_.CursorColumn());
  }

  RenderOptions options_;
  ScreenModel model_;
  Renderer renderer_;
  Terminal terminal_;
  std::uint64_t bells_rendered_ = 0;
  // Whether the renderer can know what the terminal shows.
  bool known_ = true;
};

}  // namespace

// Each input builds and frees screens of up to 20,000 cells six times over;
// ASan's default quarantine of 256 MB of freed memory made most of a run's
// memory, and its fresh pages much of its time. A use after free is still
// found within the last 16 MB freed, many inputs back.
extern "C" const char* __asan_default_options() {
  return "quarantine_size_mb=16";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const unsigned pick = data[0] & 7u;
  const auto [columns, rows] = Size(data[0] & 8u, data[1], data[2]);
  const auto ops = std::span(data + 3, size - 3);
  constexpr ColourMode kColours[] = {ColourMode::None, ColourMode::Basic8, ColourMode::Bright16};
  const RenderOptions options{pick % 6 < 3, kColours[pick % 3]};
  Run(options, columns, rows).Apply(ops);
  return 0;
}
