// The settings store over QSettings: values survive a new store, and a missing
// or damaged file reads as empty and can be written again.
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include "framework/qt/QtSettingsStore.h"

namespace {

// Both the stores and FileOf use this name, so the files the tests remove or damage are the ones
// the stores open.
const char* const kKey = "Vistrel Tests";

// Rebuilds the path the store is expected to use: the config folder, then kKey, then the
// application name with .conf.
QString FileOf(const char* app) {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/' +
         QString::fromUtf8(kKey) + u'/' + QString::fromUtf8(app) + QStringLiteral(".conf");
}

TEST(QtSettingsStore, ValuesSurviveANewStore) {
  // Values left by an earlier run could otherwise satisfy the reads below.
  QFile::remove(FileOf("RoundTrip"));
  {
    QtSettingsStore store(kKey, "RoundTrip");
    // The escapes are the two UTF-8 bytes of one letter; the g after them is no hex digit, so the
    // second escape ends at a4.
    store.WriteString("Recent File List", "File1", "/tmp/p\xc3\xa4ge one.bmp");
    store.WriteString("Odd/Section", "Entry\\1", "kept apart");
    store.Flush();
  }
  QtSettingsStore again(kKey, "RoundTrip");
  CString value;
  ASSERT_TRUE(again.ReadString("Recent File List", "File1", value));
  EXPECT_STREQ(value, "/tmp/p\xc3\xa4ge one.bmp");
  ASSERT_TRUE(again.ReadString("Odd/Section", "Entry\\1", value));
  EXPECT_STREQ(value, "kept apart");
  // Joined with a bare slash, this pair and the one written above would both become
  // Odd/Section/Entry\1.
  EXPECT_FALSE(again.ReadString("Odd", "Section/Entry\\1", value));
  again.RemoveEntry("Recent File List", "File1");
  EXPECT_FALSE(again.ReadString("Recent File List", "File1", value));
  EXPECT_TRUE(QFile::exists(FileOf("RoundTrip")));
}

TEST(QtSettingsStore, MissingOrDamagedFileReadsAsEmpty) {
  CString value;
  QFile::remove(FileOf("Missing"));
  EXPECT_FALSE(QtSettingsStore(kKey, "Missing").ReadString("Recent File List", "File1", value));

  // Opening a file for writing creates no folders, and this test may be the first to need this
  // one.
  QDir().mkpath(QFileInfo(FileOf("Damaged")).path());
  QFile damaged(FileOf("Damaged"));
  ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
  static const char garbage[] = "\x00\xff[Recent File List\n=\x01\x02garbage\nFile1";
  // The length comes from sizeof because the data begins with a zero byte, where strlen would stop
  // at 0; the 1 taken off is the terminator.
  damaged.write(garbage, sizeof garbage - 1);
  damaged.close();
  {
    QtSettingsStore store(kKey, "Damaged");
    EXPECT_FALSE(store.ReadString("Recent File List", "File1", value));
    store.WriteString("Recent File List", "File1", "/tmp/a.bmp");
    store.Flush();
  }
  ASSERT_TRUE(QtSettingsStore(kKey, "Damaged").ReadString("Recent File List", "File1", value));
  EXPECT_STREQ(value, "/tmp/a.bmp");
}

}  // namespace
