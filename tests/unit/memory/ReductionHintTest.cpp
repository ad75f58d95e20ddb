// Opening a picture has the block of its largest reduction ("100%") prepared,
// so that the first zoom request after a pause finds resident pages, and the
// block the reduction then allocates is the prepared one.
#include <gtest/gtest.h>

#include "document/GreyReduction.h"
#include "document/ReductionHint.h"
#include "framework/win32/GlobalMemory.h"
#include "support/DibBuilder.h"
#include "support/DocumentDouble.h"

namespace {

std::size_t LargestReductionBytes(LONG width, LONG height) {
  GreyReductionLayout layout;
  EXPECT_TRUE(PlanGreyReduction(width, height, 1.0, &layout));
  return layout.blockBytes;
}

TEST(ReductionHintTest, OpeningAPagePreparesTheBlockOfItsFullSizeReduction) {
  struct Case {
    LONG width, height;
    bool prepared;  // blocks from 1 MiB on are mapped, and only those are prepared
  };
  for (const Case& c : {Case{2000, 1000, true}, Case{1000, 1000, false}, Case{64, 64, false}}) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    TempFile file(DibBuilder::Info(c.width, c.height, 1).BuildFile());
    global_memory::DropCachedMappings();
    DocumentDouble doc;
    ASSERT_TRUE(doc.OnOpenDocument(file.c_str()));
    global_memory::WaitForPreparedBlocks();
    const std::size_t bytes = LargestReductionBytes(c.width, c.height);
    EXPECT_EQ(global_memory::CachedMappingBytes() >= bytes, c.prepared);

    const std::size_t before = global_memory::CachedMappingBytes();
    doc.ReduceImage(1.0);
    ASSERT_TRUE(doc.IsReduced());
    EXPECT_EQ(GlobalSize(doc.Reduced()), bytes);
    if (c.prepared) {
      EXPECT_LT(global_memory::CachedMappingBytes(), before) << "the reduction took the prepared pages";
    }
  }
  global_memory::DropCachedMappings();
}

// The pages of a large page's blocks, its "100%" reduction and its source,
// go back to the system once a small page is opened, and once the document
// lets its picture go.
TEST(ReductionHintTest, ASmallPageAfterALargeOneHoldsNoPagesOfIt) {
  const LONG side = 6000;  // a 36-MB reduction at "100%"
  const std::size_t largest = LargestReductionBytes(side, side);
  TempFile large(DibBuilder::Info(side, side, 1).BuildFile());
  TempFile small(DibBuilder::Info(64, 64, 1).BuildFile());
  global_memory::DropCachedMappings();
  {
    DocumentDouble doc;
    ASSERT_TRUE(doc.OnOpenDocument(large.c_str()));
    global_memory::WaitForPreparedBlocks();
    doc.ReduceImage(1.0);
    ASSERT_TRUE(doc.IsReduced());

    ASSERT_TRUE(doc.OnOpenDocument(small.c_str()));
    global_memory::WaitForPreparedBlocks();
    EXPECT_EQ(global_memory::CachedMappingBytes(), 0u);

    ASSERT_TRUE(doc.OnOpenDocument(large.c_str()));
    global_memory::WaitForPreparedBlocks();
    ASSERT_GE(global_memory::CachedMappingBytes(), largest);
  }  // the document is destroyed, its picture with it
  EXPECT_EQ(global_memory::CachedMappingBytes(), 0u);
}

TEST(ReductionHintTest, NothingIsPreparedForNoPicture) {
  global_memory::DropCachedMappings();
  HintLargestReduction(NULL);
  global_memory::WaitForPreparedBlocks();
  EXPECT_EQ(global_memory::CachedMappingBytes(), 0u);
}

}  // namespace
