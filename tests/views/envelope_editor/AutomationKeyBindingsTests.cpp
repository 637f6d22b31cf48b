// The "Automation" key bindings: the table's defaults, the span "Delete" clears and the empty
// envelope going with its last points, "Cut Time" on one position, repeats, and which envelope
// view the actions find: the focused one, the one under the pointer for menu commands, and only
// those of an open dialog.

#include "views/envelope_editor/AutomationKeyBindings.h"

#include "app/application/Application.h"
#include "app/application/MenuEntry.h"
#include "app/keyboard/KeyboardBindings.h"
#include "app/keyboard/KeyboardKey.h"
#include "base/threads/ThreadManager.h"
#include "gui/core/FocusRootView.h"
#include "tests/views/envelope_editor/EnvelopeViewTestSupport.h"
#include "views/envelope_editor/EnvelopeGraphContextMenu.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Runs the key table against an envelope view in a main window, with a table filled by
// RegisterAutomationKeyBindings() and the view focused at the start. Key() sends presses through
// the table's dispatch, while RunFromMenu() calls a binding's action from a menu entry; both open
// a maneuver that ends before the caller looks at the result. A test sets points and a selection,
// runs a command, then compares points, selection and undo steps. The focus and the pointer are
// shared state that decides which view a command reaches.
constexpr int kAutomationTestUp = 93;
constexpr int kAutomationTestDelete = 102;
constexpr int kAutomationTestLetterF = 16;

class AutomationKeyBindingsTest : public EnvelopeViewTest {
protected:
  void SetUp() override {
    EnvelopeViewTest::SetUp();
    mRole = std::make_unique<TScopedThreadRole>(kThreadRoleGui);
    mApplication = new TApplication();
    mWindow = new TViewTestWindow(nullptr, TWindow::kMainWindow, mFrame.Get());
    mWindow->mDocumentRoot = mRoot.Get();
    mApplication->SetMainWindow(mWindow.Get());
    mBindings = new TKeyboardBindings();
    RegisterAutomationKeyBindings(*mBindings);
    // With the focus here, FindTargetEnvelopeView() returns this view without looking at the
    // pointer, which the key press tests rely on.
    View().TakeFocus();
  }
  void TearDown() override {
    mBindings = nullptr;
    // The application lets go of the window first; only then does the window lose its frame and
    // document, which the base fixture releases last.
    mApplication->ReleaseMainWindow();
    mWindow->SetFrame(nullptr);
    mWindow->mDocumentRoot = nullptr;
    mWindow = nullptr;
    mApplication = nullptr;
    mRole.reset();
    EnvelopeViewTest::TearDown();
  }

  // A key press as the window dispatches it: one maneuver.
  bool Key(int code, int modifiers, bool repeat = false) {
    // The clock jumps ten seconds before each command, so no two commands of a test lie close
    // together in time.
    TFakeStopwatchClock::sMilliseconds += 10000;
    const TManeuverScope maneuver(mRoot.Get());
    // The 0 marks a press; a release passes 1. The result is false when no binding ran, as for a
    // repeat of a binding that doesn't repeat.
    return mBindings->InvokeBindings(typeid(TEnvelopeView), TKeyboardKey(code, modifiers), 0, repeat);
  }
  // The binding of the name, run as a menu entry runs it.
  void RunFromMenu(const char16_t* name) {
    TKeyBinding* binding = FindAutomationBinding(mBindings.Get(), TString(name));
    // A failed assertion leaves only this helper; the calling test goes on to its own checks.
    ASSERT_NE(binding, nullptr);
    const TKeyBindingAction action = binding->mAction;
    const TPtr<TMenuEntry> entry(new TMenuEntry([action] { action(0, false); }));
    const TRectT<int> rect = View().AbsoluteRect();
    // Menu commands may find their view by the pointer, so it is put 50 pixels inside the view.
    // This matters once another view has the focus.
    mFrame->SetMouseWindowPosition({rect.mX + 50, rect.mY + 50});
    TFakeStopwatchClock::sMilliseconds += 10000;
    const TManeuverScope maneuver(mRoot.Get());
    entry->Invoke();
  }
  // SetPoints() clears the history, so after it this counts just the steps of the commands run
  // since.
  int Steps() const { return mRoot->UndoChain().Count(); }
  // Writes both ends directly. A range of -1 leaves the selection incomplete, and equal ends mean
  // a single position.
  void Select(int cursor, int range) {
    Envelope().Selection()->mCursorPos = cursor;
    Envelope().Selection()->mRangePos = range;
  }

  std::unique_ptr<TScopedThreadRole> mRole;
  TPtr<TApplication> mApplication;
  TPtr<TViewTestWindow> mWindow;
  TPtr<TKeyboardBindings> mBindings;
};

TEST_F(AutomationKeyBindingsTest, TheTableRegistersItsDefaultsAndRepeatFlags) {
  const TKeyboardCategory* category = mBindings->FindCategory(TString(u"Automation"));
  ASSERT_NE(category, nullptr);
  // Changes with each binding added or removed: 39 in all, 11 without a key, so 28 have a default
  // key.
  ASSERT_EQ(category->mpKeyBindings->Count(), 39);
  int unbound = 0;
  for (int i = 0; i < category->mpKeyBindings->Count(); ++i) {
    const TKeyBinding* binding = category->mpKeyBindings->At(i);
    EXPECT_FALSE(binding->mAction.IsEmpty()) << Utf8(binding->mBinding.Value());
    unbound += binding->mKey.KeyCode() == -1 ? 1 : 0;
  }
  EXPECT_EQ(unbound, 11);
  const TString automation(u"Automation");
  struct TDefault {
    const char16_t* mTopic;
    const char16_t* mName;
    const char* mKey;
  };
  for (const TDefault& test : {TDefault{u"Navigation", u"Move to Start and Select", "Shift + Control + Left"},
                               TDefault{u"Modify Points", u"Edit Point Value", "Shift + Return"},
                               TDefault{u"Shift / Amplify", u"Shift Values Left", "Shift + Tab"},
                               TDefault{u"Process", u"Cut Time", "Control + K"},
                               TDefault{u"Process", u"Mirror", "Shift + Control + F"}}) {
    EXPECT_EQ(Utf8(mBindings->KeyOf(automation, TString(test.mTopic), TString(test.mName)).ToString()), test.mKey);
  }
}

TEST_F(AutomationKeyBindingsTest, DeleteClearsTheSelectedSpanAndTheLastPointsTakeTheEnvelope) {
  struct TSpanCase {
    int mCursor;
    int mRange;
    const char* mLeft;
  };
  // The range position itself stays: 5 to 9 removes the points at 5 and 8 but keeps 9. Two cases
  // differ: 5 to 5 still removes the point at 5, and 5 to 63 also takes the point at 63.
  const std::vector<TEnvelopePoint> points{{4, 0.1f}, {5, 0.2f}, {8, 0.3f}, {9, 0.4f}, {63, 0.5f}};
  for (const TSpanCase& test : {TSpanCase{5, 5, "4:0.1 8:0.3 9:0.4 63:0.5"}, TSpanCase{5, 9, "4:0.1 9:0.4 63:0.5"},
                                TSpanCase{5, 63, "4:0.1"}}) {
    SCOPED_TRACE(test.mRange);
    // Restores the points and empties the history for each case, so one step is expected every
    // time.
    SetPoints(points);
    Select(test.mCursor, test.mRange);
    EXPECT_TRUE(Key(kAutomationTestDelete, 0));
    EXPECT_EQ(Points(), test.mLeft);
    EXPECT_EQ(Steps(), 1);
    EXPECT_EQ(UndoName(), "Clear in Envelope");
  }
  // Without a whole selection nothing goes.
  SetPoints(points);
  Select(5, -1);
  Key(kAutomationTestDelete, 0);
  EXPECT_EQ(Steps(), 0);

  int emptied = 0;
  View().Callbacks()->mEnvelopeEmptied = [&](TEnvelope& envelope) {
    EXPECT_EQ(&envelope, &Envelope());
    ++emptied;
  };
  SetPoints({{10, 0.5f}, {12, 0.5f}});
  // The span covers both points, so the envelope ends up empty and the hook must run exactly once.
  // The hook here only counts, so the undo below finds the same envelope to refill.
  Select(0, 63);
  Key(kAutomationTestDelete, 0);
  EXPECT_EQ(emptied, 1) << "through DeleteCurrentEnvelope";
  mRoot->Undo();
  EXPECT_EQ(Points(), "10:0.5 12:0.5");
}

TEST_F(AutomationKeyBindingsTest, CutTimeOnOnePositionRemovesNothingAndKeepsThePosition) {
  SetPoints({{4, 0.1f}, {5, 0.2f}, {8, 0.3f}});
  // The same selection makes "Delete" remove the point at 5; "Cut Time" sees a span of no length
  // and changes nothing.
  Select(5, 5);
  RunFromMenu(u"Cut Time");
  EXPECT_EQ(Points(), "4:0.1 5:0.2 8:0.3");
  EXPECT_EQ(Selection(), "5,5");
  // A span goes and the later points move up; the selection collapses to its start.
  Select(4, 6);
  // The span from 4 to 6 is two positions long: the points at 4 and 5 go, and the one at 8 moves
  // to 8 - 2 = 6.
  RunFromMenu(u"Cut Time");
  EXPECT_EQ(Points(), "6:0.3");
  EXPECT_EQ(Selection(), "4,4");
}

TEST_F(AutomationKeyBindingsTest, HeldUpRepeatsShiftValuesUpButControlFFlipsOnce) {
  SetPoints({{0, 0.2f}, {10, 0.4f}});
  Select(0, 63);
  Key(kAutomationTestUp, 0);
  const std::string once = Points();
  EXPECT_NE(once, "0:0.2 10:0.4");
  // One press and two repeats, each in its own maneuver, give the three steps expected below.
  Key(kAutomationTestUp, 0, true);
  Key(kAutomationTestUp, 0, true);
  EXPECT_EQ(Steps(), 3) << "each repeat shifts again";

  SetPoints({{0, 0.2f}, {10, 0.4f}});
  Select(0, 63);
  EXPECT_TRUE(Key(kAutomationTestLetterF, TKeyboardKey::kControlModifier));
  const std::string flipped = Points();
  EXPECT_NE(flipped, "0:0.2 10:0.4");
  // This binding is registered without repeat, so holding the key must not flip the values back;
  // the step count stays at 1.
  EXPECT_FALSE(Key(kAutomationTestLetterF, TKeyboardKey::kControlModifier, true));
  EXPECT_EQ(Points(), flipped);
  EXPECT_EQ(Steps(), 1);
  // A release runs nothing.
  mBindings->InvokeBindings(typeid(TEnvelopeView), TKeyboardKey(kAutomationTestLetterF, TKeyboardKey::kControlModifier),
                            1, false);
  EXPECT_EQ(Points(), flipped);
}

TEST_F(AutomationKeyBindingsTest, TheTargetIsTheFocusedViewOrTheOneUnderThePointerOfTheTopmostWindow) {
  const TRectT<int> rect = View().AbsoluteRect();
  const TPointT<int> over{rect.mX + 50, rect.mY + 50};
  EXPECT_EQ(FindTargetEnvelopeView(), mView.Get()) << "focused";

  // The focus in a text field: the view under the pointer.
  const TPtr<TFocusRootView> field(new TFocusRootView());
  field->SetPosition(0, 0);
  mFrame->InsertChild(field.Get(), mFrame->ChildCount());
  field->SetSize(10, 5);
  // Takes the focus away from the envelope view, so from here the pointer alone decides the
  // target.
  field->TakeFocus();
  mFrame->SetMouseWindowPosition({5, 280});
  EXPECT_EQ(FindTargetEnvelopeView(), nullptr);
  mFrame->SetMouseWindowPosition(over);
  EXPECT_EQ(FindTargetEnvelopeView(), mView.Get());
  SetPoints({{0, 0.2f}, {10, 0.4f}});
  RunFromMenu(u"Flip");
  EXPECT_EQ(UndoName(), "Flip in Envelope");

  // A dialog open: only its envelope views count.
  const TPtr<TMainFrameView> dialogFrame(new TMainFrameView());
  dialogFrame->SetSize(300, 200);
  const TPtr<TViewTestWindow> dialog(new TViewTestWindow(mWindow.Get(), TWindow::kDialog, dialogFrame.Get()));
  ASSERT_TRUE(dialog->IsOpen());
  // Gives the main window's view the focus again, to show that even a focused view is passed over
  // while the dialog is open.
  View().TakeFocus();
  EXPECT_EQ(FindTargetEnvelopeView(), nullptr) << "the main window's focused view is not a target";
  const TPtr<TEnvelopeView> inDialog(new TEnvelopeView(false));
  dialogFrame->InsertChild(inDialog.Get(), 0);
  inDialog->SetSize(200, 100);
  // The dialog's view never takes the focus; it is found because this point lies inside its 200 ×
  // 100 pixels.
  dialogFrame->SetMouseWindowPosition({20, 20});
  EXPECT_EQ(FindTargetEnvelopeView(), inDialog.Get());
  dialogFrame->RemoveChild(inDialog.Get());
  dialog->SetFrame(nullptr);
  mFrame->RemoveChild(field.Get());
}

}  // namespace
