// Work shared out over threads: a count of pieces, each done by whichever
// thread is free next, so that a thread that shares its core with another
// program holds up the rest by one piece at most. The reductions of huge
// pictures and the clearing of huge blocks run this way.
#pragma once

#include <cstddef>

namespace worker_threads {

// The hardware threads of this machine, at least 1. The system is asked once:
// the answer comes from a system file and costs microseconds.
unsigned HardwareThreads();

// Runs piece(0) … piece(count − 1), each once, on `threads` threads (at least
// 1, the calling thread among them), and returns when every piece is done.
// Threads that cannot be started (no memory, no thread to be had) leave their
// pieces to the threads there are; the calling thread alone runs them all
// when none can be.
void RunPieces(unsigned threads, std::size_t count, void (*piece)(void* context, std::size_t index),
               void* context);

template <class Piece>
void RunPieces(unsigned threads, std::size_t count, Piece& piece) {
  RunPieces(
      threads, count, [](void* context, std::size_t index) { (*static_cast<Piece*>(context))(index); }, &piece);
}

}  // namespace worker_threads
