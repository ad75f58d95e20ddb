// The main frame when its resources let it down: without a toolbar or a
// status-bar indicator it is not made and start-up fails; without the zoom
// box's placeholder it is made without a zoom box.
#include <string>
#include <vector>

#include "ShellTest.h"
#include "document/VistrelDoc.h"
#include "framework/core/ControlBar.h"
#include "framework/core/Diagnostics.h"
#include "framework/core/FrameWnd.h"
#include "framework/core/Resources.h"
#include "framework/core/ResourceTypes.h"

using namespace shell_test;

namespace {

// The program's table with one part replaced, for the length of a test.
class ResourceOverride {
 public:
  // Copies only the table's pointers and counts, so whatever is not replaced still refers to the
  // program's own arrays.
  ResourceOverride() : table_(g_resourceTable) {}
  // Runs before the members are destroyed, so the framework never holds a table whose storage has
  // gone.
  ~ResourceOverride() { SetResourceTable(&g_resourceTable); }

  ResourceOverride& WithoutToolbars() {
    table_.toolbars = nullptr;
    table_.toolbarCount = 0;
    return *this;
  }
  // The layout is moved into the member first, because toolbar_ takes its address and size from
  // there and the table in turn points to toolbar_.
  ResourceOverride& WithToolbar(std::vector<WORD> layout) {
    layout_ = std::move(layout);
    toolbar_ = {IDR_MAINFRAME, layout_.data(), layout_.size()};
    table_.toolbars = &toolbar_;
    table_.toolbarCount = 1;
    return *this;
  }
  // Builds a list of all the program's strings but this one. The table is pointed at it only after
  // the loop, as a growing vector moves its elements.
  ResourceOverride& WithoutString(UINT nID) {
    for (std::size_t i = 0; i < g_resourceTable.stringCount; ++i)
      if (g_resourceTable.strings[i].nID != nID) strings_.push_back(g_resourceTable.strings[i]);
    table_.strings = strings_.data();
    table_.stringCount = strings_.size();
    return *this;
  }
  // Hands over the address of a member, so this object must stay alive and in place until its
  // destructor puts the program's table back.
  void Install() { SetResourceTable(&table_); }

 private:
  ResourceTable table_;
  std::vector<WORD> layout_;
  NumberedResource<WORD> toolbar_{};
  std::vector<StringResource> strings_;
};

// Collects the debug trace.
class TraceCapture {
 public:
  TraceCapture() {
    // The sink writes through this object, which is why the destructor replaces it with an empty
    // one.
    diagnostics::SetTraceSink([this](const std::string& text) { text_ += text; });
  }
  ~TraceCapture() { diagnostics::SetTraceSink({}); }
  bool Contains(const char* piece) const { return text_.find(piece) != std::string::npos; }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// One way to spoil the resources, with the trace line it must lead to. The lambdas capture
// nothing, so they convert to the plain function pointer.
struct BrokenFrameCase {
  const char* name;
  void (*spoil)(ResourceOverride&);
  const char* trace;
};

const BrokenFrameCase kBrokenFrames[] = {
    {"no toolbar", [](ResourceOverride& r) { r.WithoutToolbars(); }, "Failed to create toolbar\n"},
    {"no CAP text", [](ResourceOverride& r) { r.WithoutString(ID_INDICATOR_CAPS); }, "Failed to create status bar\n"},
};

}  // namespace

class FrameFailure : public ShellTest {};

TEST_F(FrameFailure, ABarThatCannotBeMadeFailsTheFrameAndTheStart) {
  // The override and the trace are made anew in each round, so one case's damage and messages do
  // not reach the next.
  for (const BrokenFrameCase& c : kBrokenFrames) {
    SCOPED_TRACE(c.name);
    ResourceOverride resources;
    c.spoil(resources);
    resources.Install();
    TraceCapture trace;
    EXPECT_FALSE(StartApp());
    EXPECT_EQ(MainFrame(), nullptr);
#ifdef _DEBUG
    EXPECT_TRUE(trace.Contains(c.trace)) << trace.text();
#endif
  }
}

TEST_F(FrameFailure, AToolbarWithoutThePlaceholderGivesAFrameWithoutZoomBox) {
  // The program's layout with the placeholder turned into a Save button.
  ResourceOverride resources;
  // The fourth number, 12, counts the entries after it, zeros included; GetCount must give the
  // same 12 below. The second ID_FILE_SAVE stands where the placeholder was.
  resources
      .WithToolbar({1, 16, 15, 12, ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, 0, ID_FILE_SAVE, 0, ID_EDIT_CUT,
                    ID_EDIT_COPY, ID_EDIT_PASTE, 0, ID_FILE_PRINT, ID_APP_ABOUT})
      .Install();
  TraceCapture trace;
  MonoPicture picture;
  ASSERT_TRUE(StartApp({picture.path()}));
  ASSERT_NE(ToolBar(), nullptr);
  EXPECT_EQ(ToolBar()->GetCount(), 12);
  EXPECT_EQ(ZoomBox(), nullptr);
  EXPECT_NE(StatusBar(), nullptr);
  // The picture must still be drawn, so the missing box costs the frame nothing but the box.
  EXPECT_EQ(CompareWithView(GrabView(), MonoPicture::Expected(), ViewBackground()), "");
#ifdef _DEBUG
  EXPECT_TRUE(trace.Contains("Failed to create combo-box\n")) << trace.text();
#endif
}
