// File names are bytes on Linux and need not be UTF-8: such a name opens from
// the command line, from a drop and from the Open dialog (which hands it back
// as text), is kept byte for byte in the recent list
// across a restart and opens again from there, while title and menu show it
// readably (each byte that is no UTF-8 as U+FFFD).
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMainWindow>
#include <QUrl>

#include <cstdio>
#include <string>

#include "ShellTest.h"
#include "framework/core/App.h"
#include "framework/core/RecentFileList.h"
#include "framework/qt/QtTesting.h"

using namespace shell_test;

namespace {

struct Name {
  const char* label;
  const char* bytes;  // the file's name
  const char* shown;  // how title and menu show it, UTF-8
};

void PrintTo(const Name& name, std::ostream* os) { *os << name.label; }

// A copy of the test picture under this name, removed with the object.
class NamedPicture {
 public:
  explicit NamedPicture(const char* name) : path_(folder_.folder() + "/" + name) {
    MonoPicture picture;
    written_ = WriteFileBytes(path_, ReadFileBytes(picture.path()));
  }
  ~NamedPicture() { std::remove(path_.c_str()); }
  const std::string& path() const { return path_; }
  bool written() const { return written_; }

 private:
  TempFile folder_;
  std::string path_;
  bool written_ = false;
};

std::string Title() { return FrameWidget()->windowTitle().toStdString(); }

std::string FirstRecentEntry() {
  CRecentFileList* list = theApp.GetRecentFileList();
  return list && list->GetCount() > 0 ? (*list)[0].str() : std::string();
}

// A file: URL as a file manager sends it, whose escapes are the name's bytes.
QUrl FileUrl(const std::string& path) {
  return QUrl::fromEncoded(QByteArray("file://") + QByteArray::fromStdString(path).toPercentEncoding("/"));
}

}  // namespace

class ByteExactNames : public ShellTest, public ::testing::WithParamInterface<Name> {};

TEST_P(ByteExactNames, OpenFromCommandLineRestartOpenFromTheRecentList) {
  const Name& name = GetParam();
  NamedPicture picture(name.bytes);
  ASSERT_TRUE(picture.written());

  ASSERT_TRUE(StartApp({picture.path()}));
  EXPECT_EQ(CompareWithView(GrabView(), MonoPicture::Expected(), ViewBackground()), "");
  EXPECT_EQ(Title(), std::string(name.shown) + " - Vistrel");
  StopApp();

  ASSERT_TRUE(StartApp());
  EXPECT_EQ(FirstRecentEntry(), picture.path());
  QAction* entry = MenuAction(ID_FILE_MRU_FILE1);
  ASSERT_NE(entry, nullptr);
  EXPECT_TRUE(entry->text().endsWith(u'/' + QString::fromUtf8(name.shown))) << entry->text().toStdString();
  entry->trigger();
  Settle();
  EXPECT_TRUE(MessageBoxTexts().empty()) << MessageBoxTexts().front();
  EXPECT_EQ(CompareWithView(GrabView(), MonoPicture::Expected(), ViewBackground()), "");
  EXPECT_EQ(Title(), std::string(name.shown) + " - Vistrel");
  StopApp();
}

TEST_P(ByteExactNames, ADroppedFileKeepsItsName) {
  const Name& name = GetParam();
  NamedPicture picture(name.bytes);
  ASSERT_TRUE(picture.written());
  ASSERT_TRUE(StartApp());
  ASSERT_TRUE(DropUrls({FileUrl(picture.path())}));
  EXPECT_TRUE(MessageBoxTexts().empty()) << MessageBoxTexts().front();
  EXPECT_EQ(CompareWithView(GrabView(), MonoPicture::Expected(), ViewBackground()), "");
  EXPECT_EQ(Title(), std::string(name.shown) + " - Vistrel");
  EXPECT_EQ(FirstRecentEntry(), picture.path());
  StopApp();
}

TEST_P(ByteExactNames, ChosenInTheOpenDialog) {
  const Name& name = GetParam();
  NamedPicture picture(name.bytes);
  ASSERT_TRUE(picture.written());
  ASSERT_TRUE(StartApp());
  // A dialog hands the name back as the text it shows.
  qt_testing::SetFileDialogResponder([&picture](QFileDialog&, QString& chosen) {
    chosen = QFile::decodeName(QByteArray::fromStdString(picture.path()));
    return true;
  });
  ChooseCommand(ID_FILE_OPEN);
  qt_testing::SetFileDialogResponder(nullptr);
  EXPECT_TRUE(MessageBoxTexts().empty()) << MessageBoxTexts().front();
  EXPECT_EQ(CompareWithView(GrabView(), MonoPicture::Expected(), ViewBackground()), "");
  EXPECT_EQ(Title(), std::string(name.shown) + " - Vistrel");
  EXPECT_EQ(FirstRecentEntry(), picture.path());
  StopApp();
}

INSTANTIATE_TEST_SUITE_P(
    Names, ByteExactNames,
    ::testing::Values(Name{"Latin1", "caf\xe9 \xff\xfe.bmp", "caf\xef\xbf\xbd \xef\xbf\xbd\xef\xbf\xbd.bmp"},
                      Name{"Utf8", "p\xc3\xa4ge.bmp", "p\xc3\xa4ge.bmp"},
                      // An overlong "/" and a lone surrogate: no UTF-8 either.
                      Name{"NotQuiteUtf8", "x\xc0\xaf\xed\xa0\x80.bmp",
                           "x\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd.bmp"}),
    [](const ::testing::TestParamInfo<Name>& info) { return std::string(info.param.label); });
