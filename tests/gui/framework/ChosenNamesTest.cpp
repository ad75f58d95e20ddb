// Names whose bytes are no UTF-8 reach Qt's file dialogs as text, each such
// byte as U+FFFD. What a dialog hands back is taken back to the file's bytes,
// or to none where two files read the same.
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include <QFile>

#include "framework/qt/ChosenPathBytes.h"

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

using Doubt = ChosenPath::Doubt;

TEST(ChosenPathBytes, NamesThatAreNoUtf8ComeBackAsTheirBytesOrAsNone) {
  Folder f;
  const std::string latin1 = f.File("caf\xe9.bmp");
  const std::string folder = f.Subfolder("scan \xff");
  const std::string inFolder = f.File("scan \xff/page \xfe.bmp");
  const std::string utf8 = f.File("p\xc3\xa4ge.bmp");
  const std::string fffd = "\xef\xbf\xbd";
  const std::string literal = f.File("lit" + fffd + ".bmp");  // U+FFFD itself, as UTF-8
  const std::string lit = f.File("lit\xe9.bmp");              // which reads the same
  f.File("twin \xe8.bmp");
  f.File("twin \xe9.bmp");  // two names that read the same
  f.File("dir \xe9");       // a file and a folder that read as one folder:
  f.Subfolder("dir \xe8");  // only the folder can be on the way
  const std::string inDir = f.File("dir \xe8/in.bmp");
  const std::string only = f.Subfolder("only");
  const std::string alone = f.File("only/alone\xe9.bmp");
  const std::string own = f.File("only/own\xe9.bmp");

  struct Case {
    const char* what;
    QString chosen;
    bool bExisting;
    std::string suggested;
    Doubt doubt;
    std::string expected;  // the path, where there is no doubt
    bool bUnaskedReplace;
  };
  const Case cases[] = {
      {"a Latin-1 name, opened", Shown(latin1), true, "", Doubt::None, latin1, false},
      {"a name in a folder whose name is no UTF-8", Shown(inFolder), true, "", Doubt::None, inFolder, false},
      {"UTF-8 as it is", Shown(utf8), true, "", Doubt::None, utf8, false},
      {"a new name for Save As, typed with U+FFFD: as typed", Shown(folder + "/new \xe9.bmp"), false, "",
       Doubt::None, folder + "/new " + fffd + ".bmp", false},
      {"an existing name picked for Save As: its bytes, and the dialog did not ask", Shown(alone), false, "",
       Doubt::None, alone, true},
      {"Save As keeping the proposed name: the document's own bytes", Shown(own), false, own, Doubt::None, own, true},
      {"Save As of another name beside the proposed one", Shown(only + "/new\xe9.bmp"), false, own, Doubt::None,
       only + "/new" + fffd + ".bmp", false},
      {"U+FFFD itself beside a name that reads the same: neither", Shown(lit), true, "", Doubt::LookAlikes, "", false},
      {"the same picked as U+FFFD itself", Shown(literal), true, "", Doubt::LookAlikes, "", false},
      {"the same for Save As", Shown(lit), false, "", Doubt::LookAlikes, "", false},
      {"two names that read the same: neither", Shown(f.path() + "/twin \xe8.bmp"), true, "", Doubt::LookAlikes, "",
       false},
      {"only a folder can be on the way", Shown(inDir), true, "", Doubt::None, inDir, false},
      {"no such file: the text's own bytes, which name none", Shown(f.path() + "/gone \xe9.bmp"), true, "",
       Doubt::None, f.path() + "/gone " + fffd + ".bmp", false},
      // Malformed forms of the text.
      {"empty", QString(), true, "", Doubt::NoName, "", false},
      {"a zero character", Shown(utf8) + QChar(u'\0') + QStringLiteral(".x"), true, "", Doubt::NoName, "", false},
      {"a lone surrogate, written as the bytes of U+FFFD", Shown(f.path() + "/lit") + QChar(0xD800) + ".bmp", true,
       "", Doubt::NoName, "", false},
      {"a relative path with U+FFFD", QStringLiteral("lit\uFFFD.bmp"), true, "", Doubt::NoName, "", false},
      {"a path of U+FFFD alone", QStringLiteral("/\uFFFD"), true, "", Doubt::None, "/" + fffd, false},
      {"doubled and trailing slashes", Shown(f.path() + "//scan \xff//page \xfe.bmp"), true, "", Doubt::None,
       f.path() + "//scan \xff//page \xfe.bmp", false},
      {"a proposed name that is no path", Shown(alone), false, "alone\xe9.bmp", Doubt::None, alone, true},
  };
  for (const Case& c : cases) {
    const ChosenPath result = ChosenPathBytes(c.chosen, c.bExisting, CString(c.suggested));
    EXPECT_EQ(result.doubt, c.doubt) << c.what;
    EXPECT_EQ(Bytes(result.path), c.expected) << c.what;
    EXPECT_EQ(result.bUnaskedReplace, c.bUnaskedReplace) << c.what;
  }
}

}  // namespace
