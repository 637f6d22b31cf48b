/*
 * Exercises the controller that shows an envelope's editor panel either inside a host view over
 * the main window or in a dialog of its own, and the snapping that such a panel applies to points.
 * The first test calls the static snapping functions directly and needs no window. The others run
 * on a fixture that builds a fake window system, the controller, a plain dialog as main window and
 * a hidden host. From there a test calls Show with a source view and a title, then reads the
 * result back from the host, the dialog, the notice window and the preferences. The
 * mEnvelopeEditorIsDetached preference decides which of the two places is used, so tests set it
 * before Show or flip it while a panel is open.
 */
#include "views/envelope_editor/ExternalEnvelopeView.h"

#include "app/keyboard/KeyboardKey.h"
#include "app/windows/WindowImpl.h"
#include "base/threads/ThreadCommunicator.h"
#include "gui/core/BaseViewsPrefs.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/windows/NotificationWindow.h"
#include "model/devices/Envelope.h"
#include "tests/app/FakeWindowImpl.h"
#include "tests/gui/support/DialogTestSupport.h"
#include "tests/views/envelope_editor/EnvelopeViewTestSupport.h"
#include "views/envelope_editor/EmbeddedEnvelopeEditorView.h"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// The host as the editor frame makes it: shown over the page while a panel is in it.
class TTestEnvelopeEditorHost : public TEmbeddedEnvelopeEditorView {
public:
  // The counters let a test tell an untouched host from one that was shown and hidden again, which
  // visibility alone can't. The detached test relies on mShown still being 0.
  void OnEditorShown() override {
    ++mShown;
    SetVisible(true);
  }
  void OnEditorClosed() override {
    ++mClosed;
    SetVisible(false);
  }
  int mShown = 0;
  int mClosed = 0;
};

TEST(EnvelopeEditorSnapping, QuantaAreClampedAndTimesAndValuesSnapInsideTheEnvelope) {
  struct TCase {
    int mLength;
    int mQuantum;
    int mTime;
    int mSnapped;
    int mStep;
  };
  // Times round to the nearest multiple of the quantum, with the halfway point going up: with 16,
  // time 7 gives 0 and 8 gives 16. The result stays below the envelope's length: in a length of
  // 90, time 89 would round to 96 and is held at 89. A quantum of 200 counts as 128, so 70 goes to
  // 128 and 63 to 0, and a quantum of 0 acts as 1.
  const TCase cases[] = {
      {100, 0, 7, 7, 1},     {100, 1, 7, 7, 1},   {100, 16, 7, 0, 16},  {100, 16, 8, 16, 16},
      {100, 16, 95, 96, 16}, {90, 16, 89, 89, 16}, {1000, 200, 70, 128, 128}, {1000, 200, 63, 0, 128},
  };
  for (const TCase& c : cases) {
    const TPtr<TEnvelope> envelope = new TEnvelope();
    envelope->mLength = c.mLength;
    TEnvelopePoint point{c.mTime, 0.5f, 0.0f};
    // Starts at -1, which no case expects, so a call that leaves the step unwritten fails the
    // test.
    int step = -1;
    TEnvelopeEditorView::SnapPoint(*envelope, true, c.mQuantum, false, 24, point, step);
    EXPECT_EQ(point.mTime, c.mSnapped) << c.mLength << " " << c.mQuantum << " " << c.mTime;
    EXPECT_EQ(step, c.mStep) << c.mQuantum;
    // Value snapping is off in these calls, so snapping the time must leave the value exactly as
    // it was.
    EXPECT_EQ(point.mValue, 0.5f);
  }
  // Off: the time stays and the step is 1.
  const TPtr<TEnvelope> envelope = new TEnvelope();
  envelope->mLength = 100;
  TEnvelopePoint point{7, 0.03f, 0.0f};
  int step = -1;
  TEnvelopeEditorView::SnapPoint(*envelope, false, 16, false, 24, point, step);
  EXPECT_EQ(point.mTime, 7);
  EXPECT_EQ(step, 1);
  // With both switches off the value keeps 0.03, although 24 divisions would move it to 1/24.
  EXPECT_EQ(point.mValue, 0.03f);

  struct TValueCase {
    int mDivisions;
    float mValue;
    float mSnapped;
  };
  // The value is scaled by the divisions, rounded and scaled back: 0.03 * 24 = 0.72 rounds to 1
  // and gives 1/24, while 0.99 * 24 = 23.76 rounds to 24 and gives 1. Values outside 0 to 1 end at
  // the nearer limit. With 0 divisions 0.4 falls to 0, the same result that a single division
  // gives.
  for (const TValueCase& c : {TValueCase{24, 0.03f, 1.0f / 24.0f}, TValueCase{24, 0.99f, 1.0f},
                              TValueCase{24, 1.2f, 1.0f}, TValueCase{24, -0.3f, 0.0f}, TValueCase{0, 0.4f, 0.0f},
                              TValueCase{500, 0.5f, 0.5f}}) {
    TEnvelopePoint p{10, c.mValue, 0.0f};
    TEnvelopeEditorView::SnapPoint(*envelope, false, 16, true, c.mDivisions, p, step);
    EXPECT_FLOAT_EQ(p.mValue, c.mSnapped) << c.mDivisions << " " << c.mValue;
    EXPECT_GE(p.mValue, 0.0f);
    EXPECT_LE(p.mValue, 1.0f);
  }
  // The range is 1 to 128 with both ends allowed, so -3 is raised to 1 and 1000 lowered to 128.
  EXPECT_EQ(TEnvelopeEditorView::ClampSnapQuantum(-3), 1);
  EXPECT_EQ(TEnvelopeEditorView::ClampSnapQuantum(128), 128);
  EXPECT_EQ(TEnvelopeEditorView::ClampSnapQuantum(1000), 128);
}

// Owns the whole window setup of a test. The controller is a singleton reached through a plain
// pointer, while the window and the host are held by counted pointers that TearDown drops in a
// fixed order.
class ExternalEnvelopeViewTest : public EnvelopeViewTest {
public:
  void SetUp() override {
    EnvelopeViewTest::SetUp();
    InstallFakeScreen(MakeFullHdScreen());
    // The test thread takes the GUI role before the controller and any window are created, and
    // gives it up in TearDown after they are gone.
    mRole = std::make_unique<TScopedThreadRole>(kThreadRoleGui);
    // Installed before the first dialog is made, so the windows of the test are created by the
    // fake system, whose mCreated count the tests read.
    InstallNativeWindowSystem(&mSystem);
    mController = TExternalEnvelopeView::CreateInstance();
    // The main window's stand-in: the host lies over its page.
    mWindow = new TDialog(nullptr, TWindow::kPlainDialog, 0, false);
    mWindow->ShowCentered({900, 600}, false);
    mWindow->Frame()->SetSize(900, 600);
    mHost = new TTestEnvelopeEditorHost();
    mHost->SetSize(880, 500);
    // Hidden at first, as it has no panel yet. OnEditorShown makes it visible.
    mHost->SetVisible(false);
    // Inserting at the child count puts the host behind the existing children in the list, which
    // lays it over the page.
    mWindow->Frame()->InsertChild(mHost.Get(), mWindow->Frame()->ChildCount());
    mController->SetEmbeddedView(mHost.Get());
    SetPoints({{0, 0.25f}, {32, 0.75f}});
  }
  // Takes things down from the inside out: the editor's dialog while its controller still exists,
  // then the link to the host, the controller, and the main window. The fake window system is
  // uninstalled after both windows were asked to close, and what is left for the GUI role is run
  // before the role ends.
  void TearDown() override {
    if (TEnvelopeEditorDialog* dialog = mController->Dialog()) {
      dialog->RequestClose();
    }
    mController->SetEmbeddedView(nullptr);
    TExternalEnvelopeView::DestroyInstance();
    mController = nullptr;
    if (mWindow) {
      mWindow->RequestClose();
    }
    mHost = nullptr;
    mWindow = nullptr;
    // The installed pointer refers to a member of this fixture, so it must be cleared before the
    // fixture is destroyed.
    InstallNativeWindowSystem(nullptr);
    PumpRole(kThreadRoleGui);
    mRole.reset();
    EnvelopeViewTest::TearDown();
  }
  static TBaseViewsPrefs& Prefs() { return *TBaseViewsPrefs::Instance(); }
  // Sends a key without modifiers straight to the dialog's frame and returns whether it was
  // consumed. Mind the order of the two flags: (0, 0) is a fresh press, (0, 1) a repeat of a held
  // key and (1, 0) a release.
  static bool Key(TDialog& dialog, int code, int released, int repeat) {
    return dialog.Frame()->OnKeyDown(TKeyboardKey(code, 0), released, repeat);
  }
  // Works for both places, since it asks the controller for its current panel. Gives null when
  // there is no panel or the panel has no envelope view.
  const TEnvelope* ShownEnvelope() const {
    const TEnvelopeEditorView* panel = mController->Editor();
    return panel && panel->EnvelopeView() ? panel->EnvelopeView()->CurrentEnvelope() : nullptr;
  }

  TFakeDialogWindowSystem mSystem;
  std::unique_ptr<TScopedThreadRole> mRole;
  TExternalEnvelopeView* mController = nullptr;
  TPtr<TDialog> mWindow;
  TPtr<TTestEnvelopeEditorHost> mHost;
};

TEST_F(ExternalEnvelopeViewTest, AttachedShowLaysThePanelIntoTheHostAndASecondShowReplacesItWithANotice) {
  EXPECT_TRUE(mController->IsAttached());
  EXPECT_FALSE(mController->IsVisible());
  mController->Show(mView.Get(), nullptr, TString(u"First"));
  ASSERT_TRUE(mController->IsVisible());
  EXPECT_EQ(mHost->mShown, 1);
  EXPECT_TRUE(mController->IsShowingEnvelope(&Envelope()));
  EXPECT_EQ(Utf8(mHost->Title()), "First");
  EXPECT_EQ(TNotificationWindow::Current(), nullptr) << "the first Show shows no notice";
  // The panel's layout under the title bar.
  const TEnvelopeEditorView* first = mHost->Editor();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Position(), (TPointT<int>{0, TEmbeddedEnvelopeEditorView::kTitleBarHeight}));
  EXPECT_EQ(first->Width(), 880);
  EXPECT_EQ(mHost->CloseButton()->Position().mX, 880 - 18 - 4);
  // Keeps the first panel alive past its replacement. Were it freed, the second panel could be
  // allocated at the same address and the pointer comparison below would prove nothing.
  const TPtr<const TEnvelopeEditorView> held(first);

  ASSERT_TRUE(mController->IsVisible());
  ASSERT_EQ(mHost->Window(), mWindow.Get());
  mController->Show(mView.Get(), nullptr, TString(u"Second"));
  EXPECT_NE(mHost->Editor(), held.Get());
  EXPECT_EQ(Utf8(mHost->Title()), "Second");
  ASSERT_NE(TNotificationWindow::Current(), nullptr);
  EXPECT_EQ(Utf8(TNotificationWindow::Current()->Text()), "Second");
  EXPECT_EQ(TNotificationWindow::Current()->Duration(), 3000);

  // The host's close button closes the editor.
  mHost->CloseButton()->mLeftClickAction();
  EXPECT_FALSE(mController->IsVisible());
  EXPECT_EQ(mHost->Editor(), nullptr);
  // Counts over the whole test: swapping the first panel for the second is not reported to the
  // host as a close.
  EXPECT_EQ(mHost->mClosed, 1);
}

TEST_F(ExternalEnvelopeViewTest, ThePanelEditsTheSourceEnvelopeWithItsOwnSnappingAsOneStep) {
  // The preferences are set before Show, so the panel has them from its start.
  Prefs().mEnvelopeEditorViewSnapXEnabled = true;
  Prefs().mEnvelopeEditorViewSnapXQuantum = 16;
  mController->Show(mView.Get(), nullptr, TString(u"Edit"));
  TEnvelopeView& editor = *mController->Editor()->EnvelopeView();
  ASSERT_EQ(editor.CurrentEnvelope(), &Envelope());
  EXPECT_EQ(editor.mPixelsPerUnit, TEnvelopeEditorView::kPixelsPerUnit);
  ASSERT_TRUE(editor.Callbacks()->mAdjustPoint);
  TEnvelopePoint point{9, 0.5f, 0.0f};
  int step = 0;
  // Calls the hook that the panel installed on its envelope view, the way an edit of a point would
  // reach it. With a quantum of 16, time 9 lies past the halfway point 8 and goes up to 16.
  editor.Callbacks()->mAdjustPoint(Envelope(), point, step);
  EXPECT_EQ(point.mTime, 16);
  EXPECT_EQ(step, 16);

  // The toolbar's time snap switch writes the stored setting.
  TEnvelopeToolbarView& toolbar = *mController->Editor()->Toolbar();
  // 300 lies above the largest quantum, so the stored setting shows that the clamp to 128 also
  // applies on this path.
  toolbar.Observables()->mpSnapTime.Get()->SetValue(300);
  EXPECT_EQ(Prefs().mEnvelopeEditorViewSnapXQuantum.Value(), 128);

  // An edit through the panel's toolbar is one undo step of the source's document.
  const int steps = UndoSteps();
  {
    const TManeuverScope maneuver(mRoot.Get());
    toolbar.SetInterpolationType(TEnvelope::kPoints);
  }
  EXPECT_EQ(int(Envelope().mPlayMode.Value()), TEnvelope::kPoints);
  EXPECT_EQ(UndoSteps(), steps + 1);
}

TEST_F(ExternalEnvelopeViewTest, DetachedShowOpensOneDialogThatLaterShowsRefill) {
  Prefs().mEnvelopeEditorIsDetached = true;
  EXPECT_FALSE(mController->IsAttached());
  // Counts native windows before the Show. The main window is already included, so just the
  // increase tells that the dialog got one.
  const int windows = mSystem.mCreated;
  mController->Show(mView.Get(), nullptr, TString(u"Alone"));
  TEnvelopeEditorDialog* dialog = mController->Dialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(mController->IsVisible());
  EXPECT_EQ(Utf8(dialog->Title().Value()), "Alone");
  EXPECT_EQ(ShownEnvelope(), &Envelope());
  // Resizable, never smaller than the laid-out 800 x 400 content.
  const TWindowImpl& native = *dialog->NativeWindow();
  EXPECT_TRUE(native.IsResizable());
  EXPECT_GE(native.MinimumSize().mX, TEnvelopeEditorDialog::kContentWidth);
  EXPECT_GE(native.MinimumSize().mY, TEnvelopeEditorDialog::kContentHeight);
  // Held for the same reason as in the attached test: a freed panel's address could come back for
  // the new one.
  const TPtr<TEnvelopeEditorView> firstPanel(dialog->Editor());

  const int created = mSystem.mCreated;
  EXPECT_GT(created, windows);
  mController->Show(mView.Get(), nullptr, TString(u"Again"));
  EXPECT_EQ(mController->Dialog(), dialog) << "no second dialog";
  EXPECT_NE(dialog->Editor(), firstPanel.Get());
  EXPECT_EQ(Utf8(dialog->Title().Value()), "Again");
  ASSERT_NE(TNotificationWindow::Current(), nullptr);
  EXPECT_EQ(Utf8(TNotificationWindow::Current()->Text()), "Again");
  EXPECT_EQ(mHost->mShown, 0) << "the host stays out of it";
}

TEST_F(ExternalEnvelopeViewTest, TogglingDetachWhileVisibleReopensElsewhereAndWhileHiddenReopensNothing) {
  mController->Show(mView.Get(), nullptr, TString(u"Moving"));
  ASSERT_TRUE(mController->IsAttached());

  // The panel's button toggles the setting after the click.
  TButton& button = *mHost->Editor()->DetachButton();
  EXPECT_EQ(Utf8(button.Tooltip()), "Detach the envelope editor from the main window.");
  button.mLeftClickAction();
  // Runs the toggle that the click left in the queue. Without this step the preference would still
  // be unchanged at the next check.
  TThreadCommunicator::Instance()->ProcessAllCommands();
  ASSERT_TRUE(Prefs().mEnvelopeEditorIsDetached.Value());
  EXPECT_EQ(mHost->Editor(), nullptr);
  ASSERT_NE(mController->Dialog(), nullptr);
  EXPECT_EQ(ShownEnvelope(), &Envelope());
  EXPECT_EQ(Utf8(mController->Dialog()->Title().Value()), "Moving");
  EXPECT_EQ(Utf8(mController->Dialog()->Editor()->DetachButton()->Tooltip()),
            "Attach the envelope editor to the main window.");

  // And back into the host, with the same title.
  Prefs().mEnvelopeEditorIsDetached = false;
  PumpRole(kThreadRoleGui);
  EXPECT_EQ(mController->Dialog(), nullptr);
  ASSERT_NE(mHost->Editor(), nullptr);
  EXPECT_EQ(Utf8(mHost->Title()), "Moving");
  EXPECT_TRUE(mController->IsShowingEnvelope(&Envelope()));

  // Hidden: nothing opens anywhere.
  mController->Close();
  ASSERT_FALSE(mController->IsVisible());
  // Taken after the close, so a dialog that opens and vanishes again during the toggle would still
  // show up in the count.
  const int created = mSystem.mCreated;
  Prefs().mEnvelopeEditorIsDetached = true;
  EXPECT_EQ(mController->Dialog(), nullptr);
  EXPECT_EQ(mSystem.mCreated, created);
  Prefs().mEnvelopeEditorIsDetached = false;
  EXPECT_EQ(mHost->Editor(), nullptr);
}

TEST_F(ExternalEnvelopeViewTest, EscapeClosesThePressOnlyAndClosingStoresTheDrawTool) {
  Prefs().mEnvelopeEditorIsDetached = true;
  mController->Show(mView.Get(), nullptr, TString(u"Keys"));
  TEnvelopeEditorDialog* dialog = mController->Dialog();
  ASSERT_NE(dialog, nullptr);
  // Keeps the dialog object alive after Escape closes it, because the checks below still read its
  // open state and its editor.
  const TPtr<TEnvelopeEditorDialog> held(dialog);
  dialog->Editor()->EnvelopeView()->SetDrawTool(true);
  // Switching the tool on doesn't write the preference yet. It is stored when the dialog closes,
  // as the check after Escape shows.
  EXPECT_FALSE(Prefs().mEnvelopeEditorViewDrawModeEnabled.Value());

  constexpr int kEscape = 91;
  // Neither a repeat nor a release may close the dialog, yet both report the key as handled. A
  // fresh press is what closes it.
  EXPECT_TRUE(Key(*dialog, kEscape, 0, 1)) << "a held Escape is consumed";
  EXPECT_TRUE(dialog->IsOpen());
  EXPECT_TRUE(Key(*dialog, kEscape, 1, 0)) << "so is its release";
  EXPECT_TRUE(dialog->IsOpen());
  EXPECT_TRUE(Key(*dialog, kEscape, 0, 0));
  EXPECT_FALSE(dialog->IsOpen());
  EXPECT_EQ(mController->Dialog(), nullptr);
  EXPECT_FALSE(mController->IsVisible());
  EXPECT_EQ(dialog->Editor(), nullptr) << "the panel goes with the window";
  EXPECT_TRUE(Prefs().mEnvelopeEditorViewDrawModeEnabled.Value());

  // The next panel starts with it.
  mController->Show(mView.Get(), nullptr, TString(u"Keys"));
  ASSERT_NE(mController->Dialog(), nullptr);
  EXPECT_TRUE(mController->Dialog()->Editor()->EnvelopeView()->IsDrawToolOn());

  // Removing the attached panel stores nothing.
  Prefs().mEnvelopeEditorIsDetached = false;
  mHost->Editor()->EnvelopeView()->SetDrawTool(false);
  mController->Close();
  EXPECT_TRUE(Prefs().mEnvelopeEditorViewDrawModeEnabled.Value());
}

TEST_F(ExternalEnvelopeViewTest, TheDialogPlacementAndDrawToolPersistInTheSavedPreferences) {
  Prefs().mEnvelopeEditorIsDetached = true;
  mController->Show(mView.Get(), nullptr, TString(u"Stored"));
  TEnvelopeEditorDialog* dialog = mController->Dialog();
  ASSERT_NE(dialog, nullptr);
  dialog->Editor()->EnvelopeView()->SetDrawTool(true);
  dialog->RequestClose();
  // {-1, -1} is the value that must be gone: closing the dialog has to replace it in both
  // preferences.
  EXPECT_NE(Prefs().mEnvelopeEditorDialogSize.Value(), (TPointT<int>{-1, -1}));
  EXPECT_NE(Prefs().mEnvelopeEditorDialogPosition.Value(), (TPointT<int>{-1, -1}));

  std::vector<uint8_t> bytes;
  Prefs().SaveToXmlMemory(bytes, 0);
  const std::string xml(bytes.begin(), bytes.end());
  const std::string path = ::testing::TempDir() + "EnvelopeEditingPrefs.xml";
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the external tool opens the file.
  std::ofstream(path, std::ios::binary) << xml;
  // Needs xmllint on the shell's search path. An exit code of 0 means that the file is
  // well-formed; the element names are checked separately below.
  EXPECT_EQ(std::system(("xmllint --noout '" + path + "'").c_str()), 0);
  for (const char* element : {"EnvelopeEditorDialogPosition", "EnvelopeEditorDialogSize",
                              "EnvelopeEditorViewDrawModeEnabled", "EnvelopeEditorIsDetached"}) {
    EXPECT_NE(xml.find(element), std::string::npos) << element;
  }
  // Read back over changed values.
  const TPointT<int> size = Prefs().mEnvelopeEditorDialogSize.Value();
  // Both values are changed away from what was saved, so the checks after loading can't pass on
  // what was in memory before.
  Prefs().mEnvelopeEditorViewDrawModeEnabled = false;
  Prefs().mEnvelopeEditorDialogSize = TPointT<int>{-1, -1};
  Prefs().LoadFromXmlMemory(bytes.data(), bytes.size());
  EXPECT_TRUE(Prefs().mEnvelopeEditorViewDrawModeEnabled.Value());
  EXPECT_EQ(Prefs().mEnvelopeEditorDialogSize.Value(), size);
}

TEST_F(ExternalEnvelopeViewTest, ADeadSourceFallsBackAndTheToggleReopensNothing) {
  TPtr<TEnvelopeView> source = new TEnvelopeView(false);
  source->SetEnvelope(&Envelope(), TString());
  mController->Show(source.Get(), nullptr, TString(u"Gone"));
  ASSERT_TRUE(mController->IsVisible());
  // Empties the view and then drops the test's reference to it. The controller reports no source
  // from here on, so it doesn't keep the view alive itself.
  source->SetEnvelopes({});
  source = nullptr;
  EXPECT_EQ(mController->SourceView(), nullptr);
  // The panel snaps with its own settings.
  Prefs().mEnvelopeEditorViewSnapYEnabled = true;
  TEnvelopePoint point{3, 0.03f, 0.0f};
  int step = 0;
  // The open panel goes on adjusting points without its source: 0.03 snaps to 1/24, just as in the
  // snapping test with 24 divisions.
  mController->Editor()->AdjustPoint(Envelope(), point, step);
  EXPECT_FLOAT_EQ(point.mValue, 1.0f / 24.0f);

  Prefs().mEnvelopeEditorIsDetached = true;
  // The toggle takes the panel out of the host, but without a source view there is nothing to
  // reopen, so both places end up empty.
  EXPECT_EQ(mController->Dialog(), nullptr);
  EXPECT_EQ(mHost->Editor(), nullptr);
}

}  // namespace
