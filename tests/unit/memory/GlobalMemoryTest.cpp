#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "framework/core/Diagnostics.h"
#include "framework/win32/GlobalMemory.h"

namespace {

// Every test leaves no block behind, and captures the trace so that the
// reports of deliberate misuse can be checked.
class GlobalMemoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    global_memory::WaitForPreparedBlocks();
    global_memory::ForgetLargestBlock();
    liveAtStart_ = global_memory::LiveBlockCount();
    diagnostics::SetTraceSink([this](const std::string& text) { trace_ += text; });
  }
  void TearDown() override {
    diagnostics::SetTraceSink({});
    global_memory::FailAllocation(0);
    global_memory::FailAllAllocations(false);
    global_memory::WaitForPreparedBlocks();
    global_memory::ForgetLargestBlock();
    EXPECT_EQ(global_memory::LiveBlockCount(), liveAtStart_);
  }
  std::size_t liveAtStart_ = 0;
  std::string trace_;
};

// True for n == 0 without reading p, so the empty block in kSizes passes.
bool AllZero(const void* p, std::size_t n) {
  const auto* bytes = static_cast<const unsigned char*>(p);
  for (std::size_t i = 0; i < n; ++i) {
    if (bytes[i] != 0) return false;
  }
  return true;
}

// The most the kept mappings may ever hold: an eighth of the machine's memory,
// at most 2 GiB.
std::size_t CacheCeiling() {
  const std::size_t physical = std::size_t(sysconf(_SC_PHYS_PAGES)) * std::size_t(sysconf(_SC_PAGESIZE));
  return std::min(physical / 8, std::size_t(2) << 30);
}

// Sizes on both sides of the switch from heap blocks to mapped blocks.
const std::size_t kSizes[] = {0, 1, 15, 4096, (1u << 20) - 1, 1u << 20, (5u << 20) + 3};

TEST_F(GlobalMemoryTest, MovableZeroedBlocksHaveAHandleDistinctFromTheirAddress) {
  for (std::size_t size : kSizes) {
    SCOPED_TRACE(size);
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalSize(h), size);
    auto* p = static_cast<unsigned char*>(GlobalLock(h));
    ASSERT_NE(p, nullptr);
    EXPECT_NE(static_cast<void*>(p), h);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u) << "16-byte loads need aligned blocks";
    EXPECT_TRUE(AllZero(p, size));
    // Every byte is writable, and the address holds while the lock does.
    for (std::size_t i = 0; i < size; ++i) p[i] = static_cast<unsigned char>(i);
    EXPECT_EQ(GlobalLock(h), p);
    // Two locks are held here, so the first unlock leaves one and returns TRUE. The second leaves
    // none and returns FALSE, which means "no longer locked" and not an error.
    EXPECT_TRUE(GlobalUnlock(h));
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GlobalFree(h), nullptr);
  }
}

TEST_F(GlobalMemoryTest, FixedBlocksHaveTheirAddressAsHandle) {
  for (std::size_t size : kSizes) {
    SCOPED_TRACE(size);
    HGLOBAL h = GlobalAlloc(GMEM_FIXED, size);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalSize(h), size);
    void* p = GlobalLock(h);
    EXPECT_EQ(p, h);
    // An empty block has no last byte, and size - 1 would wrap round to SIZE_MAX.
    if (size) static_cast<unsigned char*>(p)[size - 1] = 1;
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GlobalFree(h), nullptr);
  }
}

TEST_F(GlobalMemoryTest, FixedZeroInitBlocksAreCleared) {
  HGLOBAL h = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, 300);
  ASSERT_NE(h, nullptr);
  // The handle of a fixed block is its address, so it can be read without a lock.
  EXPECT_TRUE(AllZero(h, 300));
  EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST_F(GlobalMemoryTest, LockCountsNestAndUnlockReportsWhetherStillLocked) {
  const unsigned long misuse = global_memory::MisuseCount();
  HGLOBAL h = GlobalAlloc(GHND, 64);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(global_memory::LockCount(h), 0u);
  GlobalLock(h);
  GlobalLock(h);
  EXPECT_EQ(global_memory::LockCount(h), 2u);
  EXPECT_TRUE(GlobalUnlock(h));
  EXPECT_EQ(global_memory::LockCount(h), 1u);
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(global_memory::LockCount(h), 0u);
  EXPECT_EQ(GlobalFree(h), nullptr);
  EXPECT_EQ(global_memory::MisuseCount(), misuse) << "balanced locks are no misuse";
}

TEST_F(GlobalMemoryTest, NullIsAcceptedEverywhereAndIsNoMisuse) {
  const unsigned long misuse = global_memory::MisuseCount();
  EXPECT_EQ(GlobalLock(NULL), nullptr);
  EXPECT_FALSE(GlobalUnlock(NULL));
  EXPECT_EQ(GlobalSize(NULL), 0u);
  EXPECT_EQ(GlobalFree(NULL), nullptr);
  EXPECT_EQ(global_memory::LockCount(NULL), 0u);
  EXPECT_EQ(global_memory::MisuseCount(), misuse);
}

// Each misuse is refused with the operation's failure value, counted, and (in
// debug builds) named in the trace.
TEST_F(GlobalMemoryTest, MisuseIsRefusedCountedAndTraced) {
  // The actions capture nothing, which lets the lambdas convert to plain function pointers. Each
  // must commit exactly one misuse, its own clean-up included, because the loop expects the count
  // to rise by 1.
  struct Case {
    const char* name;
    void (*act)();
    const char* traced;
  };
  static const Case cases[] = {
      {"unlock without lock",
       [] {
         HGLOBAL h = GlobalAlloc(GHND, 8);
         // FALSE is also the result of a correct last unlock, so the return value alone does not
         // reveal the misuse; the counter does.
         EXPECT_FALSE(GlobalUnlock(h));
         GlobalFree(h);
       },
       "is not locked"},
      {"free while locked",
       [] {
         HGLOBAL h = GlobalAlloc(GHND, 8);
         GlobalLock(h);
         EXPECT_EQ(GlobalFree(h), nullptr);  // freed all the same
       },
       "is still locked (1 lock(s))"},
      {"lock after free",
       [] {
         HGLOBAL h = GlobalAlloc(GHND, 8);
         GlobalFree(h);
         EXPECT_EQ(GlobalLock(h), nullptr);
       },
       "was already freed"},
      {"free twice",
       [] {
         HGLOBAL h = GlobalAlloc(GHND, 8);
         GlobalFree(h);
         // A failed free returns the handle it was given, whereas success returns null.
         EXPECT_EQ(GlobalFree(h), h);
       },
       "was already freed"},
      {"size after free",
       [] {
         HGLOBAL h = GlobalAlloc(GHND, 8);
         GlobalFree(h);
         EXPECT_EQ(GlobalSize(h), 0u);
       },
       "was already freed"},
      {"unlock after free",
       [] {
         HGLOBAL h = GlobalAlloc(GHND, 8);
         GlobalFree(h);
         EXPECT_FALSE(GlobalUnlock(h));
       },
       "was already freed"},
      {"unknown handle",
       [] {
         int notABlock = 0;
         EXPECT_EQ(GlobalLock(&notABlock), nullptr);
       },
       "is not a global memory block"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Several rows in succession expect "was already freed"; without clearing, text left by an
    // earlier row could satisfy a later one.
    trace_.clear();
    const unsigned long before = global_memory::MisuseCount();
    c.act();
    EXPECT_EQ(global_memory::MisuseCount(), before + 1);
#ifdef _DEBUG
    EXPECT_NE(trace_.find(c.traced), std::string::npos) << trace_;
#else
    EXPECT_EQ(trace_, "");
#endif
  }
}

TEST_F(GlobalMemoryTest, MovableHandlesAreNotReused) {
  HGLOBAL first = GlobalAlloc(GHND, 32);
  GlobalFree(first);
  HGLOBAL second = GlobalAlloc(GHND, 32);
  EXPECT_NE(first, second);
  // Tried while the second block is alive: if its handle were the first one reused, a stale handle
  // would lock somebody else's memory.
  EXPECT_EQ(GlobalLock(first), nullptr);
  GlobalFree(second);
}

TEST_F(GlobalMemoryTest, SizesThatCannotBeAllocatedGiveNull) {
  // The sizes at the top of the range can wrap to a small number once anything is added for
  // bookkeeping or rounding: SIZE_MAX + 1 is 0. SIZE_MAX / 2 and 2^60 do not wrap so easily but
  // are more than the system can map.
  for (std::size_t size : {SIZE_MAX, SIZE_MAX - 4095, SIZE_MAX / 2, std::size_t(1) << 60}) {
    SCOPED_TRACE(size);
    EXPECT_EQ(GlobalAlloc(GHND, size), nullptr);
    EXPECT_EQ(GlobalAlloc(GMEM_FIXED, size), nullptr);
  }
}

TEST_F(GlobalMemoryTest, FailAllocationFailsExactlyTheNthAttempt) {
  const unsigned long start = global_memory::AllocationCount();
  // Attempts are counted from this call: a is the first and succeeds, b is the second and fails,
  // and c succeeds because the failure fires only once.
  global_memory::FailAllocation(2);
  HGLOBAL a = GlobalAlloc(GHND, 4);
  HGLOBAL b = GlobalAlloc(GHND, 4);
  HGLOBAL c = GlobalAlloc(GHND, 4);
  EXPECT_NE(a, nullptr);
  EXPECT_EQ(b, nullptr);
  EXPECT_NE(c, nullptr);
  EXPECT_EQ(global_memory::AllocationCount(), start + 3) << "failed attempts count too";
  GlobalFree(a);
  GlobalFree(c);

  // Disarmed before it fires: nothing fails.
  global_memory::FailAllocation(1);
  global_memory::FailAllocation(0);
  HGLOBAL d = GlobalAlloc(GHND, 4);
  EXPECT_NE(d, nullptr);
  GlobalFree(d);
}

TEST_F(GlobalMemoryTest, FailAllAllocationsHoldsUntilTurnedOff) {
  global_memory::FailAllAllocations(true);
  EXPECT_EQ(GlobalAlloc(GHND, 4), nullptr);
  // 4 MiB lies above the 1 MiB switch to mapped blocks, so the forced failure is checked on both
  // ways of allocating.
  EXPECT_EQ(GlobalAlloc(GMEM_FIXED, 4 << 20), nullptr);
  global_memory::FailAllAllocations(false);
  HGLOBAL h = GlobalAlloc(GHND, 4);
  EXPECT_NE(h, nullptr);
  GlobalFree(h);
}

TEST_F(GlobalMemoryTest, LiveBlockCountFollowsAllocationAndFree) {
  const std::size_t start = global_memory::LiveBlockCount();
  std::vector<HGLOBAL> blocks;
  for (std::size_t size : kSizes) blocks.push_back(GlobalAlloc(GHND, size));
  // The empty block counts like the others, so the rise equals the number of entries in kSizes.
  EXPECT_EQ(global_memory::LiveBlockCount(), start + std::size(kSizes));
  for (HGLOBAL h : blocks) GlobalFree(h);
  EXPECT_EQ(global_memory::LiveBlockCount(), start);
}

// Freed large blocks keep their pages for the next one; what a kept mapping
// held never shows through a block that asks for zeros.
TEST_F(GlobalMemoryTest, AFreedLargeBlocksPagesServeTheNextOneCleared) {
  global_memory::DropCachedMappings();
  const std::size_t big = (6u << 20) + 5;
  HGLOBAL first = GlobalAlloc(GHND, big);
  ASSERT_NE(first, nullptr);
  auto* p = static_cast<unsigned char*>(GlobalLock(first));
  // A non-zero fill makes any byte that the next allocation forgets to clear visible; fresh pages
  // would read as zeros anyway and prove nothing.
  std::memset(p, 0xAB, big);
  GlobalUnlock(first);
  GlobalFree(first);
  const std::size_t kept = global_memory::CachedMappingBytes();
  // Not an exact comparison, since mappings consist of whole pages: 6 MiB + 5 bytes is 6291461,
  // which takes 6295552 bytes in pages of 4096.
  EXPECT_GE(kept, big);

  struct Case {
    std::size_t size;
    UINT flags;
  };
  // Smaller and equal sizes reuse the kept pages; each must read as zeros.
  for (const Case& c : {Case{big, GHND}, Case{3u << 20, GHND}, Case{1u << 20, GMEM_FIXED | GMEM_ZEROINIT}}) {
    SCOPED_TRACE(c.size);
    HGLOBAL h = GlobalAlloc(c.flags, c.size);
    ASSERT_NE(h, nullptr);
    EXPECT_LT(global_memory::CachedMappingBytes(), kept) << "the kept mapping was taken";
    auto* q = static_cast<unsigned char*>(GlobalLock(h));
    EXPECT_TRUE(AllZero(q, c.size));
    // Dirties the pages again, so that the next, smaller request has something to clear as well.
    std::memset(q, 0xCD, c.size);
    GlobalUnlock(h);
    EXPECT_EQ(GlobalFree(h), nullptr);
    EXPECT_EQ(GlobalLock(h), nullptr) << "a freed handle stays invalid whatever its pages do";
  }
  global_memory::DropCachedMappings();
  EXPECT_EQ(global_memory::CachedMappingBytes(), 0u);
}

// A huge block is cleared in bands on several threads: every band, the last
// and shorter one included, must come out zero.
TEST_F(GlobalMemoryTest, AHugeReusedBlockIsClearedToItsLastByte) {
  global_memory::DropCachedMappings();
  // The odd 12345 bytes keep the size from dividing into equal bands of whole pages, so the end of
  // the block is a case of its own.
  const std::size_t huge = (std::size_t(200) << 20) + 12345;
  HGLOBAL first = GlobalAlloc(GHND, huge);
  ASSERT_NE(first, nullptr);
  std::memset(GlobalLock(first), 0xAB, huge);
  GlobalUnlock(first);
  GlobalFree(first);
  HGLOBAL second = GlobalAlloc(GHND, huge);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(global_memory::CachedMappingBytes(), 0u) << "the kept mapping was reused";
  EXPECT_TRUE(AllZero(GlobalLock(second), huge));
  GlobalUnlock(second);
  GlobalFree(second);
  global_memory::DropCachedMappings();
}

TEST_F(GlobalMemoryTest, ABlockFreedWhileLockedIsNotKept) {
  global_memory::DropCachedMappings();
  HGLOBAL h = GlobalAlloc(GHND, 4u << 20);
  ASSERT_NE(GlobalLock(h), nullptr);
  GlobalFree(h);  // a misuse: its address must stop working rather than show later blocks
  EXPECT_EQ(global_memory::CachedMappingBytes(), 0u);
}

TEST_F(GlobalMemoryTest, KeptMappingsStayWithinTheirBound) {
  global_memory::DropCachedMappings();
  // Untouched pages cost no memory, so well over the bound can be mapped.
  std::vector<HGLOBAL> blocks;
  for (int i = 0; i < 10; ++i) blocks.push_back(GlobalAlloc(GMEM_MOVEABLE, std::size_t(300) << 20));
  for (HGLOBAL h : blocks) {
    ASSERT_NE(h, nullptr);
    GlobalFree(h);
  }
  EXPECT_GT(global_memory::CachedMappingBytes(), 0u);
  EXPECT_LE(global_memory::CachedMappingBytes(), CacheCeiling());
  global_memory::DropCachedMappings();
}

// The start holds preparations back until the first window is painted: a
// held worker has mapped nothing, and the release lets it finish.
TEST_F(GlobalMemoryTest, HeldPreparationsMapNothingUntilReleased) {
  constexpr std::size_t kHint = 35u << 20;
  global_memory::DropCachedMappings();
  global_memory::HoldPreparedBlocks();
  global_memory::ExpectLargestBlock(kHint);
  global_memory::WaitUntilPreparationsHeld(1);
  EXPECT_EQ(global_memory::CachedMappingBytes(), 0u);
  HGLOBAL h = GlobalAlloc(GHND, kHint);  // an allocation meanwhile maps its own pages
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(AllZero(GlobalLock(h), kHint));
  GlobalUnlock(h);
  GlobalFree(h);
  global_memory::DropCachedMappings();
  global_memory::ReleasePreparedBlocks();
  global_memory::WaitForPreparedBlocks();
  EXPECT_GE(global_memory::CachedMappingBytes(), kHint);
  global_memory::DropCachedMappings();
}

TEST_F(GlobalMemoryTest, PreparedBlocksArriveClearedAndOnlyForLargeSizes) {
  struct Case {
    std::size_t hint;
    bool prepared;
  };
  const Case cases[] = {{4096, false}, {(1u << 20) - 1, false}, {35u << 20, true}, {std::size_t(3) << 30, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hint);
    global_memory::DropCachedMappings();
    global_memory::ExpectLargestBlock(c.hint);
    global_memory::WaitForPreparedBlocks();
    EXPECT_EQ(global_memory::CachedMappingBytes() >= c.hint, c.prepared);
    if (!c.prepared) continue;
    // A second hint of the same size finds it at hand and maps nothing more.
    const std::size_t kept = global_memory::CachedMappingBytes();
    global_memory::ExpectLargestBlock(c.hint);
    global_memory::WaitForPreparedBlocks();
    EXPECT_EQ(global_memory::CachedMappingBytes(), kept);
    HGLOBAL h = GlobalAlloc(GHND, c.hint);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(global_memory::CachedMappingBytes(), 0u) << "the allocation took the prepared pages";
    EXPECT_TRUE(AllZero(GlobalLock(h), c.hint));
    GlobalUnlock(h);
    GlobalFree(h);
  }
  global_memory::DropCachedMappings();
}

// What freed blocks keep is bounded by the largest block expected: a huge
// picture's pages go back once a small picture is the one open, and a block
// beyond the bound is not kept at all.
TEST_F(GlobalMemoryTest, KeptPagesFollowTheLargestBlockExpected) {
  global_memory::DropCachedMappings();
  const std::size_t huge = std::size_t(96) << 20, small = std::size_t(5) << 20;
  auto allocateAndFree = [](std::size_t size) {
    HGLOBAL h = GlobalAlloc(GHND, size);
    ASSERT_NE(h, nullptr);
    std::memset(GlobalLock(h), 0xAB, size);  // resident, as a reduction leaves it
    GlobalUnlock(h);
    GlobalFree(h);
  };
  allocateAndFree(huge);
  ASSERT_GE(global_memory::CachedMappingBytes(), huge) << "kept while no bound is set";

  // A picture whose largest block is too small to be mapped: nothing is kept.
  global_memory::ExpectLargestBlock(4096);
  EXPECT_EQ(global_memory::CachedMappingBytes(), 0u);
  allocateAndFree(small);
  EXPECT_EQ(global_memory::CachedMappingBytes(), 0u);

  // A bound of a few MiB keeps a block within it, and gives a larger one back.
  global_memory::ExpectLargestBlock(small);
  global_memory::WaitForPreparedBlocks();
  global_memory::DropCachedMappings();  // the prepared block, looked at below
  allocateAndFree(small);
  const std::size_t kept = global_memory::CachedMappingBytes();
  EXPECT_GE(kept, small);
  EXPECT_LT(kept, small + (std::size_t(2) << 20)) << "whole huge pages, no more";
  allocateAndFree(huge);
  EXPECT_EQ(global_memory::CachedMappingBytes(), kept) << "the huge block was not kept";

  // No picture at all: everything goes back.
  global_memory::ExpectLargestBlock(0);
  EXPECT_EQ(global_memory::CachedMappingBytes(), 0u);
}

// The block expected is prepared at its full size, beyond the few hundred MiB
// of an A4 page's reductions (within the bound of an eighth of the memory).
TEST_F(GlobalMemoryTest, TheLargestBlockExpectedIsPreparedAtItsSize) {
  const std::size_t large = std::size_t(300) << 20;
  if (large > CacheCeiling()) GTEST_SKIP() << "a machine with little memory";
  global_memory::DropCachedMappings();
  global_memory::ExpectLargestBlock(large);
  global_memory::WaitForPreparedBlocks();
  ASSERT_GE(global_memory::CachedMappingBytes(), large);
  HGLOBAL h = GlobalAlloc(GHND, large);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(global_memory::CachedMappingBytes(), 0u) << "the allocation took the prepared pages";
  EXPECT_TRUE(AllZero(GlobalLock(h), large));
  GlobalUnlock(h);
  GlobalFree(h);
  EXPECT_GE(global_memory::CachedMappingBytes(), large) << "kept again: it is within the bound";
  global_memory::DropCachedMappings();
}

#ifdef _DEBUG
// The lookup by address: every byte of a block, heap or mapped, fixed or
// movable, names that block; the address just past it never does.
TEST_F(GlobalMemoryTest, EveryByteOfABlockFindsThatBlockAndNoOtherAddressDoes) {
  const unsigned long misuse = global_memory::MisuseCount();
  for (const UINT flags : {GMEM_MOVEABLE | GMEM_ZEROINIT, GMEM_FIXED}) {
    for (const std::size_t size : kSizes) {
      SCOPED_TRACE(std::to_string(size) + (flags == GMEM_FIXED ? " bytes, fixed" : " bytes, movable"));
      HGLOBAL h = GlobalAlloc(flags, size);
      ASSERT_NE(h, nullptr);
      const auto* first = static_cast<const BYTE*>(GlobalLock(h));
      GlobalUnlock(h);  // unlocked blocks are found as well
      std::vector<std::size_t> offsets = {0};
      if (size > 1) offsets.insert(offsets.end(), {size / 2, size - 1});
      for (const std::size_t at : offsets) {
        GlobalBlockExtent extent{nullptr, nullptr};
        ASSERT_TRUE(FindGlobalBlockHolding(first + at, &extent)) << "offset " << at;
        EXPECT_EQ(extent.begin, first);
        EXPECT_EQ(extent.end, first + size);
      }
      // The next byte may begin another block, but never lies in this one.
      GlobalBlockExtent past{nullptr, nullptr};
      if (size > 0 && FindGlobalBlockHolding(first + size, &past)) {
        EXPECT_NE(past.begin, first);
      }
      ASSERT_EQ(GlobalFree(h), nullptr);
      GlobalBlockExtent freed{nullptr, nullptr};
      EXPECT_FALSE(FindGlobalBlockHolding(first, &freed)) << "a freed block holds nothing";
      EXPECT_EQ(freed.begin, nullptr);
    }
  }
  const int onTheStack = 0;
  GlobalBlockExtent none{nullptr, nullptr};
  EXPECT_FALSE(FindGlobalBlockHolding(&onTheStack, &none));
  EXPECT_FALSE(FindGlobalBlockHolding(nullptr, &none));
  EXPECT_EQ(global_memory::MisuseCount(), misuse) << "a lookup is no misuse";
}

TEST(GlobalMemoryExitTest, BlocksStillAllocatedAtExitAreListedWithTheirSize) {
  // Runs in a child process because the list appears only at exit. The sink is emptied first so
  // that the list reaches standard error, where the pattern is matched.
  EXPECT_EXIT(
      {
        diagnostics::SetTraceSink({});
        GlobalAlloc(GHND, 12345);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "still allocated at exit:\n.*12345 bytes");
}
#endif

}  // namespace
