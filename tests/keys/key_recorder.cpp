// Records what a terminal sends for keys: takes the terminal over exactly as
// the game does (raw modes, keypad-transmit, Alt as ESC), writes every read
// with its arrival time to a log, and hands the terminal back once it
// receives Ctrl+] followed by Ctrl+G.
//
//   key_recorder LOG READY
//
// LOG gets "term NAME", then one line per read: "MICROS HEXBYTES". READY (a
// FIFO or a file) gets "ready" once the modes are set, so the driver types
// only then.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <span>
#include <string>

#include "console/terminal/terminal_device.hpp"

namespace quorrin {
namespace {

// Logs every read as it arrived.
class Recorder {
 public:
  explicit Recorder(std::ofstream& log) : log_(log) {}

  bool Done() const { return done_; }

  void Log(std::span<const std::uint8_t> bytes, Micros at) {
    static constexpr char Hex[] = "0123456789abcdef";
    std::string line = std::to_string(at) + " ";
    for (const std::uint8_t b : bytes) {
      line += Hex[b >> 4];
      line += Hex[b & 15];
      done_ = last_ == 0x1d && b == 0x07;
      last_ = b;
    }
    log_ << line << '\n' << std::flush;
  }

 private:
  std::ofstream& log_;
  std::uint8_t last_ = 0;
  bool done_ = false;
};

// The keys themselves are not needed: the log is decoded later.
class IgnoredEvents final : public ConsoleDevice::Events {
 public:
  void OnKey(Key) override {}
  void OnBreak() override {}
  void OnResize(int, int) override {}
};

}  // namespace
}  // namespace quorrin

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: key_recorder LOG READY\n");
    return 2;
  }
  std::ofstream log(argv[1]);
  std::string error;
  auto device = quorrin::TerminalDevice::Open(error);
  if (!device) {
    std::fprintf(stderr, "key_recorder: %s\n", error.c_str());
    return 1;
  }
  const char* term = std::getenv("TERM");
  log << "term " << (term != nullptr ? term : "") << '\n' << std::flush;
  {
    std::ofstream ready(argv[2]);
    ready << "ready\n";
  }
  quorrin::Recorder recorder(log);
  device->ObserveInput(
      [&](std::span<const std::uint8_t> bytes, quorrin::Micros at) { recorder.Log(bytes, at); });
  quorrin::IgnoredEvents events;
  while (!recorder.Done()) device->Wait(std::nullopt, events);
  return 0;  // the device hands the terminal back as it is destroyed
}
