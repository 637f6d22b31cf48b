/*
 * Drives a view window on a fake native window through mouse, key, focus and frame events, and
 * checks what reaches its views, its document root and its helpers. The base fixture builds
 * window, frame and one capturing view, and its Mouse, Key and Frame helpers return once the event
 * is handled, so a test can check results on the next line. Time moves only by AdvanceClock, and
 * timed work such as repeats and tooltips shows at the next Frame. Derived fixtures add a keyboard
 * device or a tooltip presenter, and undo their additions before the base tears the window down.
 */
#include "app/application/Application.h"
#include "app/events/ApplicationEventQueue.h"
#include "app/events/ApplicationEvents.h"
#include "app/graphics/port/GraphPortPrefs.h"
#include "app/keyboard/KeyCodes.h"
#include "app/keyboard/KeyboardKey.h"
#include "app/windows/InputEvents.h"
#include "app/windows/WinKeyboardHandler.h"
#include "app/windows/WindowImpl.h"
#include "document/DocumentRoot.h"
#include "gui/core/DragContent.h"
#include "gui/core/windows/KeyboardEventHandler.h"
#include "gui/core/windows/MouseEventHandler.h"
#include "gui/core/windows/TooltipPresenter.h"
#include "gui/core/windows/ViewWindow.h"
#include "tests/app/FakeGraphPort.h"
#include "tests/app/KeyboardInputTestSupport.h"
#include "tests/gui/support/ViewTestSupport.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace {

// Counts the openings and closings of maneuvers. A maneuver is open while mBegun is one ahead of
// mEnded, so the two counters show both grouping and balance.
class TCountingRoot : public TDocumentRoot {
public:
  TCountingRoot() { InitTypeName(); }
  void OnManeuverBegun() override { ++mBegun; }
  void OnManeuverEnded() override { ++mEnded; }
  int mBegun = 0;
  int mEnded = 0;
};

class TTestViewWindow : public TViewWindow {
public:
  // MakeNative gives the window a TFakeWindowImpl, which the cast in Native() relies on. The fake
  // starts out shown, so no test has to show the window first.
  TTestViewWindow(TWindow* parent, TKind kind) : TViewWindow(parent, kind, &TWindowWithFakeNative::MakeNative) {
    Native().StartShown();
  }
  // Dereferences the native window, so call it only before DestroyNativeWindow.
  TFakeWindowImpl& Native() const { return static_cast<TFakeWindowImpl&>(*NativeWindow()); }
  // Lets a test pretend that another thread role holds the document, without a second thread.
  bool IsDocumentRootLockedByOtherRole() const override { return mLocked; }
  bool mLocked = false;
};

// A global because the button query is installed as a plain function pointer and cannot reach the
// fixture. SetUp resets it, so a held button does not leak into the next test.
bool gViewWindowTestLeftDown = false;
bool ViewWindowTestButtons(TCursor::TButton button) { return button == TCursor::kPrimaryButton && gViewWindowTestLeftDown; }

class ViewWindowTest : public GuiToolkitTest {
protected:
  // Screen and windowing come up before the window that is built on them, and the GUI role is
  // taken before any window or view exists. The view covers x and y from 10 to 109 of the frame,
  // so a press at (20, 20) hits it, while the free area to its right and below is left for the
  // views that tests add.
  void SetUp() override {
    GuiToolkitTest::SetUp();
    InstallFakeScreen(MakeFullHdScreen());
    StartWindowing();
    mRole = std::make_unique<TScopedThreadRole>(kThreadRoleGui);
    mRoot = new TCountingRoot();
    mWindow = new TTestViewWindow(nullptr, TWindow::kDialog);
    mWindow->SetDocumentRoot(mRoot.Get());
    mFrame = new TMainFrameView();
    mWindow->SetMainFrameView(mFrame.Get());
    mFrame->SetSize(200, 200);
    mView = AddView(*mFrame, {10, 10, 100, 100});
    mView->mWantsCapture = true;
    gViewWindowTestLeftDown = false;
    TCursor::InstallButtonQuery(&ViewWindowTestButtons);
  }
  // Undoes SetUp from the views outwards. The frame is detached before the native window goes, and
  // the queue is pumped while the GUI role is still held and the root still alive, so that posted
  // work such as a pending end of a maneuver can still run.
  void TearDown() override {
    TCursor::InstallButtonQuery(nullptr);
    mView = nullptr;
    if (mWindow) {
      mWindow->SetMainFrameView(nullptr);
      mWindow->DestroyNativeWindow();
    }
    mWindow = nullptr;
    mFrame = nullptr;
    PumpRole(kThreadRoleGui);
    mRoot = nullptr;
    mRole.reset();
    GuiToolkitTest::TearDown();
  }

  // Calls the window's handler directly instead of queueing the event, so the effects are in place
  // on return. Code and coordinates are in window space, and the views record the same
  // coordinates, not ones relative to themselves.
  void Mouse(int code, int x, int y, bool repeat = false) {
    TPtr<TMouseEvent> event = new TMouseEvent(code, {x, y}, repeat, mWindow.Get());
    mWindow->OnMouseEvent(event.Get());
  }
  // A released value of 0 is a press and 1 a release. The modifiers travel inside the key, apart
  // from the state of any keyboard device.
  void Key(int code, int released, bool repeat = false, int modifiers = 0) {
    TPtr<TKeyboardEvent> event = new TKeyboardEvent(TKeyboardKey(code, modifiers), released, repeat, mWindow.Get());
    mWindow->OnKeyEvent(event.Get());
  }
  // Sends the start of a frame through the queue and flushes it, so that work done per frame has
  // finished on return.
  void Frame() {
    TPtr<TApplicationEvent> event = new TBeginOfNewFrameEvent();
    TApplicationEventQueue::Instance()->SendEvent(event.Get());
    TApplicationEventQueue::Instance()->FlushEvents();
  }

  std::unique_ptr<TScopedThreadRole> mRole;
  TPtr<TCountingRoot> mRoot;
  TPtr<TTestViewWindow> mWindow;
  TPtr<TMainFrameView> mFrame;
  TPtr<TRecordingView> mView;
};

TEST_F(ViewWindowTest, EachGestureIsOneManeuver) {
  // A press, drags and the release.
  Mouse(kMouseLeftDown, 20, 20);
  Mouse(kMouseMove, 30, 20);
  Mouse(kMouseMove, 40, 20);
  Mouse(kMouseMove, 50, 20);
  // The three moves join the maneuver of the press: one begun, none ended until the button comes
  // up.
  EXPECT_EQ(mRoot->mBegun, 1);
  EXPECT_EQ(mRoot->mEnded, 0);
  Mouse(kMouseLeftUp, 50, 20);
  EXPECT_EQ(mRoot->mEnded, 1);
  EXPECT_FALSE(mRoot->IsManeuverOpen());
  // A held key with its repeats, ended at the real release.
  Key(30, 0);
  Key(30, 1, true);
  Key(30, 0, true);
  Key(30, 1, true);
  // The three repeat events, two of them releases, neither open nor close anything; only the first
  // press raises the count from 1 to 2.
  EXPECT_EQ(mRoot->mBegun, 2);
  EXPECT_TRUE(mRoot->IsManeuverOpen());
  Key(30, 1);
  EXPECT_EQ(mRoot->mEnded, 2);
  // Each wheel step is one.
  for (int i = 0; i < 3; ++i) {
    // A wheel step has no release that could close it later, so it opens and closes its own
    // maneuver: three steps take both counters from 2 to 5.
    Mouse(kMouseWheelUp, 20, 20);
  }
  EXPECT_EQ(mRoot->mBegun, 5);
  EXPECT_EQ(mRoot->mEnded, 5);
  // A release that carries a flag (here the auto-repeat) does not end it; the plain one does.
  Mouse(kMouseLeftDown, 20, 20);
  Mouse(kMouseLeftUp, 20, 20, true);
  EXPECT_TRUE(mRoot->IsManeuverOpen());
  Mouse(kMouseLeftUp, 20, 20);
  EXPECT_FALSE(mRoot->IsManeuverOpen());
  EXPECT_EQ(mRoot->mBegun, 6);
}

TEST_F(ViewWindowTest, DeactivationEndsTheManeuverAfterTheEventAndAppDeactivationAtOnce) {
  Mouse(kMouseLeftDown, 20, 20);
  ASSERT_TRUE(mRoot->IsManeuverOpen());
  // Losing the focus leaves the maneuver open for the rest of the current event; the end waits in
  // the GUI role's queue until PumpRole runs it.
  mWindow->OnFocusLost(nullptr);
  EXPECT_TRUE(mRoot->IsManeuverOpen());
  PumpRole(kThreadRoleGui);
  EXPECT_FALSE(mRoot->IsManeuverOpen());
  EXPECT_EQ(mWindow->ManeuverOrigin(), TViewWindow::kNoManeuver);

  Key(30, 0);
  ASSERT_TRUE(mRoot->IsManeuverOpen());
  // No pump here: when the whole application is deactivated, the maneuver has to be closed by the
  // time the call returns.
  mWindow->OnAppDeactivated();
  EXPECT_FALSE(mRoot->IsManeuverOpen());

  // A modal loop that ended the gesture's maneuver: a new one groups what follows.
  Mouse(kMouseLeftDown, 20, 20);
  // Ends the maneuver on the root directly, while the window still has the mouse gesture running.
  // After RunModal a maneuver is open again and still counts as the mouse's, so the later drags
  // and the release stay grouped.
  mRoot->EndManeuver();
  mWindow->RunModal();
  EXPECT_TRUE(mRoot->IsManeuverOpen());
  EXPECT_EQ(mWindow->ManeuverOrigin(), TViewWindow::kMouseManeuver);
}

// A graph port whose window surfaces are software surfaces.
class TSurfaceGraphPort : public TFakeGraphPort {
public:
  // Memory surfaces of the requested size let a test read back painted pixels without a display.
  TPtr<TSurface> CreateSurface(const TPointT<int>& size) override {
    return TPtr<TSurface>(TMemoryTestSurface::Make(size.mX, size.mY).Get());
  }
};

TEST_F(ViewWindowTest, LockedDocumentPaintsInTheNextFrame) {
  // The port has to be in place before CreateSurface asks for a surface, and it is destroyed at
  // the end so that later tests do not inherit it.
  TGraphPort::CreateInstanceOf<TSurfaceGraphPort>();
  mWindow->Native().SetSize({200, 200});
  mWindow->CreateSurface();
  ASSERT_NE(mWindow->Surface(), nullptr);
  mFrame->Invalidate();
  mWindow->mLocked = true;
  mWindow->Surface()->Lock();
  // While another role holds the document nothing is collected, and the dirty rectangles stay with
  // the frame; clearing them here would lose the repaint.
  EXPECT_TRUE(mWindow->CollectDirtyRects().empty());
  EXPECT_FALSE(mFrame->DirtyRects().empty());
  mWindow->mLocked = false;
  // Nothing was invalidated in between, so the one rectangle is the one held back before.
  // Collecting it also empties the frame's list.
  EXPECT_EQ(mWindow->CollectDirtyRects().size(), 1u);
  EXPECT_TRUE(mFrame->DirtyRects().empty());
  TGraphPort::DestroyInstance();
}

TEST_F(ViewWindowTest, HeldLeftButtonAutoRepeatsKeepingTheCapture) {
  // The press event does not change what the button query answers, so the held state is set
  // separately.
  gViewWindowTestLeftDown = true;
  Mouse(kMouseLeftDown, 20, 20);
  // Take empties the record, so the checks below see only what came after the press.
  mView->Take();
  Frame();
  // The first repeat is not yet due 500 ms after the press; the next step brings the total to 601
  // ms, and it comes.
  AdvanceClock(500);
  Frame();
  EXPECT_EQ(mView->Take(), std::vector<std::string>{});
  AdvanceClock(101);
  Frame();
  // A repeat reaches the view as a release at the pressed point, with no new press recorded. The
  // capture has to survive it, or the real release would have no owner.
  EXPECT_EQ(mView->Take(), std::vector<std::string>{"up 20,20"});
  EXPECT_TRUE(mView->HasMouseCapture());
  // A further frame with the clock standing still adds nothing: repeats follow time, not the
  // number of frames. After the first one, 21 ms are enough for the next.
  Frame();
  EXPECT_EQ(mView->Take(), std::vector<std::string>{});
  AdvanceClock(21);
  Frame();
  EXPECT_EQ(mView->Take(), std::vector<std::string>{"up 20,20"});
  gViewWindowTestLeftDown = false;
  Mouse(kMouseLeftUp, 20, 20);
  EXPECT_FALSE(mView->HasMouseCapture());
  // The middle button never repeats.
  Mouse(kMouseMiddleDown, 20, 20);
  AdvanceClock(2000);
  mView->Take();
  Frame();
  EXPECT_EQ(mView->Take(), std::vector<std::string>{});
}

// Leaves the base class's answer on cloning in place, so its drop hint offers a copy but no clone.
class TCopyContent : public TDragContent {
public:
  explicit TCopyContent(TGuiEventTarget* source) : TDragContent(source, TString(u"test"), {}) {}
};

TEST_F(ViewWindowTest, DragLoopTracksTargetsDropsAndCancels) {
  TPtr<TRecordingView> first = AddView(*mFrame, {120, 10, 30, 30});
  TPtr<TRecordingView> second = AddView(*mFrame, {120, 50, 30, 30});
  first->mAcceptsDrop = true;
  second->mAcceptsDrop = true;
  first->mRecordsHover = true;
  Mouse(kMouseLeftDown, 20, 20);
  // The temporary TPtr is gone at the end of the statement, so the running drag has to hold its
  // own reference for the CurrentDragContent calls below.
  SetCurrentDragContent(TPtr<TDragContent>(new TCopyContent(mView.Get())).Get());
  Mouse(kMouseMove, 130, 20);
  // The cursor tells the state of the drag: 3 over a target that accepts the move, 7 where nothing
  // accepts it, and 0 once the drag is over.
  EXPECT_EQ(TCursor::ShownCursor(), 3);
  EXPECT_EQ(CurrentDragContent()->CurrentTarget(), first.Get());
  Mouse(kMouseMove, 130, 60);
  EXPECT_EQ(CurrentDragContent()->CurrentTarget(), second.Get());
  // The old target hears of the leave with the pointer's new position, (130, 60), which lies
  // outside it.
  EXPECT_EQ(first->Take(), std::vector<std::string>{"dragLeave 130,60"});
  Mouse(kMouseMove, 20, 150);
  EXPECT_EQ(TCursor::ShownCursor(), 7);
  // A release over no target cancels the drag.
  Mouse(kMouseLeftUp, 20, 150);
  EXPECT_FALSE(IsDragAndDropRunning());
  EXPECT_EQ(TCursor::ShownCursor(), 0);
  // Escape during a drag cancels it on its release and reaches no view.
  Mouse(kMouseLeftDown, 20, 20);
  SetCurrentDragContent(TPtr<TDragContent>(new TCopyContent(mView.Get())).Get());
  Key(91, 0);
  // The press of the key alone must leave the drag running; the cancel belongs to the release.
  EXPECT_TRUE(IsDragAndDropRunning());
  Key(91, 1);
  EXPECT_FALSE(IsDragAndDropRunning());
  // Deactivating the window cancels a drag too.
  Mouse(kMouseLeftDown, 20, 20);
  SetCurrentDragContent(TPtr<TDragContent>(new TCopyContent(mView.Get())).Get());
  mWindow->OnFocusLost(nullptr);
  EXPECT_FALSE(IsDragAndDropRunning());
  // Nothing emptied the source view's record during the test, so the list covers all three drags.
  // The search therefore asks only that a dragEnded with point 0,0 is among them.
  const std::vector<std::string> events = mView->Take();
  EXPECT_NE(std::find(events.begin(), events.end(), "dragEnded 0,0"), events.end());
}

TEST_F(ViewWindowTest, DropHintNamesWhatTheContentAllows) {
  class TCloneContent : public TDragContent {
  public:
    explicit TCloneContent(TGuiEventTarget* source) : TDragContent(source, TString(u"test"), {}) {}
    // This one answer separates the two contents, and it alone adds the Control/Shift part to the
    // hint.
    bool AllowsClone() const override { return true; }
  };
  TPtr<TRecordingView> target = AddView(*mFrame, {120, 10, 30, 30});
  target->mAcceptsDrop = true;
  TPtr<TDragContent> copy = new TCopyContent(mView.Get());
  TPtr<TDragContent> clone = new TCloneContent(mView.Get());
  EXPECT_EQ(Utf8(TMouseEventHandler::DropHintFor(copy.Get(), target.Get(), kDragCopy)),
            "Hold down modifiers: Control to copy, instead of moving.");
  EXPECT_EQ(Utf8(TMouseEventHandler::DropHintFor(clone.Get(), target.Get(), kDragClone)),
            "Hold down modifiers: Control to copy, Control/Shift to clone, instead of moving.");
  // A target that refuses the content gets an empty hint, whatever the content allows.
  target->mAcceptsDrop = false;
  EXPECT_EQ(Utf8(TMouseEventHandler::DropHintFor(copy.Get(), target.Get(), kDragCopy)), "");
}

// Looks for the owner of a view inside a transient popup: the search must pass over the popup and
// return its parent, so that whatever the item opens does not hang on a window about to close.
TEST_F(ViewWindowTest, OwnerOfAViewInAPopupIsTheWindowBelowIt) {
  TPtr<TTestViewWindow> popup = new TTestViewWindow(mWindow.Get(), TWindow::kPopupList);
  popup->SetTransient(true);
  TPtr<TMainFrameView> popupFrame = new TMainFrameView();
  popup->SetMainFrameView(popupFrame.Get());
  popupFrame->SetSize(50, 50);
  TPtr<TView> item = AddView<TView>(*popupFrame, {0, 0, 10, 10});
  EXPECT_EQ(OwnerWindowOf(item.Get()), mWindow.Get());
  popup->SetMainFrameView(nullptr);
  popup->DestroyNativeWindow();
}

TEST_F(ViewWindowTest, ShiftAloneUpdatesEveryVisibleViewsState) {
  TPtr<TRecordingView> other = AddView(*mFrame, {120, 10, 30, 30});
  // Neither view has been given the focus or the pointer, yet both learn of the new modifier
  // state, and the second exactly once. A modifier key also must not start the key repeat.
  Key(105, 0, false, TKeyboardKey::kShiftModifier);
  EXPECT_EQ(mView->ModifierState(), TKeyboardKey::kShiftModifier);
  EXPECT_EQ(other->mStateChanges, 1);
  EXPECT_FALSE(mWindow->KeyboardHandler()->IsRepeating());
  // The release carries modifiers 0, and that value is what the views take over.
  Key(105, 1, false, 0);
  EXPECT_EQ(other->ModifierState(), 0);
}

}  // namespace

namespace {

// A drop target that writes its drag calls into a journal shared by the targets of a test.
class TJournalTarget : public TRecordingView {
public:
  // The journal is kept by reference and has to outlive the target; the test declares it before
  // the targets for that reason.
  TJournalTarget(std::vector<std::string>& journal, std::string name) : mJournal(journal), mName(std::move(name)) {}
  void OnDragEnter(int x, int y, TDragContent*) override { mJournal.push_back(mName + " enter"); }
  void OnDragLeave(int x, int y, TDragContent*) override { mJournal.push_back(mName + " leave"); }
  // Accepts a move in any case plus one chosen operation. Setting mAcceptedOperation to kDragMove
  // therefore leaves moves alone, and a test can change it in the middle of a drag.
  bool AcceptsDrop(int x, int y, TDragContent* content, int operation) override {
    return operation == kDragMove || operation == mAcceptedOperation;
  }
  int mAcceptedOperation = kDragCopy;

private:
  std::vector<std::string>& mJournal;
  std::string mName;
};

class TCloneableContent : public TDragContent {
public:
  explicit TCloneableContent(TGuiEventTarget* source) : TDragContent(source, TString(u"test"), {}) {}
  bool AllowsClone() const override { return mClone; }
  // Can be switched while the drag is running, so one drag can be seen both with and without
  // cloning.
  bool mClone = false;
};

// Adds a keyboard device and the keyboard handler to the window fixture, so that modifiers can be
// held as device state instead of being passed in events.
class DragModifierTest : public ViewWindowTest {
protected:
  static constexpr uint32_t kHandle = 9;
  void SetUp() override {
    ViewWindowTest::SetUp();
    mDevice = std::make_unique<TFakeKeyboardDevice>();
    TWinKeyboardHandler::CreateInstance();
    mEntry = {mWindow.Get(), kHandle, false};
    TWinKeyboardHandler::Instance()->AddWindow(mEntry);
    // The focused handle has to equal the one in mEntry, which ties the device's keys to this
    // window.
    mDevice->mFocus = kHandle;
    // Drops messages left from the setup, so a test reads only its own.
    TakeStatusMessages();
  }
  void TearDown() override {
    // The handler goes first because it was created on top of the device, and both go before the
    // window that mEntry points to.
    TWinKeyboardHandler::DestroyInstance();
    mDevice.reset();
    ViewWindowTest::TearDown();
  }
  // Sets the byte of one key, 0x80 for down and 0 for up. The scan code is used as the index
  // unchecked, so it must lie within the state table.
  void Hold(int32_t scanCode, bool down) { mDevice->mState[size_t(scanCode)] = down ? 0x80 : 0; }

  std::unique_ptr<TFakeKeyboardDevice> mDevice;
  TWinKeyboardHandler::TWindowEntry mEntry;
};

TEST_F(DragModifierTest, ModifiersChooseTheOperationCursorAndHint) {
  std::vector<std::string> journal;
  TPtr<TJournalTarget> first = new TJournalTarget(journal, "first");
  first->SetPosition(120, 10);
  first->SetSize(30, 30);
  mFrame->InsertChild(first.Get(), mFrame->ChildCount());
  TPtr<TJournalTarget> second = new TJournalTarget(journal, "second");
  second->SetPosition(120, 50);
  second->SetSize(30, 30);
  second->mAcceptedOperation = kDragMove;
  mFrame->InsertChild(second.Get(), mFrame->ChildCount());
  Mouse(kMouseLeftDown, 20, 20);
  TPtr<TCloneableContent> content = new TCloneableContent(mView.Get());
  SetCurrentDragContent(content.Get());
  // Mouse events here carry no modifiers, so the copy operation can come only from the device
  // state. Copying shows cursor 4, where the plain move in the earlier test showed 3.
  Hold(kScanLControl, true);
  Mouse(kMouseMove, 130, 20);
  EXPECT_EQ(mWindow->MouseHandler()->DragOperation(), kDragCopy);
  EXPECT_EQ(TCursor::ShownCursor(), 4);
  const auto status = TakeStatusMessages();
  // Guards the back() calls below, which need at least one message.
  ASSERT_FALSE(status.empty());
  EXPECT_EQ(status.back().mText, "Hold down modifiers: Control to copy, instead of moving.");
  EXPECT_EQ(status.back().mSeverity, 0);
  // Control and Shift with cloning allowed: clone, cursor 6 (the target accepts only copies).
  content->mClone = true;
  Hold(kScanLShift, true);
  Mouse(kMouseMove, 131, 20);
  EXPECT_EQ(mWindow->MouseHandler()->DragOperation(), kDragClone);
  EXPECT_EQ(TCursor::ShownCursor(), 7);
  // Up to here the target took only copies and moves, so the clone was refused with cursor 7.
  // Accepting it turns the cursor to 6 on the next move, though the operation itself stays the
  // same.
  first->mAcceptedOperation = kDragClone;
  Mouse(kMouseMove, 132, 20);
  EXPECT_EQ(TCursor::ShownCursor(), 6);
  // The new target hears of the drag before the old one hears it left.
  journal.clear();
  second->mAcceptedOperation = kDragClone;
  Mouse(kMouseMove, 130, 60);
  EXPECT_EQ(journal, (std::vector<std::string>{"second enter", "first leave"}));
  // Once the second target refuses a clone: cursor 7, and the release cancels.
  second->mAcceptedOperation = kDragCopy;
  Mouse(kMouseMove, 131, 60);
  EXPECT_EQ(TCursor::ShownCursor(), 7);
  Mouse(kMouseLeftUp, 131, 60);
  EXPECT_FALSE(IsDragAndDropRunning());
  EXPECT_EQ(journal.back(), "second leave");
  Hold(kScanLControl, false);
  Hold(kScanLShift, false);
}

}  // namespace

namespace {

class TKeyRecordingView : public TFocusRootView {
public:
  // Writes one entry per call, such as "65 up repeat" for code 65, and reports the key as handled.
  bool OnKeyDown(const TKeyboardKey& key, int released, int repeat) override {
    mKeys.push_back(std::to_string(key.KeyCode()) + (released ? " up" : " down") + (repeat ? " repeat" : ""));
    return true;
  }
  std::vector<std::string> mKeys;
};

using KeyRepeatTest = DragModifierTest;

TEST_F(KeyRepeatTest, HeldKeyRepeatsAndAStaleKeyIsReleasedAfterSixtyFrames) {
  mWindow->Native().mHasFocus = true;
  TPtr<TKeyRecordingView> field = AddView<TKeyRecordingView>(*mFrame, {120, 120, 40, 40});
  field->TakeFocus();
  // The code is derived from the scan code so that the key event and the device byte speak of the
  // same key; otherwise the held key would look released to the handler.
  const int32_t code = KeyCodeForScanCode(kScanA);
  ASSERT_GT(code, 0);
  Hold(kScanA, true);
  Key(code, 0);
  Frame();
  // 200 ms after the press there is no repeat yet; 51 ms more, 251 in all, bring the first one.
  AdvanceClock(200);
  Frame();
  EXPECT_EQ(field->mKeys, std::vector<std::string>{std::to_string(code) + " down"});
  field->mKeys.clear();
  AdvanceClock(51);
  Frame();
  EXPECT_TRUE(mWindow->KeyboardHandler()->IsRepeating());
  // One repeat is a release followed by a press, both flagged as repeats, so the key ends up down
  // again.
  EXPECT_EQ(field->mKeys, (std::vector<std::string>{std::to_string(code) + " up repeat",
                                                    std::to_string(code) + " down repeat"}));
  field->mKeys.clear();
  // After the first repeat the gap is shorter: nothing at 30 ms, a further pair at 41.
  AdvanceClock(30);
  Frame();
  EXPECT_TRUE(field->mKeys.empty());
  AdvanceClock(11);
  Frame();
  EXPECT_EQ(field->mKeys.size(), 2u);
  // The key went up without its release reaching the window: 60 differing frames release it.
  Hold(kScanA, false);
  field->mKeys.clear();
  // The clock stands still, so no repeat can fall due and only the count of frames matters. Frame
  // 59 still yields nothing, and frame 60 brings one release without the repeat flag.
  for (int frame = 0; frame < 59; ++frame) {
    Frame();
  }
  EXPECT_TRUE(field->mKeys.empty());
  Frame();
  EXPECT_EQ(field->mKeys, std::vector<std::string>{std::to_string(code) + " up"});
  // The repeats and the synthetic release form one maneuver with the press.
  EXPECT_EQ(mRoot->mBegun, 1);
}

}  // namespace

namespace {

class TWindowFindingApplication : public TApplication {
public:
  // Sets the inherited main window directly, so the application need not be started. The pointer
  // has to be cleared before that window is destroyed.
  void SetMain(TWindow* window) { mMainWindow = window; }
};

TEST_F(ViewWindowTest, DefaultParentIsTheInnermostDialogAndTopmostHoldsTheFocus) {
  // The fixture's own dialog already exists, but without an application and its main window there
  // is no default parent.
  EXPECT_EQ(DefaultParentWindow(), nullptr);
  TPtr<TWindowFindingApplication> application = new TWindowFindingApplication();
  TPtr<TTestViewWindow> main = new TTestViewWindow(nullptr, TWindow::kMainWindow);
  application->SetMain(main.Get());
  EXPECT_EQ(DefaultParentWindow(), main.Get());
  TPtr<TTestViewWindow> dialog = new TTestViewWindow(main.Get(), TWindow::kDialog);
  TPtr<TTestViewWindow> inner = new TTestViewWindow(dialog.Get(), TWindow::kModalDialog);
  EXPECT_EQ(DefaultParentWindow(), inner.Get());
  // The default parent follows the chain of child dialogs, main to dialog to inner, while the
  // topmost dialog is found by native focus, which no dialog holds yet.
  EXPECT_EQ(TopmostDialog(), nullptr);
  inner->Native().mHasFocus = true;
  EXPECT_EQ(TopmostDialog(), inner.Get());
  // The TPtr still keeps the object alive; losing the native window is enough to drop it from the
  // chain.
  inner->DestroyNativeWindow();
  EXPECT_EQ(DefaultParentWindow(), dialog.Get());
  dialog->DestroyNativeWindow();
  application->SetMain(nullptr);
  main->DestroyNativeWindow();
}

}  // namespace

namespace {

class TTextTakingView : public TFocusRootView {
public:
  bool AcceptsInputMethodText() const override { return true; }
  // Offsets the caret from the view's absolute position: a field at (120, 120) answers (127, 140).
  TPointT<int> InputMethodPosition() const override { return {AbsolutePosition().mX + 7, AbsolutePosition().mY + 20}; }
  void InsertInputMethodText(const TString& text) override { mText += text; }
  TString mText;
};

TEST_F(ViewWindowTest, FocusedTextViewTakesInputMethodTextAndSwitchesRawKeysOff) {
  TPtr<TTextTakingView> field = AddView<TTextTakingView>(*mFrame, {120, 120, 40, 18});
  EXPECT_TRUE(mWindow->UsesRawKeys());
  // With no text view focused, the text is dropped rather than given to some other view.
  mWindow->InsertTextIntoFocusedField(TString(u"x"));
  EXPECT_TRUE(field->mText.IsEmpty());
  field->TakeFocus();
  EXPECT_FALSE(mWindow->UsesRawKeys());
  EXPECT_EQ(mWindow->TextCaretPosition(), TPointT<int>(127, 140));
  mWindow->InsertTextIntoFocusedField(TString(u"ab"));
  EXPECT_EQ(Utf8(field->mText), "ab");
  // The frame takes no input method text, so raw keys come back and the caret position falls back
  // to (0, 0).
  mFrame->TakeFocus();
  EXPECT_TRUE(mWindow->UsesRawKeys());
  EXPECT_EQ(mWindow->TextCaretPosition(), TPointT<int>(0, 0));
}

}  // namespace

namespace {

// A window system that only answers which window the pointer is over.
class TPointerOverSystem : public TNativeWindowSystem {
public:
  TWindowImpl* CreateWindowImpl(TWindow& owner) override { return new TFakeWindowImpl(owner); }
  // Returns a borrowed pointer that the fixture sets to its window's native side.
  TWindowImpl* WindowImplUnderPointer() override { return mUnder; }
  TWindowImpl* mUnder = nullptr;
};

class TRecordingTooltip : public TTooltipPresenter {
public:
  void ShowTooltip(TView* target, const TString& text, const TPointT<int>& point) override {
    mTarget = target;
    mText = text;
    mShown = true;
    mLog.push_back("show " + text.ToStdString(TString::kEncodingUtf8));
  }
  // Clears the target but keeps the text, so whether a tooltip is open has to be read from mShown.
  void CloseTooltip() override {
    mShown = false;
    mTarget = nullptr;
    mLog.push_back("close");
  }
  bool IsTooltipShown() const override { return mShown; }
  TView* TooltipTarget() const override { return mTarget; }
  TString TooltipText() const override { return mText; }
  TWindow* TooltipWindow() const override { return nullptr; }

  bool mShown = false;
  TView* mTarget = nullptr;
  TString mText;
  std::vector<std::string> mLog;
};

class TooltipTest : public ViewWindowTest {
protected:
  // The system and the presenter are members installed by address, so TearDown has to uninstall
  // both before the fixture dies. The pointer counts as over this window, and the window as
  // focused.
  void SetUp() override {
    ViewWindowTest::SetUp();
    InstallNativeWindowSystem(&mSystem);
    InstallTooltipPresenter(&mTooltip);
    mSystem.mUnder = mWindow->NativeWindow();
    mWindow->Native().mHasFocus = true;
  }
  void TearDown() override {
    InstallTooltipPresenter(nullptr);
    InstallNativeWindowSystem(nullptr);
    ViewWindowTest::TearDown();
  }
  TPointerOverSystem mSystem;
  TRecordingTooltip mTooltip;
};

TEST_F(TooltipTest, OpensAfterRestAtOnceForANeighbourAndNotOverAClickedView) {
  TPtr<TRecordingView> left = AddView(*mFrame, {120, 120, 30, 30});
  TPtr<TRecordingView> right = AddView(*mFrame, {150, 120, 30, 30});
  left->SetTooltip(TString(u"Left"));
  right->SetTooltip(TString(u"Right"));
  Mouse(kMouseMove, 130, 130);
  // 700 ms of rest show nothing; 51 more pass the delay.
  AdvanceClock(700);
  Frame();
  EXPECT_TRUE(mTooltip.mLog.empty());
  AdvanceClock(51);
  Frame();
  EXPECT_EQ(mTooltip.mLog, std::vector<std::string>{"show Left"});
  // The neighbour within 250 ms of the last showing: at once.
  Mouse(kMouseMove, 160, 130);
  AdvanceClock(100);
  Frame();
  // The old tooltip is closed before the new one opens, so two are not up at once.
  EXPECT_EQ(mTooltip.mLog, (std::vector<std::string>{"show Left", "close", "show Right"}));
  // A click hides it, and it stays hidden over the clicked view.
  Mouse(kMouseLeftDown, 160, 130);
  Mouse(kMouseLeftUp, 160, 130);
  EXPECT_FALSE(mTooltip.mShown);
  AdvanceClock(2000);
  Frame();
  EXPECT_FALSE(mTooltip.mShown);
  // Leaving and entering again makes it possible again.
  Mouse(kMouseMove, 130, 130);
  Mouse(kMouseMove, 161, 131);
  AdvanceClock(800);
  Frame();
  EXPECT_TRUE(mTooltip.mShown);
  EXPECT_EQ(mTooltip.mTarget, right.Get());
}

}  // namespace

namespace {

TEST_F(ViewWindowTest, OpeningAndClosingAModalDialogRepaintsTheWindowBehindDimmedAndBack) {
  TGraphPort::CreateInstanceOf<TSurfaceGraphPort>();
  TGraphPortPrefs::Instance()->mVisualEffects.SetValue(true);
  mWindow->Native().SetSize({200, 200});
  mView->mFill = true;
  mView->mColour = {250, 250, 250};
  mWindow->Redraw();
  ASSERT_NE(mWindow->Surface(), nullptr);
  EXPECT_EQ(mWindow->Surface()->GetPixel({50, 50}), TColor(250, 250, 250));
  TPtr<TTestViewWindow> dialog = new TTestViewWindow(mWindow.Get(), TWindow::kModalDialog);
  // No redraw is asked for: creating the modal dialog alone has to repaint the window behind it,
  // taking red from 250 to below 200. Destroying the dialog brings the full colour back in the
  // same way.
  EXPECT_LT(mWindow->Surface()->GetPixel({50, 50}).mRed, 200);
  dialog->DestroyNativeWindow();
  EXPECT_EQ(mWindow->Surface()->GetPixel({50, 50}), TColor(250, 250, 250));
  TGraphPort::DestroyInstance();
}

}  // namespace
