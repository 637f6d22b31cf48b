/*
 * Covers a dialog's window size and chrome, its keys, and the storing of its placement, all on
 * fake native windows. Three fixtures split the work: one builds dialogs of either kind and
 * compares rectangles, one counts runs of the escape and default actions, and one binds a dialog
 * to observable position, size and maximized values. Changes to resizability or content size take
 * effect at a later update pass or frame, so tests trigger that step before looking at the result.
 * Dialogs have their native window destroyed before they are released.
 */
#include "gui/windows/Dialog.h"

#include "app/application/Application.h"
#include "app/keyboard/KeyboardBindings.h"
#include "gui/windows/chrome/WindowChrome.h"
#include "tests/gui/support/DialogTestSupport.h"

#include <gtest/gtest.h>

namespace {

class DialogGeometryTest : public DialogTest {
protected:
  // The dialog goes before the application it may have been built under. The native caption
  // setting is static, so it is switched back here to keep it from reaching the next test.
  void TearDown() override {
    if (mDialog) {
      mDialog->DestroyNativeWindow();
      mDialog = nullptr;
    }
    TApplication::SetUsesNativeCaptions(false);
    mApplication = nullptr;
    DialogTest::TearDown();
  }

  TDialog& MakeDialog(bool resizable, int flags = TWindowCaption::kCloseButton) {
    // Replaces mDialog without destroying the earlier native window, so a test that makes a second
    // dialog destroys the first one itself.
    mDialog = new TDialog(nullptr, TWindow::kModalDialog, flags, true);
    Native(*mDialog).StartShown();
    Native(*mDialog).SetResizable(resizable);
    return *mDialog;
  }

  TPtr<TApplication> mApplication;
  TPtr<TDialog> mDialog;
};

TEST_F(DialogGeometryTest, OwnChromeSurroundsTheContentByOutlineOrBorderAndCaption) {
  struct TCase {
    bool mResizable;
    TPointT<int> mWindow;
    TPointT<int> mCaption;
    TPointT<int> mContent;
  };
  // For 100 by 50 content, the fixed window adds a 1-pixel outline on every side and a 22-pixel
  // caption: 102 wide, 50 + 22 + 2 = 74 high. The resizable one has a 3-pixel border instead: 106
  // wide, 50 + 22 + 6 = 78 high.
  const TCase cases[] = {
      {false, {102, 74}, {1, 1}, {1, 23}},
      {true, {106, 78}, {3, 3}, {3, 25}},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.mResizable ? "resizable" : "fixed size");
    TDialog& dialog = MakeDialog(test.mResizable);
    TDialogMainFrameView& frame = *dialog.Frame();
    // Laying out sets the title and returns the window size needed, but does not resize the
    // window; ShowCentered and FitFrame do that.
    const TPointT<int> size = frame.LayoutForContent(TString(u"Go"), {100, 50});
    EXPECT_EQ(size, test.mWindow);
    EXPECT_FALSE(frame.UsesSystemDecorations());
    dialog.ShowCentered(size, false);
    FitFrame(dialog);
    EXPECT_EQ(frame.Caption()->Position(), test.mCaption);
    EXPECT_EQ(frame.Caption()->Size(), TPointT<int>(100, 22));
    EXPECT_TRUE(frame.Caption()->IsVisible());
    EXPECT_EQ(frame.Background()->Position(), test.mContent);
    EXPECT_EQ(frame.Background()->Size(), TPointT<int>(100, 50));
    EXPECT_EQ(frame.ResizeBorder()->IsVisible(), test.mResizable);
    EXPECT_EQ(dialog.Title().Value(), TString(u"Go"));
    EXPECT_TRUE(Native(dialog).IsClosable());

    // Too low for any content: the background hides.
    frame.SetSize(size.mX, test.mWindow.mY - 50);
    // Taking 50 off the window height leaves just caption and outline or border, 24 or 28 pixels,
    // and so zero for the content.
    EXPECT_FALSE(frame.Background()->IsVisible());
    mDialog->DestroyNativeWindow();
  }
}

TEST_F(DialogGeometryTest, TurningResizableOnShowsTheBorderAtTheNextUpdatePass) {
  TDialog& dialog = MakeDialog(false);
  const TPointT<int> size = dialog.Frame()->LayoutForContent(TString(u"Go"), {100, 50});
  dialog.ShowCentered(size, false);
  FitFrame(dialog);
  ASSERT_FALSE(dialog.Frame()->ResizeBorder()->IsVisible());
  Native(dialog).SetResizable(true);
  // The frame watches the native window's resizable state as a linked value, so the new layout
  // appears when the update pass runs and not when the flag is set.
  dialog.Frame()->RefreshLinkedValues();
  EXPECT_TRUE(dialog.Frame()->ResizeBorder()->IsVisible());
  EXPECT_EQ(dialog.Frame()->Caption()->Position(), TPointT<int>(3, 3));
  EXPECT_EQ(dialog.Frame()->Background()->Position(), TPointT<int>(3, 25));
  EXPECT_EQ(dialog.Frame()->ContentToWindowSize({100, 50}), TPointT<int>(106, 78));
}

TEST_F(DialogGeometryTest, AWideTitleWidensTheWindowMoreForTheSystemCaption) {
  const TString title(u"Render the selected pattern range into a new sample");
  const int titleWidth = StaticTextWidth(title, 2);
  // Makes sure the title is wider than the 40-pixel content, so that the title decides the width
  // in both halves of the test.
  ASSERT_GT(titleWidth, 100);
  TDialog& own = MakeDialog(false);
  // The height is still content plus chrome, 30 + 22 + 2 = 54.
  EXPECT_EQ(own.Frame()->LayoutForContent(title, {40, 30}), TPointT<int>(titleWidth + 60, 54));
  own.DestroyNativeWindow();

  mApplication = new TApplication();
  TApplication::SetUsesNativeCaptions(true);
  TDialog& system = MakeDialog(false);
  // With a system caption the frame draws no chrome of its own, so the height is the bare 30 and
  // the background fills the whole frame.
  EXPECT_EQ(system.Frame()->LayoutForContent(title, {40, 30}), TPointT<int>(titleWidth + 80, 30));
  EXPECT_TRUE(system.Frame()->UsesSystemDecorations());
  EXPECT_TRUE(Native(system).HasSystemCaption());
  FitFrame(system);
  system.Frame()->SetSize(300, 200);
  EXPECT_EQ(system.Frame()->Background()->Position(), TPointT<int>(0, 0));
  EXPECT_EQ(system.Frame()->Background()->Size(), TPointT<int>(300, 200));
  EXPECT_FALSE(system.Frame()->Caption()->IsVisible());
}

TEST_F(DialogGeometryTest, TheWindowFollowsItsContentAtTheNextFrame) {
  TDialog& dialog = MakeDialog(false);
  const TPointT<int> size = dialog.Frame()->LayoutForContent(TString(u"Go"), {100, 50});
  dialog.ShowCentered(size, false);
  FitFrame(dialog);
  TPtr<TView> content = new TView();
  content->SetSize(100, 50);
  dialog.Frame()->Background()->InsertChild(content.Get(), 0);
  // Adding the view as a child is not enough: the background follows the size of the view named
  // here.
  dialog.Frame()->Background()->SetContentView(content.Get());
  content->SetSize(160, 90);
  EXPECT_TRUE(dialog.Frame()->Background()->IsFitPending());
  EXPECT_EQ(Native(dialog).GetSize(), size) << "not before the next frame";
  // The size change only marked a fit as pending; one frame tick carries it out, 160 + 2 by 90 +
  // 24.
  Tick(20);
  EXPECT_FALSE(dialog.Frame()->Background()->IsFitPending());
  EXPECT_EQ(Native(dialog).GetSize(), TPointT<int>(162, 114));
  content->SetSize(20, 10);
  Tick(20);
  const int titleRoom = StaticTextWidth(TString(u"Go"), 2) + 30 + 19;
  // The content alone would need 20 + 2 = 22 pixels across, so the title's room wins when it is
  // larger. The height has no such floor and follows the content down to 10 + 24 = 34.
  EXPECT_EQ(Native(dialog).GetSize(), TPointT<int>(std::max(22, titleRoom), 34))
      << "no narrower than the title";
}

class DialogKeyTest : public DialogTest {
protected:
  void SetUp() override {
    DialogTest::SetUp();
    mDialog = new TDialog(nullptr, TWindow::kModalDialog, TWindowCaption::kCloseButton, true);
    Native(*mDialog).StartShown();
    // Replaces the action that would close the dialog, so it stays open and the runs can be
    // counted.
    mDialog->mEscapeAction = [this] { ++mEscapes; };
    mDialog->mDefaultAction = [this] { ++mDefaults; };
  }
  void TearDown() override {
    mDialog->DestroyNativeWindow();
    mDialog = nullptr;
    DialogTest::TearDown();
  }

  TPtr<TDialog> mDialog;
  int mEscapes = 0;
  int mDefaults = 0;
};

TEST_F(DialogKeyTest, EscapeActsOnceOnThePressAndItsReleaseGoesNowhere) {
  EXPECT_TRUE(Key(*mDialog, kEscape));
  EXPECT_EQ(mEscapes, 1);
  // Release and repeat report that they were handled but leave the counter alone; otherwise one
  // held key would act several times.
  EXPECT_TRUE(Key(*mDialog, kEscape, 0, 0, 1)) << "the release is handled too";
  EXPECT_TRUE(Key(*mDialog, kEscape, 0, 0, 0, 1)) << "and a repeat";
  EXPECT_EQ(mEscapes, 1);
  // Control does not stop Escape from acting, while Shift does, and the key is then left
  // unhandled.
  EXPECT_TRUE(Key(*mDialog, kEscape, TKeyboardKey::kControlModifier));
  EXPECT_EQ(mEscapes, 2);
  EXPECT_FALSE(Key(*mDialog, kEscape, TKeyboardKey::kShiftModifier));
  EXPECT_EQ(mEscapes, 2);
}

TEST_F(DialogKeyTest, ReturnSpaceAndControlReturnRunTheDefaultAction) {
  EXPECT_TRUE(Key(*mDialog, kReturn));
  EXPECT_TRUE(Key(*mDialog, kSpace));
  EXPECT_TRUE(Key(*mDialog, kReturn, TKeyboardKey::kControlModifier));
  EXPECT_EQ(mDefaults, 3);
  EXPECT_FALSE(Key(*mDialog, kReturn, TKeyboardKey::kAltModifier));
  EXPECT_FALSE(Character(*mDialog, u'o')) << "no mnemonic yet";
  mDialog->mDefaultMnemonic = u'o';
  mDialog->mEscapeMnemonic = u'c';
  // The mnemonic is stored in lower case and an upper-case character still matches it. This is the
  // fourth default action after the three keys above.
  EXPECT_TRUE(Character(*mDialog, u'O'));
  EXPECT_TRUE(Character(*mDialog, u'c'));
  EXPECT_EQ(mDefaults, 4);
  EXPECT_EQ(mEscapes, 1);
}

TEST_F(DialogKeyTest, WithoutKeyHandlerOnlyPlainPressesOfEscapeReturnAndSpaceAct) {
  // Without a handler the dialog falls back to its own simpler rules: a modifier or a release is
  // not taken at all, unlike in the test for Escape above.
  mDialog->mKeyHandler = nullptr;
  EXPECT_TRUE(Key(*mDialog, kEscape));
  EXPECT_FALSE(Key(*mDialog, kEscape, TKeyboardKey::kControlModifier));
  EXPECT_FALSE(Key(*mDialog, kEscape, 0, 0, 1));
  EXPECT_TRUE(Key(*mDialog, kSpace));
  EXPECT_EQ(mEscapes, 1);
  EXPECT_EQ(mDefaults, 1);
}

TEST_F(DialogKeyTest, TheDefaultEscapeActionClosesTheDialog) {
  // Uses a dialog of its own, because SetUp has replaced the escape action of the fixture's one.
  TPtr<TDialog> dialog = new TDialog(nullptr, TWindow::kModalDialog, TWindowCaption::kCloseButton, true);
  ASSERT_TRUE(dialog->HasNativeWindow());
  EXPECT_TRUE(Key(*dialog, kEscape));
  EXPECT_FALSE(dialog->HasNativeWindow());
}

// Opens up the main window pointer, so a test can choose the window whose bindings are searched.
class TDialogTestApplication : public TApplication {
public:
  void SetMain(TWindow* window) { mMainWindow = window; }
};

// A global counter, since the binding is given a plain function that cannot capture the test
// object.
int gDialogTestSwitches = 0;
void DialogTestSwitch(uint32_t, bool) { ++gDialogTestSwitches; }

TEST_F(DialogKeyTest, TheApplicationSwitchKeyRunsTheMainWindowsBindingWhileTheDialogIsOpen) {
  const TKeyboardKey switchKey(kEscape, TKeyboardKey::kAltModifier);
  // With no application there is no main window to ask, and Alt with Escape does not count as the
  // dialog's own Escape either, so the key goes unhandled.
  EXPECT_FALSE(Key(*mDialog, kEscape, TKeyboardKey::kAltModifier)) << "no application";
  TPtr<TDialogTestApplication> application = new TDialogTestApplication();
  TPtr<TMainFrameView> mainFrame = new TMainFrameView();
  TPtr<TViewTestWindow> main = new TViewTestWindow(nullptr, TWindow::kMainWindow, mainFrame.Get());
  application->SetMain(main.Get());
  TKeyboardBindings& bindings = *main->KeyBindings();
  bindings.AddCategory(TString(u"Global"), typeid(TMainFrameView));
  // The dialog passes its switch key on to this binding of the main window, so the binding has to
  // use exactly that key and modifier.
  bindings.AddBinding(TString(u"Global"), TString(u"Application"), TString(u"Switch to other Application"),
                      &DialogTestSwitch, switchKey, false);
  gDialogTestSwitches = 0;
  EXPECT_TRUE(Key(*mDialog, kEscape, TKeyboardKey::kAltModifier));
  EXPECT_EQ(gDialogTestSwitches, 1);
  EXPECT_EQ(mEscapes, 0);
  EXPECT_TRUE(Key(*mDialog, kEscape)) << "other keys as before";
  EXPECT_EQ(mEscapes, 1);
  EXPECT_EQ(gDialogTestSwitches, 1);
  // Clears the application's pointer before the window it refers to is destroyed.
  application->SetMain(nullptr);
  main->DestroyNativeWindow();
}

class DialogPlacementTest : public DialogTest {
protected:
  void SetUp() override {
    DialogTest::SetUp();
    // (-1, -1) stands for nothing stored yet, both for the position and for the size.
    mPosition.SetValue({-1, -1});
    mSize.SetValue({-1, -1});
    mDialog = new TDialog(nullptr, TWindow::kModalDialog, TWindowCaption::kCloseButton, true);
    // Gives the fake window a recognisable place to land when it is centred.
    Native(*mDialog).mScreenCentre = {700, 400};
  }
  void TearDown() override {
    mDialog->DestroyNativeWindow();
    mDialog = nullptr;
    DialogTest::TearDown();
  }

  TObservableBaseType<TPointT<int>> mPosition;
  TObservableBaseType<TPointT<int>> mSize;
  TObservableBaseType<bool> mMaximized;
  TPtr<TDialog> mDialog;
};

TEST_F(DialogPlacementTest, StoredPlacementOpensThereAndIsWrittenBackOnClose) {
  mPosition.SetValue({50, 60});
  mSize.SetValue({300, 200});
  // Binding does more than connect the values: it applies the stored placement and shows the
  // dialog, so the values have to be set beforehand.
  mDialog->BindWindowMetrics({200, 100}, &mPosition, &mSize, &mMaximized);
  EXPECT_EQ(Native(*mDialog).StoredPosition(), TPointT<int>(50, 60));
  EXPECT_EQ(Native(*mDialog).StoredSize(), TPointT<int>(300, 200));
  EXPECT_TRUE(mDialog->IsVisible());
  EXPECT_EQ(Native(*mDialog).mCentredOnScreen, 0);
  Native(*mDialog).SetPosition({80, 90});
  Native(*mDialog).SetSize({320, 210});
  // Destroying the native window is the moment the current placement is written back, so the
  // values are compared after it.
  mDialog->DestroyNativeWindow();
  EXPECT_EQ(mPosition.Value(), TPointT<int>(80, 90));
  EXPECT_EQ(mSize.Value(), TPointT<int>(320, 210));
  EXPECT_FALSE(mMaximized.Value());
}

TEST_F(DialogPlacementTest, NoOrAnOffScreenPositionOpensCentredAndNotMaximized) {
  // The position lies off the screen, so it is dropped along with the stored size and the
  // maximized state, even though 300 by 200 would be usable.
  mPosition.SetValue({5000, 3000});
  mSize.SetValue({300, 200});
  mMaximized.SetValue(true);
  mDialog->BindWindowMetrics({200, 100}, &mPosition, &mSize, &mMaximized);
  EXPECT_EQ(mPosition.Value(), TPointT<int>(-1, -1));
  EXPECT_FALSE(mMaximized.Value());
  EXPECT_EQ(Native(*mDialog).mCentredOnScreen, 1);
  EXPECT_EQ(Native(*mDialog).StoredPosition(), TPointT<int>(700, 400));
  EXPECT_EQ(Native(*mDialog).StoredSize(), TPointT<int>(200, 100)) << "the default size";
  EXPECT_FALSE(Native(*mDialog).IsMaximized());

  // A size below the minimum is replaced by the default.
  TPtr<TDialog> second = new TDialog(nullptr, TWindow::kModalDialog, TWindowCaption::kCloseButton, true);
  Native(*second).SetMinimumSize({150, 80});
  mPosition.SetValue({10, 10});
  // The height of 100 meets the minimum of 80 but the width is below 150; one short side is enough
  // to reject the stored size.
  mSize.SetValue({100, 100});
  second->BindWindowMetrics({200, 100}, &mPosition, &mSize, &mMaximized);
  EXPECT_EQ(mSize.Value(), TPointT<int>(200, 100));
  EXPECT_EQ(Native(*second).StoredSize(), TPointT<int>(200, 100));
  second->DestroyNativeWindow();
}

TEST_F(DialogPlacementTest, MinimizedOrMaximizedDialogsKeepTheirNormalPlacement) {
  mPosition.SetValue({50, 60});
  mSize.SetValue({300, 200});
  mDialog->BindWindowMetrics({200, 100}, &mPosition, &mSize, &mMaximized);
  Native(*mDialog).SetPosition({70, 80});
  // Minimizing saves the placement first, while the window still reports its normal position.
  mDialog->Minimize();
  EXPECT_EQ(mPosition.Value(), TPointT<int>(70, 80)) << "stored before minimizing";
  // An iconified window reports a placement of its icon.
  Native(*mDialog).mIconic = true;
  Native(*mDialog).SetPosition({0, 0});
  Native(*mDialog).SetSize({40, 40});
  // The icon's (0, 0) and 40 by 40 must not overwrite what was saved, or the dialog would reopen
  // at the size of its icon.
  mDialog->DestroyNativeWindow();
  EXPECT_EQ(mPosition.Value(), TPointT<int>(70, 80));
  EXPECT_EQ(mSize.Value(), TPointT<int>(300, 200));

  TPtr<TDialog> maximized = new TDialog(nullptr, TWindow::kModalDialog, TWindowCaption::kCloseButton, true);
  maximized->BindWindowMetrics({200, 100}, &mPosition, &mSize, &mMaximized);
  Native(*maximized).StartShown();
  maximized->Maximize();
  // Imitates the size a maximized window reports. Closing stores the maximized flag but keeps 300
  // by 200, so the dialog has a normal size to return to.
  Native(*maximized).SetSize({1920, 1040});
  maximized->DestroyNativeWindow();
  EXPECT_TRUE(mMaximized.Value());
  EXPECT_EQ(mSize.Value(), TPointT<int>(300, 200));
  EXPECT_EQ(mPosition.Value(), TPointT<int>(70, 80));
}

}  // namespace
