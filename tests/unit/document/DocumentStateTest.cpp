// The document's three states and every transition between them, its runtime
// class, and the commands it answers (Save disabled, Save As while loaded).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "DocumentFixture.h"
#include "framework/core/CmdTarget.h"
#include "framework/core/Document.h"
#include "framework/core/File.h"
#include "resources/resource.h"

namespace {

// Drives one document through a table of events and start states, then checks single rules apart
// from it. For each pairing, the table-driven test has the fixture bring the document to the start
// state, applies the event, and compares the resulting state, the handles and the number of live
// memory blocks with the table's row. The allocator's counters are shared by the whole process, so
// the tests compare them with a reading taken beforehand and not with fixed numbers.
enum class Event {
  DeleteContents,
  NewDocument,
  OpenMonochrome,
  OpenNotABitmap,     // refused by the reader, silently
  OpenColourPicture,  // refused with the message
  Reduce2,
  ReduceInfinity,
  ReduceHalf,
  ReduceNaN,
  ReduceAllocationFails,
};

const char* EventName(Event e) {
  switch (e) {
    case Event::DeleteContents: return "DeleteContents";
    case Event::NewDocument: return "OnNewDocument";
    case Event::OpenMonochrome: return "open monochrome";
    case Event::OpenNotABitmap: return "open not a bitmap";
    case Event::OpenColourPicture: return "open 24-bit";
    case Event::Reduce2: return "ReduceImage(2)";
    case Event::ReduceInfinity: return "ReduceImage(inf)";
    case Event::ReduceHalf: return "ReduceImage(0.5)";
    case Event::ReduceNaN: return "ReduceImage(NaN)";
    case Event::ReduceAllocationFails: return "ReduceImage(2), allocation fails";
  }
  // Reached only by a value outside the enumerators; with no default label in the switch, a
  // compiler can warn when a new event lacks a name.
  return "?";
}

// The state after the event, from each start state. "Same" means the handles
// are the very ones from before.
struct Transition {
  Event event;
  DocState fromEmpty, fromLoaded, fromReduced;
  // True where the event must leave both handles untouched; from Empty that means both stay null.
  bool keepsHandles;
};

constexpr DocState E = DocState::Empty, L = DocState::Loaded, R = DocState::Reduced;

// A failed allocation takes Reduced to Loaded, not back to Reduced: the former reduction is given
// up even though no new one replaces it. Factors below 1 and NaN are ignored, so those rows keep
// state and handles.
const Transition kTransitions[] = {
    {Event::DeleteContents, E, E, E, false},
    {Event::NewDocument, E, E, E, false},
    {Event::OpenMonochrome, L, L, L, false},
    {Event::OpenNotABitmap, E, E, E, false},
    {Event::OpenColourPicture, E, E, E, false},
    {Event::Reduce2, E, R, R, false},
    {Event::ReduceInfinity, E, R, R, false},
    {Event::ReduceHalf, E, L, R, true},
    {Event::ReduceNaN, E, L, R, true},
    {Event::ReduceAllocationFails, E, L, L, false},
};

class DocumentStateTest : public DocumentTest {
 protected:
  const Bytes monochrome = Picture::Random(24, 10, 5).Into(DibBuilder::Info(24, 10, 1)).BuildFile();

  // Starts from an emptied document, so the route to a state does not depend on what came before.
  // A failed ASSERT here leaves only this helper; the calling test runs on.
  void Reach(DocState state) {
    doc.DeleteContents();
    if (state == DocState::Empty) return;
    ASSERT_TRUE(OpenBytes(monochrome));
    if (state == DocState::Reduced) doc.ReduceImage(2.0);
    ASSERT_EQ(StateOf(doc), state);
  }

  void Apply(Event event) {
    switch (event) {
      case Event::DeleteContents: doc.DeleteContents(); break;
      case Event::NewDocument: EXPECT_TRUE(doc.OnNewDocument()); break;
      case Event::OpenMonochrome: EXPECT_TRUE(OpenBytes(monochrome)); break;
      // Three bytes are fewer than the 14 of a bitmap file header.
      case Event::OpenNotABitmap: EXPECT_FALSE(OpenBytes(Bytes{'P', '4', '\n'})); break;
      case Event::OpenColourPicture: EXPECT_FALSE(OpenBytes(DibBuilder::Info(4, 4, 24).BuildFile())); break;
      case Event::Reduce2: doc.ReduceImage(2.0); break;
      case Event::ReduceInfinity: doc.ReduceImage(std::numeric_limits<double>::infinity()); break;
      case Event::ReduceHalf: doc.ReduceImage(0.5); break;
      case Event::ReduceNaN: doc.ReduceImage(std::nan("")); break;
      case Event::ReduceAllocationFails:
        // The failure is armed for the reduction alone. From Empty there is no source to reduce
        // and the failure may go unused, so the closing call with 0 keeps it from hitting the next
        // opening.
        global_memory::FailAllocation(1);
        doc.ReduceImage(2.0);
        global_memory::FailAllocation(0);
        break;
    }
  }
};

TEST_F(DocumentStateTest, EveryTransitionFromEveryState) {
  const unsigned long misuse = global_memory::MisuseCount();
  for (const Transition& t : kTransitions) {
    for (DocState from : {E, L, R}) {
      const DocState expected = from == E ? t.fromEmpty : from == L ? t.fromLoaded : t.fromReduced;
      SCOPED_TRACE(std::string(EventName(t.event)) + " from " + DocStateName(from));
      // Read while the document holds nothing, so any later surplus is what the document holds.
      const std::size_t liveAtStart = global_memory::LiveBlockCount();
      Reach(from);
      // Taken after the start state is reached and before the event, as the handles to compare
      // with.
      const HPACKEDDIB source = doc.Source(), reduced = doc.Reduced();

      Apply(t.event);

      EXPECT_EQ(StateOf(doc), expected) << "got " << DocStateName(StateOf(doc));
      // Exactly the blocks the document holds are alive: every other was
      // released, and none twice.
      const std::size_t held = (doc.Source() ? 1 : 0) + (doc.Reduced() ? 1 : 0);
      // From Reduced, a second reduction must end with two blocks more than at the start, source
      // and new reduction; three would mean the old one leaked. After a failed allocation it is
      // one, the source.
      EXPECT_EQ(global_memory::LiveBlockCount(), liveAtStart + held);
      EXPECT_EQ(doc.GetDisplayDib(), doc.Reduced() ? doc.Reduced() : doc.Source());
      if (t.keepsHandles) {
        EXPECT_EQ(doc.Source(), source);
        EXPECT_EQ(doc.Reduced(), reduced);
      } else if (expected == R) {
        // From Loaded the former handle is null, so this only asks that a reduction exists; from
        // Reduced it asks for a different block.
        EXPECT_NE(doc.Reduced(), reduced) << "a new reduction replaces the old one";
      }
      EXPECT_FALSE(doc.IsModified());
      // Empties the document, so that the next round's starting count includes none of its blocks.
      doc.DeleteContents();
    }
  }
  EXPECT_EQ(global_memory::MisuseCount(), misuse) << "a block freed twice, or freed while locked";
}

TEST_F(DocumentStateTest, DisplayDibInEachState) {
  EXPECT_EQ(doc.GetDisplayDib(), nullptr);
  ASSERT_TRUE(OpenBytes(monochrome));
  EXPECT_EQ(doc.GetDisplayDib(), doc.Source());
  doc.ReduceImage(1.0);
  ASSERT_NE(doc.Reduced(), nullptr);
  EXPECT_EQ(doc.GetDisplayDib(), doc.Reduced());
  // A reduction that allocation failure prevented leaves the source shown.
  global_memory::FailAllocation(1);
  // The former reduction is gone as well, so the display falls back to the source and not to the
  // older grey copy.
  doc.ReduceImage(1.0);
  global_memory::FailAllocation(0);
  EXPECT_EQ(doc.GetDisplayDib(), doc.Source());
}

TEST_F(DocumentStateTest, DeleteContentsTwiceReleasesEachBlockOnce) {
  Reach(DocState::Reduced);
  // Read once both blocks exist; a handle left set after the first release would be freed again by
  // the second call and raise the count.
  const unsigned long misuse = global_memory::MisuseCount();
  doc.DeleteContents();
  doc.DeleteContents();
  EXPECT_EQ(StateOf(doc), DocState::Empty);
  EXPECT_EQ(global_memory::MisuseCount(), misuse);
}

TEST(DocumentClassTest, RuntimeClassCreatesAnEmptyDocument) {
  const CRuntimeClass* record = RUNTIME_CLASS(CVistrelDoc);
  EXPECT_STREQ(record->m_lpszClassName, "CVistrelDoc");
  EXPECT_TRUE(record->IsDerivedFrom(RUNTIME_CLASS(CDocument)));
  // The caller owns the created object; it is deleted through the base class pointer.
  std::unique_ptr<CObject> object(record->CreateObject());
  ASSERT_NE(object, nullptr);
  // Must come before the cast below, which checks nothing itself; a failure ends the test here.
  ASSERT_TRUE(object->IsKindOf(RUNTIME_CLASS(CVistrelDoc)));
  auto* doc = static_cast<CVistrelDoc*>(object.get());
  EXPECT_EQ(doc->GetDisplayDib(), nullptr);
  doc->AssertValid();
}

TEST_F(DocumentStateTest, StoreStepWritesNoByte) {
  Reach(DocState::Reduced);
  TempFile target;
  {
    // The inner block closes both archives and then the file, in reverse order of creation, so
    // that anything buffered has reached the disk before the target is read.
    CFile file(target.c_str(), CFile::modeCreate | CFile::modeWrite);
    CArchive store(&file, CArchive::store);
    doc.Serialize(store);
    // The loading direction is run too: it must leave the reduced document as it is.
    CArchive load(&file, CArchive::load);
    doc.Serialize(load);
  }
  EXPECT_TRUE(target.Read().empty());
  EXPECT_EQ(StateOf(doc), DocState::Reduced);
}

// The state the user interface would show for a command, asked along the
// document's own map chain.
BOOL CommandEnabled(CVistrelDoc& doc, UINT id) {
  CCmdUI state;
  state.m_nID = id;
  doc.UpdateCommandState(&state);
  return state.m_bEnabled;
}

TEST_F(DocumentStateTest, SaveIsNeverEnabledAndSaveAsOnlyWithAPicture) {
  for (DocState state : {E, L, R}) {
    SCOPED_TRACE(DocStateName(state));
    Reach(state);
    EXPECT_FALSE(CommandEnabled(doc, ID_FILE_SAVE));
    // The comparison is with true converted to 1, so the enabled state must be exactly TRUE, not
    // just nonzero.
    EXPECT_EQ(CommandEnabled(doc, ID_FILE_SAVE_AS), state != E);
  }
}

}  // namespace
