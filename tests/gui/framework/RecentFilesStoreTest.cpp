// The recent-file list over the real settings file: written at every change,
// so that a run that ends without saving keeps it, and merged with what
// another process wrote to the file meanwhile.
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "framework/core/RecentFileList.h"
#include "framework/qt/QtSettingsStore.h"

namespace {

const char* const kKey = "Vistrel Recent Tests";

QString FileOf(const QString& app) {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/' + QString::fromUtf8(kKey) +
         u'/' + app + QStringLiteral(".conf");
}

std::vector<std::string> Names(const CRecentFileList& list) {
  std::vector<std::string> names;
  for (const CString& name : list.GetNames()) names.push_back(name.str());
  return names;
}

// The list as a new process would read it from the file as it lies on disk
// now: a copy under a name this process has never opened, so that nothing
// cached in memory answers.
std::vector<std::string> ListOnDisk(const QString& app) {
  static int copies = 0;
  const QString copy = QStringLiteral("disk-copy-%1").arg(++copies);
  QFile::remove(FileOf(copy));
  if (!QFile::copy(FileOf(app), FileOf(copy))) return {"(no settings file)"};
  QtSettingsStore store(kKey, CString(copy.toStdString()));
  CRecentFileList list(4);
  list.ReadList(store);
  return Names(list);
}

// Another process writes the list: its own file, renamed over ours, as
// QSettings writes.
void AnotherProcessWrites(const QString& app, const std::vector<const char*>& paths) {
  const QString other = app + QStringLiteral("-other");
  QFile::remove(FileOf(other));
  {
    QtSettingsStore store(kKey, CString(other.toStdString()));
    CRecentFileList list(4);
    for (auto it = paths.rbegin(); it != paths.rend(); ++it) list.Add(*it);
    list.WriteList(store);
    store.Flush();
  }
  ASSERT_EQ(std::rename(QFile::encodeName(FileOf(other)).constData(), QFile::encodeName(FileOf(app)).constData()), 0);
}

struct Step {
  const char* add;                     // this window opens a file ("": merges only, as at its end), or
  std::vector<const char*> otherList;  // another window has written this list
};

struct Case {
  const char* name;
  std::vector<Step> steps;
  std::vector<std::string> expected;  // in memory and on disk
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class RecentFilesStore : public ::testing::TestWithParam<Case> {};

TEST_P(RecentFilesStore, EveryChangeIsOnDiskAtOnceMergedWithOtherWindows) {
  const Case& c = GetParam();
  const QString app = QString::fromUtf8(c.name);
  QFile::remove(FileOf(app));
  QtSettingsStore store(kKey, CString(app.toStdString()));
  CRecentFileList list(4);
  list.ReadList(store);
  for (const Step& step : c.steps) {
    if (step.add) {
      const CString path(step.add);
      list.UpdateStore(store, [&path](CRecentFileList& l) {
        if (!path.IsEmpty()) l.Add(path);
      });
    } else {
      AnotherProcessWrites(app, step.otherList);
    }
  }
  EXPECT_EQ(Names(list), c.expected);
  // No flush, no destructor: this is what a run killed now leaves.
  EXPECT_EQ(ListOnDisk(app), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecentFilesStore,
    ::testing::Values(
        Case{"KeptWithoutANormalEnd", {{"/p/a.bmp", {}}}, {"/p/a.bmp"}},
        Case{"TwoWindowsKeepBoth",
             {{"/p/a.bmp", {}}, {nullptr, {"/p/b.bmp", "/p/a.bmp"}}, {"/p/c.bmp", {}}},
             {"/p/c.bmp", "/p/b.bmp", "/p/a.bmp"}},
        // The other window started before this one opened anything: its list
        // lacks this window's entry, which is kept after the other's.
        Case{"OtherWindowThatNeverSawOurs",
             {{"/p/a.bmp", {}}, {nullptr, {"/p/x.bmp", "/p/y.bmp"}}, {"/p/c.bmp", {}}},
             {"/p/c.bmp", "/p/x.bmp", "/p/y.bmp", "/p/a.bmp"}},
        Case{"AFifthDropsTheOldest",
             {{"/p/1.bmp", {}}, {"/p/2.bmp", {}}, {nullptr, {"/p/3.bmp", "/p/2.bmp", "/p/1.bmp"}},
              {"/p/4.bmp", {}}, {"/p/5.bmp", {}}},
             {"/p/5.bmp", "/p/4.bmp", "/p/3.bmp", "/p/2.bmp"}},
        // A merge never lengthens the list past its four entries. (The other
        // window's file differs in size from ours: QSettings reads a file
        // again only when its size or its time, to the millisecond, changed.)
        Case{"AFullListFromAnotherWindowStaysFour",
             {{"/p/1.bmp", {}}, {"/p/2.bmp", {}}, {"/p/3.bmp", {}}, {"/p/4.bmp", {}},
              {nullptr, {"/p/ww.bmp", "/p/xx.bmp", "/p/yy.bmp", "/p/zz.bmp"}}, {"", {}}},
             {"/p/ww.bmp", "/p/xx.bmp", "/p/yy.bmp", "/p/zz.bmp"}},
        Case{"ReopenedMovesToTheTop",
             {{"/p/1.bmp", {}}, {nullptr, {"/p/2.bmp", "/p/1.bmp"}}, {"/p/1.bmp", {}}},
             {"/p/1.bmp", "/p/2.bmp"}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(RecentFilesStore, AnEntryThatIsRemovedLeavesTheFileAtOnce) {
  const QString app = QStringLiteral("Removed");
  QFile::remove(FileOf(app));
  QtSettingsStore store(kKey, CString(app.toStdString()));
  CRecentFileList list(4);
  for (const char* path : {"/p/gone.bmp", "/p/kept.bmp"}) {
    const CString p(path);
    list.UpdateStore(store, [&p](CRecentFileList& l) { l.Add(p); });
  }
  list.UpdateStore(store, [](CRecentFileList& l) { l.Remove(l.Find("/p/gone.bmp")); });
  EXPECT_EQ(ListOnDisk(app), (std::vector<std::string>{"/p/kept.bmp"}));
  // The update leaves no lock file behind.
  EXPECT_EQ(QDir(QFileInfo(FileOf(app)).path()).entryList({QStringLiteral("*lock*")}, QDir::Files | QDir::Hidden),
            QStringList());
}

}  // namespace

namespace {

std::string FileText(const QString& app) {
  QFile file(FileOf(app));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll().toStdString();
}

}  // namespace

TEST(RecentFilesStore, NamesAreKeptByteForByteAndTextStaysText) {
  const QString app = QStringLiteral("Bytes");
  QFile::remove(FileOf(app));
  const std::vector<std::string> names = {
      "/p/caf\xe9 \xff\xfe.bmp",          // Latin-1 and stray bytes
      "/p/x\xc0\xaf\xed\xa0\x80.bmp",     // an overlong "/", a lone surrogate
      "/p/p\xc3\xa4ge @ByteArray(1).bmp",  // UTF-8 that looks like the byte form
      "/p/\xc3.bmp",                       // a cut sequence
  };
  {
    QtSettingsStore store(kKey, CString(app.toStdString()));
    CRecentFileList list(4);
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
      const CString path(*it);
      list.UpdateStore(store, [&path](CRecentFileList& l) { l.Add(path); });
    }
  }
  EXPECT_EQ(ListOnDisk(app), names);
  // Valid UTF-8 is written as the text it is, readable by earlier versions.
  EXPECT_NE(FileText(app).find("File3=/p/p\xc3\xa4ge @ByteArray(1).bmp"), std::string::npos) << FileText(app);
}

TEST(RecentFilesStore, EntriesOfEarlierVersionsStillRead) {
  // As earlier versions wrote the list: plain text, UTF-8.
  const QString app = QStringLiteral("Earlier");
  QDir().mkpath(QFileInfo(FileOf(app)).path());
  QFile file(FileOf(app));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write("[Recent%20File%20List]\nFile1=/p/p\xc3\xa4ge.bmp\nFile2=/p/plain.bmp\n");
  file.close();
  EXPECT_EQ(ListOnDisk(app), (std::vector<std::string>{"/p/p\xc3\xa4ge.bmp", "/p/plain.bmp"}));
}
