// The envelope view's keyboard commands: the cursor and the Shift selection, creating and
// deleting points, shifting and amplifying, the envelope clipboard (its XML, continuous and
// inserting pastes, and clipboard texts from elsewhere that are refused), key presses that
// each make one undo step, and the view with its markers as a golden image.

#include "tests/views/envelope_editor/EnvelopeViewTestSupport.h"

#include "app/keyboard/KeyboardBindings.h"
#include "app/platform/headless/HeadlessSurface.h"
#include "base/desktop/StatusMessages.h"
#include "base/instance/SystemGlobals.h"
#include "document/NamingRules.h"
#include "tests/support/GoldenImage.h"
#include "views/envelope_editor/EnvelopeViewMarkers.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>

namespace {

// Adds to the envelope view fixture a record of status severities and helpers that set the cursor
// and fill the clipboard without going through the commands under test.
class EnvelopeViewCommandsTest : public EnvelopeViewTest {
public:
  void SetUp() override {
    EnvelopeViewTest::SetUp();
    SetStatusHandler(&NoteStatus, this);
  }
  void TearDown() override {
    // The handler carries this fixture as its context, so it is taken back before the fixture
    // goes.
    ResetStatusHandlerIfCurrent(&NoteStatus, this);
    EnvelopeViewTest::TearDown();
  }
  // This is the clipboard of selected points, a different one from the whole-envelope clipboard
  // that the toolbar uses.
  TMemoryClipboard& Clipboard() const { return *mClipboards->Find("EnvelopeSelectionContent"); }
  // The clipboard holds content of the points and length.
  void Hold(const std::deque<TEnvelopePoint>& points, int length) {
    // Goes through the same content class and XML as a real copy, but leaves the envelope and its
    // selection alone. The length is given apart from the points because it decides how far an
    // inserting paste moves what follows and how far apart repeated pastes lie.
    const TPtr<TEnvelopeSelectionContent> content = new TEnvelopeSelectionContent();
    content->Fill(points, 0, length);
    content->SaveToXmlMemory(Clipboard().mBytes, 0);
  }
  // The cursor is kept in two places, the envelope's selection and the view's mKeyboardCursor.
  // Both are set, so that a command finds them in agreement.
  void Cursor(int time) {
    Envelope().Selection()->SetCursor(time);
    View().mKeyboardCursor = time;
  }
  static void NoteStatus(void* context, const TString& text, int severity) {
    static_cast<EnvelopeViewCommandsTest*>(context)->mStatus.push_back(severity);
  }

  std::vector<int> mStatus;
};

TEST_F(EnvelopeViewCommandsTest, TheCursorMovesAndSelectsAsTheTableSays) {
  // Rounds a time up to a multiple of four and reports four as the step: 4 stays 4, and 5 becomes
  // 8. From 5, moving on therefore lands on 8 by the snap alone, while moving back goes one step
  // down from 8 to 4.
  const auto snapToFours = [](TEnvelope&, TEnvelopePoint& point, int& step) {
    point.mTime = (point.mTime + 3) / 4 * 4;
    step = 4;
  };
  struct TCase {
    const char* mName;
    std::function<void(EnvelopeViewCommandsTest&)> mPrepare;
    int mKind;
    int mCursor;
    std::string mSelection;
  };
  using T = EnvelopeViewCommandsTest;
  // Two cases start with the cursor at one end of the range 4 to 10: moving back gives the start,
  // 4, and moving on gives 9, one before the end. In the first Shift case the preparation already
  // moves from 10 to 11, so the second move ends at 12 while the anchor stays at 10.
  const std::vector<TCase> cases{
      {"previous at the start stays", [](T& t) { t.Cursor(0); }, TEnvelopeView::kPreviousLine, 0, "0,0"},
      {"next at the end stays", [](T& t) { t.Cursor(63); }, TEnvelopeView::kNextLine, 63, "63,63"},
      {"next moves one time step", [](T& t) { t.Cursor(20); }, TEnvelopeView::kNextLine, 21, "21,21"},
      {"a snap that moved ahead is the step", [&](T& t) {
         t.Cursor(5);
         t.View().Callbacks()->mAdjustPoint = snapToFours;
       }, TEnvelopeView::kNextLine, 8, "8,8"},
      {"a snap that moved back steps from there", [&](T& t) {
         t.Cursor(5);
         t.View().Callbacks()->mAdjustPoint = snapToFours;
       }, TEnvelopeView::kPreviousLine, 4, "4,4"},
      {"previous collapses a range to its start", [](T& t) {
         t.Envelope().Selection()->SetRange(4, 10);
         t.View().mKeyboardCursor = 10;
       }, TEnvelopeView::kPreviousLine, 4, "4,4"},
      {"next collapses a range before its end", [](T& t) {
         t.Envelope().Selection()->SetRange(4, 10);
         t.View().mKeyboardCursor = 4;
       }, TEnvelopeView::kNextLine, 9, "9,9"},
      {"to the start", [](T& t) { t.Cursor(30); }, TEnvelopeView::kStart, 0, "0,0"},
      {"to the end", [](T& t) { t.Cursor(30); }, TEnvelopeView::kEnd, 63, "63,63"},
      {"with Shift the range grows from the anchor", [](T& t) {
         t.Cursor(10);
         t.View().mShiftHeld = true;
         t.View().MoveCursor(TEnvelopeView::kNextLine);
       }, TEnvelopeView::kNextLine, 12, "10,12"},
      {"with Shift to the end", [](T& t) {
         t.Cursor(10);
         t.View().mShiftHeld = true;
       }, TEnvelopeView::kEnd, 63, "10,63"},
  };
  for (const TCase& testCase : cases) {
    SCOPED_TRACE(testCase.mName);
    // The view and the envelope are shared by all cases, so the snapping, the Shift state and the
    // selection of the case before are cleared first.
    View().Callbacks()->mAdjustPoint = nullptr;
    View().mShiftHeld = View().mShiftSelecting = false;
    Envelope().Selection()->Clear();
    // Called without a check, so each case in this table needs a preparation.
    testCase.mPrepare(*this);
    View().MoveCursor(testCase.mKind);
    EXPECT_EQ(View().KeyboardCursor(), testCase.mCursor);
    EXPECT_EQ(Selection(), testCase.mSelection);
  }
}

TEST_F(EnvelopeViewCommandsTest, SelectionsBeginAndEndAtTheCursor) {
  Cursor(0);
  View().BeginSelection();
  // Beginning at time 0 leaves the anchor at -1, the value that stands for no position, while
  // beginning at 6 sets it.
  EXPECT_EQ(Envelope().Selection()->mAnchorPos, -1);
  Cursor(6);
  View().BeginSelection();
  EXPECT_EQ(Envelope().Selection()->mAnchorPos, 6);
  Cursor(12);
  View().EndSelection();
  EXPECT_EQ(Selection(), "6,12");
  View().SelectAllOfCurrentEnvelope();
  EXPECT_EQ(Selection(), "0,63");
  View().Unselect();
  EXPECT_EQ(Selection(), "-1,-1");
}

// Runs each command once from known points, then checks the resulting points, that exactly one
// undo step was added, and that undoing it restores the points.
TEST_F(EnvelopeViewCommandsTest, EachEditingCommandIsOneUndoStep) {
  struct TCase {
    const char* mName;
    std::vector<TEnvelopePoint> mPoints;
    int mMode;
    // May be null, unlike in the cursor table. The loop checks it before the call.
    std::function<void(EnvelopeViewCommandsTest&)> mPrepare;
    std::function<void(TEnvelopeView&)> mCommand;
    std::string mExpected;
  };
  using T = EnvelopeViewCommandsTest;
  // The amounts follow from 1/64: 0.5 - 0.015625 is 0.484375, and 0.99 + 0.015625 would pass 1, so
  // it is held there. Amplifying 0.5 by 65/64 gives 0.5078125, which the point text shortens to
  // 0.507812. The amplify case clears the selection first, so the command also has to work without
  // a range.
  const std::vector<TCase> cases{
      {"a point of 1.0 on an empty Points envelope", {}, TEnvelope::kPoints, [](T& t) { t.Cursor(7); },
       [](TEnvelopeView& v) { v.CreateOrDeletePoint(); }, "7:1"},
      {"a point on the line between two", {{0, 0.0f}, {20, 1.0f}}, TEnvelope::kLines, [](T& t) { t.Cursor(10); },
       [](TEnvelopeView& v) { v.CreateOrDeletePoint(); }, "0:0 10:0.5 20:1"},
      {"a point at the cursor goes", {{0, 0.2f}, {10, 0.5f}}, TEnvelope::kLines, [](T& t) { t.Cursor(10); },
       [](TEnvelopeView& v) { v.CreateOrDeletePoint(); }, "0:0.2"},
      {"a value shifted up is clamped", {{5, 0.99f}}, TEnvelope::kLines, [](T& t) { t.Cursor(5); },
       [](TEnvelopeView& v) { v.ShiftValuesUp(); }, "5:1"},
      {"a range shifts down by 1/64", {{2, 0.5f}, {6, 0.25f}}, TEnvelope::kLines,
       [](T& t) { t.Envelope().Selection()->SetRange(0, 10); }, [](TEnvelopeView& v) { v.ShiftValuesDown(); },
       "2:0.484375 6:0.234375"},
      {"points shift right by the owner's step", {{2, 0.5f}, {6, 0.25f}}, TEnvelope::kLines,
       [](T& t) {
         t.Envelope().Selection()->SetRange(0, 20);
         // This hook leaves the point alone and reports only a step of 4, which is the distance
         // both points move: 2 to 6 and 6 to 10.
         t.View().Callbacks()->mAdjustPoint = [](TEnvelope&, TEnvelopePoint&, int& step) { step = 4; };
       },
       [](TEnvelopeView& v) { v.ShiftValuesRight(); }, "6:0.5 10:0.25"},
      {"amplified values", {{2, 0.5f}}, TEnvelope::kLines, [](T& t) { t.Envelope().Selection()->Clear(); },
       [](TEnvelopeView& v) { v.AmplifyValuesUp(); }, "2:0.507812"},
      {"without the owner's hook all points go", {{2, 0.5f}, {9, 0.1f}}, TEnvelope::kLines, nullptr,
       [](TEnvelopeView& v) { v.DeleteCurrentEnvelope(); }, ""},
  };
  for (const TCase& testCase : cases) {
    SCOPED_TRACE(testCase.mName);
    // An earlier case may have left its hook on the view, and its step would change how far this
    // case shifts.
    View().Callbacks()->mAdjustPoint = nullptr;
    SetPoints(testCase.mPoints, testCase.mMode);
    if (testCase.mPrepare) {
      testCase.mPrepare(*this);
    }
    const std::string before = Points();
    // Read after the points are set and the case is prepared, so only the command's own step is
    // counted.
    const int steps = UndoSteps();
    Run([&] { testCase.mCommand(View()); });
    EXPECT_EQ(Points(), testCase.mExpected);
    EXPECT_EQ(UndoSteps(), steps + 1);
    mRoot->Undo();
    EXPECT_EQ(Points(), before);
  }
}

TEST_F(EnvelopeViewCommandsTest, DeletingTheLastPointDeletesTheEnvelopeThroughTheOwner) {
  SetPoints({{10, 0.5f}});
  int emptied = 0;
  // The hook captures a local counter by reference, so it may only be called while this test runs.
  View().Callbacks()->mEnvelopeEmptied = [&](TEnvelope& envelope) {
    EXPECT_EQ(&envelope, &Envelope());
    ++emptied;
  };
  Cursor(10);
  Run([&] { View().CreateOrDeletePoint(); });
  EXPECT_EQ(emptied, 1);
  // A locked envelope is neither edited nor handed to the owner.
  SetPoints({{10, 0.5f}});
  // The lock is set after the points, and both an edit that would empty the envelope and a plain
  // value shift must leave 10:0.5 as it is. The counter stays at 1 from the unlocked deletion
  // above.
  Envelope().mLocked = true;
  Run([&] { View().CreateOrDeletePoint(); });
  Run([&] { View().ShiftValuesUp(); });
  EXPECT_EQ(Points(), "10:0.5");
  EXPECT_EQ(emptied, 1);
}

TEST_F(EnvelopeViewCommandsTest, CopiedContentIsWellFormedXmlThatPastesBack) {
  SetPoints({{4, 0.25f}, {6, 0.75f, 0.5f}, {9, 0.5f}}, TEnvelope::kPoints);
  // The range takes the points at 4 and 6 and leaves out the one at 9. The content's length is 8 -
  // 4 = 4, which the inserting paste below uses.
  Envelope().Selection()->SetRange(4, 8);
  View().CopySelection();
  ASSERT_FALSE(Clipboard().mBytes.empty());
  // The text other programs get is well-formed XML (checked where the XML tools are installed).
  if (std::system("command -v xmllint > /dev/null 2>&1") == 0) {
    const std::string path = ::testing::TempDir() + "EnvelopeClipboard.xml";
    // The temporary stream closes the file at the end of this statement, so xmllint reads it
    // complete.
    std::ofstream(path, std::ios::binary) << Clipboard().Text();
    EXPECT_EQ(std::system(("xmllint --noout '" + path + "'").c_str()), 0) << Clipboard().Text();
  }
  EXPECT_NE(Clipboard().Text().find("<?xml"), std::string::npos);

  // Without a selection the paste lands at 0.
  SetPoints({{30, 0.1f}}, TEnvelope::kPoints);
  Envelope().Selection()->Clear();
  Run([&] { View().Paste(); });
  // The times in the content count from the start of the copied range, so 4 and 6 land at 0 and 2.
  // The curve of 0.5 comes along, and the point at 30 stays.
  EXPECT_EQ(Points(), "0:0.25 2:0.75:0.5 30:0.1");
  EXPECT_EQ(UndoName(), "Paste in Envelope");
  // An inserting paste moves what follows by the content's length, the point at the cursor too.
  SetPoints({{1, 0.5f}, {30, 0.1f}}, TEnvelope::kPoints);
  Cursor(1);
  Run([&] { View().InsertPaste(); });
  // The pasted points land at 1 and 3, and the old points at 1 and 30 move by the length of 4 to 5
  // and 34.
  EXPECT_EQ(Points(), "1:0.25 3:0.75:0.5 5:0.5 34:0.1");
  EXPECT_EQ(UndoName(), "Insert Time in Envelope");
}

// Every point as its bits: time, value and curve.
std::vector<std::array<uint32_t, 3>> PointBits(const TEnvelope& envelope) {
  // The text from Points() shortens values to a few digits, so two floats that differ in the last
  // bit can look equal there. Comparing the bits shows such a change.
  std::vector<std::array<uint32_t, 3>> bits;
  for (const TEnvelopePoint& point : envelope.Points()) {
    bits.push_back({uint32_t(point.mTime), std::bit_cast<uint32_t>(point.mValue), std::bit_cast<uint32_t>(point.mCurve)});
  }
  return bits;
}

TEST_F(EnvelopeViewCommandsTest, AnInsertingPasteKeepsEveryPointItMovesAndUndoBringsBackEachBit) {
  // Values off any decimal grid, so that a rounded copy would show.
  const float odd = std::nextafter(0.3f, 1.0f);
  SetPoints({{2, odd, 0.125f}, {8, 0.1f}, {11, std::nextafter(0.7f, 0.0f)}, {40, 0.9f}}, TEnvelope::kPoints);
  // The content is six units long although its last point is at 3, so the points behind the cursor
  // must move by 6 and not by the distance between the pasted points.
  Hold({{0, 0.25f}, {3, 0.5f}}, 6);
  // Both times hold a point already, which the loop below relies on: it adds the pasted points to
  // the expected list when it meets that point.
  for (const int at : {8, 11}) {
    SCOPED_TRACE(at);
    const std::vector<std::array<uint32_t, 3>> before = PointBits(Envelope());
    Cursor(at);
    Run([&] { View().InsertPaste(); });
    std::vector<std::array<uint32_t, 3>> expected;
    for (const std::array<uint32_t, 3>& point : before) {
      // The pasted points go in front of the point that was at the cursor, which then follows 6
      // later. With the cursor at 8 the times 2, 8, 11, 40 become 2, 8, 11, 14, 17, 46.
      if (int(point[0]) == at) {
        expected.push_back({uint32_t(at), std::bit_cast<uint32_t>(0.25f), 0});
        expected.push_back({uint32_t(at + 3), std::bit_cast<uint32_t>(0.5f), 0});
      }
      // Only the time may change in a moved point. The bits of its value and curve are carried
      // over as they were.
      expected.push_back(int(point[0]) < at ? point : std::array<uint32_t, 3>{point[0] + 6, point[1], point[2]});
    }
    EXPECT_EQ(PointBits(Envelope()), expected) << Points();
    // The undo also brings back the starting points for the second cursor position.
    mRoot->Undo();
    EXPECT_EQ(PointBits(Envelope()), before) << Points();
  }
}

// The lock has to hold on both ways out of the command: the owner's hook, and the view's own
// removal of the points when there is no hook.
TEST_F(EnvelopeViewCommandsTest, ALockedEnvelopeIsNeverDeletedWithOrWithoutAnOwner) {
  for (const bool owner : {false, true}) {
    SCOPED_TRACE(owner ? "with an owner" : "without an owner");
    SetPoints({{3, std::nextafter(0.4f, 1.0f), 0.25f}, {20, 0.6f}});
    int emptied = 0;
    // Clears the hook first, so that the round without an owner really has none.
    View().Callbacks()->mEnvelopeEmptied = nullptr;
    if (owner) {
      View().Callbacks()->mEnvelopeEmptied = [&](TEnvelope&) { ++emptied; };
    }
    Envelope().mLocked = true;
    const std::vector<std::array<uint32_t, 3>> before = PointBits(Envelope());
    const int steps = UndoSteps();
    Run([&] { View().DeleteCurrentEnvelope(); });
    EXPECT_EQ(PointBits(Envelope()), before);
    EXPECT_EQ(UndoSteps(), steps);
    EXPECT_EQ(emptied, 0);
    // Unlocked, the same command deletes: without an owner every point, one step.
    Envelope().mLocked = false;
    Run([&] { View().DeleteCurrentEnvelope(); });
    // With an owner the deletion is handed to the hook, so this round checks only that it was
    // called once. Without one the points themselves are checked.
    EXPECT_EQ(emptied, owner ? 1 : 0);
    if (!owner) {
      EXPECT_EQ(Points(), "");
      mRoot->Undo();
      EXPECT_EQ(PointBits(Envelope()), before);
    }
  }
}

TEST_F(EnvelopeViewCommandsTest, ContinuousPastesRepeatOnTheOwnersStep) {
  Envelope().mLength = 16;
  SetPoints({}, TEnvelope::kPoints);
  Hold({{0, 0.2f}, {1, 0.6f}, {2, 0.4f}}, 3);
  // With a step of 4 the copies of length 3 start at 0, 4, 8 and 12, which leaves one free
  // position after each.
  View().Callbacks()->mAdjustPoint = [](TEnvelope&, TEnvelopePoint&, int& step) { step = 4; };
  Cursor(0);
  Run([&] { View().PasteContinuously(); });
  EXPECT_EQ(Points(), "0:0.2 1:0.6 2:0.4 4:0.2 5:0.6 6:0.4 8:0.2 9:0.6 10:0.4 12:0.2 13:0.6 14:0.4");
  EXPECT_EQ(UndoName(), "Paste Continuously in Envelope");
  // Without a snapping owner the copies follow each other at the content's own length.
  View().Callbacks()->mAdjustPoint = nullptr;
  SetPoints({}, TEnvelope::kPoints);
  Cursor(0);
  // Copies now start every 3 units, at 0, 3, 6, 9, 12 and 15. The last one keeps only its first
  // point, since its others would fall on 16 and 17 in an envelope of length 16.
  Run([&] { View().PasteContinuously(); });
  // The last copy is cut at the envelope's end.
  EXPECT_EQ(Points(), "0:0.2 1:0.6 2:0.4 3:0.2 4:0.6 5:0.4 6:0.2 7:0.6 8:0.4 9:0.2 10:0.6 11:0.4 12:0.2 13:0.6 14:0.4 "
                      "15:0.2");
  // All six copies are one step, so a single undo empties the envelope again.
  mRoot->Undo();
  EXPECT_EQ(Points(), "");
}

// Each bad text is made from a valid one by a single change, so a refusal can be put down to that
// change.
TEST_F(EnvelopeViewCommandsTest, ClipboardTextsThatAreNoUsableContentAreRefused) {
  Hold({{0, 0.5f}, {2, 0.25f}}, 4);
  const std::string valid = Clipboard().Text();
  // The element names are derived with the naming rules the XML uses and not written out, so the
  // test follows a change of those rules.
  const std::string points = Utf8(MemberNameToElementName(TString(u"mPoints")));
  const std::string length = Utf8(MemberNameToElementName(TString(u"mRangeLength")));
  // Cuts one element out of the valid text in either of its forms. With a closing tag the cut runs
  // to the end of that tag, the name plus the three characters of "</" and ">". Otherwise it ends
  // after the "/>".
  const auto without = [&](const std::string& element) {
    std::string text = valid;
    const size_t from = text.find("<" + element);
    const size_t close = text.find("</" + element + ">", from);
    const size_t to = close == std::string::npos ? text.find("/>", from) + 2 : close + element.size() + 3;
    return text.erase(from, to - from);
  };
  // Changes the first match only. When the text is not found, the test is marked as failed and the
  // valid text comes back unchanged, so a new number format in the XML is noticed here.
  const auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = valid;
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
  };
  const std::vector<std::pair<const char*, std::string>> cases{
      {"not XML", "hello"},
      {"truncated", valid.substr(0, valid.size() / 2)},
      {"without points", without(points)},
      {"without a length", without(length)},
      {"a value above 1", replaced("0.25", "1.25")},
      {"a negative time", replaced("2,0.25", "-2,0.25")},
  };
  for (const auto& [name, text] : cases) {
    SCOPED_TRACE(name);
    SetPoints({{10, 0.5f}});
    Clipboard().SetText(text);
    // Cleared for each case, so the count below covers just the two pastes, each of which must
    // report once.
    mStatus.clear();
    Cursor(3);
    Run([&] { View().Paste(); });
    Run([&] { View().InsertPaste(); });
    EXPECT_EQ(Points(), "10:0.5");
    // Asserted and not merely expected, because the next line reads the first entry.
    ASSERT_EQ(mStatus.size(), 2u);
    EXPECT_GE(mStatus[0], 1);
  }
  // Points that would land past the envelope's end are left out.
  Clipboard().SetText(valid);
  // The content has points at 0 and 2. From a cursor at 62 the second would land at 64, past the
  // last position of 63, so only the first is pasted.
  SetPoints({}, TEnvelope::kPoints);
  Cursor(62);
  Run([&] { View().Paste(); });
  EXPECT_EQ(Points(), "62:0.5");
}

// The commands bound to keys of the "Automation" category, as the key-binding table does.
class EnvelopeViewKeysTest : public EnvelopeViewCommandsTest {
protected:
  // Makes the binding table on the first call and uses the key code as the name of the binding.
  // The action keeps a plain pointer to the present view, so keys must be bound again if the view
  // is replaced.
  void Bind(int keyCode, void (TEnvelopeView::*command)()) {
    if (!mBindings) {
      mBindings = new TKeyboardBindings();
      mBindings->AddCategory(TString(u"Automation"), typeid(TEnvelopeView));
    }
    TEnvelopeView* view = mView.Get();
    mBindings->AddBinding(TString(u"Automation"), TString(u"Edit"), TString(std::to_string(keyCode).c_str(),
                                                                             TString::kEncodingUtf8),
                          TKeyBindingAction(view, [view, command](uint32_t, bool) { (view->*command)(); }),
                          TKeyboardKey(keyCode, 0), false);
  }
  // Looks the key up under the same type that Bind gave the category, so Bind has to come first.
  // The scope makes whatever the command does one undo step, as in a real key press.
  bool Key(int keyCode) {
    const TManeuverScope maneuver(mRoot.Get());
    return mBindings->InvokeBindings(typeid(TEnvelopeView), TKeyboardKey(keyCode, 0), 0, false);
  }
  TPtr<TKeyboardBindings> mBindings;
};

TEST_F(EnvelopeViewKeysTest, AKeyPressOrADragChangesTheEnvelopeAndOneUndoRestoresIt) {
  struct TKey {
    int mCode;
    void (TEnvelopeView::*mCommand)();
  };
  const TKey keys[] = {{101, &TEnvelopeView::CreateOrDeletePoint}, {93, &TEnvelopeView::ShiftValuesUp},
                       {94, &TEnvelopeView::ShiftValuesDown},      {96, &TEnvelopeView::ShiftValuesRight},
                       {95, &TEnvelopeView::ShiftValuesLeft},      {11, &TEnvelopeView::AmplifyValuesUp},
                       {12, &TEnvelopeView::AmplifyValuesDown},    {26, &TEnvelopeView::Paste},
                       {35, &TEnvelopeView::PasteContinuously},    {19, &TEnvelopeView::InsertPaste},
                       {102, &TEnvelopeView::DeleteCurrentEnvelope}};
  for (const TKey& key : keys) {
    Bind(key.mCode, key.mCommand);
  }
  // One point with a length of 2 is enough for the three paste commands in the list, which all
  // read this clipboard.
  Hold({{0, 0.9f}}, 2);
  for (const TKey& key : keys) {
    SCOPED_TRACE(key.mCode);
    SetPoints({{4, 0.5f}, {12, 0.25f}});
    Envelope().Selection()->SetRange(2, 20);
    // The range covers both points for the shifting and amplifying commands. Creating a point
    // works at the cursor instead, so it is put at 8, where there is none.
    if (key.mCode == 101) {
      Cursor(8);
    }
    const std::string before = Points();
    EXPECT_TRUE(Key(key.mCode));
    // Without this check a command that did nothing would also pass the comparison after the undo.
    EXPECT_NE(Points(), before);
    mRoot->Undo();
    EXPECT_EQ(Points(), before);
  }
  // A click-drag on a point, one "Change Envelope" step per event.
  SetPoints({{20, 0.5f}});
  Press(X(20), Y(0.5));
  Drag(X(20), Y(0.75));
  Release(X(20), Y(0.75));
  // The pointer moves in whole pixels, so the value reached is only near 0.75.
  EXPECT_NEAR(Envelope().GetPointAt(20).mValue, 0.75, 0.01);
  mRoot->Undo();
  EXPECT_EQ(Points(), "20:0.5");
}

TEST_F(EnvelopeViewCommandsTest, TheViewWithItsMarkersMatchesItsGoldenImage) {
  TObservableBaseType<int> loopStart{8};
  TObservableBaseType<int> loopEnd{40};
  TObservableBaseType<int> sustain{24};
  const TPtr<TEnvelopeViewMarker> start = new TEnvelopeViewMarker(&loopStart, TEnvelopeViewMarker::kStartMarker);
  const TPtr<TEnvelopeViewMarker> end = new TEnvelopeViewMarker(&loopEnd, TEnvelopeViewMarker::kEndMarker);
  const TPtr<TEnvelopeViewMarker> hold = new TEnvelopeViewMarker(&sustain, TEnvelopeViewMarker::kSingleMarker);
  // The partners are set in both directions, since each marker of the loop pair has to know the
  // other.
  start->SetPartner(end.Get());
  end->SetPartner(start.Get());
  for (TEnvelopeViewMarker* marker : {start.Get(), end.Get(), hold.Get()}) {
    View().AddMarker(marker);
  }
  View().SetTimeDivisor(4);
  SetPoints({{0, 0.2f}, {8, 0.9f, -0.5f}, {24, 0.4f}, {40, 0.7f}, {56, 0.1f}});
  Envelope().Selection()->SetRange(12, 20);
  // Puts the pointer just inside the start marker, so the image shows one marker hovered beside
  // the others in their normal state. This needs the marker's final place, so it comes after the
  // markers are added and the divisor is set.
  mFrame->UpdateHover(start->LineX() + 2, start->AbsoluteRect().mY + 2, 0);
  const TPtr<TSurface> surface = THeadlessSurface::Make(mFrame->Width(), mFrame->Height());
  mFrame->DrawTree(*surface);
  ExpectSurfaceMatchesGoldenImage(*surface, "views/EnvelopeViewMarkers",
                                  "four units a beat, the span 12..20 selected, loop markers at 8 (hovered) and 40, "
                                  "a sustain marker at 24, the selection bar's labels in the skin's faces (DejaVu)");
  // The markers and the values they point to are locals of this test, so their views are removed
  // before those go out of scope.
  Graph().RemoveAllMarkerViews();
}

}  // namespace
