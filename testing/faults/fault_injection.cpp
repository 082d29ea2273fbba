// Faults no test can cause from outside, for the end-to-end tests: this
// library is preloaded into the real program (LD_PRELOAD) and puts, in
// place of a few C library calls, the fault that QUORRIN_FAULT names:
//
//   stack-overflow         the stack overflows, inside read()
//   out-of-memory          every malloc(), calloc() and realloc() fails
//   interrupted-tcsetattr  tcsetattr() fails with EINTR, every time
//   failing-sigaction      installing a signal handler fails with EINVAL,
//                          from the start
//
// Each but the last begins once the program reads the byte 0x1d (Ctrl-])
// from the terminal, so that it happens in play, where the test chooses.
// The program itself is the one the player runs, unchanged.
#include <dlfcn.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);
}

namespace {

enum class Fault { None, StackOverflow, OutOfMemory, InterruptedTcsetattr, FailingSigaction };

constexpr unsigned char Trigger = 0x1d;

Fault Named() {
  const char* name = std::getenv("QUORRIN_FAULT");
  if (name == nullptr) return Fault::None;
  if (std::strcmp(name, "stack-overflow") == 0) return Fault::StackOverflow;
  if (std::strcmp(name, "out-of-memory") == 0) return Fault::OutOfMemory;
  if (std::strcmp(name, "interrupted-tcsetattr") == 0) return Fault::InterruptedTcsetattr;
  if (std::strcmp(name, "failing-sigaction") == 0) return Fault::FailingSigaction;
  return Fault::None;
}

// Read once: getenv() itself must not allocate, and malloc() asks often.
std::atomic<bool> g_armed{false};
Fault g_fault = Fault::None;

__attribute__((constructor)) void ReadFault() {
  g_fault = Named();
}

bool Active(Fault fault) {
  return g_fault == fault && g_armed.load();
}

// Recurses until the stack is gone (far sooner than the bound); each frame
// keeps a page of it in use.
__attribute__((noinline)) int Overflow(int depth) {
  volatile char page[4096];
  page[0] = static_cast<char>(depth);
  if (depth == 1 << 30) return page[0];
  return Overflow(depth + 1) + page[0];
}

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

ssize_t read(int fd, void* buffer, std::size_t size) {
  static const auto real = Next<ssize_t (*)(int, void*, std::size_t)>("read");
  const ssize_t n = real(fd, buffer, size);
  if (n > 0 && g_fault != Fault::None && g_fault != Fault::FailingSigaction &&
      std::memchr(buffer, Trigger, static_cast<std::size_t>(n)) != nullptr) {
    g_armed.store(true);
    if (g_fault == Fault::StackOverflow) return Overflow(0);
  }
  return n;
}

void* malloc(std::size_t size) {
  if (Active(Fault::OutOfMemory)) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) {
  if (Active(Fault::OutOfMemory)) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_calloc(count, size);
}

void* realloc(void* pointer, std::size_t size) {
  if (Active(Fault::OutOfMemory)) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_realloc(pointer, size);
}

int tcsetattr(int fd, int when, const termios* modes) {
  static const auto real = Next<int (*)(int, int, const termios*)>("tcsetattr");
  if (Active(Fault::InterruptedTcsetattr)) {
    errno = EINTR;
    return -1;
  }
  return real(fd, when, modes);
}

int sigaction(int signal, const struct sigaction* action, struct sigaction* previous) {
  static const auto real =
      Next<int (*)(int, const struct sigaction*, struct sigaction*)>("sigaction");
  if (g_fault == Fault::FailingSigaction && action != nullptr && action->sa_handler != SIG_DFL &&
      action->sa_handler != SIG_IGN) {
    errno = EINVAL;
    return -1;
  }
  return real(signal, action, previous);
}

}  // extern "C"
