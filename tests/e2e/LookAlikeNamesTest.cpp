// Names whose bytes are no UTF-8 in the file dialogs, Qt's own and the
// desktop's (GNOME's, through the GTK platform theme): both show "lit\xe9.bmp"
// and a name holding U+FFFD itself alike and hand back the same text for
// either. Chosen there, neither opens: a message names the file as shown and
// the picture shown stays. Save As that keeps the proposed name of such a
// picture asks before it replaces the picture's own file, and makes no other.
#include <filesystem>
#include <string>

#include "e2e/KeyOfItsOwn.h"
#include "e2e/ViewerFixture.h"
#include "support/DibBuilder.h"

using std::chrono::seconds;

namespace {

struct Dialog {
  const char* label;
  Environment environment;
};

void PrintTo(const Dialog& dialog, std::ostream* os) { *os << dialog.label; }

const std::string kFffd = "\xef\xbf\xbd";


}  // namespace

class LookAlikeNames : public ViewerOnXvfb, public ::testing::WithParamInterface<Dialog> {};

TEST_P(LookAlikeNames, NeitherOpensAndThePictureStays) {
  const std::filesystem::path folder = session().scratch() / (std::string("alike-") + GetParam().label);
  std::filesystem::create_directory(folder);
  const std::string shown = WriteScratchFile("shown.bmp", PatternFile());
  for (const std::string& name : {std::string("lit\xe9.bmp"), "lit" + kFffd + ".bmp"}) {
    std::filesystem::copy_file(SourceDir() + "/samples/page.bmp", folder / name,
                               std::filesystem::copy_options::overwrite_existing);
  }
  // A character that no key has is typed by remapping a key for the moment,
  // which a loaded machine can lose: U+FFFD gets a key before the program starts.
  ASSERT_TRUE(GiveKeyOfItsOwn(session().display(), 0x100FFFD));
  ViewerDriver viewer(session(), {shown}, {}, GetParam().environment);
  ASSERT_FALSE(viewer.MainWindow().empty()) << viewer.Output();
  std::string why;
  ASSERT_TRUE(viewer.FindView(MonochromeBmp(PatternFile()).AsOpened(), &why)) << why;

  viewer.ClickIntoView();
  viewer.Keys({"ctrl+o"});
  ASSERT_FALSE(viewer.WaitForWindow("^Open", seconds(20)).empty()) << "no Open dialog: " << viewer.Output();
  // What either dialog hands back for either file: the name with U+FFFD.
  const std::string typed = (folder / ("lit" + kFffd + ".bmp")).string();
  viewer.Type(typed);
  viewer.Keys({"Return"});
  ASSERT_TRUE(viewer.WaitForNoWindow("^Open", seconds(20))) << viewer.Output();
  const std::string box = viewer.WaitForWindow("^Vistrel$", seconds(20));
  ASSERT_FALSE(box.empty()) << "no message: " << viewer.Output();
#ifdef _DEBUG
  EXPECT_NE(viewer.Output().find("AfxMessageBox: Cannot open \"" + typed + "\": more than one file in its folder"),
            std::string::npos)
      << viewer.Output();
#endif
  viewer.Keys({"Return"});
  EXPECT_TRUE(viewer.WaitForNoWindow("^Vistrel$", seconds(10)));
  EXPECT_FALSE(viewer.WaitForWindow("^shown.bmp - Vistrel$", seconds(10)).empty());
  EXPECT_VIEW_SHOWS(viewer, MonochromeBmp(PatternFile()).AsOpened(), "the picture shown before");
}

TEST_P(LookAlikeNames, SaveAsKeepingTheProposedNameReplacesTheOwnFileAfterAsking) {
  const std::filesystem::path folder = session().scratch() / (std::string("own-") + GetParam().label);
  std::filesystem::create_directory(folder);
  const std::filesystem::path own = folder / "non\xe9utf8.bmp";
  const std::filesystem::path lookAlike = folder / ("non" + kFffd + "utf8.bmp");
  ASSERT_TRUE(WriteFileBytes(own.string(), PatternFile()));
  ViewerDriver viewer(session(), {own.string()}, {}, GetParam().environment);
  const std::string main = viewer.WaitForWindow(" - Vistrel$", seconds(30));
  ASSERT_FALSE(main.empty()) << viewer.Output();
  // Marked, so that a replacement shows.
  ASSERT_TRUE(WriteFileBytes(own.string(), std::vector<unsigned char>(PatternFile().size(), 0)));

  for (const char* answer : {"Escape", "Return"}) {  // No, then Yes (the default)
    SCOPED_TRACE(answer);
    const std::optional<WindowGeometry> g = viewer.Geometry(main);
    ASSERT_TRUE(g);
    viewer.ClickAt(g->x + g->width / 2, g->y + g->height / 2);
    viewer.Keys({"alt+f", "a"});
    ASSERT_FALSE(viewer.WaitForWindow("^Save As", seconds(20)).empty()) << "no Save As dialog: " << viewer.Output();
    viewer.Keys({"Return"});  // the proposed name as it stands
    ASSERT_TRUE(viewer.WaitForNoWindow("^Save As", seconds(20)));
    const std::string box = viewer.WaitForWindow("^Vistrel$", seconds(20));
    ASSERT_FALSE(box.empty()) << "no question before the own file is replaced: " << viewer.Output();
#ifdef _DEBUG
    EXPECT_NE(viewer.Output().find("AfxMessageBox: A file named \"" + own.parent_path().string() + "/non" + kFffd +
                                   "utf8.bmp\" is already there. Replace it?"),
              std::string::npos)
        << viewer.Output();
#endif
    viewer.Keys({answer});
    ASSERT_TRUE(viewer.WaitForNoWindow("^Vistrel$", seconds(10)));
    EXPECT_FALSE(std::filesystem::exists(lookAlike)) << "a new file beside the picture's own";
    if (std::string(answer) == "Escape") {
      EXPECT_EQ(ReadFileBytes(own.string()), std::vector<unsigned char>(PatternFile().size(), 0)) << "No replaced the file all the same";
    } else {
      ASSERT_TRUE(PollUntil(
          [&] {
            const std::vector<unsigned char> saved = ReadFileBytes(own.string());
            return saved.size() > 2 && saved[0] == 'B' && saved[1] == 'M';
          },
          seconds(20)))
          << "Yes did not write the picture over its own file";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, LookAlikeNames,
    ::testing::Values(Dialog{"Qt", {}},
                      // GTK's dialog opens its location field at the "/" typed first.
                      Dialog{"Gtk", {"QT_QPA_PLATFORMTHEME=gtk3"}}),
    [](const ::testing::TestParamInfo<Dialog>& info) { return std::string(info.param.label); });
