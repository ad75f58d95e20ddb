/*
 * Shares numbered pieces out over threads through one atomic counter, the calling thread working
 * beside those it starts.
 */
#include "framework/win32/WorkerThreads.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>
#include <vector>

namespace worker_threads {

unsigned HardwareThreads() {
  static const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  return threads;
}

void RunPieces(unsigned threads, std::size_t count, void (*piece)(void* context, std::size_t index),
               void* context) {
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i = next++; i < count; i = next++) piece(context, i);
  };
  std::vector<std::thread> workers;
  // Never more threads than pieces: 8 threads for 3 pieces start 2 workers, and a count of 0
  // starts none.
  const std::size_t wanted = std::min<std::size_t>(std::max(1u, threads), count);
  if (wanted > 1) {
    try {
      workers.reserve(wanted - 1);
      while (workers.size() + 1 < wanted) workers.emplace_back(work);
    } catch (const std::exception&) {
      // The threads there are do the rest.
    }
  }
  work();
  // The workers hold references to locals of this call, so none may outlive it.
  for (std::thread& worker : workers) worker.join();
}

}  // namespace worker_threads
