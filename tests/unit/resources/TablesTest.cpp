// The resource tables as the framework finds them in g_resourceTable: the
// toolbar layout, the string table, the menu, the accelerators, the About
// dialog and the version block.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "resources/resource.h"
#include "unit/resources/ResourceLookup.h"

using namespace resource_lookup;

namespace {

// Starts with one empty part and opens another at each separator, so the result has one part more
// than there are separators. Adjacent separators leave an empty part ("a\n\nb" gives "a", "",
// "b"), and an empty string gives one empty part.
std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> parts(1);
  for (char c : s) {
    if (c == sep)
      parts.emplace_back();
    else
      parts.back() += c;
  }
  return parts;
}

// ---- toolbar ----------------------------------------------------------------

TEST(ToolbarLayout, StoredFormIsVersionSizeCountThenTheTwelveCommands) {
  const auto* tb = FindNumbered(g_resourceTable.toolbars, g_resourceTable.toolbarCount, IDR_MAINFRAME);
  ASSERT_NE(tb, nullptr);
  // Fatal on purpose: the lines below read up to data[8], so a shorter table must stop the test
  // here.
  ASSERT_EQ(tb->count, 16u);
  EXPECT_EQ(tb->count * sizeof(WORD), 32u);
  // The first four words are the header; the other twelve are nine commands and three zeros, which
  // are the separators. The ids are written as plain numbers, so renumbering a constant behind the
  // table shows up as a failure here.
  const std::vector<WORD> expected = {1, 16, 15, 12,
                                      57600, 57601, 57603, 0, 32771, 0, 57635, 57634, 57637, 0, 57607, 57664};
  EXPECT_EQ(std::vector<WORD>(tb->data, tb->data + tb->count), expected);
  // The index counts from the first word after the header, separators included: 57600, 57601,
  // 57603 and 0 take 0 to 3, so the placeholder is item 4, or word 8 of the stored form.
  EXPECT_EQ(tb->data[4 + 4], ID_ZOOM_PLACEHOLDER) << "the main frame looks for the placeholder at index 4";
}

TEST(ToolbarLayout, SeparatorsTakeNoImageSoEachButtonGetsItsPicture) {
  const auto* tb = FindNumbered(g_resourceTable.toolbars, g_resourceTable.toolbarCount, IDR_MAINFRAME);
  ASSERT_NE(tb, nullptr);
  ASSERT_GE(tb->count, 4u);
  // The framework hands the strip's images in order to the items that are not separators.
  std::vector<std::pair<UINT, int>> imageOf;
  // Advances only when a button is recorded. After New, Open and Save it stands at 3, the
  // separator leaves it there, and the placeholder takes image 3. Adding or removing a button
  // shifts the image of every button after it.
  int image = 0;
  for (std::size_t i = 4; i < tb->count; ++i)
    if (tb->data[i] != ID_SEPARATOR) imageOf.emplace_back(tb->data[i], image++);
  const std::vector<std::pair<UINT, int>> expected = {
      {ID_FILE_NEW, 0}, {ID_FILE_OPEN, 1},  {ID_FILE_SAVE, 2},  {ID_ZOOM_PLACEHOLDER, 3}, {ID_EDIT_CUT, 4},
      {ID_EDIT_COPY, 5}, {ID_EDIT_PASTE, 6}, {ID_FILE_PRINT, 7}, {ID_APP_ABOUT, 8}};
  EXPECT_EQ(imageOf, expected);
}

// ---- strings ----------------------------------------------------------------

TEST(StringTable, FiftySevenStringsInAscendingOrderWithoutGaps) {
  ASSERT_EQ(g_resourceTable.stringCount, 57u);
  std::set<UINT> ids;
  // The ids need not be consecutive, only strictly rising. A gap here means an entry with null
  // text or with id 0.
  for (std::size_t i = 0; i < g_resourceTable.stringCount; ++i) {
    const StringResource& s = g_resourceTable.strings[i];
    ASSERT_NE(s.text, nullptr) << "string " << s.nID;
    // insert() reports false in .second for an id already in the set, so a duplicate is named as
    // such besides failing the order check below.
    EXPECT_TRUE(ids.insert(s.nID).second) << "string " << s.nID << " twice";
    if (i > 0) {
      EXPECT_LT(g_resourceTable.strings[i - 1].nID, s.nID) << "out of order at " << s.nID;
    }
  }
  // The empty strings a zero-filled entry would leave.
  EXPECT_EQ(ids.count(0), 0u);
}

TEST(StringTable, DocumentTemplateStringHasItsSevenFields) {
  const char* text = FindString(IDR_MAINFRAME);
  // Must come before Split, whose std::string parameter cannot be built from a null pointer.
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "Vistrel\n\nVistre\nBitmap Files (*.bmp)\n.bmp\nVistrel\nVistre Document");
  // The empty second field has to survive the split. Were it dropped, the filter would move from
  // index 3 to 2 and its extension from 4 to 3.
  const std::vector<std::string> fields = Split(text, '\n');
  ASSERT_EQ(fields.size(), 7u);
  EXPECT_EQ(fields[0], "Vistrel");               // window title
  EXPECT_EQ(fields[1], "");                      // document name: the framework's own
  EXPECT_EQ(fields[3], "Bitmap Files (*.bmp)");  // filter of the Open and Save As dialogs
  EXPECT_EQ(fields[4], ".bmp");                  // its extension
}

TEST(StringTable, TextsStandAsGiven) {
  struct Case {
    UINT id;
    const char* text;
  };
  // Where a text holds a line feed, the prompt stands before it and the tooltip after it. The
  // indicators and the AFX_IDS_ entries have a single part.
  const Case cases[] = {
      {AFX_IDS_APP_TITLE, "Vistrel"},
      {AFX_IDS_IDLEMESSAGE, "Ready"},
      {ID_FILE_NEW, "Create a new document\nNew"},
      {ID_FILE_OPEN, "Open an existing document\nOpen"},
      {ID_FILE_SAVE_AS, "Save the active document with a new name\nSave As"},
      {ID_EDIT_PASTE, "Insert Clipboard contents\nPaste"},
      {ID_EDIT_REDO, "Redo the previously undone action\nRedo"},
      {ID_WINDOW_SPLIT, "Split the active window into panes\nSplit"},
      {ID_APP_ABOUT, "Display program information, version number and copyright\nAbout"},
      {ID_APP_EXIT, "Quit the application; prompts to save documents\nExit"},
      {ID_PREV_PANE, "Switch back to the previous window pane\nPrevious Pane"},
      {ID_INDICATOR_EXT, "EXT"},
      {ID_INDICATOR_CAPS, "CAP"},
      {ID_INDICATOR_NUM, "NUM"},
      {ID_INDICATOR_SCRL, "SCRL"},
      {ID_INDICATOR_REC, "REC"},
      {ID_VIEW_TOOLBAR, "Show or hide the toolbar\nToggle ToolBar"},
      {ID_VIEW_STATUS_BAR, "Show or hide the status bar\nToggle StatusBar"},
      {AFX_IDS_SCSIZE, "Change the window size"},
      {AFX_IDS_SCCLOSE, "Close the active window and prompts to save the documents"},
      {AFX_IDS_SCRESTORE, "Restore the window to normal size"},
      {AFX_IDS_SCTASKLIST, "Activate Task List"},
  };
  for (const Case& c : cases) {
    const char* text = FindString(c.id);
    // A missing id ends the test at once, so cases further down the list are not reported until it
    // is fixed.
    ASSERT_NE(text, nullptr) << "string " << c.id;
    EXPECT_STREQ(text, c.text) << "string " << c.id;
  }
}

TEST(StringTable, RecentFilesShareOnePromptWithoutTooltip) {
  // Relies on the sixteen ids being consecutive, the first of them 57616, which the File menu's
  // "Recent File" item also uses.
  for (UINT id = ID_FILE_MRU_FILE1; id <= ID_FILE_MRU_FILE16; ++id) {
    const char* text = FindString(id);
    ASSERT_NE(text, nullptr) << "string " << id;
    // Comparing the whole string also rules out a tooltip, since a line feed after the prompt
    // would make the texts differ.
    EXPECT_STREQ(text, "Open this document") << "string " << id;
  }
}

TEST(StringTable, EveryButtonButPrintHasPromptAndTooltip) {
  const auto* tb = FindNumbered(g_resourceTable.toolbars, g_resourceTable.toolbarCount, IDR_MAINFRAME);
  ASSERT_NE(tb, nullptr);
  // Starts behind the four header words, which would otherwise be looked up as command ids.
  for (std::size_t i = 4; i < tb->count; ++i) {
    const UINT id = tb->data[i];
    if (id == ID_SEPARATOR) continue;
    const char* text = FindString(id);
    // The zoom placeholder is exempt along with the print command. Both must have no string at
    // all, so giving either one a prompt means changing this branch too.
    if (id == ID_FILE_PRINT || id == ID_ZOOM_PLACEHOLDER) {
      EXPECT_EQ(text, nullptr) << "command " << id << " has no string";
      continue;
    }
    ASSERT_NE(text, nullptr) << "command " << id;
    const std::vector<std::string> parts = Split(text, '\n');
    // A text without a line feed splits into one part and one with two line feeds into three; both
    // fail here, before parts[1] is read.
    ASSERT_EQ(parts.size(), 2u) << "command " << id << ": prompt, line feed, tooltip";
    EXPECT_FALSE(parts[0].empty()) << "command " << id;
    // The count alone would let "Prompt\n" through, because it splits into two parts with the
    // second one empty.
    EXPECT_FALSE(parts[1].empty()) << "command " << id;
  }
}

// ---- menu -------------------------------------------------------------------

struct Item {
  UINT flags;
  std::string text;
  UINT nID;
  // Comparing two vectors of Popup goes through Popup's operator== to this one, so every flag,
  // text and id takes part in the menu comparison.
  bool operator==(const Item&) const = default;
};
struct Popup {
  std::string text;
  std::vector<Item> items;
  bool operator==(const Popup&) const = default;
};

// GoogleTest finds these two operators by argument type and uses them to print a menu that
// differs; without them it would fall back to raw bytes.
std::ostream& operator<<(std::ostream& os, const Item& i) {
  return os << "{" << i.flags << ", \"" << i.text << "\", " << i.nID << "}";
}
std::ostream& operator<<(std::ostream& os, const Popup& p) {
  os << "\"" << p.text << "\": ";
  for (const Item& i : p.items) os << i << " ";
  return os;
}

// Reads the flat form back into popups, failing on anything out of shape.
std::vector<Popup> ReadMenu(const NumberedResource<MenuItemResource>& menu) {
  std::vector<Popup> popups;
  // Both loops advance this one index. For the menu expected below, the File head is at 0, its
  // eight items at 1 to 8 and its end at 9; the outer step then moves to the Edit head at 10.
  std::size_t i = 0;
  for (; i < menu.count && menu.data[i].flags != MF_END; ++i) {
    const MenuItemResource& head = menu.data[i];
    // The checks in this function are EXPECTs because a fatal ASSERT cannot be used in a function
    // that returns a value. Reading therefore goes on after a failure, and the index tests in both
    // loops keep it inside the array.
    EXPECT_EQ(head.flags, MF_POPUP) << "item " << i << " of the bar is not a popup";
    EXPECT_EQ(head.nID, 0u);
    // A null text is read as an empty one, because std::string cannot be built from null. Null and
    // "" therefore compare equal, for separators as well.
    Popup popup{head.text ? head.text : "", {}};
    for (++i; i < menu.count && menu.data[i].flags != MF_END; ++i) {
      const MenuItemResource& m = menu.data[i];
      // A nested popup's head would be taken for a plain item and its end would close the outer
      // popup too early, so it is reported where it first appears.
      EXPECT_EQ(m.flags & MF_POPUP, 0u) << "no nested popups";
      popup.items.push_back({m.flags, m.text ? m.text : "", m.nID});
    }
    // The inner loop stops either on an end marker or at the end of the array; the second means
    // that the marker is missing.
    EXPECT_LT(i, menu.count) << "popup \"" << popup.text << "\" is not closed";
    popups.push_back(popup);
  }
  // The index should now rest on the bar's own end marker. In the expected menu, 4 heads, 16
  // items, 4 popup ends and the bar's end make 25 entries, so it rests on 24. A missing end or
  // anything stored after it breaks the equality.
  EXPECT_EQ(i + 1, menu.count) << "the bar's end must be the last item";
  return popups;
}

TEST(MainMenu, FourPopupsWithTheirItemsInOrder) {
  const auto* menu = FindNumbered(g_resourceTable.menus, g_resourceTable.menuCount, IDR_MAINFRAME);
  ASSERT_NE(menu, nullptr);
  const Item separator{MF_SEPARATOR, "", 0};
  const std::vector<Popup> expected = {
      {"&File",
       {{MF_STRING, "&New\tCtrl+N", 57600},
        {MF_STRING, "&Open...\tCtrl+O", 57601},
        {MF_STRING, "&Save\tCtrl+S", 57603},
        {MF_STRING, "Save &As...", 57604},
        separator,
        {MF_GRAYED, "Recent File", 57616},
        separator,
        {MF_STRING, "E&xit", 57665}}},
      {"&Edit",
       {{MF_STRING, "&Undo\tCtrl+Z", 57643},
        separator,
        {MF_STRING, "Cu&t\tCtrl+X", 57635},
        {MF_STRING, "&Copy\tCtrl+C", 57634},
        {MF_STRING, "&Paste\tCtrl+V", 57637}}},
      {"&View", {{MF_STRING, "&Toolbar", 59392}, {MF_STRING, "&Status Bar", 59393}}},
      {"&Help", {{MF_STRING, "&About Vistrel...", 57664}}},
  };
  // Compares content and order only; faults in the nesting are reported by ReadMenu itself.
  EXPECT_EQ(ReadMenu(*menu), expected);
}

// ---- accelerators -------------------------------------------------------------

TEST(MainAccelerators, ThirteenVirtualKeyEntriesInOrder) {
  const auto* table =
      FindNumbered(g_resourceTable.accelerators, g_resourceTable.acceleratorCount, IDR_MAINFRAME);
  ASSERT_NE(table, nullptr);
  struct Entry {
    BYTE fVirt;
    WORD key;
    UINT cmd;
  };
  // Four commands have two key combinations each: 57643 in entries 4 and 8, 57635 in 5 and 9,
  // 57634 in 6 and 10, 57637 in 7 and 11. Key 0x2D gives a different command with Control than
  // with Shift, so the modifier flags matter as much as the key.
  const Entry expected[] = {
      {FVIRTKEY | FCONTROL, 0x4E, 57600}, {FVIRTKEY | FCONTROL, 0x4F, 57601},
      {FVIRTKEY | FCONTROL, 0x53, 57603}, {FVIRTKEY | FCONTROL, 0x5A, 57643},
      {FVIRTKEY | FCONTROL, 0x58, 57635}, {FVIRTKEY | FCONTROL, 0x43, 57634},
      {FVIRTKEY | FCONTROL, 0x56, 57637}, {FVIRTKEY | FALT, 0x08, 57643},
      {FVIRTKEY | FSHIFT, 0x2E, 57635},   {FVIRTKEY | FCONTROL, 0x2D, 57634},
      {FVIRTKEY | FSHIFT, 0x2D, 57637},   {FVIRTKEY, 0x75, 57680},
      {FVIRTKEY | FSHIFT, 0x75, 57681},
  };
  // Keeps expected[i] in range in the loop below, which runs to the table's own count.
  ASSERT_EQ(table->count, std::size(expected));
  for (std::size_t i = 0; i < table->count; ++i) {
    EXPECT_EQ(table->data[i].fVirt, expected[i].fVirt) << "entry " << i + 1;
    EXPECT_EQ(table->data[i].key, expected[i].key) << "entry " << i + 1;
    EXPECT_EQ(table->data[i].cmd, expected[i].cmd) << "entry " << i + 1;
  }
}

// ---- About dialog ---------------------------------------------------------------

TEST(AboutDialog, TemplateAndItsFourControls) {
  const auto* entry = FindNumbered(g_resourceTable.dialogs, g_resourceTable.dialogCount, IDD_ABOUTBOX);
  ASSERT_NE(entry, nullptr);
  // A dialog entry holds a single template, which is why data is dereferenced below without an
  // index.
  ASSERT_EQ(entry->count, 1u);
  const DialogResource& d = *entry->data;
  EXPECT_EQ(d.x, 0);
  EXPECT_EQ(d.y, 0);
  EXPECT_EQ(d.cx, 217);
  EXPECT_EQ(d.cy, 55);
  EXPECT_EQ(d.style, 0x80C800C0u);
  EXPECT_STREQ(d.caption, "About Vistrel");
  EXPECT_EQ(d.pointSize, 8);
  EXPECT_STREQ(d.faceName, "MS Sans Serif");

  struct Control {
    DialogControlKind kind;
    int nID;
    UINT iconID;
    short x, y, cx, cy;
    DWORD style;
  };
  // The order counts: the text checks after the loop pick the controls by index 1, 2 and 3.
  const Control expected[] = {
      {DialogControlKind::Icon, -1, IDR_MAINFRAME, 11, 17, 20, 20, 0x50000003},
      {DialogControlKind::Static, -1, 0, 40, 10, 119, 8, 0x50020080},
      {DialogControlKind::Static, -1, 0, 40, 25, 119, 8, 0x50020000},
      {DialogControlKind::DefPushButton, IDOK, 0, 178, 7, 32, 14, 0x50030001},
  };
  ASSERT_EQ(d.controlCount, std::size(expected));
  for (std::size_t i = 0; i < d.controlCount; ++i) {
    const DialogControlResource& c = d.controls[i];
    // Adds the control's number, counted from 1, to any failure in this pass, since the checks
    // themselves do not name it.
    SCOPED_TRACE("control " + std::to_string(i + 1));
    EXPECT_EQ(c.kind, expected[i].kind);
    EXPECT_EQ(c.nID, expected[i].nID);
    // The other kinds have no icon to compare; the 0 in their rows is a filler that is not
    // checked.
    if (c.kind == DialogControlKind::Icon) {
      EXPECT_EQ(c.iconID, expected[i].iconID);
    }
    EXPECT_EQ(c.x, expected[i].x);
    EXPECT_EQ(c.y, expected[i].y);
    EXPECT_EQ(c.cx, expected[i].cx);
    EXPECT_EQ(c.cy, expected[i].cy);
    EXPECT_EQ(c.style, expected[i].style);
    ASSERT_NE(c.text, nullptr);
  }
  EXPECT_STREQ(d.controls[1].text, "Vistrel Version 1.0");
  EXPECT_STREQ(d.controls[3].text, "OK");
  // The copyright notice: one line, the same as in the version block.
  const std::string copyright = d.controls[2].text;
  EXPECT_NE(copyright.find("Copyright"), std::string::npos);
  EXPECT_EQ(copyright.find('\n'), std::string::npos);
  ASSERT_NE(g_resourceTable.version, nullptr);
  // Index 4 is read next, so at least five strings must exist. That position is LegalCopyright in
  // the order the version block test fixes; a key inserted before it would break this comparison.
  ASSERT_GE(g_resourceTable.version->stringCount, 5u);
  EXPECT_EQ(copyright, g_resourceTable.version->strings[4].value);
}

// ---- version block ----------------------------------------------------------------

TEST(VersionBlock, FixedPartStringBlockAndTranslation) {
  const VersionResource* v = g_resourceTable.version;
  ASSERT_NE(v, nullptr);
  // The same four numbers appear as the text "1, 0, 0, 1" under FileVersion and ProductVersion
  // below, so a version change has to touch both forms.
  const std::vector<WORD> version = {1, 0, 0, 1};
  EXPECT_EQ(std::vector<WORD>(v->fileVersion, v->fileVersion + 4), version);
  EXPECT_EQ(std::vector<WORD>(v->productVersion, v->productVersion + 4), version);
  EXPECT_EQ(v->fileFlagsMask, 0x3Fu);
#ifdef _DEBUG
  // The expected flag follows this test's own build setting, so the resource tables must be
  // compiled with the same _DEBUG choice.
  EXPECT_EQ(v->fileFlags, 0x1u) << "a debug build says so";
#else
  EXPECT_EQ(v->fileFlags, 0x0u) << "a release build is not a debug build";
#endif
  EXPECT_EQ(v->fileOS, 0x4u);
  EXPECT_EQ(v->fileType, 0x1u);
  EXPECT_EQ(v->fileSubtype, 0u);
  // The block's name repeats the translation pair in hexadecimal: 0409 is the language and 04B0 is
  // code page 1200 (4 * 256 + 176). The three values have to change together.
  EXPECT_STREQ(v->stringBlock, "040904B0");
  EXPECT_EQ(v->translationLanguage, 0x0409);
  EXPECT_EQ(v->translationCodePage, 1200);

  const std::vector<std::pair<std::string, std::string>> expected = {
      {"CompanyName", ""},
      {"FileDescription", "Vistrel MFC Application"},
      {"FileVersion", "1, 0, 0, 1"},
      {"InternalName", "Vistrel"},
      {"LegalCopyright", "Copyright (C) 2026"},
      {"LegalTrademarks", ""},
      {"OriginalFilename", "Vistrel.EXE"},
      {"ProductName", "Vistrel Application"},
      {"ProductVersion", "1, 0, 0, 1"},
  };
  std::vector<std::pair<std::string, std::string>> actual;
  for (std::size_t i = 0; i < v->stringCount; ++i) {
    ASSERT_NE(v->strings[i].key, nullptr);
    // An empty value is allowed, as for CompanyName, but a null one is not; it could not be turned
    // into a std::string on the next line.
    ASSERT_NE(v->strings[i].value, nullptr);
    actual.emplace_back(v->strings[i].key, v->strings[i].value);
  }
  // Comparing whole vectors checks the number and order of the strings as well as their content,
  // so an added key fails here too.
  EXPECT_EQ(actual, expected);
}

}  // namespace
