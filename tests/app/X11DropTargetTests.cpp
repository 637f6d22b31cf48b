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
#include "base/files/File.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/WindowTestSupport.h"
#include "tests/base/ThreadSystemFixture.h"
#include "tests/support/XdndSource.h"
#include "tests/support/XvfbServer.h"

#include <X11/Xatom.h>

#include <poll.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <fstream>
#include <future>
#include <string>
#include <vector>

namespace {

// The application's side: what it is asked and what it opens.
class TDropApplication : public TApplication {
public:
  // Const like the method it overrides, so the record of what was asked has to be mutable. The
  // answer is read from mAccepts at the moment of the call, which lets a test change it while a
  // drag is under way.
  bool CanOpenFiles(const TStringDeque& paths) const override {
    mAsked.push_back(paths);
    return mAccepts;
  }
  void OpenFiles(const TStringDeque& paths) override { mOpened.push_back(paths); }
  // Stores a plain pointer that owns nothing here, which is why TearDown sets it back to null.
  void UseMainWindow(TWindow* window) { mMainWindow = window; }

  bool mAccepts = true;
  mutable std::vector<TStringDeque> mAsked;
  std::vector<TStringDeque> mOpened;
};

class TDropTestWindow : public TWindow {
public:
  using TWindow::TWindow;
  std::vector<TRectT<int>> CollectDirtyRects() override { return {}; }
  // The cast is unchecked. It relies on SetUp having installed the X11 window system before the
  // first window is made.
  TX11Window& Native() const { return static_cast<TX11Window&>(*NativeWindow()); }
};

// A text/uri-list body: each entry ends with CRLF and is percent-encoded, so "first%20one" has to
// arrive as "first one". The tests create neither file.
const char* const kTwoFiles = "file:///tmp/first%20one.xkvi\r\nfile:///tmp/second.xkvi\r\n";

class X11DropTargetTest : public AppFrameworkTest {
protected:
  void SetUp() override {
    InstallFakeScreen(std::make_unique<TFakeScreen>(std::vector<TRectT<int>>{{0, 0, 1280, 1040}}, 40, 96));
    AppFrameworkTest::SetUp();
    if (!mServer.Start()) {
      // Skipping returns from SetUp at once, but gtest still calls TearDown, so the members set
      // further down are null there and have to be tested before use.
      GTEST_SKIP() << mServer.Failure();
    }
    mDisplay = XOpenDisplay(mServer.DisplayName().c_str());
    ASSERT_NE(mDisplay, nullptr);
    StartWindowing();
    mClipboard = std::make_unique<TX11SystemClipboard>(mDisplay);
    mPort = &TPresentingGraphPort::Create();
    mSystem = std::make_unique<TX11WindowSystem>(mDisplay);
    // The system is installed before any window is made, since Native() counts on X11 windows.
    mSystem->Install();
    TWinKeyboardHandler::CreateInstance();
    mApplication = new TDropApplication();
    ASSERT_TRUE(mApplication->Start(TStringDeque{TString(u"/usr/bin/host")}));
    // The source gets the server's name instead of mDisplay, because DragTo runs it on another
    // thread while this one dispatches the events of mDisplay.
    mSource = std::make_unique<TXdndSource>(mServer.DisplayName());
  }
  void TearDown() override {
    // Things go in the reverse of their use: the drag source, the windows, the application, then
    // the window system and port, and the display connection after the objects that were built on
    // it.
    mSource.reset();
    mWindows.clear();
    if (mApplication) {
      mApplication->UseMainWindow(nullptr);
      mApplication = nullptr;
    }
    if (mSystem) {
      // Dispatches what the released windows left in the queue while the keyboard handler and the
      // window system still exist.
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

  // The returned reference stays valid when mWindows grows, because the vector moves its pointers
  // and not the windows. The window lives until TearDown clears the list.
  TDropTestWindow& Make(TWindow* parent, TWindow::TKind kind, const TRectT<int>& frame) {
    mWindows.emplace_back(new TDropTestWindow(parent, kind));
    TDropTestWindow& window = *mWindows.back();
    window.Native().SetPositionAndSize({frame.mX, frame.mY}, {frame.mWidth, frame.mHeight});
    window.Show(false, false);
    Pump();
    return window;
  }
  void Pump() {
    // XSync waits until the server has handled the requests sent so far, so the events they cause
    // are already queued when the loop starts. The loop then dispatches until nothing is left.
    XSync(mDisplay, False);
    while (mSystem->DispatchOneMessage()) {
    }
  }
  // The source drags on its thread while the program's loop runs; then the posted commands run.
  TXdndSource::TResult DragTo(int x, int y, std::vector<std::string> types, const std::string& data, bool drop) {
    // The lambda borrows the arguments by reference. They outlive it because this function does
    // not return before the drag has ended.
    auto result = std::async(std::launch::async, [&] { return mSource->Drag(x, y, types, data, drop); });
    // The source waits for answers that this thread has to give, so a plain get() here would leave
    // both sides waiting. The loop dispatches events about every 2 ms until the drag is over.
    while (result.wait_for(std::chrono::milliseconds(2)) != std::future_status::ready) {
      Pump();
    }
    Pump();
    // An accepted drop opens its files through a posted command, so mOpened is filled only after
    // this call.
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
  // (50, 50) lies in the main window, which spans x 10 to 210, and (450, 50) in the embedded one,
  // which spans 400 to 600.
  for (const auto& [x, y] : {std::pair{50, 50}, std::pair{450, 50}}) {
    // Cleared for each window, so that the counts of one below belong to a single drag.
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

// A desktop drop of a sample beside a pipe and a device: the sample opens, and the two are named
// as what is left out, in the log and beside the sample in an error message (a pipe alone is
// refused while it is dragged, and its drop only logged).
TEST_F(X11DropTargetTest, PipesAndDevicesAmongDroppedFilesAreLeftOutAndNamedAndTheFilesOpen) {
  TDropTestWindow& main = Make(nullptr, TWindow::kMainWindow, {10, 10, 300, 200});
  mApplication->UseMainWindow(&main);
  // The process id keeps test runs at the same time out of each other's folder.
  const std::string folder = ::testing::TempDir() + "lumbo-mixed-drop-" + std::to_string(::getpid()) + "/";
  std::filesystem::create_directories(folder);
  const std::string wave = folder + "Loop.wav";
  const std::string pipe = folder + "pipe.wav";
  // The temporary stream closes at the end of the statement, so the file is complete on disk
  // before the drag. Its content does not matter, only that it is a regular file.
  std::ofstream(wave) << "RIFF";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // The expected wording comes from NoRegularFileText itself, so the test pins which paths are
  // named and in what order, not the phrase.
  const auto lineOf = [](const std::string& path) { return Utf8(NoRegularFileText(TString(path.c_str()))); };
  struct TCase {
    const char* mName;
    std::vector<std::string> mDropped;
    bool mOpens;
    std::vector<std::string> mLeftOut;
  };
  // In the first case pipe, sample and device are dropped in that order: the sample alone is
  // opened, and pipe and device are reported in the order they were dropped.
  for (const TCase& c : {TCase{"the sample between a pipe and a device", {pipe, wave, "/dev/null"}, true,
                               {pipe, "/dev/null"}},
                         TCase{"a pipe alone", {pipe}, false, {pipe}}}) {
    SCOPED_TRACE(c.mName);
    mApplication->mAsked.clear();
    mApplication->mOpened.clear();
    // Called to empty the list, so that messages from the setup or the previous case do not count
    // below.
    TakeStatusMessages();
    const TLogRecorder log;
    std::string list;
    for (const std::string& path : c.mDropped) {
      list += "file://" + path + "\r\n";
    }
    const TXdndSource::TResult result = DragTo(50, 50, {"text/uri-list"}, list, true);
    EXPECT_TRUE(result.mFoundTarget);
    EXPECT_EQ(result.mStatusAccepts, c.mOpens);
    EXPECT_TRUE(result.mFinished);
    EXPECT_EQ(result.mFinishedAccepts, c.mOpens);
    // One list holding just the sample, or no list at all. The same value serves for the question
    // and the opening, since both must see the filtered list.
    const std::vector<TStringDeque> asked =
        c.mOpens ? std::vector<TStringDeque>{{TString(wave.c_str())}} : std::vector<TStringDeque>{};
    EXPECT_EQ(mApplication->mAsked, asked) << "the application is never offered a pipe or a device";
    EXPECT_EQ(mApplication->mOpened, asked);
    std::vector<std::string> logged;
    for (const auto& [category, text] : log.Recorded()) {
      if (category == u"Application") {
        logged.push_back(Utf8(TString(text.c_str())));
      }
    }
    std::vector<std::string> expected;
    std::string told;
    for (const std::string& path : c.mLeftOut) {
      expected.push_back(lineOf(path));
      // The log has one entry per path, while the message is a single text with the lines joined
      // by "\n" and no break at the end.
      told += (told.empty() ? "" : "\n") + lineOf(path);
    }
    EXPECT_EQ(logged, expected);
    const std::vector<TRecordedStatus> shown =
        c.mOpens ? std::vector<TRecordedStatus>{{told, 2}} : std::vector<TRecordedStatus>{};
    EXPECT_EQ(TakeStatusMessages(), shown);
  }
  std::filesystem::remove_all(folder);
}

TEST_F(X11DropTargetTest, AModalDialogTextOnlyDragsAndARefusalAtEnterGetNoneAndPostNothing) {
  TDropTestWindow& main = Make(nullptr, TWindow::kMainWindow, {10, 10, 300, 200});
  mApplication->UseMainWindow(&main);

  // Plain text only: nothing is fetched or asked.
  TXdndSource::TResult result = DragTo(50, 50, {"text/plain"}, "just text", true);
  EXPECT_TRUE(result.mFoundTarget);
  EXPECT_FALSE(result.mStatusAccepts);
  EXPECT_EQ(result.mStatusAction, "");
  // The source drops although it was refused, and it still gets its finished message, which then
  // reports failure.
  EXPECT_TRUE(result.mFinished);
  EXPECT_FALSE(result.mFinishedAccepts);
  EXPECT_TRUE(mApplication->mAsked.empty());

  // Refused at enter: the later drop posts nothing even though the application accepts by then.
  mApplication->mAccepts = false;
  // DragTo cannot be used here, because the application's answer has to change in the middle of
  // the drag.
  auto drag = std::async(std::launch::async, [&] {
    return mSource->Drag(50, 50, {"text/uri-list"}, kTwoFiles, true);
  });
  while (drag.wait_for(std::chrono::milliseconds(2)) != std::future_status::ready) {
    Pump();
    // A recorded question means the refusal has been returned, as both happen on this thread
    // inside Pump. From here on the application would say yes, so a second question at the drop
    // would open the files.
    if (!mApplication->mAsked.empty()) {
      mApplication->mAccepts = true;
    }
  }
  Pump();
  PumpUntilIdle();
  result = drag.get();
  EXPECT_FALSE(result.mStatusAccepts);
  EXPECT_FALSE(result.mFinishedAccepts);
  // Nothing was asked in the text-only part, so this one question belongs to the refused drag.
  EXPECT_EQ(mApplication->mAsked.size(), 1u);
  EXPECT_TRUE(mApplication->mOpened.empty());

  // A modal dialog over the main window: none, and the application is not even asked.
  mApplication->mAsked.clear();
  // The dialog starts at x 600 and the main window ends at 310, so the point (50, 50) is not
  // covered. The refusal comes from the dialog being modal, not from its lying in the way.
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
  // The drag was accepted while it hovered, so the empty mOpened below is due to the missing drop.
  EXPECT_TRUE(left.mStatusAccepts);
  EXPECT_TRUE(mApplication->mOpened.empty());

  Make(&main, TWindow::kDialog, {500, 10, 100, 100});
  // (520, 30) is inside the dialog, which spans 500 to 600 by 10 to 110.
  EXPECT_FALSE(DragTo(520, 30, {"text/uri-list"}, kTwoFiles, true).mFoundTarget);
}

// A host's top-level window of another client, as a host shows the editor in.
Window MakeHostWindow(Display* host, int x, int y, bool takesDrops) {
  const Window window = XCreateSimpleWindow(host, DefaultRootWindow(host), x, y, 300, 200, 0, 0, 0);
  if (takesDrops) {
    // Xlib takes property data of format 32 as an array of long, even where long has 64 bits, so
    // this must not become a 32-bit integer.
    const long version = 5;
    XChangeProperty(host, window, XInternAtom(host, "XdndAware", False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&version), 1);
  }
  XMapWindow(host, window);
  // The window has to exist on the server before another connection can use its id.
  XSync(host, False);
  return window;
}

TEST_F(X11DropTargetTest, AnEditorInAHostWindowTakesTheDropsSentToTheHostThroughXdndProxy) {
  // A connection of its own makes the host a separate client, as the editor's real host would be.
  Display* host = XOpenDisplay(mServer.DisplayName().c_str());
  ASSERT_NE(host, nullptr);
  const Window hostWindow = MakeHostWindow(host, 400, 300, false);
  const Window dropTakingHost = MakeHostWindow(host, 800, 300, true);
  const Atom proxyAtom = XInternAtom(host, "XdndProxy", False);
  // Reads the proxy window named on a host window, or 0 when there is none.
  const auto proxyOf = [&](Window window) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    Window proxy = 0;
    XSync(host, False);
    // The call also returns Success for a property that does not exist, with no data, hence the
    // second test.
    if (XGetWindowProperty(host, window, proxyAtom, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) ==
            Success &&
        data) {
      proxy = count == 1 ? static_cast<Window>(*reinterpret_cast<long*>(data)) : 0;
      XFree(data);
    }
    return proxy;
  };
  // Makes an editor as large as the host window and puts it inside. Pump then carries the requests
  // to the server, so the host's property can be read over the other connection.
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

  // (450, 350) lies in the host window at (400, 300), which does not announce drops itself, so the
  // source can reach the editor only through the proxy.
  const TXdndSource::TResult result = DragTo(450, 350, {"text/uri-list"}, kTwoFiles, true);
  EXPECT_TRUE(result.mFoundTarget);
  EXPECT_TRUE(result.mStatusAccepts);
  EXPECT_TRUE(result.mFinishedAccepts);
  ASSERT_EQ(mApplication->mOpened.size(), 1u);
  EXPECT_EQ(mApplication->mOpened[0], (TStringDeque{TString(u"/tmp/first one.xkvi"), TString(u"/tmp/second.xkvi")}));

  TDropTestWindow& second = embed(dropTakingHost);
  EXPECT_EQ(proxyOf(dropTakingHost), 0u) << "a host that takes drops keeps them";

  // Destroys just the native windows, since mWindows still holds the objects. The Pump below gets
  // the withdrawal to the server before it is read back.
  editor.DestroyNativeWindow();
  second.DestroyNativeWindow();
  Pump();
  EXPECT_EQ(proxyOf(hostWindow), 0u) << "withdrawn with the editor";
  EXPECT_FALSE(DragTo(450, 350, {"text/uri-list"}, kTwoFiles, true).mFoundTarget);
  XCloseDisplay(host);
}

}  // namespace
