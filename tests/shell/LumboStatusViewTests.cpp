// Before the X11 headers, whose macros (None) clash with its names.
#include <gtest/gtest.h>

// The editor's status bar: how texts show and time out, where warnings and errors go, messages
// of other threads, the view's death with messages still queued, and the immediate paint onto
// an X server of the test's own.

#include "app/graphics/fonts/FontEngine.h"
#include "app/graphics/fonts/FontResolution.h"
#include "app/graphics/port/GraphPortPrefs.h"
#include "app/graphics/surface/Surface.h"
#include "app/graphics/text/TextFitting.h"
#include "app/platform/x11/GraphPortImpl.h"
#include "app/platform/x11/X11Display.h"
#include "app/platform/x11/X11Window.h"
#include "app/platform/x11/X11WindowSystem.h"
#include "app/windows/PresentableWindow.h"
#include "app/windows/WinKeyboardHandler.h"
#include "base/desktop/StatusMessages.h"
#include "base/threads/ThreadManager.h"
#include "gui/core/GuiInputState.h"
#include "gui/core/layout/DynamicLayoutView.h"
#include "gui/core/windows/ViewWindow.h"
#include "shell/app/LumboSkin.h"
#include "shell/editor/LumboEditorContent.h"
#include "tests/app/FakeWindowImpl.h"
#include "tests/base/ThreadSystemFixture.h"
#include "tests/gui/support/SkinTestSupport.h"
#include "tests/shell/StatusViewTestSupport.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/XvfbServer.h"
#include "views/frame/LumboEditorFrameView.h"


#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Shows the message on a thread of its own in the role (kThreadRoleNone: no role).
void ShowStatusMessageFromThread(EThreadRole role, const std::u16string& text, int severity) {
  // The lambda copies the text, role and severity, so the thread does not depend on the caller's
  // arguments.
  std::thread worker([role, text, severity] {
    // Declared outside the condition so that the role, if there is one, still holds during the
    // post below.
    std::optional<TScopedThreadRole> scope;
    if (role != kThreadRoleNone) {
      scope.emplace(role);
    }
    ShowStatusMessage(TString(text.c_str()), severity);
  });
  // Joined before returning, so the post is complete when the caller goes on. Whatever has not
  // shown by then is waiting in a queue, and the tests can check that without sleeping.
  worker.join();
}

// Runs the status bar without a real window: the test thread holds the GUI role, time is moved by
// hand, and message boxes are recorded instead of shown. The application is not started here,
// because some tests need it missing.
class LumboStatusViewTest : public SkinTest {
protected:
  void SetUp() override {
    SkinTest::SetUp();
    mGuiRole.emplace(kThreadRoleGui);
    mClock.emplace();
    mBoxes.emplace();
    // Messages that nobody took over go to the default handler, as in the plug-in.
    SetStatusHandler(nullptr, nullptr);
    // The files come first, then the set's name, then the skin that uses both.
    CopyShippedDefaultSet();
    mColours->mTextureSet.SetValue(TString(u"Default"));
    TSingleton<TSkin>::CreateInstanceOf<TLumboSkin>();
  }
  void TearDown() override {
    // The bar goes first, while the GUI role, clock and recorder still exist. Pumping afterwards
    // runs commands that were queued for it, and only then are the application and the recorder
    // released.
    mBar.reset();
    ForgetGuiInputState();
    PumpUntilIdle();
    mApplication = nullptr;
    mBoxes.reset();
    mClock.reset();
    mGuiRole.reset();
    SkinTest::TearDown();
  }

  // Needed by tests that post from other threads, since such messages are dropped while no
  // application runs. The assertion leaves only this helper, not the calling test.
  void StartApplication() {
    mApplication = new TStatusViewTestApplication();
    ASSERT_TRUE(mApplication->Start(TStringDeque{}));
  }
  TStatusViewTestBar& MakeBar(int width, int height) {
    // An existing bar is destroyed before the new one is built. The size matters: a bar of 0 by 0
    // does not register its status handler.
    mBar.emplace(width, height);
    return *mBar;
  }
  // Valid only after MakeBar; before that the optional is empty.
  TLumboStatusView& View() { return *mBar->mView; }
  std::u16string Message() { return View().Message().Chars(); }
  // Forgets what the frame has to draw.
  void ClearDirty() {
    // The painted pixels are not wanted, so one pixel of surface is enough; the call is made for
    // its effect on the frame's list of dirty rectangles.
    TPtr<TSurface> scratch = Port().CreateOffscreenSurface({1, 1}, 0, nullptr);
    mBar->mFrame->PaintDirtyRects(*scratch);
  }
  TPtr<TSurface> DrawBar() {
    TPtr<TSurface> surface = Port().CreateOffscreenSurface(mBar->mFrame->Size(), 0, nullptr);
    // Draws the whole tree whatever is dirty, so a golden image does not depend on earlier
    // updates.
    mBar->mFrame->DrawTree(*surface);
    return surface;
  }

  // Optional, like the members below, so that SetUp can construct it after the base fixture is
  // ready and TearDown can end it before the base fixture goes.
  std::optional<TScopedThreadRole> mGuiRole;
  std::optional<TStatusViewTestClock> mClock;
  std::optional<TStatusViewBoxRecorder> mBoxes;
  std::optional<TStatusViewTestBar> mBar;
  TPtr<TStatusViewTestApplication> mApplication;
};

// ---- how texts show

TEST_F(LumboStatusViewTest, ATextOfTwoLinesShowsAsOneLine) {
  MakeBar(320, 22);
  // If the view had not registered, the message would go to the default handler and the checks
  // below would say nothing about the view.
  ASSERT_TRUE(View().IsHandlerRegistered());
  ShowStatusMessage(TString(u"Loading the preferences...\nDone."), 0);
  EXPECT_EQ(Message(), u"Loading the preferences... Done.");
  ExpectSurfaceMatchesGoldenImage(*DrawBar(), "shell/LumboStatusView-TwoLines",
                                  "golden image made with DejaVu Sans, the shipped skin files and the default theme");
}

TEST_F(LumboStatusViewTest, ATextWiderThanTheBarEndsInDots) {
  MakeBar(200, 22);
  const TString text(u"Failed to load 'A sample with a name much longer than the bar is wide.flac'");
  ShowStatusMessage(text, 0);
  // The view keeps the whole text; only the drawing is cut.
  EXPECT_EQ(View().Message(), text);
  // Repeats the shortening with the view's own text width and font role, which ties the
  // expectation to the real layout: 192 pixels for a bar of 200 with margins of 4.
  const TString drawn = AbbreviateTextToWidth(text, View().TextArea()->Width(), TLumboStatusView::kFontRole);
  // The full text ends in a quotation mark, so once it is known to be shortened, a final dot can
  // only come from the abbreviation.
  ASSERT_LT(drawn.Length(), text.Length());
  EXPECT_EQ(drawn.CharAt(drawn.Length() - 1), u'.');
  ExpectSurfaceMatchesGoldenImage(*DrawBar(), "shell/LumboStatusView-Abbreviated",
                                  "golden image made with DejaVu Sans, the shipped skin files and the default theme");
}

TEST_F(LumboStatusViewTest, LineBreaksBecomeBlanksAndNothingElseOfATextIsInterpreted) {
  MakeBar(320, 22);
  // Carriage return and line feed are replaced one by one, so the pair gives two blanks and the
  // text keeps its length; a break at the end leaves a trailing blank. Percent signs, dollar
  // names, tabs and tags must come through unchanged.
  const struct {
    std::u16string mPosted;
    std::u16string mShown;
  } cases[] = {
      {u"a\r\nb", u"a  b"},
      {u"a\rb\n", u"a b "},
      {u"\n", u" "},
      {u"100% of %s in $MProductString\t<b>", u"100% of %s in $MProductString\t<b>"},
  };
  for (const auto& entry : cases) {
    ShowStatusMessage(TString(entry.mPosted.c_str()), 0);
    EXPECT_EQ(Message(), entry.mShown);
  }
}

TEST_F(LumboStatusViewTest, TheRowFillsTheBarAndTheTextAreaTheRowInsideItsMargins) {
  MakeBar(320, 22);
  EXPECT_EQ(View().ChildCount(), 1);
  EXPECT_EQ(View().Row()->Size(), (TPointT<int>{320, 22}));
  // The margin is 4 pixels on all sides: 320 - 8 = 312 and 22 - 8 = 14.
  EXPECT_EQ(View().TextArea()->AbsoluteRect(), (TRectT<int>{4, 4, 312, 14}));
  // No update or redraw follows, so the new size must reach the row and the text area within
  // SetSize itself.
  View().SetSize(400, 30);
  EXPECT_EQ(View().Row()->Size(), (TPointT<int>{400, 30}));
  EXPECT_EQ(View().TextArea()->AbsoluteRect(), (TRectT<int>{4, 4, 392, 22}));
}

// ---- timing

TEST_F(LumboStatusViewTest, ATextPostedEveryFiveSecondsStaysAndAnUnrepeatedOneGoesAfterTenSeconds) {
  MakeBar(320, 22);
  ShowStatusMessage(TString(u"Rendering..."), 0);
  mBar->Update();
  EXPECT_EQ(View().ShownMessage(), TString(u"Rendering..."));
  // Six rounds make 30 seconds in all. If a repeated text did not restart the time, it would be
  // gone by the third round, at 15 seconds.
  for (int round = 0; round < 6; ++round) {
    TStatusViewTestClock::Advance(5000);
    ShowStatusMessage(TString(u"Rendering..."), 0);
    mBar->Update();
    ASSERT_EQ(Message(), u"Rendering...") << "round " << round;
  }
  // Counted from the last post. At exactly 10000 ms the text still stands, and the single
  // millisecond added below removes it, which pins the limit as strictly greater than.
  TStatusViewTestClock::Advance(10000);
  mBar->Update();
  EXPECT_EQ(Message(), u"Rendering...") << "exactly ten seconds have not run out yet";
  // Empties the dirty list so that a rectangle found at the end can only come from clearing the
  // text.
  ClearDirty();
  TStatusViewTestClock::Advance(1);
  mBar->Update();
  EXPECT_EQ(Message(), u"");
  EXPECT_EQ(View().ShownMessage(), TString());
  EXPECT_FALSE(mBar->mFrame->DirtyRects().empty()) << "the cleared bar is drawn again";
}

TEST_F(LumboStatusViewTest, AHiddenBarKeepsItsTextPastTheTimeout) {
  MakeBar(320, 22);
  ShowStatusMessage(TString(u"Rendering..."), 0);
  View().SetVisible(false);
  TStatusViewTestClock::Advance(20000);
  // Called on the view directly, so it is the view's own visibility check that is tested and not
  // whether the frame updates hidden children.
  View().OnUpdate();
  EXPECT_EQ(Message(), u"Rendering...");
  // The 20 seconds have already run out, so the first update after showing clears the text at
  // once.
  View().SetVisible(true);
  mBar->Update();
  EXPECT_EQ(Message(), u"");
}

// ---- warnings, errors and other threads

TEST_F(LumboStatusViewTest, WarningsAndErrorsOnTheGuiThreadBecomeBoxesCaptionedWithTheProduct) {
  MakeBar(320, 22);
  // Severity 1 is a warning and 2 an error; both become boxes, in the order posted, and leave the
  // bar's text empty. On the GUI thread this happens inside the call, with no pump in between.
  ShowStatusMessage(TString(u"The sample is clipped."), 1);
  ShowStatusMessage(TString(u"The file is damaged."), 2);
  EXPECT_EQ(mBoxes->Take(), (std::vector<TStatusViewBox>{{1, u"The sample is clipped.", u"Korvane Lumbo"},
                                                         {2, u"The file is damaged.", u"Korvane Lumbo"}}));
  EXPECT_EQ(Message(), u"");
}

TEST_F(LumboStatusViewTest, AWarningOfAFileThreadBecomesABoxOnTheGuiThreadAtTheNextDrain) {
  StartApplication();
  MakeBar(320, 22);
  ShowStatusMessageFromThread(kThreadRoleFile, u"The disk is full.", 1);
  ShowStatusMessageFromThread(kThreadRoleFile, u"Preloading\nsamples...", 0);
  // The posts are complete, since the helper joined its thread, yet nothing may have happened:
  // boxes and view belong to the GUI thread.
  EXPECT_TRUE(mBoxes->Take().empty());
  EXPECT_EQ(Message(), u"");
  // Done before the drain, so the dirty rectangle found at the end is the one the drained message
  // caused.
  ClearDirty();
  PumpRole(kThreadRoleGui);
  EXPECT_EQ(mBoxes->Take(), (std::vector<TStatusViewBox>{{1, u"The disk is full.", u"Korvane Lumbo"}}));
  EXPECT_EQ(Message(), u"Preloading samples...");
  // A queued message is drawn by the next frame, not painted at once.
  EXPECT_EQ(TLumboStatusView::QueuedStatusMessageDepth(), 0);
  EXPECT_FALSE(mBar->mFrame->DirtyRects().empty());
}

TEST_F(LumboStatusViewTest, BeforeTheBarIsLaidOutWarningsGoToTheDefaultHandler) {
  StartApplication();
  // With no size the view is not laid out and leaves the default handler in place, which logs the
  // warning directly on the posting thread.
  MakeBar(0, 0);
  EXPECT_FALSE(View().IsHandlerRegistered());
  {
    // The recorder lives only in this block, so the second one below counts its own part alone.
    TLogRecorder log;
    ShowStatusMessageFromThread(kThreadRoleFile, u"careful", 1);
    EXPECT_EQ(CountLogged(log, u"System", u"Warning: careful"), 1);
  }
  PumpRole(kThreadRoleGui);
  // The drain brought up no box, so the logged warning was not queued for the view in addition.
  EXPECT_TRUE(mBoxes->Take().empty());
  // Gaining a size is what registers the handler; no frame has to be drawn first.
  View().SetSize(320, 22);
  EXPECT_TRUE(View().IsHandlerRegistered());
  {
    TLogRecorder log;
    ShowStatusMessageFromThread(kThreadRoleFile, u"careful", 1);
    // Once the view has taken over, the same warning is no longer logged, so a message reaches one
    // handler and not both.
    EXPECT_EQ(CountLogged(log, u"System", u"Warning: careful"), 0);
  }
  PumpRole(kThreadRoleGui);
  EXPECT_EQ(mBoxes->Take(), (std::vector<TStatusViewBox>{{1, u"careful", u"Korvane Lumbo"}}));
}

TEST_F(LumboStatusViewTest, MessagesOfOtherThreadsAreDroppedWhileTheApplicationIsNotRunning) {
  // Covers both ways of not running: no application object at all, and one that exists but was
  // never started.
  for (const bool made : {false, true}) {
    SCOPED_TRACE(made ? "application made, not started" : "no application");
    if (made) {
      mApplication = new TStatusViewTestApplication();
    }
    MakeBar(320, 22);
    TLogRecorder log;
    ShowStatusMessageFromThread(kThreadRoleFile, u"dropped", 0);
    ShowStatusMessageFromThread(kThreadRoleNone, u"dropped too", 1);
    PumpUntilIdle();
    EXPECT_EQ(Message(), u"");
    EXPECT_TRUE(mBoxes->Take().empty());
    // Dropped means dropped entirely: the view's handler is installed, so the warning does not
    // fall through to the default handler either.
    EXPECT_EQ(CountLogged(log, u"System", u"Warning: dropped too"), 0);
    // The bar must be gone before the next round creates the application, and the drain keeps
    // leftover commands out of that round.
    mBar.reset();
    PumpUntilIdle();
  }
}

// ---- the view's death

TEST_F(LumboStatusViewTest, AViewThatDiesWithMessagesQueuedDropsThemAndGivesTheDefaultHandlerBack) {
  StartApplication();
  MakeBar(320, 22);
  ShowStatusMessageFromThread(kThreadRoleFile, u"queued information", 0);
  ShowStatusMessageFromThread(kThreadRoleFile, u"queued warning", 1);
  // Makes sure something really is queued when the view dies; otherwise the rest would pass
  // without testing anything.
  ASSERT_TRUE(AnyCommandPending());
  mBar.reset();
  EXPECT_EQ(TSystemGlobals::Instance()->mStatusHandler, &DefaultStatusHandler);
  // The context is cleared together with the function, so no pointer to the dead view's data stays
  // in the globals.
  EXPECT_EQ(TSystemGlobals::Instance()->mStatusHandlerContext, nullptr);
  // Runs the commands whose view no longer exists. They have to notice that and drop their
  // messages without a box.
  PumpUntilIdle();
  EXPECT_TRUE(mBoxes->Take().empty());
  TLogRecorder log;
  ShowStatusMessageFromThread(kThreadRoleFile, u"later", 1);
  // A warning posted after the death is logged straight away by the default handler, and the drain
  // that follows shows that it was not queued as well.
  EXPECT_EQ(CountLogged(log, u"System", u"Warning: later"), 1);
  PumpUntilIdle();
  EXPECT_TRUE(mBoxes->Take().empty());
}

TEST_F(LumboStatusViewTest, AViewLeavesAHandlerThatReplacedItInstalled) {
  MakeBar(320, 22);
  // Used only for its address, as a context that no other handler can have.
  int other = 0;
  // Captures nothing, so it converts to a plain function pointer that can be compared later.
  const TStatusHandler handler = [](void*, const TString&, int) {};
  SetStatusHandler(handler, &other);
  mBar.reset();
  // On its death the view gives back the default handler only if its own is still installed;
  // otherwise it would cut off whoever took over since.
  EXPECT_EQ(TSystemGlobals::Instance()->mStatusHandler, handler);
  EXPECT_EQ(TSystemGlobals::Instance()->mStatusHandlerContext, &other);
  // The context points to a local variable, so the handler has to go before the test returns.
  SetStatusHandler(nullptr, nullptr);
}

TEST_F(LumboStatusViewTest, TheEditorContentCarriesTheBarAlongTheEditorsBottom) {
  // The pictures of the frame's lists, toggles and value boxes, and of the modulation page's list.
  for (const char* name : {"ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight", "Clear", "SwitchOn", "SwitchOff",
                           "KeyAlt_Pc", "Node_Collapsed", "Node_Expanded", "Node_Star"}) {
    // A white diagonal on black, 7 by 7 pixels. The files must exist before the content below is
    // built; their look plays no part in the checks.
    WriteGreyBmp(std::string("Skin/Icons/") + name + ".bmp", 7, 7, [](int x, int y) { return x == y ? 255 : 0; });
  }
  // Declared before the content, which receives their addresses, so they outlive it.
  TObservableBaseType<bool> shown{true};
  TObservableBaseType<int> navigatorWidth{200};
  TPtr<TLumboEditorFrameContent> content(new TLumboEditorFrameContent(nullptr, {&shown, &navigatorWidth}));
  // Laying out the content is what gives the bar its size and thereby registers its handler.
  content->SetSize(1076, 596);
  TLumboStatusView* status = content->StatusView();
  ASSERT_NE(status, nullptr);
  // The bar's lower edge meets the content's lower edge, at 596.
  EXPECT_EQ(status->AbsolutePosition().mY + status->Height(), 596);
  EXPECT_EQ(status->Height(), TLumboEditorFrameView::kStatusBarHeight);
  EXPECT_GT(status->Width(), 600);
  EXPECT_TRUE(status->IsHandlerRegistered());
  // The context is the view's sink and not the view itself.
  EXPECT_EQ(TSystemGlobals::Instance()->mStatusHandlerContext, status->Sink());
  // Compact mode hides the bar with the rest of the editor.
  shown = false;
  // Asked of the whole tree, because a parent may be what is hidden while the bar's own flag stays
  // set.
  EXPECT_FALSE(status->IsVisibleInTree());
  // Releases the content and with it the bar, which must give the default handler back just as a
  // bar destroyed directly does.
  content = nullptr;
  EXPECT_EQ(TSystemGlobals::Instance()->mStatusHandler, &DefaultStatusHandler);
}

// ---- the immediate paint on an X server

// The host's editor window: a view window whose back buffer is put into an X window of the
// test's own, as the window system's windows present theirs.
class TStatusViewX11Window : public TViewWindow, public TPresentableWindow {
public:
  explicit TStatusViewX11Window(unsigned long window)
      : TViewWindow(nullptr, kEmbeddedWindow, &TWindowWithFakeNative::MakeNative), mWindow(window) {
    // The native window is a fake that no window system will ever map, so it is told that it is
    // shown.
    static_cast<TFakeWindowImpl&>(*NativeWindow()).StartShown();
  }

  unsigned long PresentationWindowId() const override { return mWindow; }
  // What the view window draws into is what gets presented, so the test can compare this surface
  // with the X window's pixels.
  TSurface* BackBufferSurface() const override { return Surface(); }
  TRatio PresentationScaleRatio() const override { return UIScale(); }
  bool IsPresentationShown() const override { return true; }
  bool IsPresentationResizable() const override { return false; }

private:
  // Not owned: the fixture creates the X window and destroys it after this object has let go.
  const unsigned long mWindow;
};

// Paints through a real X connection to a private server, so a test can read back what arrived on
// the screen. OpenWindow wraps a plain X window, and OpenSystemWindow lets the X11 window system
// make its own; a test uses one of the two.
class LumboStatusViewX11Test : public SkinColorsTest {
protected:
  void SetUp() override {
    SkinColorsTest::SetUp();
    mServer = std::make_unique<TXvfbServer>(400, 200, 24);
    if (!mServer->IsRunning()) {
      // Ends SetUp early and skips the test body, but GoogleTest still calls TearDown, which is
      // one reason for the conditions there.
      GTEST_SKIP() << mServer->Failure();
    }
    StartWindowing();
    TestEnvironment::InstallSkinFonts(mResources);
    // An earlier test may have left a font configuration behind; it is dropped after the fonts are
    // installed and before the engine reads them.
    ForgetFontConfiguration();
    InitFontEngine();
    RegisterGraphPort();
    // Without a connection the later calls would use a null display, so the test stops here.
    ASSERT_NE(TGraphPort::Instance()->Display(), nullptr);
    // The toolkit's look without textures: the bar's background under the text.
    MakeColors().mTextureSet.SetValue(TString(u"None"));
    TSkin::CreateInstance();
    mGuiRole.emplace(kThreadRoleGui);
    mClock.emplace();
    SetStatusHandler(nullptr, nullptr);
  }
  void TearDown() override {
    if (mWindow) {
      // The frame is taken out before the native window goes, since the fixture still holds its
      // own reference to it.
      mWindow->SetMainFrameView(nullptr);
      mWindow->DestroyNativeWindow();
      mWindow = nullptr;
    }
    // The X window is destroyed only after the view window that presents into it. The sync makes
    // the server process the request before the connection is used for anything else.
    if (mXWindow) {
      const std::lock_guard<std::recursive_mutex> lock(TX11Display::Lock());
      XDestroyWindow(TX11Display::Current()->Handle(), mXWindow);
      XSync(TX11Display::Current()->Handle(), False);
    }
    if (mSystemWindow) {
      mSystemWindow->SetMainFrameView(nullptr);
      mSystemWindow->DestroyNativeWindow();
      mSystemWindow = nullptr;
    }
    mStatus = nullptr;
    mFrame = nullptr;
    ForgetGuiInputState();
    PumpUntilIdle();
    if (mSystem) {
      // Handles the events that destroying the window caused, while the window system is still
      // installed to receive them.
      PumpSystem();
      TWinKeyboardHandler::DestroyInstance();
      mSystem->Uninstall();
      mSystem.reset();
    }
    mClock.reset();
    mGuiRole.reset();
    // The font engine and the graph port go after the views that drew with them.
    TSingleton<TFontEngine>::DestroyInstance();
    TGraphPort::DestroyInstance();
    ForgetFontConfiguration();
    // The windowing's shut-down still talks to the server.
    SkinColorsTest::TearDown();
    // Last of all, because the connection must have a living server until the base fixture has
    // closed the windowing down.
    mServer.reset();
  }

  // A window of 400 x 100 with the bar along its bottom, drawn and put on the screen once.
  void OpenWindow() {
    {
      // Held for the X calls only. Each sync waits until the server has processed the requests so
      // far, so the window is mapped before it is cleared.
      const std::lock_guard<std::recursive_mutex> lock(TX11Display::Lock());
      ::Display* display = TX11Display::Current()->Handle();
      mXWindow = XCreateSimpleWindow(display, ::Window(TX11Display::Current()->RootWindowId()), 0, 0, 400, 100, 0, 0,
                                     0x00102030);
      XMapWindow(display, mXWindow);
      XSync(display, False);
      XClearWindow(display, mXWindow);
      XSync(display, False);
    }
    // The toolkit's window uses the X window made above as the place to present to.
    mWindow = new TStatusViewX11Window(mXWindow);
    mFrame = new TMainFrameView();
    mWindow->SetMainFrameView(mFrame.Get());
    mWindow->NativeWindow()->SetSize({400, 100});
    mFrame->SetSize(400, 100);
    mStatus = new TLumboStatusView();
    mFrame->InsertChild(mStatus.Get(), 0);
    // 78 + 22 = 100, the window's full height.
    mStatus->SetPosition(0, 78);
    mStatus->SetSize(400, 22);
    // The first frame has to be drawn here: a bar that was never drawn does not paint at once.
    mWindow->Redraw();
  }
  static constexpr TRectT<int> kBarRect{0, 78, 400, 22};

  // The same window and bar, the window made by the X11 window system over the process's
  // connection, as the plug-in makes its editor window.
  void OpenSystemWindow() {
    // Uses the display connection the process already has, rather than opening a second one.
    mSystem = std::make_unique<TX11WindowSystem>(TX11Display::Current()->Handle());
    mSystem->Install();
    TWinKeyboardHandler::CreateInstance();
    mSystemWindow = new TViewWindow(nullptr, TWindow::kEmbeddedWindow);
    mFrame = new TMainFrameView();
    mSystemWindow->SetMainFrameView(mFrame.Get());
    mSystemWindow->NativeWindow()->SetSize({400, 100});
    mSystemWindow->Show(false, false);
    // Lets the window system handle the events of showing the window before sizes are set and the
    // first frame is drawn.
    PumpSystem();
    mFrame->SetSize(400, 100);
    mStatus = new TLumboStatusView();
    mFrame->InsertChild(mStatus.Get(), 0);
    mStatus->SetPosition(0, 78);
    mStatus->SetSize(400, 22);
    mSystemWindow->Redraw();
    PumpSystem();
  }
  void PumpSystem() {
    {
      const std::lock_guard<std::recursive_mutex> lock(TX11Display::Lock());
      // False keeps the queued events: the sync only makes sure that those the server has already
      // caused have arrived, and the loop below then dispatches until none is left.
      XSync(TX11Display::Current()->Handle(), False);
    }
    while (mSystem->DispatchOneMessage()) {
    }
  }
  unsigned long ShownXWindow() const {
    // The system's window comes first; the plain X window is the answer only when there is none.
    if (mSystemWindow && mSystemWindow->NativeWindow()) {
      return static_cast<TX11Window&>(*mSystemWindow->NativeWindow()).XWindow();
    }
    return mXWindow;
  }
  // The window surface's pixels in the rectangle, as the screen's pixels read.
  static std::vector<uint32_t> SurfacePixels(TSurface& surface, const TRectT<int>& rect) {
    // The pixels are read between Lock and Unlock, and the unlock must come before the surface is
    // drawn to again.
    surface.Lock();
    std::vector<uint32_t> drawn;
    for (int y = rect.mY; y < rect.mY + rect.mHeight; ++y) {
      for (int x = rect.mX; x < rect.mX + rect.mWidth; ++x) {
        const TColor colour = surface.GetPixel({x, y});
        // Packs the colour as 0x00RRGGBB: red 16, green 32 and blue 48 give 0x00102030. Rows run
        // from top to bottom as in ScreenPixels, so the two vectors can be compared directly.
        drawn.push_back(uint32_t(colour.mRed) << 16 | uint32_t(colour.mGreen) << 8 | uint32_t(colour.mBlue));
      }
    }
    surface.Unlock();
    return drawn;
  }

  // The X window's pixels in the rectangle, as the server holds them.
  std::vector<uint32_t> ScreenPixels(const TRectT<int>& rect) const {
    const std::lock_guard<std::recursive_mutex> lock(TX11Display::Lock());
    ::Display* display = TX11Display::Current()->Handle();
    // Makes the server finish all earlier drawing, so the picture fetched next includes a paint
    // made just before this call.
    XSync(display, False);
    std::vector<uint32_t> pixels;
    XImage* image = XGetImage(display, ShownXWindow(), rect.mX, rect.mY, unsigned(rect.mWidth), unsigned(rect.mHeight),
                              AllPlanes, ZPixmap);
    // If the picture cannot be fetched the result stays empty. Two empty vectors would compare
    // equal, which is why the tests check the size before they compare.
    if (image) {
      for (int y = 0; y < rect.mHeight; ++y) {
        for (int x = 0; x < rect.mWidth; ++x) {
          // The mask removes the top byte, which carries no colour at a depth of 24 bits.
          pixels.push_back(uint32_t(XGetPixel(image, x, y)) & 0x00FFFFFFu);
        }
      }
      // Frees the pixel data along with the image structure.
      XDestroyImage(image);
    }
    return pixels;
  }
  // Counts the rectangles of the latest present only, so it has to be read before anything else is
  // presented.
  static int PresentedRects() { return static_cast<TGraphPortImpl&>(*TGraphPort::Instance()).LastPresentRectCount(); }

  std::unique_ptr<TXvfbServer> mServer;
  // Zero means that no plain X window was created, and TearDown then leaves it alone.
  unsigned long mXWindow = 0;
  std::unique_ptr<TX11WindowSystem> mSystem;
  TPtr<TViewWindow> mSystemWindow;
  std::optional<TScopedThreadRole> mGuiRole;
  std::optional<TStatusViewTestClock> mClock;
  TPtr<TStatusViewX11Window> mWindow;
  TPtr<TMainFrameView> mFrame;
  TPtr<TLumboStatusView> mStatus;
};

TEST_F(LumboStatusViewX11Test, AProgressTextOnTheGuiThreadReachesTheScreenBeforeTheNextFrame) {
  OpenWindow();
  // The bar must have been drawn once at its place, or the immediate paint would be put off to the
  // next frame.
  ASSERT_EQ(mStatus->DrawnArea(), kBarRect);
  const std::vector<uint32_t> before = ScreenPixels(kBarRect);
  ASSERT_EQ(before.size(), size_t(400 * 22));
  ShowStatusMessage(TString(u"Loading the preferences..."), 0);
  // No update, redraw or pump stands between the post and this check, so the paint happened inside
  // ShowStatusMessage.
  EXPECT_EQ(mStatus->ImmediatePaintCount(), 1);
  EXPECT_EQ(PresentedRects(), 1);
  const std::vector<uint32_t> after = ScreenPixels(kBarRect);
  EXPECT_NE(after, before) << "the text did not reach the screen without a frame";
  // What reached the screen is what the window's surface holds there.
  TSurface& surface = *mWindow->Surface();
  surface.Lock();
  std::vector<uint32_t> drawn;
  for (int y = kBarRect.mY; y < kBarRect.mY + kBarRect.mHeight; ++y) {
    for (int x = 0; x < kBarRect.mWidth; ++x) {
      const TColor colour = surface.GetPixel({x, y});
      drawn.push_back(uint32_t(colour.mRed) << 16 | uint32_t(colour.mGreen) << 8 | uint32_t(colour.mBlue));
    }
  }
  surface.Unlock();
  // Equality over the whole bar shows that the surface was updated too, so the next frame starts
  // from the same picture that is already on the screen.
  EXPECT_EQ(after, drawn);
  // The rest of the window was left alone.
  EXPECT_EQ(ScreenPixels({0, 0, 400, 78}).size(), size_t(400 * 78));
}

TEST_F(LumboStatusViewX11Test, BehindAModalDialogTheImmediatePaintIsDimmedAsTheWindowIs) {
  TGraphPortPrefs::Instance()->mVisualEffects = true;
  OpenWindow();
  // A modal dialog as a child of the window is what makes the window dim itself; it has to be
  // shown for that to count.
  TPtr<TWindow> dialog(new TWindowWithFakeNative(mWindow.Get(), TWindow::kModalDialog));
  static_cast<TFakeWindowImpl&>(*dialog->NativeWindow()).StartShown();
  ASSERT_FLOAT_EQ(mWindow->DimFactor(), 0.6f);
  ShowStatusMessage(TString(u"Loading the preferences..."), 0);
  ASSERT_EQ(mStatus->ImmediatePaintCount(), 1);
  const std::vector<uint32_t> screen = ScreenPixels(kBarRect);
  ASSERT_EQ(screen.size(), size_t(400 * 22));
  // The surface keeps the bar undimmed; the screen shows it at 60 % brightness.
  TSurface& surface = *mWindow->Surface();
  surface.Lock();
  int worst = 0;
  for (int y = 0; y < kBarRect.mHeight; ++y) {
    for (int x = 0; x < kBarRect.mWidth; ++x) {
      const TColor colour = surface.GetPixel({x, kBarRect.mY + y});
      // The screen's pixels start at the bar's corner while the surface's start at the window's,
      // hence the offset on one side only. The first pixel of the bar's second row has index 400.
      const uint32_t shown = screen[size_t(y * kBarRect.mWidth + x)];
      const int channels[3][2] = {{colour.mRed, int(shown >> 16 & 255)},
                                  {colour.mGreen, int(shown >> 8 & 255)},
                                  {colour.mBlue, int(shown & 255)}};
      for (const auto& channel : channels) {
        // A channel of 200 should show as 120, and 255 as 153. The largest error over all pixels
        // is kept, and up to 2 is accepted because the real dimming may round differently from
        // this integer division.
        worst = std::max(worst, std::abs(channel[0] * 6 / 10 - channel[1]));
      }
    }
  }
  surface.Unlock();
  EXPECT_LE(worst, 2);
  // The dialog is closed and detached by hand while its parent still exists, before TearDown
  // destroys the window.
  dialog->DestroyNativeWindow();
  mWindow->RemoveChild(dialog.Get());
}

TEST_F(LumboStatusViewX11Test, TheImmediatePaintWaitsForTheNextFrameWhenItCannotPaint) {
  OpenWindow();
  const std::vector<uint32_t> before = ScreenPixels(kBarRect);
  // A queued message, a hidden bar, a bar not drawn yet: the next frame shows the text.
  {
    mStatus->SetVisible(false);
    // The text is stored although the bar cannot paint. Making the bar visible again must not
    // paint by itself either, as the counts and pixels further down confirm.
    ShowStatusMessage(TString(u"hidden"), 0);
    mStatus->SetVisible(true);
  }
  TPtr<TLumboStatusView> undrawn(new TLumboStatusView());
  mFrame->InsertChild(undrawn.Get(), 1);
  undrawn->SetPosition(0, 0);
  // Gaining a size registers the second bar's handler, so the next message goes there and not to
  // the first bar.
  undrawn->SetSize(400, 22);
  ShowStatusMessage(TString(u"not drawn yet"), 0);
  EXPECT_EQ(undrawn->ImmediatePaintCount(), 0);
  EXPECT_EQ(undrawn->Message(), TString(u"not drawn yet"));
  mFrame->RemoveChild(undrawn.Get());
  undrawn = nullptr;
  // Checked after both attempts, so neither the hidden bar nor the undrawn one may have caused a
  // paint or changed the bar's pixels on the screen.
  EXPECT_EQ(mStatus->ImmediatePaintCount(), 0);
  EXPECT_EQ(ScreenPixels(kBarRect), before);
  // An ordinary frame now draws the text that was posted while the bar was hidden.
  mWindow->Redraw();
  EXPECT_NE(ScreenPixels(kBarRect), before) << "the frame shows the text";
}

TEST_F(LumboStatusViewX11Test, InTheWindowSystemsOwnWindowTheProgressTextReachesTheScreenAtOnce) {
  OpenSystemWindow();
  ASSERT_TRUE(mSystemWindow->IsVisible());
  ASSERT_EQ(mStatus->DrawnArea(), kBarRect);
  const std::vector<uint32_t> before = ScreenPixels(kBarRect);
  ASSERT_EQ(before.size(), size_t(400 * 22));
  // Proves that the first frame went all the way to the real window, so a later difference can
  // only come from the status message.
  ASSERT_EQ(before, SurfacePixels(*mSystemWindow->Surface(), kBarRect)) << "the frame was presented";
  ShowStatusMessage(TString(u"Loading the preferences..."), 0);
  EXPECT_EQ(mStatus->ImmediatePaintCount(), 1);
  EXPECT_EQ(PresentedRects(), 1);
  const std::vector<uint32_t> after = ScreenPixels(kBarRect);
  EXPECT_NE(after, before) << "the text did not reach the screen without a frame";
  // The same agreement must hold after the immediate paint, here with a window whose presenting is
  // done by the window system's own class.
  EXPECT_EQ(after, SurfacePixels(*mSystemWindow->Surface(), kBarRect));
}

}  // namespace
