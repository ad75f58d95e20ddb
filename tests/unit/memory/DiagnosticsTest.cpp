/*
 * Checks trace output, assertion reports and tagged allocations by redirecting the trace into a
 * string and comparing counters before and after each step. The sink, the abort switch and the
 * counters belong to the process, not to a test, so the fixture puts the first two back and the
 * tests compare the counters as differences. Reports that end the process, or come as it exits,
 * are checked in a child process through its standard error. The macro tests differ between debug
 * and release builds.
 */
#include <gtest/gtest.h>

#include <string>

#include "framework/core/Diagnostics.h"

namespace {

class DiagnosticsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The sink holds a pointer to this fixture, so TearDown must replace it before the fixture is
    // destroyed.
    diagnostics::SetTraceSink([this](const std::string& text) { trace_ += text; });
  }
  void TearDown() override {
    diagnostics::SetTraceSink({});
    diagnostics::SetAbortOnAssert(true);
  }
  std::string trace_;
};

TEST_F(DiagnosticsTest, TraceFormatsIntoTheSink) {
  diagnostics::Trace("Failed to create %s %d\n", "toolbar", 3);
  EXPECT_EQ(trace_, "Failed to create toolbar 3\n");
}

TEST_F(DiagnosticsTest, AnEmptySinkRestoresStandardError) {
  diagnostics::SetTraceSink({});
  testing::internal::CaptureStderr();
  diagnostics::Trace("to stderr %d\n", 7);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "to stderr 7\n");
  EXPECT_EQ(trace_, "");
}

TEST_F(DiagnosticsTest, FailedAssertionNamesFileLineAndExpression) {
  // With the default setting the next call would end the whole test program.
  diagnostics::SetAbortOnAssert(false);
  const unsigned long before = diagnostics::AssertionFailureCount();
  diagnostics::AssertFailed("view.cpp", 42, "pDoc != nullptr");
  EXPECT_EQ(trace_, "view.cpp(42): assertion failed: pDoc != nullptr\n");
  EXPECT_EQ(diagnostics::AssertionFailureCount(), before + 1);
}

// Uses no fixture: its sink would swallow the message, while EXPECT_DEATH matches what the child
// writes to standard error.
TEST(DiagnosticsDeathTest, FailedAssertionAbortsByDefault) {
  EXPECT_DEATH(diagnostics::AssertFailed("doc.cpp", 7, "false"), "doc.cpp\\(7\\): assertion failed: false");
}

#ifdef _DEBUG
TEST_F(DiagnosticsTest, AssertMacroReportsOnlyFalseExpressions) {
  diagnostics::SetAbortOnAssert(false);
  const unsigned long before = diagnostics::AssertionFailureCount();
  int evaluated = 0;
  ASSERT(++evaluated == 1);
  EXPECT_EQ(diagnostics::AssertionFailureCount(), before);
  // The counter is still 1, since the first ASSERT evaluated its expression once, so this one is
  // false and is reported.
  ASSERT(evaluated == 2);
  EXPECT_EQ(diagnostics::AssertionFailureCount(), before + 1);
  EXPECT_NE(trace_.find("DiagnosticsTest.cpp("), std::string::npos) << trace_;
  EXPECT_NE(trace_.find("evaluated == 2"), std::string::npos) << trace_;
}
#else
TEST_F(DiagnosticsTest, ReleaseMacrosCostNothingButVerifyEvaluates) {
  int evaluated = 0;
  ASSERT(++evaluated == 100);
  TRACE("never %d\n", 1);
  EXPECT_EQ(evaluated, 0);
  // Evaluates its expression, taking the counter from 0 to 1, but does not report that 1 == 100 is
  // false.
  VERIFY(++evaluated == 100);
  EXPECT_EQ(evaluated, 1);
  EXPECT_EQ(trace_, "");
}
#endif

TEST_F(DiagnosticsTest, TaggedAllocationsAreTrackedUntilDeleted) {
  const std::size_t before = diagnostics::LiveTaggedAllocations();
  void* tagged = diagnostics::TaggedNew(24, "frame.cpp", 10);
  // A request for 0 bytes without a file name still yields a pointer of its own and counts as a
  // live allocation.
  void* untagged = diagnostics::TaggedNew(0, nullptr, 0);
  ASSERT_NE(tagged, nullptr);
  ASSERT_NE(untagged, nullptr);
  EXPECT_NE(tagged, untagged);
  EXPECT_EQ(diagnostics::LiveTaggedAllocations(), before + 2);
  diagnostics::TaggedDelete(tagged);
  diagnostics::TaggedDelete(untagged);
  diagnostics::TaggedDelete(nullptr);
  EXPECT_EQ(diagnostics::LiveTaggedAllocations(), before);
}

TEST_F(DiagnosticsTest, DeletingAPointerThatWasNotTaggedLeavesItAlone) {
  int notTagged = 0;
  const std::size_t before = diagnostics::LiveTaggedAllocations();
  diagnostics::TaggedDelete(&notTagged);  // must not reach free()
  EXPECT_EQ(diagnostics::LiveTaggedAllocations(), before);
#ifdef _DEBUG
  EXPECT_NE(trace_.find("was not allocated by TaggedNew"), std::string::npos);
#endif
}

#ifdef _DEBUG
TEST(DiagnosticsExitTest, TaggedAllocationsAliveAtExitAreListedByFileAndLine) {
  // The allocation is left alive on purpose. std::exit runs the exit handlers, where the list is
  // printed; the empty sink sends it to standard error, where the pattern is matched.
  EXPECT_EXIT(
      {
        diagnostics::SetTraceSink({});
        diagnostics::TaggedNew(40, "mainfrm.cpp", 77);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "still allocated at exit:\n  mainfrm.cpp\\(77\\): 40 bytes");
}
#endif

}  // namespace
