/*
 * Sends key, mouse and application events to small trees of recording windows and checks who
 * receives them, who may be activated and what closing does. The windows of a test write into one
 * journal owned by the fixture, so an expectation also fixes the order between windows; Take
 * empties it, and each comparison covers only what happened since the last one. No test flushes
 * the queue, so SendEvent has to deliver before it returns. Parents are declared before their
 * children, and the pointers are therefore released children first.
 */
#include "app/events/ApplicationEvents.h"
#include "app/graphics/port/GraphPortPrefs.h"
#include "app/keyboard/KeyboardBindings.h"
#include "app/windows/Cursor.h"
#include "app/windows/Window.h"
#include "base/text/ReadableException.h"
#include "tests/app/WindowTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Lives outside the fixture because the cursor's button query is a plain function that cannot
// reach a test object. SetUp clears it, since a test may end with the button still held.
bool gRoutingPrimaryHeld = false;
bool RoutingButtonQuery(TCursor::TButton button) { return button == TCursor::kPrimaryButton && gRoutingPrimaryHeld; }

class WindowRoutingTest : public AppFrameworkTest {
protected:
  void SetUp() override {
    AppFrameworkTest::SetUp();
    StartWindowing();
    gRoutingPrimaryHeld = false;
    TCursor::InstallButtonQuery(&RoutingButtonQuery);
  }
  void TearDown() override {
    // Removes the query before the base tears down, so that the function does not stay installed
    // for tests outside this fixture.
    TCursor::InstallButtonQuery(nullptr);
    AppFrameworkTest::TearDown();
  }

  TPtr<TRecordingWindow> Make(TWindow* parent, TWindow::TKind kind, const std::string& name) {
    return TPtr<TRecordingWindow>(new TRecordingWindow(parent, kind, mJournal, name));
  }
  void SendKey(TWindow* target) {
    TApplicationEventQueue::Instance()->SendEvent(new TKeyboardEvent(TKeyboardKey(1, 0, 0), 0, false, target));
  }
  // The default position shows up in the journal as "5,6", which tells a routed event from the
  // move to -1,-1 that a window gets when the mouse leaves it.
  void SendMouse(int type, TWindow* target, TPointT<int> position = {5, 6}) {
    TApplicationEventQueue::Instance()->SendEvent(new TMouseEvent(type, position, false, target));
  }
  TWindowJournal Take() { return std::exchange(mJournal, {}); }

  TWindowJournal mJournal;
};

TEST_F(WindowRoutingTest, KeysOfAWindowThatForwardsThemReachOnlyItsParent) {
  const TPtr<TRecordingWindow> main = Make(nullptr, TWindow::kMainWindow, "main");
  const TPtr<TRecordingWindow> dialog = Make(main.Get(), TWindow::kDialog, "dialog");
  const TPtr<TRecordingWindow> popup = Make(dialog.Get(), TWindow::kPopupList, "popup");

  SendKey(dialog.Get());
  EXPECT_EQ(Take(), (TWindowJournal{"dialog key"}));

  popup->SetForwardsKeysToParent(true);
  SendKey(popup.Get());
  EXPECT_EQ(Take(), (TWindowJournal{"dialog key"})) << "the parent, not the main window nor the list";

  // Only the flag changes; the dialog keeps its native window and its place as the popup's parent.
  // Forwarding must look at visibility and must not fall back to main.
  dialog->Native().ShownFlag() = false;
  SendKey(popup.Get());
  EXPECT_EQ(Take(), TWindowJournal{}) << "a hidden parent takes nothing";
  SendKey(nullptr);
  EXPECT_EQ(Take(), TWindowJournal{});
}

TEST_F(WindowRoutingTest, AReleaseThatClosesAMenuGoesNoFurther) {
  const TPtr<TRecordingWindow> main = Make(nullptr, TWindow::kMainWindow, "main");
  const TPtr<TRecordingWindow> menu = Make(main.Get(), TWindow::kPopupList, "menu");

  SendMouse(kMouseLeftUp, main.Get());
  // The journal lacks a "main mouse" entry: the release was used up by closing the menu. The menu
  // reports its closing before main hears of it.
  EXPECT_EQ(Take(), (TWindowJournal{"menu closed", "main closing popups"}));
  EXPECT_FALSE(menu->HasNativeWindow());
  EXPECT_TRUE(main->Children().empty()) << "a destroyed list leaves its parent";

  SendMouse(kMouseLeftUp, main.Get());
  EXPECT_EQ(Take(), (TWindowJournal{"main mouse 4 5,6"})) << "with nothing left to close the release is the window's";

  // A repeated release (a held button) closes nothing.
  const TPtr<TRecordingWindow> second = Make(main.Get(), TWindow::kPopupList, "second");
  TApplicationEventQueue::Instance()->SendEvent(new TMouseEvent(kMouseLeftUp, {1, 1}, true, main.Get()));
  EXPECT_TRUE(second->HasNativeWindow());
}

TEST_F(WindowRoutingTest, AModalDialogTakesTheMouseFromItsOwner) {
  const TPtr<TRecordingWindow> main = Make(nullptr, TWindow::kMainWindow, "main");
  const TPtr<TRecordingWindow> modal = Make(main.Get(), TWindow::kModalDialog, "modal");
  const TPtr<TRecordingWindow> list = Make(modal.Get(), TWindow::kPopupList, "list");

  struct TCase {
    TWindow* mTarget;
    int mType;
    bool mAccepted;
  };
  // The modal dialog shuts out its owner, but not itself or its own list. A press beside the open
  // list still reaches the dialog.
  const TCase cases[] = {
      {main.Get(), kMouseLeftDown, false},
      {modal.Get(), kMouseLeftDown, true},  // the dialog keeps the mouse beside its list
      {modal.Get(), kMouseMove, true},        // a plain move over the list's owner passes
      {list.Get(), kMouseLeftDown, true},
  };
  for (const TCase& testCase : cases) {
    const TMouseEvent event(testCase.mType, {0, 0}, false, testCase.mTarget);
    EXPECT_EQ(testCase.mTarget->AcceptsMouseEvent(event), testCase.mAccepted)
        << static_cast<TRecordingWindow*>(testCase.mTarget)->Serial() << " type " << testCase.mType;
  }
  // The event is addressed to main, so modal refuses it even though it is the window that
  // currently takes the mouse.
  const TMouseEvent elsewhere(kMouseLeftDown, {0, 0}, false, main.Get());
  EXPECT_FALSE(modal->AcceptsMouseEvent(elsewhere)) << "only events addressed to the window";

  list->DestroyNativeWindow();
  const TMouseEvent click(kMouseLeftDown, {0, 0}, false, modal.Get());
  EXPECT_TRUE(modal->AcceptsMouseEvent(click));
  const TMouseEvent ownerMove(kMouseMove, {0, 0}, false, main.Get());
  EXPECT_FALSE(main->AcceptsMouseEvent(ownerMove)) << "no list open: the owner's moves pass too";
  // Drops what destroying the list wrote, so that the empty journal below speaks for the press
  // alone.
  Take();
  SendMouse(kMouseLeftDown, main.Get());
  EXPECT_EQ(Take(), TWindowJournal{});
}

TEST_F(WindowRoutingTest, AWindowLearnsThatTheMouseLeftItUnlessAButtonIsHeld) {
  const TPtr<TRecordingWindow> a = Make(nullptr, TWindow::kMainWindow, "a");
  const TPtr<TRecordingWindow> b = Make(nullptr, TWindow::kDialog, "b");

  SendMouse(kMouseMove, a.Get());
  Take();
  SendMouse(kMouseMove, b.Get());
  // The first move to b makes two entries: a learns by a move to -1,-1 that the mouse is gone,
  // then b gets the real one. The next move stays within b and makes one.
  EXPECT_EQ(Take(), (TWindowJournal{"a mouse 0 -1,-1", "b mouse 0 5,6"}));
  SendMouse(kMouseMove, b.Get());
  EXPECT_EQ(Take(), (TWindowJournal{"b mouse 0 5,6"}));
  EXPECT_EQ(TWindow::MouseWindow(), b.Get());

  gRoutingPrimaryHeld = true;
  SendMouse(kMouseMove, a.Get());
  EXPECT_EQ(Take(), (TWindowJournal{"a mouse 0 5,6"})) << "a drag does not leave the window it began in";
  // While the button is held the move is delivered to a, but b stays the window the mouse is in.
  // It therefore gets no leaving move.
  EXPECT_EQ(TWindow::MouseWindow(), b.Get());
}

TEST_F(WindowRoutingTest, ApplicationEventsReachEveryWindow) {
  struct TAppWindow : TRecordingWindow {
    using TRecordingWindow::TRecordingWindow;
    void OnAppActivated() override { ++mActivated; }
    void OnClipboardChanged() override { ++mClipboard; }
    int mActivated = 0;
    int mClipboard = 0;
  };
  const TPtr<TAppWindow> a(new TAppWindow(nullptr, TWindow::kMainWindow, mJournal, "a"));
  const TPtr<TAppWindow> b(new TAppWindow(nullptr, TWindow::kDialog, mJournal, "b"));
  TApplicationEventQueue::Instance()->SendEvent(new TAppActivatedEvent());
  TApplicationEventQueue::Instance()->SendEvent(new TClipboardContentChangedEvent());
  // Application events name no target window, so both windows must count them although neither is
  // the other's parent.
  EXPECT_EQ(a->mActivated + b->mActivated, 2);
  EXPECT_EQ(a->mClipboard + b->mClipboard, 2);
}

TEST_F(WindowRoutingTest, ActivationAndDimmingFollowTheModalDialog) {
  const TPtr<TRecordingWindow> main = Make(nullptr, TWindow::kMainWindow, "main");
  const TPtr<TRecordingWindow> tip = Make(main.Get(), TWindow::kTransientWindow, "tip");
  EXPECT_TRUE(main->CanActivate());
  EXPECT_FALSE(tip->CanActivate()) << "a transient window never";

  const TPtr<TRecordingWindow> modal = Make(main.Get(), TWindow::kModalDialog, "modal");
  const TPtr<TRecordingWindow> list = Make(modal.Get(), TWindow::kPopupList, "list");
  // While modal is visible, neither its owner nor any list may be activated, whether the list
  // belongs to modal or to main. Once both lists are destroyed modal still can be, and hiding it
  // frees main.
  EXPECT_FALSE(main->CanActivate()) << "the owner of a visible modal dialog";
  EXPECT_TRUE(modal->CanActivate());
  EXPECT_FALSE(list->CanActivate()) << "a list of the modal dialog leaves the activation to the dialog";
  const TPtr<TRecordingWindow> ownerList = Make(main.Get(), TWindow::kPopupList, "owner list");
  EXPECT_FALSE(ownerList->CanActivate()) << "a list beside the modal dialog";
  list->DestroyNativeWindow();
  ownerList->DestroyNativeWindow();
  EXPECT_TRUE(modal->CanActivate());
  modal->Native().ShownFlag() = false;
  EXPECT_TRUE(main->CanActivate()) << "a hidden modal dialog blocks nothing";
  // The dimming below depends on a visible modal dialog, so it is shown again first.
  modal->Native().ShownFlag() = true;

  TGraphPortPrefs::Instance()->mVisualEffects = true;
  // With visual effects on, windows outside the modal dialog are dimmed to 0.6 and the dialog
  // itself stays at 1.0. With effects off the factor is 1.0 even for the blocked owner.
  EXPECT_FLOAT_EQ(main->DimFactor(), 0.6f);
  EXPECT_FLOAT_EQ(modal->DimFactor(), 1.0f);
  EXPECT_FLOAT_EQ(tip->DimFactor(), 0.6f) << "a tooltip of the owner dims with it";
  TGraphPortPrefs::Instance()->mVisualEffects = false;
  EXPECT_FLOAT_EQ(main->DimFactor(), 1.0f);
}

TEST_F(WindowRoutingTest, ClosingRequestsAskTheWindowFirst) {
  // Lets a test answer the two questions of a close request separately and counts how often the
  // second is put.
  struct TClosingWindow : TRecordingWindow {
    using TRecordingWindow::TRecordingWindow;
    bool AcceptsCloseRequest() override { return mAccepts; }
    bool CanClose(bool force) override {
      ++mAsked;
      return mCanClose;
    }
    bool mAccepts = true;
    bool mCanClose = true;
    int mAsked = 0;
  };
  const TPtr<TRecordingWindow> main = Make(nullptr, TWindow::kMainWindow, "main");
  const TPtr<TClosingWindow> dialog(new TClosingWindow(main.Get(), TWindow::kDialog, mJournal, "dialog"));

  dialog->mAccepts = false;
  EXPECT_FALSE(dialog->RequestClose());
  EXPECT_EQ(dialog->mAsked, 0) << "a refused request does not reach CanClose";
  dialog->mAccepts = true;
  dialog->mCanClose = false;
  EXPECT_FALSE(dialog->RequestClose());
  EXPECT_TRUE(dialog->HasNativeWindow());

  dialog->Native().HideOnCloseFlag() = true;
  Take();
  // mCanClose is still false here, yet the window hides: hiding does not need that consent. The
  // result is false because the window was not closed and still exists.
  EXPECT_FALSE(dialog->RequestClose());
  EXPECT_EQ(Take(), (TWindowJournal{"dialog closed"})) << "hidden: closed once per hide";
  EXPECT_FALSE(dialog->IsVisible());

  dialog->Native().HideOnCloseFlag() = false;
  dialog->mCanClose = true;
  // Kept before closing, because Serial() gives -1 afterwards and the lookup below needs the old
  // number.
  const int32_t serial = dialog->Serial();
  EXPECT_EQ(TWindow::WindowWithSerial(serial), dialog.Get());
  EXPECT_TRUE(dialog->RequestClose());
  EXPECT_FALSE(dialog->IsOpen());
  EXPECT_EQ(dialog->Serial(), -1);
  EXPECT_EQ(TWindow::WindowWithSerial(serial), nullptr);
  EXPECT_TRUE(main->Children().empty());
  EXPECT_FALSE(dialog->RequestClose()) << "nothing left to close";
}

TEST_F(WindowRoutingTest, ClosingChildrenByKind) {
  const TPtr<TRecordingWindow> main = Make(nullptr, TWindow::kMainWindow, "main");
  const TPtr<TRecordingWindow> dialog = Make(main.Get(), TWindow::kDialog, "dialog");
  const TPtr<TRecordingWindow> list = Make(main.Get(), TWindow::kPopupList, "list");
  const TPtr<TRecordingWindow> tip = Make(main.Get(), TWindow::kTransientWindow, "tip");
  main->CloseChildWindowsOfKind(TWindow::kTransientWindow);
  // Only the tip was of the given kind; the dialog and the list remain.
  EXPECT_EQ(main->Children().size(), 2u);
  EXPECT_FALSE(tip->HasNativeWindow());
  main->CloseAllChildWindows();
  EXPECT_TRUE(main->Children().empty());
  EXPECT_FALSE(dialog->HasNativeWindow());
  EXPECT_FALSE(list->HasNativeWindow());
}

TEST_F(WindowRoutingTest, ClosingAWindowHandsTheActivationToThePendingModalDialog) {
  const TPtr<TRecordingWindow> main = Make(nullptr, TWindow::kMainWindow, "main");
  const TPtr<TRecordingWindow> modal = Make(main.Get(), TWindow::kModalDialog, "modal");
  const TPtr<TRecordingWindow> palette = Make(main.Get(), TWindow::kDialog, "palette");
  // The palette's parent is main, but main is blocked by the open modal dialog. The activation
  // goes to modal instead, and main gets it only once modal is destroyed too.
  palette->DestroyNativeWindow();
  EXPECT_EQ(modal->Native().mActivations, 1);
  EXPECT_EQ(main->Native().mActivations, 0);
  modal->DestroyNativeWindow();
  EXPECT_EQ(main->Native().mActivations, 1) << "then the parent";
}

TEST_F(WindowRoutingTest, AFailingNativeWindowLeavesNoTrace) {
  struct TRefusedWindow : TWindowWithFakeNative {
    // Stands in for the creation of the native window and throws from within the constructor. No
    // destructor of TRefusedWindow runs then, so what was registered up to that point must be
    // undone on the way out.
    static TWindowImpl* Refuse(TWindow&) { throw TReadableException(TString(u"CreateWindow failed (Error: no)!")); }
    TRefusedWindow(TWindow* parent) : TWindowWithFakeNative(parent, kDialog, &Refuse) {}
  };
  const TPtr<TRecordingWindow> main = Make(nullptr, TWindow::kMainWindow, "main");
  const size_t windows = TWindow::AllWindows().size();
  // The probe is a temporary and is gone at the end of this statement. It reveals the latest
  // serial, so one more is the number the refused window would take.
  const int32_t nextSerial = Make(nullptr, TWindow::kDialog, "probe")->Serial() + 1;

  EXPECT_THROW(new TRefusedWindow(main.Get()), TReadableException);
  EXPECT_TRUE(main->Children().empty());
  EXPECT_EQ(TWindow::AllWindows().size(), windows);
  EXPECT_EQ(TWindow::WindowWithSerial(nextSerial), nullptr);
  // The listeners are whole again: an event reaches the main window.
  SendKey(main.Get());
  EXPECT_EQ(Take(), (TWindowJournal{"main key"}));
}

TEST_F(WindowRoutingTest, ResetKeyBindingsKeepsOnlyTheNoteKeysFlag) {
  const TPtr<TRecordingWindow> main = Make(nullptr, TWindow::kMainWindow, "main");
  main->KeyBindings()->SetUsesNoteKeys(true);
  // Kept for comparing addresses only: after the reset the object behind it may be gone, so it
  // must not be dereferenced.
  const TKeyboardBindings* old = main->KeyBindings();
  main->ResetKeyBindings();
  EXPECT_NE(main->KeyBindings(), old);
  EXPECT_TRUE(main->KeyBindings()->UsesNoteKeys());
}

}  // namespace
