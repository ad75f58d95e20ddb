// Runtime-class records: creation from the record and the kind test.
#include "FrameworkFixture.h"

namespace framework_test {
namespace {

TEST(RuntimeClassTest, CreatesObjectsOfDynamicClasses) {
  // The caller owns what CreateObject returns, so the pointer deletes it through CObject.
  std::unique_ptr<CObject> doc(RUNTIME_CLASS(TestDoc)->CreateObject());
  ASSERT_NE(doc, nullptr);
  // Compares the addresses of the records, so it holds only for the very same class, unlike the
  // kind test used for the frame.
  EXPECT_EQ(doc->GetRuntimeClass(), RUNTIME_CLASS(TestDoc));
  EXPECT_STREQ(doc->GetRuntimeClass()->m_lpszClassName, "TestDoc");

  // Only the C++ object is made; no window is created for it.
  std::unique_ptr<CObject> frame(RUNTIME_CLASS(TestFrame)->CreateObject());
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(frame->IsKindOf(RUNTIME_CLASS(TestFrame)));

  // Classes without a creation function give nothing.
  EXPECT_EQ(RUNTIME_CLASS(CDocument)->CreateObject(), nullptr);
  EXPECT_EQ(RUNTIME_CLASS(CView)->CreateObject(), nullptr);
}

// The test climbs from the object's class towards CObject: TestDoc passes as CDocument, CCmdTarget
// and CObject. It does not go down, so CDocument is no TestDoc, nor sideways, so CStatusBar is no
// CToolBar.
TEST(RuntimeClassTest, KindTestFollowsTheBases) {
  struct KindCase {
    const CRuntimeClass* object;
    const CRuntimeClass* asked;
    bool expected;
  };
  const KindCase cases[] = {
      {RUNTIME_CLASS(TestDoc), RUNTIME_CLASS(TestDoc), true},
      {RUNTIME_CLASS(TestDoc), RUNTIME_CLASS(CDocument), true},
      {RUNTIME_CLASS(TestDoc), RUNTIME_CLASS(CCmdTarget), true},
      {RUNTIME_CLASS(TestDoc), RUNTIME_CLASS(CObject), true},
      {RUNTIME_CLASS(TestDoc), RUNTIME_CLASS(CWnd), false},
      {RUNTIME_CLASS(TestView), RUNTIME_CLASS(CView), true},
      {RUNTIME_CLASS(TestView), RUNTIME_CLASS(CFrameWnd), false},
      {RUNTIME_CLASS(CToolBar), RUNTIME_CLASS(CControlBar), true},
      {RUNTIME_CLASS(CStatusBar), RUNTIME_CLASS(CToolBar), false},
      {RUNTIME_CLASS(CDocument), RUNTIME_CLASS(TestDoc), false},
  };
  for (const KindCase& c : cases) {
    // The result is a BOOL; the comparison turns it into a bool that can be matched with expected.
    EXPECT_EQ(c.object->IsDerivedFrom(c.asked) != FALSE, c.expected)
        << c.object->m_lpszClassName << " as " << c.asked->m_lpszClassName;
  }
  // A null class matches nothing, not even the end of the chain of bases.
  EXPECT_FALSE(RUNTIME_CLASS(TestDoc)->IsDerivedFrom(nullptr));

  TestDoc doc;
  EXPECT_TRUE(doc.IsKindOf(RUNTIME_CLASS(CDocument)));
  EXPECT_FALSE(doc.IsKindOf(RUNTIME_CLASS(CView)));
}

}  // namespace
}  // namespace framework_test
