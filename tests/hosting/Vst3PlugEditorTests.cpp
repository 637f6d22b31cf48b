// The hosted VST3 plug-in's editor view attached to an X11 window under Xvfb: the frame, its
// run loop served by the shell idle timer, and no window left behind.

#include "tests/hosting/Vst3PlugTestSupport.h"

#include "hosting/host/AudioPluginEditorCreators.h"
#include "hosting/vst3/Vst3PlugEditor.h"
#include "hosting/vst3/Vst3PlugFrame.h"
#include "model/devices/AudioPluginEditor.h"

#include <X11/Xlib.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

// An Xvfb server of the test's own (Debian's xvfb), its display number read through -displayfd.
class TXvfb {
public:
  TXvfb() {
    if (::access("/usr/bin/Xvfb", X_OK) != 0) {
      return;
    }
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) {
      return;
    }
    mPid = ::fork();
    if (mPid == 0) {
      ::close(pipeEnds[0]);
      const std::string fd = std::to_string(pipeEnds[1]);
      ::execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24", "-nolisten",
              "tcp", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(pipeEnds[1]);
    std::string number;
    char c = 0;
    while (mPid > 0 && ::read(pipeEnds[0], &c, 1) == 1 && c != '\n') {
      number += c;
    }
    ::close(pipeEnds[0]);
    if (!number.empty()) {
      mDisplay = ":" + number;
    }
  }
  ~TXvfb() {
    if (mPid > 0) {
      ::kill(mPid, SIGTERM);
      ::waitpid(mPid, nullptr, 0);
    }
  }
  const std::string& Display() const { return mDisplay; }

private:
  pid_t mPid = -1;
  std::string mDisplay;
};

int ChildWindowCount(Display* display, Window window) {
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) {
    return -1;
  }
  if (children != nullptr) {
    XFree(children);
  }
  return static_cast<int>(count);
}

// The count of the window's children once it reads as expected, or as it reads when ten seconds
// passed. The plug-in makes and destroys its window through a connection of its own, which it
// only flushes: our round trip does not order its requests, so the tree is read until it shows them.
int SettledChildWindowCount(Display* display, Window window, int expected) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    XSync(display, False);
    const int count = ChildWindowCount(display, window);
    if (count == expected || std::chrono::steady_clock::now() > deadline) {
      return count;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// An editor the views would install, counting its destructions.
int gCountedEditorsDestroyed = 0;

class TCountedEditor : public TAudioPluginEditor {
public:
  ~TCountedEditor() override { ++gCountedEditorsDestroyed; }
  bool IsOpen() const override { return false; }
  void Open(const TPointT<int>&, void*) override {}
  void Close() override {}
};

TAudioPluginEditor* MakeCountedEditor(TVst3EditorPort&) { return new TCountedEditor(); }

}  // namespace

TEST_F(Vst3PlugTest, ReleasingTheInstanceDestroysTheEditorTheViewsMade) {
  TTestModule module("Router");
  InstallVst3EditorCreator(&MakeCountedEditor);
  TVst3Plug* plug = Open("Router", 1);
  InstallVst3EditorCreator(nullptr);
  ASSERT_TRUE(mOpened);
  ASSERT_NE(dynamic_cast<TCountedEditor*>(plug->Editor()), nullptr);
  gCountedEditorsDestroyed = 0;
  Drop(plug);
  EXPECT_EQ(gCountedEditorsDestroyed, 1);
}

TEST_F(Vst3PlugTest, EditorViewAttachesToAnX11WindowAndLeavesNoWindowBehind) {
  TXvfb server;
  if (server.Display().empty()) {
    GTEST_SKIP() << "no Xvfb";
  }
  const char* saved = std::getenv("DISPLAY");
  const std::string savedDisplay = saved != nullptr ? saved : "";
  ::setenv("DISPLAY", server.Display().c_str(), 1);
  Display* display = XOpenDisplay(server.Display().c_str());
  ASSERT_NE(display, nullptr);
  const Window host = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 400, 300, 0, 0, 0);
  XMapWindow(display, host);
  XSync(display, False);

  TTestModule module("Router");
  auto* timerCalls = reinterpret_cast<int (*)()>(::dlsym(module.Handle(), "LumboTestPluginViewTimerCalls"));
  auto* windowsOpen = reinterpret_cast<int (*)()>(::dlsym(module.Handle(), "LumboTestPluginViewWindowsOpen"));
  auto* lastWindow =
      reinterpret_cast<unsigned long (*)()>(::dlsym(module.Handle(), "LumboTestPluginViewWindow"));
  ASSERT_NE(timerCalls, nullptr);
  TVst3Plug* plug = Open("Router", 1);
  ASSERT_TRUE(mOpened);
  ASSERT_TRUE(plug->HasEditor());

  for (int round = 0; round < 20; ++round) {
    module.Clear();
    ASSERT_TRUE(plug->OpenEditorView(host)) << "round " << round;
    EXPECT_TRUE(plug->IsEditorViewOpen());
    EXPECT_EQ(windowsOpen(), 1);
    XSync(display, False);
    EXPECT_EQ(SettledChildWindowCount(display, host, 1), 1) << "the view's window sits inside the host's";
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    ASSERT_NE(XQueryTree(display, static_cast<Window>(lastWindow()), &root, &parent, &children, &count), 0);
    if (children != nullptr) {
      XFree(children);
    }
    EXPECT_EQ(parent, host);
    TVst3PlugFrame* frame = plug->EditorFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->RequestedSize().getWidth(), 300);
    EXPECT_EQ(frame->RequestedSize().getHeight(), 150);
    EXPECT_EQ(frame->TimerCount(), 1);
    EXPECT_EQ(frame->EventHandlerCount(), 1);
    if (round == 0) {
      // The shell idle timer serves the frame's run loop: the view's 10 ms timer fires.
      EXPECT_TRUE(IsShellTimerRunning());
      // It takes the GUI role for the turn, between the host's calls (no thread serves it).
      const int before = timerCalls();
      {
        const TScopedThreadRole betweenHostCalls(kThreadRoleNone);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (timerCalls() < before + 3 && std::chrono::steady_clock::now() < deadline) {
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
      }
      EXPECT_GE(timerCalls(), before + 3);
    }
    plug->CloseEditorView();
    EXPECT_FALSE(plug->IsEditorViewOpen());
    EXPECT_EQ(windowsOpen(), 0);
    XSync(display, False);
    EXPECT_EQ(SettledChildWindowCount(display, host, 0), 0) << "round " << round;
    const std::string calls = module.Log();
    EXPECT_NE(calls.find("view.attached;view.removed;view.~;"), std::string::npos) << calls;
  }
  EXPECT_EQ(RegisteredShellTimerCount(), 0);

  // The editor object opens and closes the same view inside the parent window it is given.
  TAudioPluginEditor* editor = plug->Editor();
  ASSERT_NE(editor, nullptr);
  editor->Open(TPointT<int>(-1, -1), nullptr);
  EXPECT_FALSE(editor->IsOpen()) << "no window of its own at this layer";
  editor->Open(TPointT<int>(-1, -1), reinterpret_cast<void*>(static_cast<uintptr_t>(host)));
  EXPECT_TRUE(editor->IsOpen());
  EXPECT_EQ(windowsOpen(), 1);
  editor->Close();
  EXPECT_FALSE(editor->IsOpen());
  EXPECT_EQ(windowsOpen(), 0);

  // Releasing the instance closes an open view first.
  ASSERT_TRUE(plug->OpenEditorView(host));
  Drop(plug);
  EXPECT_EQ(windowsOpen(), 0);
  XSync(display, False);
  EXPECT_EQ(SettledChildWindowCount(display, host, 0), 0);

  XDestroyWindow(display, host);
  XCloseDisplay(display);
  if (savedDisplay.empty()) {
    ::unsetenv("DISPLAY");
  } else {
    ::setenv("DISPLAY", savedDisplay.c_str(), 1);
  }
}

TEST_F(Vst3PlugTest, EditorViewIsNotKeptWithoutAView) {
  TTestModule module("Synth");
  TVst3Plug* plug = Open("Synth", 1);
  ASSERT_TRUE(mOpened);
  EXPECT_FALSE(plug->OpenEditorView(1));
  EXPECT_EQ(plug->Editor(), nullptr) << "no editor object without a view";
  EXPECT_FALSE(plug->IsEditorViewOpen());
  EXPECT_EQ(plug->EditorFrame(), nullptr);
  Drop(plug);
}
