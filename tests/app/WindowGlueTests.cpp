/*
 * Puts an editor window into a host's windows on a real X server and checks parentage, focus,
 * size, frame pumping and teardown. A test makes an editor, opens a glue on one of the host's
 * windows, then acts as the host over mHost or as the user through synthetic input on mDisplay.
 * Requests on the two connections have no common order until one is synced, so Pump or XSync
 * stands between a step and the check that depends on it. Where a test tears down by hand, the
 * glue goes before the editor's native window.
 */
#include "app/platform/x11/WindowGlue.h"

#include "app/events/ApplicationEvents.h"
#include "app/graphics/port/GraphPortPrefs.h"
#include "base/globals/GlobalStorage.h"
#include "tests/app/KeyboardInputTestSupport.h"
#include "tests/app/WindowGlueTestSupport.h"

#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

class WindowGlueTest : public WindowGlueTestBase {
protected:
  // The test holds the glue through this one pointer, so setting it to nullptr closes the glue at
  // that very point; several tests use this to check what closing leaves behind.
  TPtr<TWindowGlue> Glue(TGlueTestEditor& editor, Window parent, bool keyboardFlag, uint32_t hookRequest = 0) {
    return TPtr<TWindowGlue>(new TWindowGlue(editor, parent, keyboardFlag, hookRequest));
  }
  // Clicks the middle of the window.
  void ClickInto(Window window) {
    // The point lies 5,5 inside the window's corner and is translated to the root, because XTest
    // moves the pointer in screen coordinates. For mHostParent, at 20,20 inside a top level at
    // 10,10, it would be 35,35.
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(mDisplay, window, DefaultRootWindow(mDisplay), 5, 5, &x, &y, &child);
    XTestFakeMotionEvent(mDisplay, DefaultScreen(mDisplay), x, y, 0);
    XTestFakeButtonEvent(mDisplay, 1, True, 0);
    XTestFakeButtonEvent(mDisplay, 1, False, 0);
    // The fake input waits in Xlib's output buffer until the sync in Pump sends it. Pump then
    // dispatches the resulting events, so the focus can be checked on return.
    Pump();
  }
  void Type(KeySym keysym) {
    // XTest takes keycodes, so the keysym is mapped through the keyboard layout first. No window
    // is named: the server picks the receiver from the focus and the pointer position.
    const KeyCode code = XKeysymToKeycode(mDisplay, keysym);
    XTestFakeKeyEvent(mDisplay, code, True, 0);
    XTestFakeKeyEvent(mDisplay, code, False, 0);
    Pump();
  }
  // The host moves the focus to one of its windows.
  void HostFocuses(Window window) {
    XSetInputFocus(mHost, window, RevertToParent, CurrentTime);
    Pump();
  }
  // Another program had the focus, then the host's top-level window takes it, as a window
  // manager does on activation.
  void ActivateHost() {
    // The detour over PointerRoot makes the focus arrive from outside. Moved straight up from the
    // editor, it would reach the top level with the detail NotifyInferior, which does not look
    // like an activation.
    XSetInputFocus(mHost, PointerRoot, RevertToPointerRoot, CurrentTime);
    Pump();
    HostFocuses(mHostTop);
  }
  // The server reports your_event_mask per client. Asking over mDisplay therefore yields what the
  // program itself selected on the host's window, whatever the host selected.
  long EventMaskOnHostTop() {
    XWindowAttributes attributes{};
    XGetWindowAttributes(mDisplay, mHostTop, &attributes);
    return attributes.your_event_mask;
  }
};

TEST_F(WindowGlueTest, OpeningMakesTheEditorAMappedChildOfTheParentAndFindsTheTopLevelFrame) {
  const Window nested = MakeHostWindow(mHostParent, 5, 5, 250, 150);
  XSync(mHost, False);
  struct TCase {
    const char* mName;
    Window mParent;
  };
  const TCase cases[] = {{"parent below the top level", mHostParent},
                         {"parent two levels down", nested},
                         {"the top level itself", mHostTop}};
  // Whichever parent is given, the editor must become its direct child while FrameWindow stays the
  // top level: from nested the search climbs two levels, from mHostTop none.
  for (const TCase& testCase : cases) {
    SCOPED_TRACE(testCase.mName);
    const TLogRecorder log;
    TGlueTestEditor& editor = MakeEditor();
    TPtr<TWindowGlue> glue = Glue(editor, testCase.mParent, false);
    Pump();
    ASSERT_TRUE(glue->Impl().IsAttached());
    EXPECT_EQ(glue->Impl().FrameWindow(), mHostTop);
    EXPECT_EQ(ParentOf(editor.XWindow()), testCase.mParent);
    EXPECT_TRUE(IsMappedAndViewable(editor.XWindow()));
    EXPECT_TRUE(editor.Native().IsEmbedded());
    EXPECT_EQ(SizeOf(mDisplay, editor.XWindow()), (TPointT<int>{300, 200}));
    EXPECT_EQ(CountLogged(log, u"GraphPort", u"Attaching to window 'Test Host' (class 'TestHost')..."), 1);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    const Atom info = XInternAtom(mDisplay, "_XEMBED_INFO", False);
    // Two 32-bit items are read from offset 0. Xlib hands back format 32 data as an array of long,
    // even where long has 64 bits, hence the casts below.
    ASSERT_EQ(XGetWindowProperty(mDisplay, editor.XWindow(), info, 0, 2, False, info, &type, &format, &count,
                                 &remaining, &data),
              Success);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(reinterpret_cast<long*>(data)[0], 0) << "XEmbed version";
    EXPECT_EQ(reinterpret_cast<long*>(data)[1], 1) << "mapped";
    XFree(data);
    glue = nullptr;
    editor.DestroyNativeWindow();
  }
}

TEST_F(WindowGlueTest, ASecondGlueOnOneFrameLogsAndEmbedsAndTakesTheWatchOverWhenTheFirstCloses) {
  const Window secondParent = MakeHostWindow(mHostTop, 20, 230, 300, 60);
  XSync(mHost, False);
  const TLogRecorder log;
  TGlueTestEditor& first = MakeEditor();
  TGlueTestEditor& second = MakeEditor({300, 60});
  TPtr<TWindowGlue> firstGlue = Glue(first, mHostParent, true);
  // The order of construction decides who watches: the first glue already holds the frame, so the
  // second logs the refusal but still embeds its editor.
  TPtr<TWindowGlue> secondGlue = Glue(second, secondParent, true);
  Pump();
  EXPECT_EQ(CountLogged(log, u"GraphPort", u"FAILED to install a window subproc. Proc already installed?"), 1);
  EXPECT_TRUE(firstGlue->Impl().WatchesFrame());
  EXPECT_FALSE(secondGlue->Impl().WatchesFrame());
  EXPECT_EQ(ParentOf(second.XWindow()), secondParent);
  EXPECT_TRUE(IsMappedAndViewable(second.XWindow()));
  EXPECT_EQ(EventMaskOnHostTop(), StructureNotifyMask | FocusChangeMask) << "we watch; the host's mask is its own";

  firstGlue = nullptr;
  first.DestroyNativeWindow();
  Pump();
  // Nothing was called on the second glue in between; closing the first is enough to hand the
  // watch over.
  EXPECT_TRUE(secondGlue->Impl().WatchesFrame());
  EXPECT_EQ(EventMaskOnHostTop(), StructureNotifyMask | FocusChangeMask);
  // The second editor still takes the focus, by a click and by the host's activation.
  ClickInto(second.XWindow());
  EXPECT_EQ(Focus(), second.XWindow());
  ActivateHost();
  EXPECT_EQ(Focus(), second.XWindow());

  secondGlue = nullptr;
  EXPECT_EQ(EventMaskOnHostTop(), 0) << "the last glue stops watching the frame";
  EXPECT_EQ(TWindowGlueImpl::GlueCount(), 0);
}

TEST_F(WindowGlueTest, AParentThatNamesNoWindowOpensNothing) {
  const Window gone = MakeHostWindow(mHostTop, 0, 0, 10, 10);
  XDestroyWindow(mHost, gone);
  // Without this sync the program's connection could still find the window alive, and the case of
  // a stale id would not be tested. The other ids are zero and one that names no window.
  XSync(mHost, False);
  for (const Window parent : {Window{0}, gone, Window{0x7ffffff0}}) {
    SCOPED_TRACE(parent);
    const TLogRecorder log;
    TGlueTestEditor& editor = MakeEditor();
    TPtr<TWindowGlue> glue;
    EXPECT_NO_THROW(glue = Glue(editor, parent, true));
    Pump();
    EXPECT_FALSE(glue->Impl().IsAttached());
    EXPECT_EQ(CountLogged(log, u"GraphPort", u"Host provides no valid window parent ptr for editor"), 1);
    EXPECT_EQ(ParentOf(editor.XWindow()), DefaultRootWindow(mDisplay));
    EXPECT_FALSE(IsMappedAndViewable(editor.XWindow()));
    TFakeHostRunLoop loop;
    EXPECT_FALSE(glue->Impl().AttachRunLoop(loop, [] {}));
    EXPECT_TRUE(loop.IsEmpty());
    // Both calls must be harmless on a glue that is not attached. Their result shows only in
    // TearDown, which fails the test if a request on a bad window raised an uncaught X error.
    glue->Impl().ForceHostWindowSize({300, 200}, {400, 300});
    glue->Impl().UpdateFocusTarget(true);
  }
}

TEST_F(WindowGlueTest, TheRunLoopPumpsTheConnectionAndItsTimerRunsTheFrameInTheGlueInstance) {
  TGlueTestEditor& editor = MakeEditor();
  TPtr<TWindowGlue> glue = Glue(editor, mHostParent, false);
  Pump();
  TFakeHostRunLoop loop;
  int32_t frameInstance = -1;
  const auto frame = [&] {
    // Records which global storage is current while the frame runs, for the comparison with the
    // glue's instance below.
    frameInstance = CurrentGlobalStorageIndex();
    TApplicationEventQueue* queue = TApplicationEventQueue::Instance();
    queue->SendEvent(new TBeginOfNewFrameEvent());
    // The begin event is flushed before the redraw, so that its listeners have run by the time the
    // dirty rectangles are collected.
    queue->FlushEvents();
    editor.Redraw();
    queue->SendEvent(new TEndOfFrameEvent());
  };
  ASSERT_TRUE(glue->Impl().AttachRunLoop(loop, frame));
  ASSERT_EQ(loop.mDescriptors.size(), 1u);
  EXPECT_EQ(loop.mDescriptors[0].mDescriptor, ConnectionNumber(mDisplay));
  ASSERT_EQ(loop.mTimers.size(), 1u);
  EXPECT_EQ(loop.mTimers[0].mPeriod, 17u) << "1000 / 60 frames";

  // An exposure of the editor window arrives on the connection: its handler presents it.
  mPort->mPresented.clear();
  // The last argument asks for exposures: the server sends an Expose to the program's connection
  // although the host made the request. That puts data on the descriptor the run loop watches.
  XClearArea(mHost, editor.XWindow(), 0, 0, 40, 30, True);
  XSync(mHost, False);
  EXPECT_EQ(loop.RunReadyDescriptors(2000), 1);
  ASSERT_FALSE(mPort->mPresented.empty());
  EXPECT_EQ(mPort->mPresented.back().mWindow, &editor);

  // The timer runs the frame, in the glue's instance whichever is current, and the frame
  // redraws the dirty area.
  mPort->mPresented.clear();
  editor.mDirty = {{10, 20, 30, 40}};
  const int32_t glueInstance = CurrentGlobalStorageIndex();
  const int32_t other = CreateGlobalStorage();
  {
    // Makes a foreign storage current around the tick. If the timer handler did not switch to the
    // glue's own, frameInstance would come out as other.
    const TGlobalStorageScope elsewhere(other);
    loop.FireTimers();
  }
  DestroyGlobalStorage(other);
  EXPECT_EQ(frameInstance, glueInstance);
  ASSERT_EQ(mPort->mPresented.size(), 1u);
  EXPECT_EQ(mPort->mPresented[0].mRects, (std::vector<TRectT<int>>{{10, 20, 30, 40}}));

  // Without the run loop the shell's idle calls run the same frame.
  glue->Impl().DetachRunLoop();
  EXPECT_TRUE(loop.IsEmpty());
  mPort->mPresented.clear();
  editor.mDirty = {{1, 2, 3, 4}};
  glue->Impl().RunFrame();
  ASSERT_EQ(mPort->mPresented.size(), 1u);
  EXPECT_EQ(mPort->mPresented[0].mRects, (std::vector<TRectT<int>>{{1, 2, 3, 4}}));

  // Attaches again so that the glue is closed while still registered; otherwise the run loop would
  // be left with handlers of a destroyed object.
  ASSERT_TRUE(glue->Impl().AttachRunLoop(loop, frame));
  glue = nullptr;
  EXPECT_TRUE(loop.IsEmpty()) << "closing removes every registration";
}

TEST_F(WindowGlueTest, AHostThatRefusesARegistrationKeepsNone) {
  TGlueTestEditor& editor = MakeEditor();
  TPtr<TWindowGlue> glue = Glue(editor, mHostParent, false);
  // The first round refuses the descriptor, the second the timer. Whichever registration the loop
  // did accept must be taken back, since AttachRunLoop reports failure and nobody would detach it
  // later.
  for (const bool refusesTimers : {false, true}) {
    TFakeHostRunLoop loop;
    loop.mRefusesDescriptors = !refusesTimers;
    loop.mRefusesTimers = refusesTimers;
    EXPECT_FALSE(glue->Impl().AttachRunLoop(loop, [] {}));
    EXPECT_TRUE(loop.IsEmpty());
    EXPECT_FALSE(glue->Impl().HasRunLoop());
  }
  // A second loop replaces the first.
  TFakeHostRunLoop first, second;
  ASSERT_TRUE(glue->Impl().AttachRunLoop(first, [] {}));
  ASSERT_TRUE(glue->Impl().AttachRunLoop(second, [] {}));
  EXPECT_TRUE(first.IsEmpty());
  EXPECT_FALSE(second.IsEmpty());
  glue->Impl().DetachRunLoop();
  EXPECT_TRUE(second.IsEmpty());
}

TEST_F(WindowGlueTest, WithTheKeyboardFlagAClickGivesTheEditorTheFocusAndTheKeys) {
  TPtr<TKeyEventRecorder> recorder(new TKeyEventRecorder());
  for (const bool keyboardFlag : {true, false}) {
    SCOPED_TRACE(keyboardFlag);
    TGlueTestEditor& editor = MakeEditor();
    // The host holds the focus before the flag is set, so that only the click can move it.
    TPtr<TWindowGlue> glue = Glue(editor, mHostParent, false);
    HostFocuses(mHostParent);
    glue->Impl().SetKeyboardFlag(keyboardFlag);
    // Passing false applies the flag without activating, so the focus stays with the host, as the
    // assertion below requires; passing true would move it at once.
    glue->Impl().UpdateFocusTarget(false);
    Pump();
    ASSERT_EQ(Focus(), mHostParent);
    ClickInto(editor.XWindow());
    TWinKeyboardHandler::Instance()->Poll();
    Type(XK_a);
    TWinKeyboardHandler::Instance()->Poll();
    if (keyboardFlag) {
      EXPECT_EQ(Focus(), editor.XWindow());
      EXPECT_EQ(editor.Native().FocusTarget(), editor.XWindow());
      EXPECT_EQ(recorder->Take(), (std::vector<std::string>{"down 11", "up 11"}));
    } else {
      EXPECT_EQ(Focus(), mHostParent) << "the host keeps the focus";
      EXPECT_EQ(editor.Native().FocusTarget(), 0u);
      EXPECT_TRUE(recorder->Take().empty()) << "keys typed into the host reach nobody here";
    }
    glue = nullptr;
    editor.DestroyNativeWindow();
    // Gives the next round a known start: the editor that may have held the focus has just lost
    // its window.
    HostFocuses(mHostTop);
  }
}

TEST_F(WindowGlueTest, WithoutTheKeyboardFlagKeysTypedOverTheEditorReachTheHost) {
  // The host has to select key events itself, or the server would never queue them on its
  // connection and hostGotKey would always return false.
  XSelectInput(mHost, mHostTop, KeyPressMask | KeyReleaseMask);
  TGlueTestEditor& editor = MakeEditor();
  TPtr<TWindowGlue> glue = Glue(editor, mHostParent, false);
  HostFocuses(mHostTop);
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(mDisplay, editor.XWindow(), DefaultRootWindow(mDisplay), 5, 5, &x, &y, &child);
  // With the focus on the top level and the pointer over a descendant, X offers a key to the
  // window under the pointer first and passes it upwards until some client has selected it. So the
  // editor's own selection decides who gets it.
  XTestFakeMotionEvent(mDisplay, DefaultScreen(mDisplay), x, y, 0);
  const auto hostGotKey = [&] {
    Type(XK_a);
    XSync(mHost, False);
    XEvent event{};
    bool got = false;
    // Drains every queued press, so that a later call cannot mistake an old one for its own.
    while (XCheckTypedWindowEvent(mHost, mHostTop, KeyPress, &event)) {
      got = true;
    }
    return got;
  };
  EXPECT_TRUE(hostGotKey()) << "the editor window under the pointer lets the host's key pass";
  glue->Impl().SetKeyboardFlag(true);
  glue->Impl().UpdateFocusTarget(false);
  EXPECT_FALSE(hostGotKey()) << "with the flag the editor under the pointer takes it";
  glue->Impl().SetKeyboardFlag(false);
  glue->Impl().UpdateFocusTarget(false);
  EXPECT_TRUE(hostGotKey());
}

TEST_F(WindowGlueTest, TheFocusFollowsTheFlagAndTheHostFramesActivation) {
  TGlueTestEditor& editor = MakeEditor();
  TPtr<TWindowGlue> glue = Glue(editor, mHostParent, false);
  TWindowGlueImpl& impl = glue->Impl();
  ActivateHost();
  EXPECT_EQ(Focus(), mHostTop) << "the host's activation leaves the focus with it while the flag is clear";

  // The editor's full form is shown: the shell sets the flag and updates with activation.
  impl.SetKeyboardFlag(true);
  // Unlike the call with false, this one moves the focus immediately, without a click or an
  // activation of the frame.
  impl.UpdateFocusTarget(true);
  Pump();
  EXPECT_EQ(Focus(), editor.XWindow());
  EXPECT_EQ(TWinKeyboardHandler::Instance()->FocusWindow()->mWindow.Get(), &editor);

  // Another program takes the focus; activating the host's window again gives it to the editor.
  ActivateHost();
  EXPECT_EQ(Focus(), editor.XWindow());

  // Back to the compact form: the focus returns to the host's frame.
  impl.SetKeyboardFlag(false);
  impl.UpdateFocusTarget(true);
  Pump();
  EXPECT_EQ(Focus(), mHostTop);
  EXPECT_FALSE(TWinKeyboardHandler::Instance()->FocusWindow().has_value());
}

TEST_F(WindowGlueTest, AClickAsksAnXEmbedEmbedderForTheFocus) {
  TGlueTestEditor& editor = MakeEditor();
  TPtr<TWindowGlue> glue = Glue(editor, mHostParent, true);
  Pump();
  const Atom xembed = XInternAtom(mHost, "_XEMBED", False);
  // Plays the embedder's part of the handshake: the message tells the editor's window that it was
  // embedded and names mHostParent as the embedder, which is where the later request must arrive.
  XEvent notify{};
  notify.xclient.type = ClientMessage;
  notify.xclient.window = editor.XWindow();
  notify.xclient.message_type = xembed;
  notify.xclient.format = 32;
  notify.xclient.data.l[1] = 0;  // XEMBED_EMBEDDED_NOTIFY
  notify.xclient.data.l[3] = static_cast<long>(mHostParent);
  XSendEvent(mHost, editor.XWindow(), False, NoEventMask, &notify);
  Pump();
  HostFocuses(mHostParent);
  ClickInto(editor.XWindow());
  XSync(mHost, False);
  XEvent request{};
  bool asked = false;
  while (XCheckTypedWindowEvent(mHost, mHostParent, ClientMessage, &request)) {
    asked = asked || (request.xclient.message_type == xembed && request.xclient.data.l[1] == 3);
  }
  EXPECT_TRUE(asked) << "XEMBED_REQUEST_FOCUS";
  // The fake host never answers the request, so the editor must have taken the focus itself as
  // well.
  EXPECT_EQ(Focus(), editor.XWindow());
}

TEST_F(WindowGlueTest, ForcingASizeResizesTheEditorAndTheParentOnly) {
  XResizeWindow(mHost, mHostParent, 320, 230);
  XSync(mHost, False);
  TGlueTestEditor& editor = MakeEditor();
  TPtr<TWindowGlue> glue = Glue(editor, mHostParent, false);
  // The parent is 320x230 around an editor of 300x200, a margin of 20x30. Growing the editor to
  // 500x400 must therefore give 520x430.
  glue->Impl().ForceHostWindowSize({300, 200}, {500, 400});
  Pump();
  EXPECT_EQ(SizeOf(mDisplay, editor.XWindow()), (TPointT<int>{500, 400}));
  EXPECT_EQ(SizeOf(mHost, mHostParent), (TPointT<int>{520, 430})) << "the parent keeps its margin";
  EXPECT_EQ(SizeOf(mHost, mHostTop), (TPointT<int>{400, 300})) << "windows above the parent are the host's";
}

TEST_F(WindowGlueTest, AFrameThatVanishedFirstTearsDownWithoutXErrors) {
  // Destroying the top level also destroys the parent and the editor's X window inside it. In the
  // first round the glue has not yet been told when it is used again; in the second Pump has
  // delivered the notifications.
  for (const bool pumpedFirst : {false, true}) {
    SCOPED_TRACE(pumpedFirst);
    TGlueTestEditor& editor = MakeEditor();
    TPtr<TWindowGlue> glue = Glue(editor, mHostParent, true);
    TFakeHostRunLoop loop;
    ASSERT_TRUE(glue->Impl().AttachRunLoop(loop, [] {}));
    Pump();
    XDestroyWindow(mHost, mHostTop);
    XSync(mHost, False);
    if (pumpedFirst) {
      Pump();
    }
    glue->Impl().UpdateFocusTarget(true);
    glue->Impl().SetKeyboardFlag(false);
    glue->Impl().UpdateFocusTarget(true);
    glue->Impl().ForceHostWindowSize({300, 200}, {310, 210});
    glue = nullptr;
    EXPECT_TRUE(loop.IsEmpty());
    editor.DestroyNativeWindow();
    // X reports errors asynchronously. Only after the sync in Pump have all errors of the calls
    // above reached the handler, so the count is checked after it.
    Pump();
    EXPECT_EQ(sEscapedErrors, 0);
    // The host's windows are gone, so the next round needs new ones.
    mHostTop = MakeHostWindow(DefaultRootWindow(mHost), 10, 10, 400, 300);
    mHostParent = MakeHostWindow(mHostTop, 20, 20, 300, 200);
    XSync(mHost, False);
  }
}

TEST_F(WindowGlueTest, TheHookRequestIsAcceptedAndChangesNothing) {
  const TLogRecorder log;
  TGlueTestEditor& editor = MakeEditor();
  TPtr<TWindowGlue> glue = Glue(editor, mHostParent, true, TWindowGlueImpl::kHookKeyboardMessages);
  Pump();
  EXPECT_TRUE(glue->Impl().IsAttached());
  EXPECT_EQ(glue->Impl().HookRequest(), TWindowGlueImpl::kHookKeyboardMessages);
  for (const auto& [category, text] : log.Recorded()) {
    EXPECT_EQ(text.find(u"hook"), std::u16string::npos);
  }
}

}  // namespace
