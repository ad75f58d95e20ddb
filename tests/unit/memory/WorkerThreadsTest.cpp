// Work shared out over threads: every piece runs exactly once, on no more
// threads than asked for, the calling thread alone when one is asked for.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "framework/win32/WorkerThreads.h"

namespace {

TEST(WorkerThreads, EveryPieceRunsOnceOnAtMostTheThreadsAskedFor) {
  for (unsigned threads : {0u, 1u, 3u, 64u})
    for (std::size_t count : {std::size_t(0), std::size_t(1), std::size_t(5), std::size_t(1000)}) {
      SCOPED_TRACE(std::to_string(count) + " pieces on " + std::to_string(threads) + " threads");
      std::vector<std::atomic<int>> runs(count);
      std::mutex mutex;
      std::set<std::thread::id> seen;
      auto piece = [&](std::size_t i) {
        ++runs[i];
        std::lock_guard<std::mutex> guard(mutex);
        seen.insert(std::this_thread::get_id());
      };
      worker_threads::RunPieces(threads, count, piece);
      for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(runs[i].load(), 1) << "piece " << i;
      EXPECT_LE(seen.size(), std::max<std::size_t>(1, std::min<std::size_t>(threads, count)));
      if (threads <= 1 && count > 0) {
        EXPECT_EQ(seen, std::set<std::thread::id>{std::this_thread::get_id()});
      }
    }
}

}  // namespace
