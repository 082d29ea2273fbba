// Records the PC keys the Windows device makes of what the console's window
// reports: takes the console over as the game does, and writes one line per
// key to LOG ("0,72" for a key without a character, "13" for one with),
// until the break (Ctrl-C) ends it.
//
//   key_recorder.exe LOG
#include <cstdio>
#include <string>

#include "console/windows/windows_device.hpp"

namespace quorrin {
namespace {

class Recorder final : public ConsoleDevice::Events {
 public:
  explicit Recorder(std::FILE* log) : log_(log) {}
  bool Done() const { return done_; }

  void OnKey(Key key) override {
    if (key.code == 0) {
      std::fprintf(log_, "0,%d\n", key.scan);
    } else {
      std::fprintf(log_, "%d\n", key.code);
    }
    std::fflush(log_);
  }
  void OnBreak() override { done_ = true; }
  void OnResize(int, int) override {}

 private:
  std::FILE* log_;
  bool done_ = false;
};

}  // namespace
}  // namespace quorrin

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: key_recorder.exe LOG\n");
    return 2;
  }
  // Binary: "\n" line ends, as the script reads them.
  std::FILE* log = std::fopen(argv[1], "wb");
  std::string error;
  auto device = quorrin::WindowsDevice::Open(error);
  if (log == nullptr || !device) {
    std::fprintf(stderr, "key_recorder: %s\n", error.c_str());
    return 1;
  }
  std::fprintf(log, "ready\n");
  std::fflush(log);
  quorrin::Recorder recorder(log);
  while (!recorder.Done()) device->Wait(std::nullopt, recorder);
  std::fclose(log);
  device->Exit(0);
}
