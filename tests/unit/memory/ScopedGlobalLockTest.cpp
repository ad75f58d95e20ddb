#include <gtest/gtest.h>

#include <stdexcept>

#include "framework/core/File.h"
#include "framework/win32/GlobalMemory.h"
#include "framework/win32/ScopedGlobalLock.h"

namespace {

// Locks the block, then leaves the scope the way `how` names.
enum class WayOut { End, EarlyReturn, FileException, OtherException };

int UseLocked(HGLOBAL hMem, WayOut how) {
  ScopedGlobalLock lock(hMem);
  if (!lock) return -1;
  EXPECT_EQ(global_memory::LockCount(hMem), 1u);
  static_cast<char*>(lock.Address())[0] = 'x';
  if (how == WayOut::EarlyReturn) return 1;
  if (how == WayOut::FileException) {
    throw new CFileException(CFileException::diskFull, 28, "page.bmp", CFileException::writing);
  }
  if (how == WayOut::OtherException) throw std::runtime_error("elsewhere");
  return 0;
}

TEST(ScopedGlobalLockTest, EveryWayOutOfTheScopeEndsTheLock) {
  HGLOBAL h = GlobalAlloc(GHND, 16);
  ASSERT_NE(h, nullptr);
  for (WayOut how : {WayOut::End, WayOut::EarlyReturn, WayOut::FileException, WayOut::OtherException}) {
    SCOPED_TRACE(int(how));
    try {
      UseLocked(h, how);
    } catch (CFileException* e) {
      EXPECT_EQ(how, WayOut::FileException);
      e->Delete();
    } catch (const std::runtime_error&) {
      EXPECT_EQ(how, WayOut::OtherException);
    }
    EXPECT_EQ(global_memory::LockCount(h), 0u);
  }
  // The block was written through the lock, and a free after it is no misuse
  // (the check after the last test counts any).
  {
    ScopedGlobalLock lock(h);
    ASSERT_TRUE(lock);
    EXPECT_EQ(lock.As<char>()[0], 'x');
  }
  EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST(ScopedGlobalLockTest, GivesTheBlockAddressAndNestsWithOtherLocks) {
  HGLOBAL h = GlobalAlloc(GHND, 8);
  ASSERT_NE(h, nullptr);
  void* plain = GlobalLock(h);
  {
    ScopedGlobalLock lock(h);
    EXPECT_EQ(lock.Address(), plain);
    EXPECT_EQ(global_memory::LockCount(h), 2u);
  }
  // The scoped lock took back its own count only.
  EXPECT_EQ(global_memory::LockCount(h), 1u);
  GlobalUnlock(h);
  GlobalFree(h);
}

TEST(ScopedGlobalLockTest, NullHandleGivesNoAddressAndUnlocksNothing) {
  const unsigned long misuse = global_memory::MisuseCount();
  {
    ScopedGlobalLock lock(NULL);
    EXPECT_FALSE(lock);
    EXPECT_EQ(lock.Address(), nullptr);
  }
  EXPECT_EQ(global_memory::MisuseCount(), misuse);
}

}  // namespace
