// The plug-in editor window on an Xvfb of the test's own: the window tree, the properties the
// window system and window managers read, the strip's height at two Xft.dpi settings, the
// close box and the keyboard routing, with a VST 2.4 editor over a fake dispatcher that makes
// its own window inside the one it is given.

#include "app/events/ApplicationEventQueue.h"
#include "app/events/ApplicationEvents.h"
#include "app/graphics/port/GraphPortPrefs.h"
#include "app/graphics/surface/ScaleRatios.h"
#include "app/windows/WinKeyboardHandler.h"
#include "app/windows/Window.h"
#include "base/folders/KnownFolders.h"
#include "gui/core/GuiInputState.h"
#include "gui/skin/Skin.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/values/SwitchButton.h"
#include "gui/widgets/values/SwitchButtonViewPair.h"
#include "hosting/host/AudioPluginHost.h"
#include "hosting/host/AudioPluginHostImpl.h"
#include "hosting/host/AudioPluginHostPrefs.h"
#include "hosting/vst2/VstPlug.h"
#include "model/devices/FilterDeviceFactory.h"
#include "shell/editor/PluginFrameWindows.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/KeyboardInputTestSupport.h"
#include "tests/app/WindowTestSupport.h"
#include "tests/support/LoadedLibraryPins.h"
#include "tests/support/XvfbServer.h"
#include "views/plugins/PluginFrameStripView.h"
#include "views/plugins/ThirdPartyAudioPluginEditor.h"
#include "views/plugins/ThirdPartyVstEditor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <poll.h>

// Xlib's macros (None, Bool, ...) after the test framework's headers, which use the names.
#include "app/platform/x11/GraphPortImpl.h"
#include "app/platform/x11/X11WindowSystem.h"
#include "shell/editor/X11PluginFrameWindow.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

// A plug-in editor that makes a window of its own (on its own connection, as another client)
// inside the parent given with effEditOpen.
struct TX11FakeVst2Editor {
  VstIntPtr Dispatch(int32_t opcode, int32_t, VstIntPtr, void* ptr, float) {
    mOpcodes.push_back(opcode);
    if (opcode == effEditGetRect) {
      *static_cast<ERect**>(ptr) = &mRect;
    } else if (opcode == effEditOpen) {
      const Window parent = static_cast<Window>(reinterpret_cast<uintptr_t>(ptr));
      mWindow = XCreateSimpleWindow(mDisplay, parent, 0, 0, mRect.right, mRect.bottom, 0, 0,
                                    WhitePixel(mDisplay, DefaultScreen(mDisplay)));
      XSelectInput(mDisplay, mWindow, KeyPressMask);
      XMapWindow(mDisplay, mWindow);
      XSync(mDisplay, False);
    } else if (opcode == effEditClose && mWindow != 0) {
      XDestroyWindow(mDisplay, mWindow);
      XSync(mDisplay, False);
      mWindow = 0;
    }
    return 0;
  }
  TThirdPartyVstEditor::TDispatcher Dispatcher() {
    return [this](int32_t opcode, int32_t index, VstIntPtr value, void* ptr, float opt) {
      return Dispatch(opcode, index, value, ptr, opt);
    };
  }
  Display* mDisplay = nullptr;
  ERect mRect{0, 0, 150, 300};
  Window mWindow = 0;
  std::vector<int32_t> mOpcodes;
};

class TX11KeyOpener;

class X11PluginFrameWindowTest : public AppFrameworkTest {
protected:
  void SetUp() override {
    AppFrameworkTest::SetUp();
    // The strip's check box shows the shipped switch pictures.
    mResources = std::make_unique<TScopedVariable>(kResourceDirectoryVariable, std::string(LUMBO_SOURCE_DIR) + "/resources/");
    ForgetKnownFolderCaches();
    if (!mServer.Start()) {
      GTEST_SKIP() << mServer.Failure();
    }
    mDisplay = XOpenDisplay(mServer.DisplayName().c_str());
    ASSERT_NE(mDisplay, nullptr);
    mForeign = XOpenDisplay(mServer.DisplayName().c_str());
    ASSERT_NE(mForeign, nullptr);
    StartWindowing();
    mSystem = std::make_unique<TX11WindowSystem>(mDisplay);
    mSystem->Install();
    InstallX11PluginFrameWindows();
    TGraphPortPrefs::Instance()->mEnableExternEditorKeyboardAccess.SetValue(false);
    mOpener = XCreateSimpleWindow(mDisplay, DefaultRootWindow(mDisplay), 10, 10, 200, 100, 0, 0, 0);
    XMapWindow(mDisplay, mOpener);
    XSync(mDisplay, False);
    mPlugin.mDisplay = mForeign;
  }
  void TearDown() override {
    InstallPluginFrameWindowFactory(nullptr);
    ForgetGuiInputState();
    if (mSystem) {
      Pump();
      mSystem.reset();
    }
    if (mForeign) {
      XCloseDisplay(mForeign);
    }
    if (mDisplay) {
      XCloseDisplay(mDisplay);
    }
    AppFrameworkTest::TearDown();
    mResources.reset();
    ForgetKnownFolderCaches();
  }
  void Pump() {
    XSync(mDisplay, False);
    while (mSystem->DispatchOneMessage()) {
    }
  }
  // Pumps until the condition holds, for at most ten seconds: the server hands on the input
  // that another client (xdotool) fakes when it gets to it, later on a loaded machine.
  bool PumpUntil(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      Pump();
      if (condition()) {
        return true;
      }
      if (std::chrono::steady_clock::now() > deadline) {
        return false;
      }
      pollfd connection{ConnectionNumber(mDisplay), POLLIN, 0};
      ::poll(&connection, 1, 10);
    }
  }
  // The keys the opener's bindings read, once `count` of them came (or the deadline passed).
  std::vector<std::string> ReadKeys(TX11KeyOpener& opener, std::size_t count);
  void SetXftDpi(int dpi) {
    const std::string resources = "Xft.dpi:\t" + std::to_string(dpi) + "\n";
    XChangeProperty(mDisplay, DefaultRootWindow(mDisplay), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(resources.c_str()), static_cast<int>(resources.size()));
    XSync(mDisplay, False);
    // Xlib reads the resources when the connection opens: a fresh one sees the new value.
    Display* fresh = XOpenDisplay(mServer.DisplayName().c_str());
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(TX11PluginFrameWindow::XftDpi(fresh), dpi);
    XCloseDisplay(fresh);
  }
  TX11PluginFrameWindow& Frame(TThirdPartyVstEditor& editor) {
    return *static_cast<TX11PluginFrameWindow*>(editor.Frame());
  }
  std::vector<long> Property(Window window, const char* name) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    std::vector<long> values;
    if (XGetWindowProperty(mDisplay, window, XInternAtom(mDisplay, name, False), 0, 64, False, AnyPropertyType, &type,
                           &format, &count, &remaining, &data) == Success &&
        data != nullptr && format == 32) {
      const long* items = reinterpret_cast<const long*>(data);
      values.assign(items, items + count);
    }
    if (data != nullptr) {
      XFree(data);
    }
    return values;
  }
  std::vector<Window> Children(Window window) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    std::vector<Window> result;
    if (XQueryTree(mDisplay, window, &root, &parent, &children, &count) && children != nullptr) {
      result.assign(children, children + count);
      XFree(children);
    }
    return result;
  }
  Window Focus() {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(mDisplay, &focus, &revert);
    return focus;
  }
  // What a command run against the test's server prints.
  std::string Output(const std::string& command) const {
    std::string text;
    const std::string line = "DISPLAY=" + mServer.DisplayName() + " " + command + " 2>/dev/null";
    if (FILE* pipe = ::popen(line.c_str(), "r")) {
      char buffer[512];
      size_t count = 0;
      while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        text.append(buffer, count);
      }
      ::pclose(pipe);
    }
    return text;
  }
  static std::string Hex(Window window) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", static_cast<unsigned long>(window));
    return text;
  }
  void* OpenerHandle() const { return reinterpret_cast<void*>(static_cast<uintptr_t>(mOpener)); }
  // The middle of a view of the strip, in the pixels of the strip's view window.
  static TPointT<int> StripPixel(TX11PluginFrameWindow& frame, const TView& view) {
    const TRectT<int> rect = view.AbsoluteRect();
    return UnscaleByRatio({rect.mX + rect.mWidth / 2, rect.mY + rect.mHeight / 2},
                          frame.StripViewWindow()->UIScale());
  }
  // A click sent (by another client) to the strip's view window at a view's middle, as the
  // server delivers one; each a second apart, so that no two make a double click.
  void ClickStripView(TX11PluginFrameWindow& frame, const TView& view) {
    const TPointT<int> at = StripPixel(frame, view);
    for (const int type : {ButtonPress, ButtonRelease}) {
      XEvent click{};
      click.xbutton.type = type;
      click.xbutton.window = frame.StripViewXWindow();
      click.xbutton.button = Button1;
      click.xbutton.x = at.mX;
      click.xbutton.y = at.mY;
      click.xbutton.time = mClickTime += 1000;
      click.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
      XSendEvent(mForeign, frame.StripViewXWindow(), False, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask,
                 &click);
      XSync(mForeign, False);
      Pump();
    }
  }
  void ExpectKeysRouted(TX11KeyOpener& opener, TX11PluginFrameWindow& frame, Window pluginWindow,
                        Display* watcher);

  std::unique_ptr<TScopedVariable> mResources;
  TXvfbServer mServer;
  Display* mDisplay = nullptr;
  Display* mForeign = nullptr;
  std::unique_ptr<TX11WindowSystem> mSystem;
  Window mOpener = 0;
  TX11FakeVst2Editor mPlugin;
  Time mClickTime = 1000;
};

TEST_F(X11PluginFrameWindowTest, ThePluginsWindowSitsInTheFrameWithTheClassTypeAndOwner) {
  TThirdPartyVstEditor editor(mPlugin.Dispatcher(), TString(u"Synth"), TString(u"Synth"), TString(u"/opt/Synth.so"));
  editor.Open(TPointT<int>(-1, -1), OpenerHandle());
  ASSERT_TRUE(editor.IsOpen());
  Pump();
  const Window frame = Frame(editor).FrameWindow();
  const std::vector<Window> children = Children(frame);
  ASSERT_EQ(children.size(), 2u);
  EXPECT_EQ(children[0], Frame(editor).PluginWindow());
  EXPECT_EQ(children[1], Frame(editor).StripWindow());
  // The toolkit's window fills the strip, below the plug-in's window.
  ASSERT_NE(Frame(editor).StripViewXWindow(), 0u);
  EXPECT_EQ(Children(Frame(editor).StripWindow()), std::vector<Window>{Frame(editor).StripViewXWindow()});
  XWindowAttributes strip{};
  ASSERT_TRUE(XGetWindowAttributes(mDisplay, Frame(editor).StripWindow(), &strip));
  EXPECT_EQ(TRectT<int>(strip.x, strip.y, strip.width, strip.height), TRectT<int>(0, 150, 300, 20));
  XWindowAttributes view{};
  ASSERT_TRUE(XGetWindowAttributes(mDisplay, Frame(editor).StripViewXWindow(), &view));
  EXPECT_EQ(TRectT<int>(view.x, view.y, view.width, view.height), TRectT<int>(0, 0, 300, 20));
  EXPECT_EQ(view.map_state, IsViewable);
  EXPECT_EQ(view.your_event_mask & (KeyPressMask | KeyReleaseMask), 0) << "the keys over it are the strip's";
  // The plug-in's own window, made by another client, below the one it was given.
  EXPECT_EQ(Children(Frame(editor).PluginWindow()), std::vector<Window>{mPlugin.mWindow});
  EXPECT_EQ(mSystem->ClassNameOf(frame), "Korvane Lumbo PlugWindow");
  EXPECT_EQ(Property(frame, "_NET_WM_WINDOW_TYPE"),
            std::vector<long>{static_cast<long>(XInternAtom(mDisplay, "_NET_WM_WINDOW_TYPE_UTILITY", False))});
  EXPECT_EQ(Property(frame, "WM_TRANSIENT_FOR"), std::vector<long>{static_cast<long>(mOpener)});
  XWindowAttributes attributes{};
  ASSERT_TRUE(XGetWindowAttributes(mDisplay, frame, &attributes));
  EXPECT_EQ(attributes.width, 300);
  EXPECT_EQ(attributes.height, 150 + 20);
  EXPECT_EQ(attributes.map_state, IsViewable);
  // A wider plug-in: the strip and its view follow, the button keeps to the right.
  editor.SetEditorSize(400, 150);
  Pump();
  ASSERT_TRUE(XGetWindowAttributes(mDisplay, Frame(editor).StripViewXWindow(), &view));
  EXPECT_EQ(TPointT<int>(view.width, view.height), TPointT<int>(400, 20));
  EXPECT_EQ(Frame(editor).StripView()->Size(), TPointT<int>(400, 20));
  EXPECT_EQ(Frame(editor).StripView()->RandomButton()->AbsoluteRect(), TRectT<int>(346, 2, 50, 16));
  editor.Close();
  Pump();
  EXPECT_EQ(mPlugin.mWindow, 0u);
  XWindowAttributes gone{};
  TX11WindowSystem::TErrorTrap trap(mDisplay);
  XGetWindowAttributes(mDisplay, frame, &gone);
  EXPECT_NE(trap.Finish(), 0);
}

TEST_F(X11PluginFrameWindowTest, TheStripIsTwentyPixelsAt96DpiAndThirtyAt144) {
  for (const int dpi : {96, 144}) {
    SetXftDpi(dpi);
    // The window system's connection reads the resources again through the frame.
    XCloseDisplay(mForeign);
    mForeign = XOpenDisplay(mServer.DisplayName().c_str());
    mPlugin.mDisplay = mForeign;
    mSystem.reset();
    XCloseDisplay(mDisplay);
    mDisplay = XOpenDisplay(mServer.DisplayName().c_str());
    mSystem = std::make_unique<TX11WindowSystem>(mDisplay);
    mSystem->Install();
    TThirdPartyVstEditor editor(mPlugin.Dispatcher(), TString(u"A"), TString(u"A"), TString(u"/a.so"));
    editor.Open(TPointT<int>(-1, -1), nullptr);
    ASSERT_TRUE(editor.IsOpen());
    Pump();
    const int strip = dpi == 96 ? 20 : 30;
    EXPECT_EQ(Frame(editor).StripHeight(), strip);
    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(mDisplay, Frame(editor).FrameWindow(), &attributes));
    EXPECT_EQ(attributes.height, 150 + strip) << dpi;
    XWindowAttributes view{};
    ASSERT_TRUE(XGetWindowAttributes(mDisplay, Frame(editor).StripViewXWindow(), &view));
    EXPECT_EQ(view.height, strip) << dpi;
    // The check box is S(16) high at (S(4), S(2)), the button S(50) wide at S(54) from the
    // right (UI scale 100 %: pixels and UI units are the same).
    TPluginFrameStripView& strips = *Frame(editor).StripView();
    const TRectT<int> box = strips.KeyboardCheckBox()->AbsoluteRect();
    EXPECT_EQ(TPointT<int>(box.mX, box.mY), TPointT<int>(ScaleForDpi(4, dpi), ScaleForDpi(2, dpi))) << dpi;
    EXPECT_EQ(box.mHeight, ScaleForDpi(16, dpi)) << dpi;
    EXPECT_GE(box.mWidth, ScaleForDpi(100, dpi)) << dpi;
    EXPECT_EQ(strips.RandomButton()->AbsoluteRect(), TRectT<int>(300 - ScaleForDpi(54, dpi), ScaleForDpi(2, dpi),
                                                                  ScaleForDpi(50, dpi), ScaleForDpi(16, dpi)))
        << dpi;
    editor.Close();
    Pump();
  }
}

TEST_F(X11PluginFrameWindowTest, ANewUIScaleKeepsTheStripsPixels) {
  TThirdPartyVstEditor editor(mPlugin.Dispatcher(), TString(u"A"), TString(u"A"), TString(u"/a.so"));
  editor.Open(TPointT<int>(-1, -1), OpenerHandle());
  ASSERT_TRUE(editor.IsOpen());
  Pump();
  TX11PluginFrameWindow& frame = Frame(editor);
  TGraphPortPrefs::Instance()->mUIScaleFactor.SetEnumValue(TGraphPort::kScale150);
  Pump();
  // 300 × 20 pixels are 200 × 14 UI units at 150 % (the height rounded up to cover the strip).
  EXPECT_EQ(frame.StripView()->Size(), TPointT<int>(200, 14));
  EXPECT_EQ(frame.StripView()->RandomButton()->AbsoluteRect(), TRectT<int>(164, 1, 33, 10));
  XWindowAttributes view{};
  ASSERT_TRUE(XGetWindowAttributes(mDisplay, frame.StripViewXWindow(), &view));
  EXPECT_EQ(view.width, 300);
  EXPECT_GE(view.height, 20);
  XWindowAttributes attributes{};
  ASSERT_TRUE(XGetWindowAttributes(mDisplay, frame.FrameWindow(), &attributes));
  EXPECT_EQ(attributes.height, 150 + 20) << "the strip stays S(20) high";
  TGraphPortPrefs::Instance()->mUIScaleFactor.SetEnumValue(TGraphPort::kScale100);
  Pump();
  EXPECT_EQ(frame.StripView()->Size(), TPointT<int>(300, 20));
  editor.Close();
  Pump();
}

TEST_F(X11PluginFrameWindowTest, TheCloseBoxClosesStoresThePositionAndTheFocusReturnsToTheOpener) {
  XSetInputFocus(mDisplay, mOpener, RevertToParent, CurrentTime);
  TThirdPartyVstEditor editor(mPlugin.Dispatcher(), TString(u"A"), TString(u"A"), TString(u"/a.so"));
  editor.Open(TPointT<int>(120, 80), OpenerHandle());
  ASSERT_TRUE(editor.IsOpen());
  Pump();
  EXPECT_EQ(editor.WindowPosition(), TPointT<int>(120, 80));
  const Window frame = Frame(editor).FrameWindow();
  XEvent close{};
  close.xclient.type = ClientMessage;
  close.xclient.window = frame;
  close.xclient.message_type = XInternAtom(mDisplay, "WM_PROTOCOLS", False);
  close.xclient.format = 32;
  close.xclient.data.l[0] = static_cast<long>(XInternAtom(mDisplay, "WM_DELETE_WINDOW", False));
  XSendEvent(mForeign, frame, False, NoEventMask, &close);
  XSync(mForeign, False);
  Pump();
  EXPECT_FALSE(editor.IsOpen());
  EXPECT_EQ(editor.StoredPosition(), TPointT<int>(120, 80));
  EXPECT_EQ(Focus(), mOpener);
  editor.Open(editor.StoredPosition(), OpenerHandle());
  Pump();
  EXPECT_EQ(editor.WindowPosition(), TPointT<int>(120, 80));
}

TEST_F(X11PluginFrameWindowTest, EnableKeyboardMovesTheFocusIntoThePluginsWindow) {
  TThirdPartyVstEditor editor(mPlugin.Dispatcher(), TString(u"A"), TString(u"A"), TString(u"/a.so"));
  editor.Open(TPointT<int>(-1, -1), OpenerHandle());
  Pump();
  TX11PluginFrameWindow& frame = Frame(editor);
  // The frame itself activated (as a window manager does): the focus goes on to its strip.
  XSetInputFocus(mDisplay, frame.FrameWindow(), RevertToParent, CurrentTime);
  Pump();
  EXPECT_EQ(Focus(), frame.StripWindow());
  // Clicks on the check box, then on its label, through the toolkit's view window.
  TSwitchButtonViewPair<bool>& box = *frame.StripView()->KeyboardCheckBox();
  ClickStripView(frame, *frame.StripView()->KeyboardSwitch());
  EXPECT_TRUE(TGraphPortPrefs::Instance()->mEnableExternEditorKeyboardAccess.Value());
  EXPECT_TRUE(frame.StripView()->IsKeyboardAccessShown());
  EXPECT_EQ(Focus(), frame.PluginWindow());
  ClickStripView(frame, *box.Label());
  EXPECT_FALSE(TGraphPortPrefs::Instance()->mEnableExternEditorKeyboardAccess.Value());
  EXPECT_FALSE(frame.StripView()->IsKeyboardAccessShown());
  EXPECT_EQ(Focus(), frame.StripWindow());
  // The preference changed elsewhere (another editor's box, the preferences): the box follows.
  TGraphPortPrefs::Instance()->mEnableExternEditorKeyboardAccess.SetValue(true);
  EXPECT_TRUE(frame.StripView()->IsKeyboardAccessShown());
  EXPECT_EQ(Focus(), frame.PluginWindow());
  TGraphPortPrefs::Instance()->mEnableExternEditorKeyboardAccess.SetValue(false);
  editor.Close();
}

// The strip as the server shows it, drawn by the real graph port with the shipped skin.
TEST_F(X11PluginFrameWindowTest, TheToolkitDrawsTheStripAndTicksItsBox) {
  // The port's connection is the process's own, opened from the environment's display.
  const TScopedVariable display("DISPLAY", mServer.DisplayName().c_str());
  RegisterGraphPort();
  TSkinColors::CreateInstance()->OnCreated();
  TSkin::CreateInstance();
  {
    TThirdPartyVstEditor editor(mPlugin.Dispatcher(), TString(u"A"), TString(u"A"), TString(u"/a.so"));
    editor.Open(TPointT<int>(-1, -1), OpenerHandle());
    ASSERT_TRUE(editor.IsOpen());
    Pump();
    TX11PluginFrameWindow& frame = Frame(editor);
    const auto strip = [&] {
      Pump();
      std::vector<unsigned long> pixels;
      if (XImage* image = XGetImage(mDisplay, frame.StripWindow(), 0, 0, 300, 20, AllPlanes, ZPixmap)) {
        for (int y = 0; y < 20; ++y) {
          for (int x = 0; x < 300; ++x) {
            pixels.push_back(XGetPixel(image, x, y) & 0xFFFFFFu);
          }
        }
        XDestroyImage(image);
      }
      return pixels;
    };
    frame.Invalidate();
    const std::vector<unsigned long> cleared = strip();
    ASSERT_EQ(cleared.size(), 300u * 20u);
    EXPECT_GE(std::set<unsigned long>(cleared.begin(), cleared.end()).size(), 3u) << "the strip drew nothing";
    // The preference turned on elsewhere: the box shows it ticked, and only the box changed.
    TGraphPortPrefs::Instance()->mEnableExternEditorKeyboardAccess.SetValue(true);
    const std::vector<unsigned long> ticked = strip();
    ASSERT_EQ(ticked.size(), cleared.size());
    const TRectT<int> box = frame.StripView()->KeyboardSwitch()->AbsoluteRect();
    int changed = 0;
    for (int y = 0; y < 20; ++y) {
      for (int x = 0; x < 300; ++x) {
        if (ticked[size_t(y) * 300 + size_t(x)] != cleared[size_t(y) * 300 + size_t(x)]) {
          ++changed;
          EXPECT_TRUE(box.ContainsPoint({x, y})) << x << ", " << y << " changed outside the box";
        }
      }
    }
    EXPECT_GT(changed, 0) << "the ticked box looks as the cleared one";
    TGraphPortPrefs::Instance()->mEnableExternEditorKeyboardAccess.SetValue(false);
    editor.Close();
    Pump();
  }
  // The closed strip's window is let go of on the GUI queue; its back buffer is the port's.
  PumpRole(kThreadRoleGui);
  TSingleton<TSkin>::DestroyInstance();
  TSkinColors::DestroyInstance();
  TGraphPort::DestroyInstance();
}

// A main window of the program that reads its keys raw, as the editor's does.
class TX11KeyOpenerWindow : public TWindow {
public:
  TX11KeyOpenerWindow() : TWindow(nullptr, TWindow::kMainWindow) {}
  bool UsesRawKeys() const override { return true; }
  std::vector<TRectT<int>> CollectDirtyRects() override { return {}; }
};

bool X11PluginFrameHasXdotool() { return ::access("/usr/bin/xdotool", X_OK) == 0; }

// The program's main window with the keyboard reader and a recorder of the keys it reads, for
// a plug-in editor opened from it.
class TX11KeyOpener {
public:
  TX11KeyOpener() {
    TPresentingGraphPort::Create();
    TWinKeyboardHandler::CreateInstance();
    mRecorder = new TKeyEventRecorder();
    mMain = new TX11KeyOpenerWindow();
    mMain->NativeWindow()->SetSize({100, 100});
    mMain->Show(false, true);
  }
  ~TX11KeyOpener() {
    mMain = nullptr;
    mRecorder = nullptr;
    TWinKeyboardHandler::DestroyInstance();
    TGraphPort::DestroyInstance();
  }
  void* Handle() const { return reinterpret_cast<void*>(static_cast<uintptr_t>(mMain->NativeWindow()->Handle())); }
  TX11KeyOpenerWindow& Main() { return *mMain; }
  std::vector<std::string> Read() {
    TWinKeyboardHandler::Instance()->Poll();
    return mRecorder->Take();
  }

private:
  TPtr<TKeyEventRecorder> mRecorder;
  TPtr<TX11KeyOpenerWindow> mMain;
};

// With the editor open from the opener's window: typed keys reach the opener's bindings and
// not the plug-in's window (watched through watcher, a connection of its own) even with the
// pointer over it; after a click on "Enable Keyboard" they reach the plug-in's window only.
std::vector<std::string> X11PluginFrameWindowTest::ReadKeys(TX11KeyOpener& opener, std::size_t count) {
  std::vector<std::string> keys;
  PumpUntil([&] {
    for (std::string& key : opener.Read()) {
      keys.push_back(std::move(key));
    }
    return keys.size() >= count;
  });
  return keys;
}

// Has the watcher hear the key presses of the window and of every window below it: a plug-in's
// toolkit may have windows of its own inside its editor, where the server hands a key first.
void X11PluginFrameSelectKeysOfTree(Display* watcher, Window window) {
  XSelectInput(watcher, window, KeyPressMask);
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(watcher, window, &root, &parent, &children, &count) && children != nullptr) {
    for (unsigned index = 0; index < count; ++index) {
      X11PluginFrameSelectKeysOfTree(watcher, children[index]);
    }
    XFree(children);
  }
}

void X11PluginFrameWindowTest::ExpectKeysRouted(TX11KeyOpener& opener, TX11PluginFrameWindow& frame,
                                                Window pluginWindow, Display* watcher) {
  X11PluginFrameSelectKeysOfTree(watcher, pluginWindow);
  XSync(watcher, False);
  XWarpPointer(mDisplay, None, pluginWindow, 0, 0, 0, 0, 20, 20);
  Pump();
  EXPECT_EQ(Focus(), frame.StripWindow());
  EXPECT_TRUE(opener.Main().HasKeyboardFocus()) << "the opener counts the editor's focus as its own";
  opener.Read();
  ASSERT_EQ(mServer.Run("xdotool key a"), 0);
  EXPECT_EQ(ReadKeys(opener, 2), (std::vector<std::string>{"down 11", "up 11"}));
  // The server delivers a key to one window: once the bindings read it, the plug-in's window
  // has had its chance to see it.
  XEvent seen{};
  XSync(watcher, False);
  EXPECT_FALSE(XCheckTypedEvent(watcher, KeyPress, &seen)) << "the plug-in saw a key";
  // Over the strip's check box the keys are the strip's all the same.
  XWarpPointer(mDisplay, None, frame.StripViewXWindow(), 0, 0, 0, 0, 12, 10);
  Pump();
  ASSERT_EQ(mServer.Run("xdotool key a"), 0);
  EXPECT_EQ(ReadKeys(opener, 2), (std::vector<std::string>{"down 11", "up 11"})) << "with the pointer over the strip";

  const std::string click = "xdotool mousemove --window " + std::to_string(frame.StripWindow()) + " 10 10 click 1";
  ASSERT_EQ(mServer.Run(click), 0);
  PumpUntil([&] { return Focus() == frame.PluginWindow(); });
  EXPECT_TRUE(TGraphPortPrefs::Instance()->mEnableExternEditorKeyboardAccess.Value());
  EXPECT_EQ(Focus(), frame.PluginWindow());
  // The pointer over the plug-in's window, where the server hands it the key. A plug-in's own
  // top-level window may cover the spot (lsp-plugins greets a new home with an "Update
  // notification" window over the editor): the key would go to the focus window beside it, so
  // the corners and the middle are tried in turn.
  XWindowAttributes area{};
  ASSERT_TRUE(XGetWindowAttributes(mDisplay, pluginWindow, &area));
  const std::pair<int, int> spots[] = {{20, 20},
                                       {area.width - 20, area.height - 20},
                                       {20, area.height - 20},
                                       {area.width - 20, 20},
                                       {area.width / 2, area.height / 2}};
  bool seenByThePlugin = false;
  std::string covered;
  for (const auto& [spotX, spotY] : spots) {
    if (seenByThePlugin) {
      break;
    }
    XWarpPointer(mDisplay, None, pluginWindow, 0, 0, 0, 0, std::max(spotX, 0), std::max(spotY, 0));
    Pump();
    Window root = 0, top = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned mask = 0;
    XQueryPointer(mDisplay, DefaultRootWindow(mDisplay), &root, &top, &rootX, &rootY, &x, &y, &mask);
    if (top != frame.FrameWindow()) {
      covered += " " + Hex(top);
      continue;
    }
    ASSERT_EQ(mServer.Run("xdotool key b"), 0);
    seenByThePlugin = PumpUntil([&] {
      XSync(watcher, False);
      return XCheckTypedEvent(watcher, KeyPress, &seen) == True;
    });
  }
  Pump();
  const std::vector<std::string> read = opener.Read();
  EXPECT_TRUE(read.empty()) << "keys meant for the plug-in reached the bindings: " << read.size();
  ASSERT_TRUE(seenByThePlugin) << "the plug-in's windows saw no key (the focus on " << Hex(Focus())
                               << "; spots covered by" << covered << ")";
  EXPECT_EQ(XLookupKeysym(&seen.xkey, 0), static_cast<KeySym>(XK_b));
}

TEST_F(X11PluginFrameWindowTest, TypedKeysReachTheBindingsUntilEnableKeyboardHandsThemToThePlugin) {
  if (!X11PluginFrameHasXdotool()) {
    GTEST_SKIP() << "xdotool is not installed (scripts/install-deps installs it)";
  }
  TX11KeyOpener opener;
  Pump();
  ASSERT_TRUE(opener.Main().HasKeyboardFocus());
  TThirdPartyVstEditor editor(mPlugin.Dispatcher(), TString(u"A"), TString(u"A"), TString(u"/a.so"));
  // An editor of a plug-in before VST 2.4 hears its window come to the front and go back.
  editor.SetReportsVersionBefore24(true);
  editor.Open(TPointT<int>(200, 150), opener.Handle());
  ASSERT_TRUE(editor.IsOpen());
  Pump();
  EXPECT_EQ(std::count(mPlugin.mOpcodes.begin(), mPlugin.mOpcodes.end(), effEditTop), 1);
  ExpectKeysRouted(opener, Frame(editor), mPlugin.mWindow, mForeign);
  XSetInputFocus(mDisplay, static_cast<Window>(reinterpret_cast<uintptr_t>(opener.Handle())), RevertToParent,
                 CurrentTime);
  Pump();
  EXPECT_EQ(std::count(mPlugin.mOpcodes.begin(), mPlugin.mOpcodes.end(), effEditSleep), 1);
  editor.Close();
  Pump();
}

// An installed plug-in with an editor of its own (Debian's lsp-plugins-vst), hosted for real:
// its editor is the views' native one and opens in our frame.
TEST_F(X11PluginFrameWindowTest, AnInstalledPluginsEditorOpensInTheFrameAndDraws) {
  const std::string path = "/usr/lib/vst/lsp-plugins/compressor-mono.so";
  if (!std::filesystem::exists(path)) {
    GTEST_SKIP() << "lsp-plugins-vst is not installed (scripts/install-deps installs it)";
  }
  // The plug-in's toolkit opens a connection of its own, to the display of the environment.
  const TScopedVariable display("DISPLAY", mServer.DisplayName().c_str());
  TFilterDeviceFactory::CreateInstance()->OnCreated();
  TAudioPluginHostPrefs::CreateInstance()->OnCreated();
  SetPluginHostingEnabled(true);
  TAudioPluginHost::CreateInstance()->OnCreated();
  const bool tools = X11PluginFrameHasXdotool() && ::access("/usr/bin/xwininfo", X_OK) == 0 &&
                     ::access("/usr/bin/xprop", X_OK) == 0;
  {
    TX11KeyOpener opener;
    Pump();
    TPtr<TVstPlug> plug(new TVstPlug());
    ASSERT_TRUE(plug->Open(TString(path.c_str(), TString::kEncodingUtf8), TString(), nullptr, 1, 48000, 256));
    // The plug-in's module loads its real library and drawing toolkit itself: all of them stay
    // loaded, so that the leak check still knows their leftovers by their statics and modules.
    TestEnvironment::PinSystemLibraries();
    auto* editor = dynamic_cast<TThirdPartyVstEditor*>(plug->Editor());
    ASSERT_NE(editor, nullptr);
    editor->Open(TPointT<int>(-1, -1), opener.Handle());
    ASSERT_TRUE(editor->IsOpen());
    TX11PluginFrameWindow& frame = Frame(*editor);
    // Its windows in the one it was given, drawn within a few idle steps.
    TPtr<TApplicationEvent> idle(new TGuiIdleEvent());
    std::set<unsigned long> colours;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (colours.size() < 3 && std::chrono::steady_clock::now() < deadline) {
      TApplicationEventQueue::Instance()->SendEvent(idle.Get());
      Pump();
      const TPointT<int> area = editor->EditorSize();
      XImage* image = XGetImage(mDisplay, frame.PluginWindow(), 0, 0, area.mX, area.mY, AllPlanes, ZPixmap);
      if (image != nullptr) {
        for (int y = 0; y < area.mY; y += 7) {
          for (int x = 0; x < area.mX; x += 7) {
            colours.insert(XGetPixel(image, x, y));
          }
        }
        XDestroyImage(image);
      }
    }
    EXPECT_GE(colours.size(), 3u) << "the editor drew nothing";
    EXPECT_FALSE(Children(frame.PluginWindow()).empty());
    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(mDisplay, frame.FrameWindow(), &attributes));
    EXPECT_EQ(attributes.height, editor->EditorSize().mY + 20);
    if (tools) {
      // What the X tools see: the plug-in's window in the tree below the frame, the frame's
      // class, type and owner.
      const std::vector<Window> own = Children(frame.PluginWindow());
      ASSERT_FALSE(own.empty());
      const std::string tree = Output("xwininfo -tree -id " + Hex(frame.FrameWindow()));
      EXPECT_NE(tree.find(Hex(frame.PluginWindow())), std::string::npos) << tree;
      EXPECT_NE(tree.find(Hex(own[0])), std::string::npos) << tree;
      const std::string properties =
          Output("xprop -id " + Hex(frame.FrameWindow()) + " WM_CLASS _NET_WM_WINDOW_TYPE WM_TRANSIENT_FOR");
      EXPECT_NE(properties.find("\"Korvane Lumbo PlugWindow\""), std::string::npos) << properties;
      EXPECT_NE(properties.find("= _NET_WM_WINDOW_TYPE_UTILITY"), std::string::npos) << properties;
      const Window main = static_cast<Window>(reinterpret_cast<uintptr_t>(opener.Handle()));
      EXPECT_NE(properties.find("window id # " + Hex(main)), std::string::npos) << properties;
      ExpectKeysRouted(opener, frame, own[0], mForeign);
      // "Random" draws new values for the plug-in's parameters.
      std::vector<float> before;
      for (int index = 0; index < plug->CachedParameterCount(); ++index) {
        before.push_back(plug->CachedParameterValue(index));
      }
      ASSERT_FALSE(before.empty());
      const TPointT<int> random = StripPixel(frame, *frame.StripView()->RandomButton());
      ASSERT_EQ(mServer.Run("xdotool mousemove --window " + std::to_string(frame.StripViewXWindow()) + " " +
                            std::to_string(random.mX) + " " + std::to_string(random.mY) + " click 1"),
                0);
      std::vector<float> after;
      PumpUntil([&] {
        after.clear();
        for (int index = 0; index < plug->CachedParameterCount(); ++index) {
          after.push_back(plug->CachedParameterValue(index));
        }
        return after != before;
      });
      EXPECT_NE(after, before) << "Random changed no parameter";
    }
    editor->Close();
    Pump();
    plug->Close();
  }
  TAudioPluginHost::DestroyInstance();
  TAudioPluginHostPrefs::DestroyInstance();
  TFilterDeviceFactory::DestroyInstance();
  if (!tools) {
    GTEST_SKIP() << "xdotool or x11-utils is not installed (scripts/install-deps installs them)";
  }
}

}  // namespace
