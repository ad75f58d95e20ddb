// Save As: the source picture is written to a new file beside the target and
// takes the target's place only once it is complete; on any failure the target
// is as it was, no stray file is left and the user is told why.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "DocumentFixture.h"

namespace fs = std::filesystem;

namespace {

class DocumentSaveTest : public DocumentTest {
 protected:
  // Names in a folder; empty when only the target (or nothing) is there.
  static std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  const Picture picture = Picture::Random(37, 5, 4);
};

TEST_F(DocumentSaveTest, SavedFileReadsBackAsTheSourcePicture) {
  // Core-header and top-down originals are kept, and so saved, in the 40-byte
  // bottom-up form.
  const struct {
    const char* name;
    Bytes file;
  } originals[] = {
      {"40-byte header", picture.Into(DibBuilder::Info(37, 5, 1)).BuildFile()},
      {"core header", picture.Into(DibBuilder::Core(37, 5, 1)).BuildFile()},
      {"top-down, 124-byte header",
       AsFile(WithLongInfoHeader(picture.Into(DibBuilder::Info(37, -5, 1)).Build(), 124), 132)},
  };
  for (const auto& original : originals) {
    SCOPED_TRACE(original.name);
    ASSERT_TRUE(OpenBytes(original.file));
    TempFile target(Bytes(5000, 0x55));  // an older, longer file in the way
    ASSERT_TRUE(doc.OnSaveDocument(target.c_str()));
    EXPECT_TRUE(messages.empty());

    const Bytes written = target.Read();
    const std::size_t content = 40 + 8 + 8 * 5;
    ASSERT_EQ(written.size(), 14 + content);
    EXPECT_EQ(Bytes(written.begin(), written.begin() + 14), WithFileHeader({}, 14 + 48, 14 + content));
    // The kept form; the writer fills in the image size.
    Bytes expected = picture.KeptForm();
    expected[20] = 40;
    EXPECT_EQ(Bytes(written.begin() + 14, written.end()), expected);
    EXPECT_EQ(Entries(target.folder()), std::vector<std::string>{"picture.bmp"}) << "no temporary file left";

    // And it opens again as the same picture.
    TestDoc again;
    ASSERT_TRUE(again.OnOpenDocument(target.c_str()));
    EXPECT_EQ(BlockPrefix(again.Source(), content), BlockPrefix(doc.Source(), content));
    EXPECT_FALSE(doc.IsModified());
  }
}

TEST_F(DocumentSaveTest, ReplacedFileKeepsItsPermissions) {
  ASSERT_TRUE(OpenBytes(picture.Into(DibBuilder::Info(37, 5, 1)).BuildFile()));
  TempFile target(Bytes(10, 1));
  const auto mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
  fs::permissions(target.path(), mode);
  ASSERT_TRUE(doc.OnSaveDocument(target.c_str()));
  EXPECT_EQ(fs::status(target.path()).permissions(), mode);
  EXPECT_EQ(target.Read().size(), 14u + 88u);
}

TEST_F(DocumentSaveTest, TargetThatCannotBeWrittenIsLeftAsItWas) {
  ASSERT_TRUE(OpenBytes(picture.Into(DibBuilder::Info(37, 5, 1)).BuildFile()));
  TempFile place(Bytes{1, 2, 3});  // a plain file where a folder is expected
  fs::create_directory(place.folder() + "/folder");
  const Bytes folderContent(7, 9);
  WriteFileBytes(place.folder() + "/folder/inner.bmp", folderContent);

  const struct {
    const char* name;
    std::string target;
    const char* reason;
  } cases[] = {
      {"folder missing", place.folder() + "/missing/page.bmp",
       "the folder it is to be saved in does not exist"},
      {"a file in place of the folder", place.path() + "/page.bmp",
       "the folder it is to be saved in does not exist"},
      {"a folder in place of the file", place.folder() + "/folder", "a folder of that name is in the way"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    messages.clear();
    EXPECT_FALSE(doc.OnSaveDocument(c.target.c_str()));
    ASSERT_EQ(messages.size(), 1u);
    // Appended, not "\"" + name: g++ 12 at -O3 warns of an overlapping copy there.
    const std::string expected = std::string("\"").append(fs::path(c.target).filename().string()) +
                                 "\" could not be saved: " + c.reason + ".";
    EXPECT_EQ(messages[0].text, expected);
  }
  EXPECT_EQ(place.Read(), (Bytes{1, 2, 3}));
  EXPECT_EQ(ReadFileBytes(place.folder() + "/folder/inner.bmp"), folderContent);
  EXPECT_EQ(Entries(place.folder()), (std::vector<std::string>{"folder", "picture.bmp"}));
  EXPECT_EQ(StateOf(doc), DocState::Loaded);
  fs::remove_all(place.folder() + "/folder");
}

TEST_F(DocumentSaveTest, WriteThatFailsHalfwayLeavesTheTargetAndNoTemporaryFile) {
  // A file-size limit makes the write fail part of the way through, as a full
  // disk would (EFBIG instead of ENOSPC); SIGXFSZ would otherwise end the test.
  ASSERT_TRUE(OpenBytes(DibBuilder::Info(800, 600, 1).Fill(1).BuildFile()));
  const Bytes old(3000, 0x77);
  TempFile target(old);

  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct rlimit small = saved;
  small.rlim_cur = 4096;
  auto* previous = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const BOOL saved_ok = doc.OnSaveDocument(target.c_str());
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);

  EXPECT_FALSE(saved_ok);
  EXPECT_EQ(target.Read(), old);
  EXPECT_EQ(Entries(target.folder()), std::vector<std::string>{"picture.bmp"});
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, "\"picture.bmp\" could not be saved: the file would be too large.");
}

TEST_F(DocumentSaveTest, NothingToSaveWithoutAPicture) {
  TempFile target(Bytes{4, 5, 6});
  EXPECT_FALSE(doc.OnSaveDocument(target.c_str()));
  EXPECT_EQ(target.Read(), (Bytes{4, 5, 6}));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, "\"picture.bmp\" could not be saved: there is no picture to save.");
}

}  // namespace
