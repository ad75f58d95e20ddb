// Toolbar and status bar from the resources: items, images, the separator
// that makes room for a control, bar styles and docking; and modal dialogs.
#include "FrameworkFixture.h"

namespace framework_test {
namespace {

class BarsTest : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    app->OnFileNew();
    // Stops the set-up when there is no frame, before the cast below uses it. The cast is
    // unchecked and relies on the main frame being a TestFrame.
    ASSERT_NE(MainFrame(), nullptr);
    toolbar = &static_cast<TestFrame*>(MainFrame())->m_wndToolBar;
  }
  CToolBar* toolbar = nullptr;
};

TEST_F(BarsTest, ToolbarItemsComeFromTheLayoutAndSeparatorsTakeNoImage) {
  ASSERT_EQ(toolbar->GetCount(), 12);
  struct ItemCase {
    int index;
    UINT id;
    UINT style;
    int image;
  };
  // Images are numbered by counting buttons only. Item 4 has one separator before it and takes
  // image 3, item 6 has two and takes 4, item 10 has three and takes 7. For a separator the same
  // field holds its width, here 8.
  const ItemCase cases[] = {
      {0, ID_FILE_NEW, TBBS_BUTTON, 0},        {3, 0, TBBS_SEPARATOR, 8},
      {4, ID_ZOOM_PLACEHOLDER, TBBS_BUTTON, 3}, {6, ID_EDIT_CUT, TBBS_BUTTON, 4},
      {10, ID_FILE_PRINT, TBBS_BUTTON, 7},      {11, ID_APP_ABOUT, TBBS_BUTTON, 8},
  };
  for (const ItemCase& c : cases) {
    // Style 99 and image -1 appear in no case, so an output left unset would be noticed.
    UINT id = 1, style = 99;
    int image = -1;
    toolbar->GetButtonInfo(c.index, id, style, image);
    EXPECT_EQ(id, c.id) << c.index;
    EXPECT_EQ(style, c.style) << c.index;
    EXPECT_EQ(image, c.image) << c.index;
    EXPECT_EQ(toolbar->GetItemID(c.index), c.id) << c.index;
  }
  // An index outside the bar gives 0, the same answer as a plain separator such as item 3.
  EXPECT_EQ(toolbar->GetItemID(12), 0u);
  EXPECT_EQ(toolbar->GetItemID(-1), 0u);
  EXPECT_EQ(toolbar->CommandToIndex(ID_ZOOM_PLACEHOLDER), 4);
}

TEST_F(BarsTest, SeparatorWidthMakesTheItemRectangle) {
  RECT before{}, after{}, next{};
  toolbar->GetItemRect(4, &before);
  // For a separator the last argument is a width, not an image. Item 4 keeps its left edge and
  // becomes 80 wide, and item 5 then starts where it ends.
  toolbar->SetButtonInfo(4, ID_ZOOM_PLACEHOLDER, TBBS_SEPARATOR, 80);
  toolbar->GetItemRect(4, &after);
  toolbar->GetItemRect(5, &next);
  EXPECT_EQ(after.left, before.left);
  EXPECT_EQ(after.right - after.left, 80);
  EXPECT_EQ(next.left, after.right);
  EXPECT_EQ(toolbar->GetItemID(4), UINT(ID_ZOOM_PLACEHOLDER));  // keeps its command

  // Starts with a width of 2, so the zero width below proves that the call wrote to the rectangle.
  RECT bad{1, 2, 3, 4};
  toolbar->GetItemRect(99, &bad);
  EXPECT_EQ(bad.right - bad.left, 0);
  toolbar->SetButtonInfo(99, 1, TBBS_BUTTON, 0);  // out of range: ignored
  EXPECT_EQ(toolbar->GetCount(), 12);
}

TEST_F(BarsTest, BarStyleIsKeptApartFromTheWindowStyle) {
  EXPECT_EQ(toolbar->GetBarStyle() & CBRS_ALIGN_ANY, CBRS_ALIGN_TOP);
  // The low 16 bits of the window style hold the control's own flags. They start empty although
  // the bar style already has an alignment, so the two are separate values.
  EXPECT_EQ(toolbar->GetStyle() & 0xFFFF, 0u);
  toolbar->ModifyStyle(0, TBSTYLE_FLAT);
  EXPECT_EQ(toolbar->GetStyle() & TBSTYLE_FLAT, TBSTYLE_FLAT);
  EXPECT_EQ(toolbar->GetBarStyle() & CBRS_BORDER_BOTTOM, CBRS_BORDER_BOTTOM);

  // The new flags are added to the present style; setting them alone would drop the alignment and
  // borders.
  toolbar->SetBarStyle(toolbar->GetBarStyle() | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC);
  toolbar->EnableDocking(CBRS_ALIGN_ANY);
  MainFrame()->EnableDocking(CBRS_ALIGN_BOTTOM | CBRS_ALIGN_LEFT);
  // Both sides must state what they allow before this call, which picks a side from the two masks.
  MainFrame()->DockControlBar(toolbar);
  // The top is not allowed by the frame: the first side both allow.
  EXPECT_EQ(toolbar->GetBarStyle() & CBRS_ALIGN_ANY, CBRS_ALIGN_BOTTOM);
  EXPECT_EQ(toolbar->GetBarStyle() & (CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC),
            CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC);
}

TEST(ToolBarResourceTest, MissingOrMalformedLayoutIsRefused) {
  CToolBar bar;
  EXPECT_FALSE(bar.LoadToolBar(4242));
  // A 0 among the ids makes a separator, and it counts as an item, so the bar has 3.
  const UINT ids[] = {ID_FILE_NEW, 0, ID_APP_ABOUT};
  EXPECT_TRUE(bar.SetButtons(ids, 3));
  EXPECT_EQ(bar.GetCount(), 3);
  EXPECT_FALSE(bar.SetButtons(nullptr, 2));
}

TEST(StatusBarTest, IndicatorWithoutStringFailsSetIndicators) {
  CStatusBar bar;
  // An indicator takes its text from the string resource with its id, while ID_SEPARATOR needs
  // none. The 4242 below has no string, so the whole call fails.
  const UINT good[] = {ID_SEPARATOR, ID_INDICATOR_NUM};
  EXPECT_TRUE(bar.SetIndicators(good, 2));
  EXPECT_EQ(bar.GetPaneText(1), "NUM");
  const UINT bad[] = {ID_SEPARATOR, 4242};
  EXPECT_FALSE(bar.SetIndicators(bad, 2));
  EXPECT_FALSE(bar.SetPaneText(5, "x"));
}

class DialogTest : public FrameworkTest {};

// Counts the start-up and data exchange calls that DoModal leads to. OnInitDialog passes on to the
// base so that the normal start still runs.
class CountingDialog : public CDialog {
 public:
  CountingDialog() : CDialog(IDD_ABOUTBOX) {}
  explicit CountingDialog(UINT nID) : CDialog(nID) {}
  int m_nInits = 0;
  int m_nExchanges = 0;
  BOOL OnInitDialog() override {
    ++m_nInits;
    return CDialog::OnInitDialog();
  }

 protected:
  void DoDataExchange(CDataExchange*) override { ++m_nExchanges; }
};

TEST_F(DialogTest, ModalRunEndsWithTheButtonPressed) {
  struct ModalCase {
    int button;
    int result;
  };
  // The handler plays the user and returns the button pressed. 4242 is not an answer the dialog
  // knows, so it ends as a cancel.
  for (ModalCase c : {ModalCase{IDOK, IDOK}, ModalCase{IDCANCEL, IDCANCEL}, ModalCase{4242, IDCANCEL}}) {
    framework_testing::SetDialogHandler([&](CDialog&) { return c.button; });
    CountingDialog dialog;
    EXPECT_EQ(dialog.DoModal(), c.result) << c.button;
    EXPECT_EQ(dialog.m_nInits, 1);
  }
  // OK exchanges the values once at start and once at the end.
  framework_testing::SetDialogHandler([](CDialog&) { return IDOK; });
  CountingDialog dialog;
  dialog.DoModal();
  EXPECT_EQ(dialog.m_nExchanges, 2);
}

TEST_F(DialogTest, MissingTemplateGivesMinusOne) {
  CountingDialog dialog(4242);
  // The -1 cannot be mistaken for a button, and the run stops before OnInitDialog is called.
  EXPECT_EQ(dialog.DoModal(), -1);
  EXPECT_EQ(dialog.m_nInits, 0);
}

}  // namespace
}  // namespace framework_test
