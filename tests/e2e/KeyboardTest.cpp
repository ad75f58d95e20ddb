// The keyboard through the X server, as a person types: the accelerators, the
// menus' mnemonics and the way into the zoom box and out of it.
#include <algorithm>

#include "e2e/ViewerFixture.h"
#include "support/DibBuilder.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr milliseconds kSettle(150);

// Windows in `now` that are not in `before`: the pop-ups and dialogs a key opened.
std::vector<std::string> NewWindows(const std::vector<std::string>& before, const std::vector<std::string>& now) {
  std::vector<std::string> added;
  for (const std::string& id : now)
    if (std::find(before.begin(), before.end(), id) == before.end()) added.push_back(id);
  return added;
}

}  // namespace

TEST_F(ViewerOnXvfb, AcceleratorsAndMnemonicsReachTheirCommands) {
  const std::string path = WriteScratchFile("keys.bmp", PatternFile());
  const MonochromeBmp bmp(PatternFile());
  ViewerDriver viewer(session(), {path});
  const std::string main = viewer.MainWindow();
  ASSERT_FALSE(main.empty()) << viewer.Output();
  std::string why;
  ASSERT_TRUE(viewer.FindView(bmp.AsOpened(), &why)) << why;
  // The first click makes the window active and gives the view the focus.
  viewer.ClickIntoView();
  const std::vector<std::string> baseline = viewer.AllVisibleWindows();

  // Commands nobody answers (and Save, shown disabled): the keys change nothing.
  for (const char* key : {"ctrl+s", "ctrl+z", "ctrl+x", "ctrl+c", "ctrl+v", "alt+BackSpace", "shift+Delete",
                          "ctrl+Insert", "shift+Insert", "F6", "shift+F6"}) {
    SCOPED_TRACE(key);
    viewer.Keys({key});
    SleepFor(kSettle);
    EXPECT_EQ(NewWindows(baseline, viewer.AllVisibleWindows()), std::vector<std::string>{});
    EXPECT_EQ(viewer.WindowTitle(main), "keys.bmp - Vistrel");
    EXPECT_EQ(viewer.CompareNow(bmp.AsOpened()).count, 0);
  }
  EXPECT_EQ(ReadFileBytes(path), PatternFile()) << "a key wrote to the opened file";

  // Ctrl+O: the Open dialog, which Escape closes. Being answered, it also
  // shows that the keys above were all taken.
  viewer.Keys({"ctrl+o"});
  EXPECT_FALSE(viewer.WaitForWindow("^Open", seconds(10)).empty()) << "Ctrl+O shows no Open dialog";
  viewer.Keys({"Escape"});
  EXPECT_TRUE(viewer.WaitForNoWindow("^Open", seconds(10)));
  // Without a window manager nobody gives the main window the keyboard back
  // when a dialog closes: a click does, as it would for a person here.
  viewer.ClickIntoView();

  // Alt and the underlined letter open each menu of the bar.
  for (const char* key : {"alt+f", "alt+e", "alt+v", "alt+h"}) {
    SCOPED_TRACE(key);
    viewer.Keys({key});
    EXPECT_TRUE(PollUntil([&] { return NewWindows(baseline, viewer.AllVisibleWindows()).size() == 1; }, seconds(5)))
        << "no menu opens";
    // The first Escape closes the menu, the second leaves the menu bar.
    viewer.Keys({"Escape", "Escape"});
    EXPECT_TRUE(PollUntil([&] { return NewWindows(baseline, viewer.AllVisibleWindows()).empty(); }, seconds(5)));
  }
  // Help > About by its letters; the box's default button takes Return.
  viewer.Keys({"alt+h", "a"});
  EXPECT_FALSE(viewer.WaitForWindow("^About Vistrel$", seconds(10)).empty()) << "Alt+H, A shows no About box";
  viewer.Keys({"Return"});
  EXPECT_TRUE(viewer.WaitForNoWindow("^About Vistrel$", seconds(10)));

  // Tab from the view reaches the zoom box; the text typed there applies
  // when the focus leaves it: not at Return, but at Tab on into the view.
  viewer.ClickIntoView();
  viewer.Keys({"Tab", "ctrl+a"});
  viewer.Type("50%");
  viewer.Keys({"Return"});
  SleepFor(kSettle);
  EXPECT_EQ(viewer.CompareNow(bmp.AsOpened()).count, 0) << "Return applied the typed text";
  viewer.Keys({"Tab"});
  EXPECT_VIEW_SHOWS(viewer, *bmp.AsReduced("50%"), "typed after Tab, then Tab into the view");
  // The view has the keys again: Tab goes back into the box, whose text a
  // click into the view applies as before.
  viewer.Keys({"Tab", "ctrl+a"});
  viewer.Type("25%");
  viewer.ClickIntoView();
  EXPECT_VIEW_SHOWS(viewer, *bmp.AsReduced("25%"), "typed after the second Tab");

  // Ctrl+N: a new, empty document.
  viewer.Keys({"ctrl+n"});
  EXPECT_FALSE(viewer.WaitForWindow("^Untitled - Vistrel$", seconds(10)).empty());
  EXPECT_VIEW_SHOWS(viewer, ScreenImage(), "after Ctrl+N");

  // File > Exit by its letters ends the program normally.
  viewer.Keys({"alt+f", "x"});
  const std::optional<int> status = viewer.process().WaitFor(seconds(20));
  ASSERT_TRUE(status) << "Alt+F, X leaves the program running";
  EXPECT_EQ(*status, 0) << viewer.Output();
}
