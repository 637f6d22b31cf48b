// The floating edit window of a multi-line field in the plug-in's editor window, over X11 in
// an Xvfb of the test's own: it opens exactly over the field, takes the X focus, edits the
// field's own text as typed through XTest, and hands the selection made in it back to the
// field when Escape ends the edit (keys typed through XTest).

// Before the X11 headers, whose macros (None) clash with the text position's names.
#include "gui/widgets/multiline/MultilineTextField.h"
#include "gui/widgets/multiline/MultilineTextFieldWindow.h"
#include "tests/gui/support/MultilineTextFieldTestSupport.h"

#include "tests/gui/support/X11ToolkitTestSupport.h"

#include "app/application/Application.h"
#include "app/events/ApplicationEventQueue.h"
#include "app/windows/InputEvents.h"
#include "gui/core/ToolkitMode.h"
#include "gui/skin/SkinColors.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <vector>

namespace {

// Builds an application, a main window and one field over mDocument's lines, then lets a test
// drive the field with real X key events. The release steps test their members for null, because
// SetUp may stop before any of them exist.
class MultilineTextFieldWindowX11Test : public X11ToolkitTest {
protected:
  // Set in the constructor so that it already holds when SetUp runs the base class's part.
  MultilineTextFieldWindowX11Test() { mWithResources = true; }
  void SetUp() override {
    X11ToolkitTest::SetUp();
    if (SetUpStopped()) {
      return;
    }
    TSkinColors::CreateInstance()->OnCreated();
    mApplication = new TApplication();
    mWindow = new TViewWindow(nullptr, TWindow::kMainWindow);
    mApplication->SetMainWindow(mWindow.Get());
    SetRunsAsPlugin(true);
    // The opener is a static hook and not part of the field, so ReleaseWindows has to clear it for
    // whatever test runs next.
    TMultilineTextField::SetEditWindowOpener(&OpenMultilineTextFieldWindow);
    mFrame = new TMainFrameView();
    mWindow->SetMainFrameView(mFrame.Get());
    mWindow->NativeWindow()->SetPositionAndSize({100, 80}, {400, 300});
    mFrame->SetSize(400, 300);
    mWindow->Show(false, true);
    Pump();
    mField = new TMultilineTextField(mDocument.mLines);
    mField->mReadOnly = false;
    mField->mTextDirection = 0;
    // The test expects these numbers again: the edit window must lie 30, 40 from the main window's
    // origin and measure 200 by 100.
    mField->SetPosition(30, 40);
    mField->SetSize(200, 100);
    mFrame->InsertChild(mField.Get(), 0);
    mField->SetText(TString(u"alpha beta\ngamma"));
  }
  // Goes from the inside out: the edit window is destroyed while the field that names it still
  // exists, then the field leaves the frame, and the application lets go of the main window last.
  void ReleaseWindows() override {
    TMultilineTextField::SetEditWindowOpener(nullptr);
    SetRunsAsPlugin(false);
    if (TWindow* window = mField ? mField->EditWindow() : nullptr) {
      window->DestroyNativeWindow();
    }
    if (mFrame && mField) {
      mFrame->RemoveChild(mField.Get());
    }
    mField = nullptr;
    Pump();
    PumpRole(kThreadRoleGui);
    if (mApplication) {
      mApplication->ReleaseMainWindow();
    }
    mApplication = nullptr;
    mFrame = nullptr;
  }
  // The skin colours outlive the base class's tear-down, so anything it still takes apart can find
  // them.
  void TearDown() override {
    X11ToolkitTest::TearDown();
    TSkinColors::DestroyInstance();
  }
  Window XWindowOf(TWindow& window) const { return static_cast<TX11Window&>(*window.NativeWindow()).XWindow(); }
  // Asks the X server where the window's own 0, 0 lies on the root window, so the result holds
  // however the window is nested.
  TPointT<int> ScreenOrigin(TWindow& window) const {
    int x = 0;
    int y = 0;
    Window child = 0;
    XTranslateCoordinates(mDisplay, XWindowOf(window), DefaultRootWindow(mDisplay), 0, 0, &x, &y, &child);
    return {x, y};
  }
  // XTest sends keycodes, not symbols, hence the translation first. The modifier goes down before
  // the key and up after it; with no modifier both of its steps are skipped.
  void Type(KeySym keysym, KeySym modifier = 0) {
    const KeyCode code = XKeysymToKeycode(mDisplay, keysym);
    const KeyCode held = modifier ? XKeysymToKeycode(mDisplay, modifier) : 0;
    if (held) {
      XTestFakeKeyEvent(mDisplay, held, True, 0);
    }
    XTestFakeKeyEvent(mDisplay, code, True, 0);
    XTestFakeKeyEvent(mDisplay, code, False, 0);
    if (held) {
      XTestFakeKeyEvent(mDisplay, held, False, 0);
    }
    // Pump, Poll and FlushEvents run in this order so that the key has travelled from X through
    // the handler to the window by the time Type returns, and a test can check at once.
    Pump();
    TWinKeyboardHandler::Instance()->Poll();
    TApplicationEventQueue::Instance()->FlushEvents();
  }
  Window FocusedXWindow() const {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(mDisplay, &focus, &revert);
    return focus;
  }

  // Declared before mField, so it is destroyed after the field that edits its lines.
  TTextDocument mDocument;
  TPtr<TApplication> mApplication;
  TPtr<TMainFrameView> mFrame;
  TPtr<TMultilineTextField> mField;
};

}  // namespace

TEST_F(MultilineTextFieldWindowX11Test, OpensOverTheFieldEditsItsTextAndHandsTheSelectionBack) {
  // Focus alone opens the edit window; no click is sent.
  mField->TakeFocus();
  Pump();
  TWinKeyboardHandler::Instance()->Poll();  // binds the reader to the focused window
  TApplicationEventQueue::Instance()->FlushEvents();
  auto* window = dynamic_cast<TMultilineTextFieldWindow*>(mField->EditWindow());
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(mField->IsEditing());
  const TPointT<int> parent = ScreenOrigin(*mWindow);
  // Measured against the main window's actual origin rather than the 100, 80 asked for in SetUp.
  EXPECT_EQ(ScreenOrigin(*window), (TPointT<int>{parent.mX + 30, parent.mY + 40})) << "at the field's rectangle";
  EXPECT_EQ(window->NativeWindow()->GetSize(), (TPointT<int>{200, 100}));
  EXPECT_TRUE(window->IsTransient());
  TMultilineTextField* copy = window->EditCopy();
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->HasFocus());
  EXPECT_EQ(FocusedXWindow(), XWindowOf(*window)) << "it takes the X focus itself";

  Type(XK_End);
  // A character as the keyboard handler hands typed text to the window.
  for (int released : {0, 1}) {
    const TPtr<TKeyboardEvent> event = new TKeyboardEvent(TKeyboardKey(0, 0, u'x'), released, false, window);
    window->OnKeyEvent(event.Get());
  }
  // The x was typed into the window's copy, yet it shows in the field before the edit has ended.
  EXPECT_EQ(Paragraphs(*mField), (std::vector<TString>{u"alpha betax", u"gamma"})) << "the field's own text";
  Type(XK_Down);
  // Down leaves the cursor at the end of the shorter "gamma"; Shift+Home then moves the cursor to
  // its start while the anchor stays, which selects the whole word.
  Type(XK_Home, XK_Shift_L);
  // Both positions are taken by value now, because Escape closes the window and the copy must not
  // be used after that.
  const TTextPosition cursor = copy->CursorPosition();
  const TTextPosition anchor = copy->AnchorPosition();
  ASSERT_NE(cursor, anchor) << "a selection in the window";

  Type(XK_Escape);
  Pump();
  PumpRole(kThreadRoleGui);
  EXPECT_EQ(mField->EditWindow(), nullptr);
  EXPECT_FALSE(mField->IsEditing());
  EXPECT_EQ(mField->CursorPosition(), cursor);
  EXPECT_EQ(mField->AnchorPosition(), anchor);
  EXPECT_EQ(mField->SelectedText(), TString(u"gamma"));
}
