// What the end-to-end harness and the benchmarks share to start a program on
// a pseudo-terminal: the terminal itself, the program's environment, and the
// child's steps between fork() and execve(), which make only system calls
// (other threads may hold locks at the fork).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quorrin::e2e {

// A variable set in the program's environment, or removed with no value.
using EnvironmentChange = std::pair<std::string, std::optional<std::string>>;

// Our environment without what changes how a program draws (TERM, COLORTERM,
// NO_COLOR, COLUMNS, LINES, the locale), plus TERM=xterm-256color and a
// UTF-8 locale, then `changes`.
std::vector<std::string> ProgramEnvironment(const std::vector<EnvironmentChange>& changes = {});

// Both ends close-on-exec, the master non-blocking; the line discipline in
// the kernel's default modes, as a shell leaves them between commands, with
// UTF-8 input.
struct PseudoTerminal {
  int master = -1;
  int slave = -1;
  std::string slave_name;
};
// False with `error` set, and nothing left open, when there is none to have.
bool OpenPseudoTerminal(int rows, int columns, PseudoTerminal& terminal, std::string& error);
// The window size the program reads; a change sends it SIGWINCH.
void SetWindowSize(int master, int rows, int columns);

// A program and its arguments and environment in the form execve() takes,
// made before the fork.
class ProgramCommand {
 public:
  ProgramCommand(const std::string& program, const std::vector<std::string>& arguments,
                 const std::vector<std::string>& environment);
  ProgramCommand(const ProgramCommand&) = delete;
  ProgramCommand& operator=(const ProgramCommand&) = delete;

  const char* Program() const { return argv_strings_.front().c_str(); }
  char* const* Argv() const { return argv_.data(); }
  char* const* Envp() const { return envp_.data(); }
  // Signals the program inherits as ignored, as from nohup.
  std::vector<int> ignored_signals;

 private:
  std::vector<std::string> argv_strings_;
  std::vector<std::string> envp_strings_;
  std::vector<char*> argv_;
  std::vector<char*> envp_;
};

// Writes all of `data` unless an error stops it; one system call at a time,
// so a forked child may use it too.
void WriteAll(int fd, const void* data, std::size_t length);
// To standard error, as WriteAll.
void Say(const char* text);

// In a forked child: a new session whose controlling terminal is
// `slave_name`; its descriptor, or -1.
int TakeControllingTerminal(const char* slave_name);

// In a forked child: default signal handling (but for the command's
// ignored signals), nothing blocked, no descriptors but 0..2, no core
// files, then the program. With a `stamp_fd` (close-on-exec)
// that one stays open too, and the child's CLOCK_MONOTONIC in nanoseconds
// is written to it just before execve(). Ends with 127 if there is no
// program to run.
[[noreturn]] void ExecProgram(const ProgramCommand& command, int stamp_fd = -1);

}  // namespace quorrin::e2e
