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
#include <filesystem>
#include <string>
#include <vector>

#include "ShellTest.h"
#include "framework/core/App.h"
#include "framework/core/RecentFileList.h"
#include "framework/core/Testing.h"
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

namespace {

// A picture that tells apart from the test picture: its colours the other
// way round.
Bytes OtherPictureBytes() {
  MonoPicture other(MonoPicture::Palette::BlackIsSet);
  return ReadFileBytes(other.path());
}

std::string Shown(const std::string& bytes) {
  return QFile::decodeName(QByteArray::fromStdString(bytes)).toStdString();
}

// The name as the messages quote it, shown. Built by appending: g++ 12 at -O3
// warns of an overlapping copy (-Wrestrict) in a literal + string + literal.
std::string QuotedShown(const std::string& bytes) {
  std::string quoted(1, '"');
  quoted += Shown(bytes);
  quoted += '"';
  return quoted;
}

// Message boxes answered as a user would: `answer` to questions, OK else.
void AnswerQuestions(std::vector<std::string>& texts, int answer) {
  framework_testing::SetMessageBoxHandler([&texts, answer](const CString& text, UINT nType) {
    texts.push_back(text.str());
    return (nType & 0x0F) == MB_YESNO ? answer : IDOK;
  });
}

}  // namespace

// Two names that a dialog shows alike, "lit\xe9.bmp" and U+FFFD itself: which
// one was picked cannot be told, so neither opens, the user is told which name
// could not be opened, and the picture shown stays.
TEST_F(ShellTest, LookAlikeNamesOpenNeitherAndThePictureStays) {
  MonoPicture picture;
  TempFile folder;
  const std::string latin1 = folder.folder() + "/lit\xe9.bmp";
  const std::string literal = folder.folder() + "/lit\xef\xbf\xbd.bmp";
  ASSERT_TRUE(WriteFileBytes(latin1, OtherPictureBytes()));
  ASSERT_TRUE(WriteFileBytes(literal, OtherPictureBytes()));
  ASSERT_TRUE(StartApp({picture.path()}));
  const std::string title = Title();
  for (const std::string& picked : {latin1, literal}) {
    SCOPED_TRACE(picked);
    RecordMessageBoxes();
    qt_testing::SetFileDialogResponder([&picked](QFileDialog&, QString& chosen) {
      chosen = QFile::decodeName(QByteArray::fromStdString(picked));
      return true;
    });
    ChooseCommand(ID_FILE_OPEN);
    qt_testing::SetFileDialogResponder(nullptr);
    ASSERT_EQ(MessageBoxTexts().size(), 1u);
    EXPECT_NE(MessageBoxTexts()[0].find(QuotedShown(literal)), std::string::npos) << MessageBoxTexts()[0];
    EXPECT_NE(MessageBoxTexts()[0].find("more than one file"), std::string::npos) << MessageBoxTexts()[0];
    EXPECT_EQ(CompareWithView(GrabView(), MonoPicture::Expected(), ViewBackground()), "");
    EXPECT_EQ(Title(), title);
  }
  StopApp();
  std::remove(latin1.c_str());
  std::remove(literal.c_str());
}

// Save As of a picture whose name is no UTF-8, keeping the name the dialog
// proposes: the document's own file, never a look-alike new one beside it;
// the dialog could not ask about it, so the question is asked here, and No
// writes nothing.
TEST_F(ShellTest, SaveAsKeepingTheProposedNameAsksAndReplacesTheOwnFile) {
  TempFile folder;
  const std::string own = folder.folder() + "/non\xe9utf8.bmp";
  const std::string lookAlike = folder.folder() + "/non\xef\xbf\xbdutf8.bmp";
  const Bytes original = OtherPictureBytes();
  ASSERT_TRUE(WriteFileBytes(own, original));
  ASSERT_TRUE(StartApp({own}));
  for (const int answer : {IDNO, IDYES}) {
    SCOPED_TRACE(answer);
    std::vector<std::string> texts;
    AnswerQuestions(texts, answer);
    qt_testing::SetFileDialogResponder([&own](QFileDialog&, QString& chosen) {
      chosen = QFile::decodeName(QByteArray::fromStdString(own));
      return true;
    });
    ASSERT_EQ(WriteFileBytes(own, Bytes(10, 'x')), true);
    ChooseCommand(ID_FILE_SAVE_AS);
    qt_testing::SetFileDialogResponder(nullptr);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find(QuotedShown(own)), std::string::npos) << texts[0];
    EXPECT_NE(texts[0].find("Replace it?"), std::string::npos) << texts[0];
    EXPECT_FALSE(std::filesystem::exists(lookAlike)) << "a new file beside the document's own";
    if (answer == IDNO) {
      EXPECT_EQ(ReadFileBytes(own), Bytes(10, 'x')) << "No wrote the file all the same";
    } else {
      const Bytes saved = ReadFileBytes(own);
      EXPECT_EQ(saved.size(), original.size()) << "the picture is written over the document's own file";
    }
  }
  RecordMessageBoxes();
  StopApp();
  std::remove(own.c_str());
}
