// Linked into every test program: once all tests have run, no global memory
// block may be left allocated and no lock, unlock or free may have been
// misused. A leak or a misuse anywhere in a program fails its run, even when
// the test that caused it checked nothing about memory.
#include <gtest/gtest.h>

#include "framework/win32/GlobalMemory.h"

// Programs whose tests misuse handles on purpose (to see the misuse caught)
// define this as true in a file of their own; it replaces this default.
__attribute__((weak)) bool TestsMisuseBlocksOnPurpose() { return false; }

namespace {

class MemoryDisciplineCheck : public ::testing::Environment {
 public:
  void TearDown() override {
    EXPECT_EQ(global_memory::LiveBlockCount(), 0u)
        << "global memory blocks are still allocated after the last test";
    if (TestsMisuseBlocksOnPurpose()) return;
    EXPECT_EQ(global_memory::MisuseCount(), 0u)
        << "a block was freed while locked, unlocked without a lock, or named by a freed or unknown handle";
  }
};

const auto* const registered = ::testing::AddGlobalTestEnvironment(new MemoryDisciplineCheck);

}  // namespace
