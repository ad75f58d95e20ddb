// Names whose bytes are no UTF-8 reach Qt's file dialogs as text, each such
// byte as U+FFFD. What a dialog hands back is taken back to the file's bytes.
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include <QFile>

#include "framework/qt/CommonDialogs.h"

namespace {

// A folder of the test's own, its paths in bytes; removed with all it holds,
// by bytes (Qt cannot name what is in it).
class Folder {
 public:
  Folder() {
    char name[] = "/tmp/vistrel-names-XXXXXX";
    if (::mkdtemp(name)) m_path = name;
  }
  ~Folder() {
    if (m_path.empty()) return;
    ::nftw(
        m_path.c_str(), [](const char* path, const struct stat*, int, FTW*) { return std::remove(path); }, 8,
        FTW_DEPTH | FTW_PHYS);
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  const std::string& path() const { return m_path; }
  // Makes an empty file under the folder; its path.
  std::string File(const std::string& relative) const {
    const std::string full = m_path + '/' + relative;
    const int fd = ::open(full.c_str(), O_CREAT | O_WRONLY, 0600);
    if (fd >= 0) ::close(fd);
    return full;
  }
  // Makes a folder under the folder; its path.
  std::string Subfolder(const std::string& relative) const {
    const std::string full = m_path + '/' + relative;
    ::mkdir(full.c_str(), 0700);
    return full;
  }

 private:
  std::string m_path;
};

// A path as a dialog shows it and hands it back: as text.
QString Shown(const std::string& bytes) { return QFile::decodeName(QByteArray::fromStdString(bytes)); }

std::string Bytes(const CString& path) { return std::string(path.GetString(), std::size_t(path.GetLength())); }

TEST(ChosenPathBytes, NamesThatAreNoUtf8ComeBackAsTheirBytes) {
  Folder f;
  const std::string latin1 = f.File("caf\xe9.bmp");
  const std::string folder = f.Subfolder("scan \xff");
  const std::string inFolder = f.File("scan \xff/page \xfe.bmp");
  const std::string utf8 = f.File("p\xc3\xa4ge.bmp");
  const std::string replacement = f.File("real \xef\xbf\xbd.bmp");  // U+FFFD itself, as UTF-8
  f.File("real \xe9.bmp");                                           // which this name reads as too
  f.File("twin \xe8.bmp");
  f.File("twin \xe9.bmp");  // two names that read the same
  const std::string fffd = "\xef\xbf\xbd";

  struct Case {
    const char* what;
    std::string chosen;  // bytes, shown as text
    BOOL bExisting;
    std::string expected;
  };
  const Case cases[] = {
      {"a Latin-1 name, opened", latin1, TRUE, latin1},
      {"a name in a folder whose name is no UTF-8", inFolder, TRUE, inFolder},
      {"the same for Save As: the folder only, the name as typed", inFolder, FALSE,
       folder + "/page " + fffd + ".bmp"},
      {"Save As never names an existing file the dialog did not ask about", latin1, FALSE,
       f.path() + "/caf" + fffd + ".bmp"},
      {"UTF-8 as it is", utf8, TRUE, utf8},
      {"a name that is U+FFFD itself stays", replacement, TRUE, replacement},
      {"two names that read the same: neither", f.path() + "/twin \xe8.bmp", TRUE,
       f.path() + "/twin " + fffd + ".bmp"},
      {"no such file", f.path() + "/gone \xe9.bmp", TRUE, f.path() + "/gone " + fffd + ".bmp"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Bytes(ChosenPathBytes(Shown(c.chosen), c.bExisting)), c.expected) << c.what;
  }
}

}  // namespace
