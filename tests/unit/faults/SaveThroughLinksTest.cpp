// Save As onto symbolic links and onto files that must not be replaced: the
// file at the end of the links gets the picture and every link stays a link;
// what cannot be saved is refused by name with the whole tree as it was.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "support/DibBuilder.h"
#include "unit/faults/DocumentProbe.h"

namespace fs = std::filesystem;

namespace {

// A folder of its own, removed with everything in it.
class Scratch {
 public:
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "vistrel-links-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    root = pattern;
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  std::string operator/(const std::string& relative) const { return root + "/" + relative; }
  std::string root;
};

// Everything in a tree, without following links: a link's text, a file's
// permissions and bytes, a pipe's or folder's kind.
using Tree = std::map<std::string, std::string>;
void AddToSnapshot(Tree& tree, const std::string& folder, const std::string& prefix) {
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = prefix + entry.path().filename().string();
    const fs::file_status status = entry.symlink_status();
    if (fs::is_symlink(status)) {
      tree[name] = "link to " + fs::read_symlink(entry.path()).string();
    } else if (fs::is_regular_file(status)) {
      const Bytes bytes = ReadFileBytes(entry.path().string());
      tree[name] = "file " + std::to_string(int(status.permissions())) + " " + std::string(bytes.begin(), bytes.end());
    } else if (fs::is_directory(status)) {
      tree[name] = "folder";
      AddToSnapshot(tree, entry.path().string(), name + "/");
    } else {
      tree[name] = "kind " + std::to_string(int(status.type()));
    }
  }
}
Tree Snapshot(const std::string& root) {
  Tree tree;
  AddToSnapshot(tree, root, "");
  return tree;
}

mode_t CurrentUmask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

class SaveThroughLinksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TempFile opened(DibBuilder::Info(37, 5, 1).SetPixel(3, 1, 1).BuildFile());
    ASSERT_TRUE(doc_.OnOpenDocument(opened.c_str()));
    // What a save writes, as a plain new file shows it.
    TempFile plain;
    ASSERT_TRUE(doc_.OnSaveDocument(plain.c_str()));
    saved_ = plain.Read();
    ASSERT_FALSE(saved_.empty());
    log_.messages.clear();
  }

  LiveBlockCheck noLeaks_;
  MessageLog log_;
  ProbeDoc doc_;
  Bytes saved_;
};

struct LinkCase {
  const char* name;
  std::function<void(const Scratch&)> make;
  std::string saveAs;   // relative to the scratch folder
  std::string written;  // the file that gets the picture; empty when refused
  const char* refusal;  // the reason the message gives when refused
};

TEST_F(SaveThroughLinksTest, TheFileAtTheEndOfTheLinksGetsThePictureAndTheLinksStay) {
  const Bytes old(300, 0x42);
  auto file = [&](const Scratch& s, const std::string& name, mode_t mode) {
    ASSERT_TRUE(WriteFileBytes(s / name, old));
    ASSERT_EQ(chmod((s / name).c_str(), mode), 0);
  };
  auto link = [](const Scratch& s, const std::string& text, const std::string& name) {
    ASSERT_EQ(symlink(text.c_str(), (s / name).c_str()), 0) << name;
  };
  auto folders = [](const Scratch& s) {
    for (const char* folder : {"a", "b", "c"}) ASSERT_EQ(mkdir((s / folder).c_str(), 0755), 0);
  };
  const LinkCase cases[] = {
      {"relative link to a file",
       [&](const Scratch& s) {
         folders(s);
         file(s, "b/page.bmp", 0640);
         link(s, "../b/page.bmp", "a/page.bmp");
       },
       "a/page.bmp", "b/page.bmp", nullptr},
      {"chain of links across folders, absolute and relative",
       [&](const Scratch& s) {
         folders(s);
         file(s, "c/page.bmp", 0604);
         link(s, "../c/page.bmp", "b/next.bmp");
         link(s, s / "b/next.bmp", "a/page.bmp");
       },
       "a/page.bmp", "c/page.bmp", nullptr},
      {"link whose target is missing creates it",
       [&](const Scratch& s) {
         folders(s);
         link(s, "../b/new.bmp", "a/page.bmp");
       },
       "a/page.bmp", "b/new.bmp", nullptr},
      {"links in a circle",
       [&](const Scratch& s) {
         folders(s);
         link(s, "two.bmp", "a/one.bmp");
         link(s, "one.bmp", "a/two.bmp");
       },
       "a/one.bmp", "", "its symbolic links lead round in a circle"},
      {"link to itself",
       [&](const Scratch& s) {
         folders(s);
         link(s, "self.bmp", "a/self.bmp");
       },
       "a/self.bmp", "", "its symbolic links lead round in a circle"},
      {"read-only file in a writable folder",
       [&](const Scratch& s) {
         folders(s);
         file(s, "b/page.bmp", 0444);
       },
       "b/page.bmp", "", "permission denied"},
      {"link to a read-only file",
       [&](const Scratch& s) {
         folders(s);
         file(s, "b/page.bmp", 0444);
         link(s, "../b/page.bmp", "a/page.bmp");
       },
       "a/page.bmp", "", "permission denied"},
      {"link to a pipe",
       [&](const Scratch& s) {
         folders(s);
         ASSERT_EQ(mkfifo((s / "b/pipe").c_str(), 0600), 0);
         link(s, "../b/pipe", "a/page.bmp");
       },
       "a/page.bmp", "", "it is not a regular file"},
      {"link to a folder",
       [&](const Scratch& s) {
         folders(s);
         link(s, "../b", "a/page.bmp");
       },
       "a/page.bmp", "", "a folder of that name is in the way"},
      {"link into a missing folder",
       [&](const Scratch& s) {
         folders(s);
         link(s, "../missing/page.bmp", "a/page.bmp");
       },
       "a/page.bmp", "", "the folder it is to be saved in does not exist"},
  };
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch scratch;
    c.make(scratch);
    if (HasFatalFailure()) return;
    const Tree before = Snapshot(scratch.root);
    log_.messages.clear();
    const BOOL saved = doc_.OnSaveDocument((scratch / c.saveAs).c_str());

    Tree expected = before;
    if (c.written.empty()) {
      EXPECT_FALSE(saved);
      ASSERT_EQ(log_.messages.size(), 1u);
      EXPECT_EQ(log_.messages[0].text,
                "\"" + fs::path(c.saveAs).filename().string() + "\" could not be saved: " + c.refusal + ".");
    } else {
      EXPECT_TRUE(saved);
      EXPECT_TRUE(log_.messages.empty());
      // The file written keeps its permissions; a new one has the usual ones.
      const auto kept = before.find(c.written);
      const std::string mode = kept != before.end() ? kept->second.substr(5, kept->second.find(' ', 5) - 5)
                                                    : std::to_string(int(0666 & ~CurrentUmask()));
      expected[c.written] = "file " + mode + " " + std::string(saved_.begin(), saved_.end());
    }
    // Links unchanged, nothing else touched, no temporary file anywhere.
    EXPECT_EQ(Snapshot(scratch.root), expected);
    EXPECT_TRUE(doc_.IsLoaded());
  }
}

}  // namespace
