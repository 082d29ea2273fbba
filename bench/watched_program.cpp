/*
 * Moves chunks from the program into a queue and feeds them to the emulator a byte at a time. Both
 * waits drain the queue before reading again. A match stops mid-chunk, with next_ marking where
 * the following wait resumes, so output behind the match is kept.
 */
#include "bench/watched_program.hpp"

#include <algorithm>
#include <utility>

namespace quorrin::bench {

WatchedProgram::WatchedProgram(std::unique_ptr<PtyProgram> program, int rows, int columns)
    : program_(std::move(program)), screen_(rows, columns) {}

void WatchedProgram::Resize(int rows, int columns) {
  screen_.Resize(rows, columns);
  program_->Resize(rows, columns);
}

bool WatchedProgram::FeedQueued(const std::function<bool()>& done) {
  while (!queued_.empty()) {
    const Chunk& chunk = queued_.front();
    while (next_ < chunk.bytes.size()) {
      const auto byte = static_cast<unsigned char>(chunk.bytes[next_++]);
      shown_ += static_cast<char>(byte);
      if (screen_.Feed(byte) && done()) {
        // The chunk stays queued even when its last byte matched; the next call finds it used up
        // and pops it.
        matched_at_ = chunk.at;
        return true;
      }
    }
    queued_.pop_front();
    next_ = 0;
  }
  return false;
}

bool WatchedProgram::WaitFor(const std::function<bool()>& done, Nanos deadline) {
  // A state that already holds is stamped with the present time, not an arrival, and leaves the
  // queue untouched.
  if (done()) {
    matched_at_ = Now();
    return true;
  }
  while (true) {
    if (FeedQueued(done)) return true;
    // Tested after feeding, so bytes queued before the program ended can still match.
    if (ended_) return false;
    auto chunks = program_->Read(deadline);
    if (!chunks) {
      ended_ = true;
      return false;
    }
    if (chunks->empty()) return false;
    for (Chunk& chunk : *chunks) queued_.push_back(std::move(chunk));
  }
}

bool WatchedProgram::WaitQuiet(Nanos gap, Nanos deadline) {
  const auto never = [] { return false; };
  FeedQueued(never);
  while (Now() < deadline) {
    auto chunks = program_->Read(std::min(deadline, Now() + gap));
    if (!chunks) {
      ended_ = true;
      return false;
    }
    if (chunks->empty()) return true;
    for (Chunk& chunk : *chunks) queued_.push_back(std::move(chunk));
    FeedQueued(never);
  }
  return false;
}

}  // namespace quorrin::bench
