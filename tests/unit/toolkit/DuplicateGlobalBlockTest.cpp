/*
 * Copies global memory blocks with DuplicateGlobalBlock and compares the size, content and lock
 * count of the copy with those of its source. Failures come from a NULL handle, an injected
 * allocation failure and a handle already freed. Injected failures are kept in global_memory,
 * outside the fixture, so TearDown clears them before the next test runs.
 */
#include <gtest/gtest.h>

#include <string>

#include "framework/core/Diagnostics.h"
#include "framework/win32/GlobalMemory.h"
#include "support/DibBuilder.h"
#include "toolkit/PackedDib.h"

namespace {

class DuplicateGlobalBlockTest : public ::testing::Test {
 protected:
  void TearDown() override {
    global_memory::FailAllocation(0);
    global_memory::FailAllAllocations(false);
  }
  LiveBlockCheck noLeaks_;
};

// Since 7 is odd, the bytes repeat only after 256, so a shifted copy shows up: 3, 10, 17 and so
// on, 255 at index 36 and 6 at index 37.
Bytes Pattern(std::size_t n) {
  Bytes bytes(n);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = BYTE(i * 7 + 3);
  return bytes;
}

TEST_F(DuplicateGlobalBlockTest, CopiesEveryByteIntoANewMovableBlock) {
  for (std::size_t size : {std::size_t(0), std::size_t(1), std::size_t(78), std::size_t(3) << 20}) {
    for (UINT flags : {GHND, GMEM_FIXED}) {
      SCOPED_TRACE(testing::Message() << size << " bytes, flags " << flags);
      const Bytes bytes = Pattern(size);
      HGLOBAL source = MakeBlock(bytes, flags);
      ASSERT_NE(source, nullptr);
      HGLOBAL copy = DuplicateGlobalBlock(source);
      ASSERT_NE(copy, nullptr);
      EXPECT_NE(copy, source);
      EXPECT_EQ(GlobalSize(copy), size);
      EXPECT_EQ(BlockBytes(copy), bytes);
      EXPECT_EQ(BlockBytes(source), bytes) << "the source is unchanged";
      void* address = GlobalLock(copy);
      // A fixed block's handle is its address, so a different address proves the copy movable even
      // when the source was fixed.
      EXPECT_NE(address, copy) << "the copy is movable";
      GlobalUnlock(copy);
      EXPECT_EQ(global_memory::LockCount(source), 0u);
      EXPECT_EQ(global_memory::LockCount(copy), 0u);
      GlobalFree(copy);
      GlobalFree(source);
    }
  }
}

TEST_F(DuplicateGlobalBlockTest, TheCopyIsIndependentOfTheSource) {
  HGLOBAL source = MakeBlock(Pattern(16));
  HGLOBAL copy = DuplicateGlobalBlock(source);
  static_cast<BYTE*>(GlobalLock(source))[0] = 0xFF;
  GlobalUnlock(source);
  EXPECT_EQ(BlockBytes(copy), Pattern(16));
  GlobalFree(source);
  GlobalFree(copy);
}

TEST_F(DuplicateGlobalBlockTest, FailuresGiveNullAndAllocateNothing) {
  EXPECT_EQ(DuplicateGlobalBlock(NULL), nullptr);

  HGLOBAL source = MakeBlock(Pattern(40));
  // Armed after MakeBlock, so the failure hits the copy's allocation and not the source's.
  global_memory::FailAllocation(1);
  EXPECT_EQ(DuplicateGlobalBlock(source), nullptr);
  EXPECT_EQ(global_memory::LockCount(source), 0u);
  EXPECT_EQ(BlockBytes(source), Pattern(40));

  // A handle that no longer locks is treated like NULL (and the misuse is
  // reported, here into a string rather than onto the test's output).
  GlobalFree(source);
  std::string trace;
  diagnostics::SetTraceSink([&](const std::string& text) { trace += text; });
  EXPECT_EQ(DuplicateGlobalBlock(source), nullptr);
  // The sink holds a reference to the local trace, so it must be removed before the test returns.
  diagnostics::SetTraceSink({});
#ifdef _DEBUG
  EXPECT_NE(trace.find("already freed"), std::string::npos);
#endif
}

}  // namespace
