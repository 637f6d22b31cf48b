// gtest before Xlib, whose None macro would break it.
#include <gtest/gtest.h>

#include "app/application/Application.h"
#include "app/graphics/port/GraphPortPrefs.h"
#include "app/platform/x11/X11Clipboard.h"
#include "app/platform/x11/X11DropTarget.h"
#include "app/platform/x11/X11Window.h"
#include "app/platform/x11/X11WindowSystem.h"
#include "app/windows/WinKeyboardHandler.h"
#include "app/windows/Window.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/WindowTestSupport.h"
#include "tests/support/XvfbServer.h"

#include <X11/Xatom.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <future>
#include <string>
#include <vector>

namespace {

std::string DropUtf8(const TString& text) { return text.ToStdString(TString::kEncodingUtf8); }

// The application's side: what it is asked and what it opens.
class TDropApplication : public TApplication {
public:
  bool CanOpenFiles(const TStringDeque& paths) const override {
    mAsked.push_back(paths);
    return mAccepts;
  }
  void OpenFiles(const TStringDeque& paths) override { mOpened.push_back(paths); }
  void UseMainWindow(TWindow* window) { mMainWindow = window; }

  bool mAccepts = true;
  mutable std::vector<TStringDeque> mAsked;
  std::vector<TStringDeque> mOpened;
};

class TDropTestWindow : public TWindow {
public:
  using TWindow::TWindow;
  std::vector<TRectT<int>> CollectDirtyRects() override { return {}; }
  TX11Window& Native() const { return static_cast<TX11Window&>(*NativeWindow()); }
};

// What a desktop file manager does as a drag source, over a connection of its own: it finds the
// top-level window under the pointer from the root, looks for XdndAware there (following
// XdndProxy), offers its types, moves, and drops or leaves, answering the requests for its
// XdndSelection with the list.
class TXdndSource {
public:
  struct TResult {
    bool mFoundTarget = false;
    bool mStatusAccepts = false;
    std::string mStatusAction;
    bool mFinished = false;
    bool mFinishedAccepts = false;
  };

  explicit TXdndSource(const std::string& displayName) : mDisplay(XOpenDisplay(displayName.c_str())) {
    mWindow = XCreateSimpleWindow(mDisplay, DefaultRootWindow(mDisplay), 0, 0, 1, 1, 0, 0, 0);
    XSync(mDisplay, False);
  }
  ~TXdndSource() {
    XDestroyWindow(mDisplay, mWindow);
    XCloseDisplay(mDisplay);
  }

  // Drags the data offered as the types to the point and drops it there (or leaves).
  TResult Drag(int x, int y, std::vector<std::string> types, std::string data, bool drop) {
    TResult result;
    mTypes.clear();
    for (const std::string& type : types) {
      mTypes.push_back(AtomOf(type.c_str()));
    }
    mData = std::move(data);
    XSetSelectionOwner(mDisplay, AtomOf("XdndSelection"), mWindow, CurrentTime);
    const Window root = DefaultRootWindow(mDisplay);
    Window topLevel = 0;
    int childX = 0, childY = 0;
    XTranslateCoordinates(mDisplay, root, root, x, y, &childX, &childY, &topLevel);
    if (topLevel == 0 || Property(topLevel, "XdndAware").empty()) {
      return result;
    }
    Window target = topLevel;
    if (const std::vector<long> proxy = Property(topLevel, "XdndProxy"); !proxy.empty()) {
      target = static_cast<Window>(proxy[0]);
    }
    result.mFoundTarget = true;
    const bool many = mTypes.size() > 3;
    if (many) {
      std::vector<long> list(mTypes.begin(), mTypes.end());
      XChangeProperty(mDisplay, mWindow, AtomOf("XdndTypeList"), XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(list.data()), static_cast<int>(list.size()));
    }
    long enter[5] = {static_cast<long>(mWindow), (kXdndVersion << 24) | (many ? 1 : 0), 0, 0, 0};
    for (size_t i = 0; i < mTypes.size() && i < 3; ++i) {
      enter[2 + i] = static_cast<long>(mTypes[i]);
    }
    Send(target, topLevel, "XdndEnter", enter);
    const long position[5] = {static_cast<long>(mWindow), 0, (static_cast<long>(x) << 16) | y, CurrentTime,
                              static_cast<long>(AtomOf("XdndActionCopy"))};
    Send(target, topLevel, "XdndPosition", position);
    XEvent status;
    if (!Await("XdndStatus", status)) {
      return result;
    }
    result.mStatusAccepts = (status.xclient.data.l[1] & 1) != 0;
    result.mStatusAction = status.xclient.data.l[4] ? Name(static_cast<Atom>(status.xclient.data.l[4])) : "";
    const long end[5] = {static_cast<long>(mWindow), 0, CurrentTime, 0, 0};
    if (!drop) {
      Send(target, topLevel, "XdndLeave", end);
      return result;
    }
    Send(target, topLevel, "XdndDrop", end);
    XEvent finished;
    result.mFinished = Await("XdndFinished", finished);
    result.mFinishedAccepts = result.mFinished && (finished.xclient.data.l[1] & 1) != 0;
    return result;
  }

private:
  Atom AtomOf(const char* name) const { return XInternAtom(mDisplay, name, False); }
  std::string Name(Atom atom) const {
    char* name = XGetAtomName(mDisplay, atom);
    std::string text = name ? name : "";
    if (name) XFree(name);
    return text;
  }
  std::vector<long> Property(Window window, const char* name) const {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<long> values;
    if (XGetWindowProperty(mDisplay, window, AtomOf(name), 0, 16, False, AnyPropertyType, &type, &format, &count, &after,
                           &data) == Success &&
        data && format == 32) {
      values.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
    }
    if (data) XFree(data);
    return values;
  }
  void Send(Window to, Window named, const char* type, const long (&data)[5]) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = named;
    event.xclient.message_type = AtomOf(type);
    event.xclient.format = 32;
    std::copy(std::begin(data), std::end(data), event.xclient.data.l);
    XSendEvent(mDisplay, to, False, NoEventMask, &event);
    XFlush(mDisplay);
  }
  // Serves the selection while it waits for the target's message.
  bool Await(const char* type, XEvent& event) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
      while (XPending(mDisplay) > 0) {
        XNextEvent(mDisplay, &event);
        if (event.type == SelectionRequest) {
          Serve(event.xselectionrequest);
        } else if (event.type == ClientMessage && event.xclient.message_type == AtomOf(type)) {
          return true;
        }
      }
      pollfd descriptor{ConnectionNumber(mDisplay), POLLIN, 0};
      poll(&descriptor, 1, 5);
    }
    return false;
  }
  void Serve(const XSelectionRequestEvent& request) {
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    reply.property = None;
    if (std::find(mTypes.begin(), mTypes.end(), request.target) != mTypes.end()) {
      XChangeProperty(mDisplay, request.requestor, request.property, request.target, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(mData.data()), static_cast<int>(mData.size()));
      reply.property = request.property;
    }
    XSendEvent(mDisplay, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    XFlush(mDisplay);
  }

  Display* mDisplay;
  Window mWindow = 0;
  std::vector<Atom> mTypes;
  std::string mData;
};

const char* const kTwoFiles = "file:///tmp/first%20one.xkvi\r\nfile:///tmp/second.xkvi\r\n";

class X11DropTargetTest : public AppFrameworkTest {
protected:
  void SetUp() override {
    InstallFakeScreen(std::make_unique<TFakeScreen>(std::vector<TRectT<int>>{{0, 0, 1280, 1040}}, 40, 96));
    AppFrameworkTest::SetUp();
    if (!mServer.Start()) {
      GTEST_SKIP() << mServer.Failure();
    }
    mDisplay = XOpenDisplay(mServer.DisplayName().c_str());
    ASSERT_NE(mDisplay, nullptr);
    StartWindowing();
    mClipboard = std::make_unique<TX11SystemClipboard>(mDisplay);
    mPort = &TPresentingGraphPort::Create();
    mSystem = std::make_unique<TX11WindowSystem>(mDisplay);
    mSystem->Install();
    TWinKeyboardHandler::CreateInstance();
    mApplication = new TDropApplication();
    ASSERT_TRUE(mApplication->Start(TStringDeque{TString(u"/usr/bin/host")}));
    mSource = std::make_unique<TXdndSource>(mServer.DisplayName());
  }
  void TearDown() override {
    mSource.reset();
    mWindows.clear();
    if (mApplication) {
      mApplication->UseMainWindow(nullptr);
      mApplication = nullptr;
    }
    if (mSystem) {
      Pump();
      TWinKeyboardHandler::DestroyInstance();
      mSystem.reset();
      TGraphPort::DestroyInstance();
    }
    mClipboard.reset();
    if (mDisplay) {
      XCloseDisplay(mDisplay);
    }
    AppFrameworkTest::TearDown();
  }

  TDropTestWindow& Make(TWindow* parent, TWindow::TKind kind, const TRectT<int>& frame) {
    mWindows.emplace_back(new TDropTestWindow(parent, kind));
    TDropTestWindow& window = *mWindows.back();
    window.Native().SetPositionAndSize({frame.mX, frame.mY}, {frame.mWidth, frame.mHeight});
    window.Show(false, false);
    Pump();
    return window;
  }
  void Pump() {
    XSync(mDisplay, False);
    while (mSystem->DispatchOneMessage()) {
    }
  }
  // The source drags on its thread while the program's loop runs; then the posted commands run.
  TXdndSource::TResult DragTo(int x, int y, std::vector<std::string> types, const std::string& data, bool drop) {
    auto result = std::async(std::launch::async, [&] { return mSource->Drag(x, y, types, data, drop); });
    while (result.wait_for(std::chrono::milliseconds(2)) != std::future_status::ready) {
      Pump();
    }
    Pump();
    PumpUntilIdle();
    return result.get();
  }

  TXvfbServer mServer;
  Display* mDisplay = nullptr;
  std::unique_ptr<TX11SystemClipboard> mClipboard;
  std::unique_ptr<TX11WindowSystem> mSystem;
  TPresentingGraphPort* mPort = nullptr;
  TPtr<TDropApplication> mApplication;
  std::unique_ptr<TXdndSource> mSource;
  std::vector<TPtr<TDropTestWindow>> mWindows;
};

TEST_F(X11DropTargetTest, TwoFilesDroppedOnTheMainOrTheEditorWindowPostOneCommandInListOrder) {
  TDropTestWindow& main = Make(nullptr, TWindow::kMainWindow, {10, 10, 200, 150});
  mApplication->UseMainWindow(&main);
  Make(nullptr, TWindow::kEmbeddedWindow, {400, 10, 200, 150});
  const TStringDeque expected{TString(u"/tmp/first one.xkvi"), TString(u"/tmp/second.xkvi")};
  for (const auto& [x, y] : {std::pair{50, 50}, std::pair{450, 50}}) {
    mApplication->mAsked.clear();
    mApplication->mOpened.clear();
    const TXdndSource::TResult result = DragTo(x, y, {"text/uri-list", "text/plain"}, kTwoFiles, true);
    EXPECT_TRUE(result.mFoundTarget) << x;
    EXPECT_TRUE(result.mStatusAccepts) << x;
    EXPECT_EQ(result.mStatusAction, "XdndActionCopy");
    EXPECT_TRUE(result.mFinished && result.mFinishedAccepts);
    ASSERT_EQ(mApplication->mAsked.size(), 1u) << "asked once, at enter";
    EXPECT_EQ(mApplication->mAsked[0], expected);
    ASSERT_EQ(mApplication->mOpened.size(), 1u) << "one command";
    EXPECT_EQ(mApplication->mOpened[0], expected);
  }
}

TEST_F(X11DropTargetTest, AModalDialogTextOnlyDragsAndARefusalAtEnterGetNoneAndPostNothing) {
  TDropTestWindow& main = Make(nullptr, TWindow::kMainWindow, {10, 10, 300, 200});
  mApplication->UseMainWindow(&main);

  // Plain text only: nothing is fetched or asked.
  TXdndSource::TResult result = DragTo(50, 50, {"text/plain"}, "just text", true);
  EXPECT_TRUE(result.mFoundTarget);
  EXPECT_FALSE(result.mStatusAccepts);
  EXPECT_EQ(result.mStatusAction, "");
  EXPECT_TRUE(result.mFinished);
  EXPECT_FALSE(result.mFinishedAccepts);
  EXPECT_TRUE(mApplication->mAsked.empty());

  // Refused at enter: the later drop posts nothing even though the application accepts by then.
  mApplication->mAccepts = false;
  auto drag = std::async(std::launch::async, [&] {
    return mSource->Drag(50, 50, {"text/uri-list"}, kTwoFiles, true);
  });
  while (drag.wait_for(std::chrono::milliseconds(2)) != std::future_status::ready) {
    Pump();
    if (!mApplication->mAsked.empty()) {
      mApplication->mAccepts = true;
    }
  }
  Pump();
  PumpUntilIdle();
  result = drag.get();
  EXPECT_FALSE(result.mStatusAccepts);
  EXPECT_FALSE(result.mFinishedAccepts);
  EXPECT_EQ(mApplication->mAsked.size(), 1u);
  EXPECT_TRUE(mApplication->mOpened.empty());

  // A modal dialog over the main window: none, and the application is not even asked.
  mApplication->mAsked.clear();
  Make(&main, TWindow::kModalDialog, {600, 10, 100, 100});
  result = DragTo(50, 50, {"text/uri-list"}, kTwoFiles, true);
  EXPECT_TRUE(result.mFoundTarget);
  EXPECT_FALSE(result.mStatusAccepts);
  EXPECT_FALSE(result.mFinishedAccepts);
  EXPECT_TRUE(mApplication->mAsked.empty());
  EXPECT_TRUE(mApplication->mOpened.empty());
}

TEST_F(X11DropTargetTest, ADragThatLeavesOpensNothingAndWindowsOfOtherKindsAreNoTargets) {
  TDropTestWindow& main = Make(nullptr, TWindow::kMainWindow, {10, 10, 300, 200});
  mApplication->UseMainWindow(&main);
  const TXdndSource::TResult left = DragTo(50, 50, {"text/uri-list"}, kTwoFiles, false);
  EXPECT_TRUE(left.mStatusAccepts);
  EXPECT_TRUE(mApplication->mOpened.empty());

  Make(&main, TWindow::kDialog, {500, 10, 100, 100});
  EXPECT_FALSE(DragTo(520, 30, {"text/uri-list"}, kTwoFiles, true).mFoundTarget);
}

// A host's top-level window of another client, as a host shows the editor in.
Window MakeHostWindow(Display* host, int x, int y, bool takesDrops) {
  const Window window = XCreateSimpleWindow(host, DefaultRootWindow(host), x, y, 300, 200, 0, 0, 0);
  if (takesDrops) {
    const long version = 5;
    XChangeProperty(host, window, XInternAtom(host, "XdndAware", False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&version), 1);
  }
  XMapWindow(host, window);
  XSync(host, False);
  return window;
}

TEST_F(X11DropTargetTest, AnEditorInAHostWindowTakesTheDropsSentToTheHostThroughXdndProxy) {
  Display* host = XOpenDisplay(mServer.DisplayName().c_str());
  ASSERT_NE(host, nullptr);
  const Window hostWindow = MakeHostWindow(host, 400, 300, false);
  const Window dropTakingHost = MakeHostWindow(host, 800, 300, true);
  const Atom proxyAtom = XInternAtom(host, "XdndProxy", False);
  const auto proxyOf = [&](Window window) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    Window proxy = 0;
    XSync(host, False);
    if (XGetWindowProperty(host, window, proxyAtom, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) ==
            Success &&
        data) {
      proxy = count == 1 ? static_cast<Window>(*reinterpret_cast<long*>(data)) : 0;
      XFree(data);
    }
    return proxy;
  };
  const auto embed = [&](Window parent) -> TDropTestWindow& {
    mWindows.emplace_back(new TDropTestWindow(nullptr, TWindow::kEmbeddedWindow));
    TDropTestWindow& editor = *mWindows.back();
    editor.Native().SetEmbedded(true);
    editor.Native().SetHostParent(parent);
    editor.Native().UpdateStyle(false);
    editor.Native().SetSize({300, 200});
    editor.Show(false, false);
    Pump();
    return editor;
  };
  TDropTestWindow& editor = embed(hostWindow);
  EXPECT_EQ(proxyOf(hostWindow), editor.Native().XWindow());

  const TXdndSource::TResult result = DragTo(450, 350, {"text/uri-list"}, kTwoFiles, true);
  EXPECT_TRUE(result.mFoundTarget);
  EXPECT_TRUE(result.mStatusAccepts);
  EXPECT_TRUE(result.mFinishedAccepts);
  ASSERT_EQ(mApplication->mOpened.size(), 1u);
  EXPECT_EQ(mApplication->mOpened[0], (TStringDeque{TString(u"/tmp/first one.xkvi"), TString(u"/tmp/second.xkvi")}));

  TDropTestWindow& second = embed(dropTakingHost);
  EXPECT_EQ(proxyOf(dropTakingHost), 0u) << "a host that takes drops keeps them";

  editor.DestroyNativeWindow();
  second.DestroyNativeWindow();
  Pump();
  EXPECT_EQ(proxyOf(hostWindow), 0u) << "withdrawn with the editor";
  EXPECT_FALSE(DragTo(450, 350, {"text/uri-list"}, kTwoFiles, true).mFoundTarget);
  XCloseDisplay(host);
}

}  // namespace
