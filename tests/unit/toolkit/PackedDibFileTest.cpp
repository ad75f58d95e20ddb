/*
 * Runs ReadPackedDibFile and WritePackedDibFile against files in memory whose length, reads and
 * writes can be made to fail, and at the end against real temporary files. The reader drops the
 * 14-byte file header and appends 14 zero bytes, so its block is as long as the file. The writer
 * stores biSizeImage in the block, then writes a computed file header and the block's content.
 * Refusals come back as null or 0, while file errors pass through as exceptions.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "framework/core/File.h"
#include "framework/win32/GlobalMemory.h"
#include "support/DibBuilder.h"
#include "toolkit/PackedDib.h"
#include "unit/toolkit/MemoryFile.h"

namespace {

class PackedDibFileTest : public ::testing::Test {
 protected:
  void TearDown() override { global_memory::FailAllocation(0); }
  LiveBlockCheck noLeaks_;
};

// The block a reader makes from a file: its content, then 14 zero bytes.
Bytes ReadBlockFor(const Bytes& file) {
  // Needs at least 14 bytes, or begin() + 14 would pass the end. A 78-byte file gives 64 bytes of
  // content plus 14 zeros, 78 again.
  Bytes block(file.begin() + 14, file.end());
  block.insert(block.end(), 14, 0);
  return block;
}

DWORD Field32(const Bytes& bytes, std::size_t at) {
  DWORD v;
  // Copied rather than cast because fields such as bfSize at offset 2 are not aligned for a DWORD.
  // The caller must make sure that four bytes exist at this offset.
  std::memcpy(&v, bytes.data() + at, 4);
  return v;
}

// ---- reading -------------------------------------------------------------------

TEST_F(PackedDibFileTest, ReaderRefusesShortFilesAndOtherSignatures) {
  const Bytes valid = DibBuilder::Info(33, 2, 1).BuildFile();
  Bytes mb = valid;
  mb[0] = 'M';
  mb[1] = 'B';
  using enum PackedDibFileProblem;
  // An empty file is told apart from one too short for the file header, and the signature counts
  // only once 14 bytes are there. 0x6D62 is stored low byte first, as 'b' then 'm'.
  const struct {
    const char* name;
    Bytes file;
    PackedDibFileProblem why;
  } cases[] = {
      {"empty", {}, Empty},
      {"1 byte", Bytes{'B'}, NoFileHeader},
      {"13 bytes", Bytes(valid.begin(), valid.begin() + 13), NoFileHeader},
      {"MB", mb, NotBitmapFile},
      {"bm in lower case", WithFileHeader({}, 0, 0, 0x6D62), NotBitmapFile},
      {"PNG", Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'}, NotBitmapFile},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The signature must be checked before the block is allocated, so this count may not move.
    const unsigned long allocations = global_memory::AllocationCount();
    MemoryFile file(c.file);
    EXPECT_EQ(ReadPackedDibFile(file), nullptr);
    EXPECT_EQ(global_memory::AllocationCount(), allocations) << "nothing allocated";
    // The second argument is optional, so both forms are run. Each needs its own MemoryFile, since
    // a read moves the position on and nothing rewinds it.
    MemoryFile again(c.file);
    PackedDibFileProblem why = None;
    EXPECT_EQ(ReadPackedDibFile(again, &why), nullptr);
    EXPECT_EQ(why, c.why);
  }
}

TEST_F(PackedDibFileTest, ReaderKeepsEveryByteAfterTheFileHeader) {
  const Bytes content = DibBuilder::Info(33, 2, 1).SetPixel(0, 0, 1).SetPixel(32, 1, 1).Build();
  const struct {
    const char* name;
    Bytes file;
  } cases[] = {
      {"exactly 14 bytes", WithFileHeader({}, 0, 0)},
      {"right header", DibBuilder::Info(33, 2, 1).SetPixel(0, 0, 1).SetPixel(32, 1, 1).BuildFile()},
      // bfSize, the reserved words and bfOffBits are not looked at.
      {"bfOffBits 0, bfSize 0", WithFileHeader(content, 0, 0)},
      {"bfOffBits and bfSize absurd", WithFileHeader(content, 0xFFFFFFFF, 3)},
      // Nor is the bitmap header: the caller decides what it keeps.
      {"content is no bitmap", WithFileHeader(Bytes{1, 2, 3}, 62, 17)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFile file(c.file);
    HPACKEDDIB h = ReadPackedDibFile(file);
    ASSERT_NE(h, nullptr);
    // Dropping 14 bytes and adding 14 leaves the size equal to the file's: a bare file header
    // gives a block of 14 zeros, not a null handle.
    EXPECT_EQ(GlobalSize(h), c.file.size());
    EXPECT_EQ(BlockBytes(h), ReadBlockFor(c.file));
    EXPECT_EQ(global_memory::LockCount(h), 0u);
    void* address = GlobalLock(h);
    EXPECT_NE(address, h) << "a movable block";
    GlobalUnlock(h);
    GlobalFree(h);
  }
}

TEST_F(PackedDibFileTest, ReaderWhoseLengthQueryLiesGivesNullAndNoBlock) {
  const Bytes bytes = DibBuilder::Info(8, 8, 1).BuildFile();
  // The file really has 14 + 40 + 8 + 4 × 8 = 94 bytes. A report of 104 makes the reads end ten
  // bytes early, and a block allocated by then must be freed. A report of 0 is a mismatch and not
  // Empty, because the 14 header bytes can still be read.
  const struct {
    const char* name;
    DWORD reported;
  } cases[] = {
      {"longer than the reads deliver", DWORD(bytes.size() + 10)},
      {"far longer", 0x00FFFFFF},
      // Below the 14 bytes of the file header: L - 14 must not wrap.
      {"0", 0},
      {"13", 13},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFile file(bytes);
    file.reportedLength = c.reported;
    EXPECT_EQ(ReadPackedDibFile(file), nullptr);
    MemoryFile again(bytes);
    again.reportedLength = c.reported;
    PackedDibFileProblem why = PackedDibFileProblem::None;
    EXPECT_EQ(ReadPackedDibFile(again, &why), nullptr);
    EXPECT_EQ(why, PackedDibFileProblem::LengthMismatch);
  }
}

TEST_F(PackedDibFileTest, ReaderTakesOnlyTheLengthItWasTold) {
  // A file that grew after its length was taken: the block holds what the
  // length promised, the bytes that came later are not read.
  const Bytes bytes = DibBuilder::Info(8, 8, 1).BuildFile();
  MemoryFile file(bytes);
  // 90 of the 94 bytes are promised: 76 after the file header plus 14 zeros make a 90-byte block.
  // The four left out are the last stored pixel row.
  file.reportedLength = DWORD(bytes.size() - 4);
  HPACKEDDIB h = ReadPackedDibFile(file);
  ASSERT_NE(h, nullptr);
  Bytes expected(bytes.begin() + 14, bytes.end() - 4);
  expected.insert(expected.end(), 14, 0);
  EXPECT_EQ(BlockBytes(h), expected);
  GlobalFree(h);
}

TEST_F(PackedDibFileTest, ReaderAllocationFailureGivesNull) {
  MemoryFile file(DibBuilder::Info(8, 8, 1).BuildFile());
  global_memory::FailAllocation(1);
  EXPECT_EQ(ReadPackedDibFile(file), nullptr);
  MemoryFile again(DibBuilder::Info(8, 8, 1).BuildFile());
  global_memory::FailAllocation(1);
  PackedDibFileProblem why = PackedDibFileProblem::None;
  EXPECT_EQ(ReadPackedDibFile(again, &why), nullptr);
  EXPECT_EQ(why, PackedDibFileProblem::OutOfMemory);
}

TEST_F(PackedDibFileTest, ReaderSaysNothingIsWrongWhenItGivesABlock) {
  MemoryFile file(DibBuilder::Info(8, 8, 1).BuildFile());
  // Starts at a wrong value so that the test fails if the reader leaves it untouched on success.
  PackedDibFileProblem why = PackedDibFileProblem::OutOfMemory;
  HPACKEDDIB h = ReadPackedDibFile(file, &why);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(why, PackedDibFileProblem::None);
  GlobalFree(h);
}

TEST_F(PackedDibFileTest, ReaderFileErrorsPassToTheCallerWithNothingLeft) {
  // Read 1 fetches the file header and read 2 the content after it, when a block may already be
  // held that has to be released before the exception leaves.
  for (int failingRead : {1, 2}) {
    SCOPED_TRACE(failingRead);
    MemoryFile file(DibBuilder::Info(8, 8, 1).BuildFile());
    auto* error = new CFileException(CFileException::hardIO, 5, "page.bmp", CFileException::reading);
    file.failingRead = failingRead;
    file.readError = error;
    try {
      ReadPackedDibFile(file);
      ADD_FAILURE() << "no exception";
    } catch (CFileException* e) {
      // Comparing pointers shows that the object is passed on, neither copied nor replaced. It
      // comes from new and belongs to whoever catches it, hence Delete().
      EXPECT_EQ(e, error);
      e->Delete();
    }
  }
  MemoryFile file(DibBuilder::Info(8, 8, 1).BuildFile());
  file.lengthThrows = true;
  try {
    ReadPackedDibFile(file);
    ADD_FAILURE() << "no exception";
  } catch (CFileException* e) {
    e->Delete();
  }
}

// ---- writing -------------------------------------------------------------------

struct WriteCase {
  const char* name;
  DibBuilder dib;
  // For 33 × 2 at 1 bit the stride is (33 + 31) / 32 × 4 = 8, so the file has 14 + 40 + 8 + 8 × 2
  // = 78 bytes. With biClrUsed 5 the table grows from 8 to 5 × 4 = 20 bytes, which moves bfOffBits
  // from 62 to 74 and the size to 90.
  DWORD bfSize;
  DWORD bfOffBits;
  DWORD sizeImageAfter;
};

// Sizes worked out by hand: 14 + 40 + table + stride × height, the stride
// being ((bits × width + 31) / 32) × 4.
const WriteCase kWriteCases[] = {
    {"1 bit, 33 x 2", DibBuilder::Info(33, 2, 1), 78, 62, 16},
    {"8 bits, 5 x 3", DibBuilder::Info(5, 3, 8), 1102, 1078, 24},
    {"1 bit, width 1", DibBuilder::Info(1, 1, 1), 66, 62, 4},
    {"1 bit, width 32", DibBuilder::Info(32, 1, 1), 66, 62, 4},
    {"24 bits, width 1", DibBuilder::Info(1, 2, 24), 62, 54, 8},
    {"24 bits, width 3", DibBuilder::Info(3, 2, 24), 78, 54, 24},
    {"1 bit, biClrUsed 5", DibBuilder::Info(33, 2, 1).ClrUsed(5), 90, 74, 16},
    {"a wrong biSizeImage is replaced", DibBuilder::Info(33, 2, 1).SizeImage(999), 78, 62, 16},
    {"bit fields: the masks are not counted", DibBuilder::Info(2, 2, 32).Compression(BI_BITFIELDS), 70, 54, 16},
    // Run-length data is as long as biSizeImage says, and it stays.
    {"RLE8, biSizeImage 500", DibBuilder::Info(40, 40, 8).Compression(BI_RLE8).SizeImage(500), 1578, 1078, 500},
    {"RLE4, biSizeImage 3", DibBuilder::Info(40, 40, 4).Compression(BI_RLE4).SizeImage(3), 121, 118, 3},
};

TEST_F(PackedDibFileTest, WriterStoresFileHeaderAndContent) {
  for (const WriteCase& c : kWriteCases) {
    SCOPED_TRACE(c.name);
    HPACKEDDIB h = c.dib.BuildBlock();
    ASSERT_NE(h, nullptr);
    MemoryFile file;
    EXPECT_EQ(WritePackedDibFile(h, file), 1);
    EXPECT_EQ(global_memory::LockCount(h), 0u);
    // Taken after the write, because the writer changes biSizeImage in the block and the file must
    // carry the changed value.
    const Bytes block = BlockBytes(h);
    EXPECT_EQ(Field32(block, 20), c.sizeImageAfter) << "biSizeImage in the block";

    const Bytes& out = file.written;
    ASSERT_EQ(out.size(), c.bfSize);
    EXPECT_EQ(out[0], 'B');
    EXPECT_EQ(out[1], 'M');
    EXPECT_EQ(Field32(out, 2), c.bfSize);
    EXPECT_EQ(Field32(out, 6), 0u) << "reserved words";
    EXPECT_EQ(Field32(out, 10), c.bfOffBits);
    EXPECT_TRUE(std::equal(out.begin() + 14, out.end(), block.begin()))
        << "the content is the block's first bytes";
    GlobalFree(h);
  }
}

TEST_F(PackedDibFileTest, WriterRefusesBlocksItCannotWriteAndTouchesNothing) {
  // Sizes have to be worked out without wrapping. For the RLE case 40 + 1024 + 0xFFFFFFF0 is 1048
  // in 32 bits, less than the 1064 bytes of header and table, so a wrapped sum would let the block
  // through. The pixel rows cut short need 40 + 8 + 16 = 64 bytes and get 63.
  const struct {
    const char* name;
    Bytes block;
  } cases[] = {
      {"core header", DibBuilder::Core(33, 2, 1).Build()},
      {"header size 108", DibBuilder::Info(33, 2, 1).HeaderSize(108).Build()},
      {"header size 0", Bytes(64, 0)},
      {"shorter than the header", Bytes{40, 0, 0, 0, 1, 0, 0, 0}},
      // The header promises more bytes than the block holds.
      {"pixel rows cut short", [] {
         Bytes b = DibBuilder::Info(33, 2, 1).Build();
         b.resize(b.size() - 1);
         return b;
       }()},
      {"colour table cut short", [] {
         Bytes b = DibBuilder::Info(33, 2, 8).Build();
         b.resize(500);
         return b;
       }()},
      {"RLE beyond the block", DibBuilder::Info(4, 4, 8).Compression(BI_RLE8).SizeImage(0xFFFFFFF0).PixelData({})
                                   .Build()},
      {"stride x height beyond the block", DibBuilder::Info(0x7FFFFFFF, 0x7FFFFFFF, 32).PixelData({}).Build()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HGLOBAL h = MakeBlock(c.block);
    MemoryFile file;
    EXPECT_EQ(WritePackedDibFile(h, file), 0);
    EXPECT_EQ(file.writes, 0);
    // This holds only if biSizeImage is stored after the block has passed the checks.
    EXPECT_EQ(BlockBytes(h), c.block) << "the block is unchanged";
    EXPECT_EQ(global_memory::LockCount(h), 0u);
    GlobalFree(h);
  }
  MemoryFile file;
  EXPECT_EQ(WritePackedDibFile(NULL, file), 0);
  EXPECT_EQ(file.writes, 0);
}

TEST_F(PackedDibFileTest, WriterRaisesTheSameFileExceptionAfterUnlocking) {
  // Write 1 carries the file header and write 2 the block's content; the lock must be gone
  // whichever fails.
  for (int failingWrite : {1, 2}) {
    SCOPED_TRACE(failingWrite);
    HPACKEDDIB h = DibBuilder::Info(33, 2, 1).BuildBlock();
    MemoryFile file;
    auto* error = new CFileException(CFileException::diskFull, 28, "page.bmp", CFileException::writing);
    file.failingWrite = failingWrite;
    file.writeError = error;
    try {
      WritePackedDibFile(h, file);
      ADD_FAILURE() << "no exception";
    } catch (CFileException* e) {
      EXPECT_EQ(e, error) << "the very object the file raised";
      e->Delete();
    }
    EXPECT_EQ(global_memory::LockCount(h), 0u);
    EXPECT_EQ(Field32(BlockBytes(h), 20), 16u) << "biSizeImage was stored before writing";
    GlobalFree(h);
  }
}

TEST_F(PackedDibFileTest, WriterLetsOtherExceptionsPassButStillUnlocks) {
  HPACKEDDIB h = DibBuilder::Info(33, 2, 1).BuildBlock();
  MemoryFile file;
  file.failingWrite = 2;
  // std::runtime_error is thrown by value and is no CFileException, so unlocking in a handler for
  // file errors alone would leave the block locked.
  file.writeThrowsRuntimeError = true;
  EXPECT_THROW(WritePackedDibFile(h, file), std::runtime_error);
  EXPECT_EQ(global_memory::LockCount(h), 0u);
  GlobalFree(h);
}

TEST_F(PackedDibFileTest, WriterAcceptsFixedBlocks) {
  HGLOBAL h = MakeBlock(DibBuilder::Info(33, 2, 1).Build(), GMEM_FIXED);
  MemoryFile file;
  EXPECT_EQ(WritePackedDibFile(h, file), 1);
  EXPECT_EQ(file.written.size(), 78u);
  GlobalFree(h);
}

// ---- both ways, through real files ----------------------------------------------

TEST_F(PackedDibFileTest, WrittenThenReadBackGivesTheContentAndFourteenZeros) {
  const DibBuilder dibs[] = {
      DibBuilder::Info(33, 2, 1).SetPixel(0, 0, 1).SetPixel(32, 1, 1),
      DibBuilder::Info(5, 3, 8).Fill(0x80).Trailing(7, 0xEE),  // block longer than its content
      DibBuilder::Info(3, 3, 24).SetPixel(2, 2, 0x123456),
  };
  for (const DibBuilder& dib : dibs) {
    HPACKEDDIB h = dib.BuildBlock();
    TempFile temp;
    {
      // The file is closed before it is opened again with shareDenyWrite, which would conflict
      // with a handle still open for writing.
      CFile out(temp.c_str(), CFile::modeCreate | CFile::modeWrite);
      ASSERT_EQ(WritePackedDibFile(h, out), 1);
      out.Close();
    }
    const Bytes written = BlockBytes(h);
    // The content size comes from the file, since the block can be longer: the 5 × 3 case has 40 +
    // 1024 + 24 = 1088 bytes of content, and its 7 trailing bytes lie beyond them.
    const std::size_t contentSize = temp.Read().size() - 14;

    CFile in(temp.c_str(), CFile::modeRead | CFile::shareDenyWrite);
    HPACKEDDIB back = ReadPackedDibFile(in);
    ASSERT_NE(back, nullptr);
    Bytes expected(written.begin(), written.begin() + std::ptrdiff_t(contentSize));
    expected.insert(expected.end(), 14, 0);
    EXPECT_EQ(BlockBytes(back), expected);
    GlobalFree(back);
    GlobalFree(h);
  }
}

}  // namespace
