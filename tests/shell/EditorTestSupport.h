#pragma once

// What the tests of the open editor inside the test process share: a tree's first view of a
// class, the first open window of a class, and a fixture with one instance of either format
// (the test's parameter: false VST 2.4, true VST3) whose editor the test drives as the host does,
// in a host window on an Xvfb of the test's own: the host's open, idle (effEditIdle, or one pass
// of the VST3 frame's run loop) and close calls, each in the GUI role as the shells' entries take
// it, and the pointer moved and clicked through the server. The VST3 view's frame offers a run
// loop, as Linux hosts do, unless the test says otherwise before making the editor. A test whose
// thread plays the host's GUI thread between the calls too (the shells' idle timer then serves
// the GUI role meanwhile) opens the effect as hosts do and gives the role up (ActAsHost). Include
// after gtest (Xlib's macros would break it).

#include "tests/shell/Vst3ShellTestSupport.h"

#include "app/graphics/port/GraphPortPrefs.h"
#include "app/windows/Window.h"
#include "app/windows/WindowImpl.h"
#include "gui/core/View.h"
#include "shell/editor/LumboPluginGui.h"
#include "shell/vst3/Vst3PluginEditor.h"

#include <gtest/gtest.h>

#include "tests/shell/ShellTestHostWindow.h"
#include "tests/shell/Vst3TestHostFrame.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

// A tree's first view of the class, depth first; null for none.
template <typename TClass>
TClass* FindViewOf(TView* view) {
  if (!view) {
    return nullptr;
  }
  if (auto* found = dynamic_cast<TClass*>(view)) {
    return found;
  }
  for (const TPtr<TView>& child : view->Children()) {
    if (TClass* found = FindViewOf<TClass>(child.Get())) {
      return found;
    }
  }
  return nullptr;
}

// A chord of three notes a major third apart from the key, struck or let go, handed to the
// effect as a host hands its MIDI events (processEvents takes the VstEvents list, as
// effProcessEvents does).
template <typename TProcessEvents>
void SendVst2Chord(TProcessEvents&& processEvents, int key, bool on) {
  VstMidiEvent notes[3] = {};
  struct {
    int32_t mNumEvents;
    VstIntPtr mReserved;
    VstEvent* mEvents[3];
  } list{3, 0, {}};
  for (int note = 0; note < 3; ++note) {
    notes[note].type = kVstMidiType;
    notes[note].byteSize = sizeof(VstMidiEvent);
    notes[note].deltaFrames = note * 5;
    notes[note].midiData[0] = static_cast<char>(on ? 0x90 : 0x80);
    notes[note].midiData[1] = static_cast<char>(key + 4 * note);
    notes[note].midiData[2] = on ? 100 : 0;
    list.mEvents[note] = reinterpret_cast<VstEvent*>(&notes[note]);
  }
  processEvents(reinterpret_cast<VstEvents*>(&list));
}

// The first window of the class that is open, of any instance; null for none.
template <typename TClass>
TClass* FindOpenWindowOf() {
  for (TWindow* window : TWindow::AllWindows()) {
    if (auto* found = dynamic_cast<TClass*>(window); found && found->IsOpen()) {
      return found;
    }
  }
  return nullptr;
}

class TwoFormatEditorTest : public Vst3ShellTest, public ::testing::WithParamInterface<bool> {
protected:
  void SetUp() override {
    Vst3ShellTest::SetUp();
    // The whole shipped skin: the dialogs' frames draw its textures.
    std::filesystem::copy(
        std::string(LUMBO_SOURCE_DIR) + "/resources/Skin/Textures", mSandbox + "Resources/Skin/Textures",
        std::filesystem::copy_options::overwrite_existing | std::filesystem::copy_options::recursive);
  }
  void TearDown() override {
    StopActingAsHost();
    mOpen = nullptr;
    mIdle = nullptr;
    mClose = nullptr;
    if (mView) {
      mView->setFrame(nullptr);
      mView->release();
      mView = nullptr;
    }
    Vst3ShellTest::TearDown();
    mFrame.reset();
    mHost.Stop();
  }

  bool IsVst3() const { return GetParam(); }

  // The display and one instance of the format with its editor's host calls; false (the test
  // skips) without a display.
  bool MakeEditor() {
    if (!mHost.Start(1500, 900)) {
      return false;
    }
    if (!IsVst3()) {
      TVstPluginShell& shell = NewShell();
      mVst2 = &shell;
      mGui = shell.Gui();
      mOpen = [this, &shell] {
        const TScopedThreadRole gui(kThreadRoleGui);
        return Dispatch(shell, effEditOpen, 0, 0, mHost.WindowPointer()) == 1;
      };
      mIdle = [this, &shell] {
        XSync(mHost.mDisplay, False);
        const TScopedThreadRole gui(kThreadRoleGui);
        Dispatch(shell, effEditIdle);
      };
      mClose = [&shell] {
        const TScopedThreadRole gui(kThreadRoleGui);
        Dispatch(shell, effEditClose);
      };
      return true;
    }
    TVst3PluginShell& shell = NewInitializedShell();
    mVst3 = &shell;
    mGui = shell.Gui();
    mFrame = std::make_unique<test_host::TVst3TestHostFrame>(
        [this](int width, int height) {
          XResizeWindow(mHost.mDisplay, mHost.mWindow, unsigned(width), unsigned(height));
          XSync(mHost.mDisplay, False);
        },
        mHostRunLoop);
    mView = Controller(shell)->createView(Steinberg::Vst::ViewType::kEditor);
    if (!mView) {
      return false;
    }
    mView->setFrame(mFrame.get());
    mOpen = [this] {
      return mView->attached(mHost.WindowPointer(), Steinberg::kPlatformTypeX11EmbedWindowID) ==
                 Steinberg::kResultOk &&
             static_cast<TVst3PluginShell::TPluginEditor*>(mView)->IsOpen();
    };
    mIdle = [this] {
      XSync(mHost.mDisplay, False);
      mFrame->Pass(0);
    };
    mClose = [this] { mView->removed(); };
    return true;
  }

  // From now on the test's thread is a host's GUI thread outside its calls: the VST 2.4 effect is
  // opened (which starts the shells' idle timer, as the VST3 shell's initialise did) and the
  // thread gives the GUI role up (it made the instance's thread manager, and so served the role
  // for good); the host calls above take it for their length.
  void ActAsHost() {
    if (mVst2) {
      Dispatch(*mVst2, effOpen);
    }
    TThreadManager* manager = TThreadManager::Instance();
    if (manager && manager->CurrentRole() == kThreadRoleGui) {
      manager->LeaveRole(kThreadRoleGui);
    }
  }
  // The test's thread serves the GUI role for good again.
  void StopActingAsHost() {
    TThreadManager* manager = TThreadManager::Instance();
    if (manager && manager->CurrentRole() != kThreadRoleGui) {
      manager->EnterRole(kThreadRoleGui);
    }
  }

  // Opens the full editor, drawn on every frame.
  void OpenFullEditor() {
    ASSERT_TRUE(mOpen());
    TGraphPortPrefs::Instance()->mApplyFrameRate = false;
    auto* gui = dynamic_cast<TLumboPluginGui*>(mGui);
    ASSERT_NE(gui, nullptr);
    gui->SetEditorVisible(true);
    Idle(5);
  }
  void Idle(int frames) {
    for (int frame = 0; frame < frames; ++frame) {
      mIdle();
    }
  }
  bool IdleUntil(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition() && std::chrono::steady_clock::now() < deadline) {
      Idle(1);
    }
    return condition();
  }
  // The pointer on the view's centre, through the server.
  void MovePointerTo(TView& view) {
    TWindow* window = view.Window();
    ASSERT_TRUE(window && window->HasNativeWindow());
    const TRectT<int> rect = view.AbsoluteRect();
    int screenX = 0, screenY = 0;
    Window child = 0;
    XTranslateCoordinates(mHost.mDisplay, static_cast<Window>(window->NativeWindow()->Handle()),
                          DefaultRootWindow(mHost.mDisplay), rect.mX + rect.mWidth / 2,
                          rect.mY + rect.mHeight / 2, &screenX, &screenY, &child);
    XTestFakeMotionEvent(mHost.mDisplay, -1, screenX, screenY, 0);
  }
  // A click of the button on the view's centre, through the server; the editor is served
  // between the steps.
  void ClickView(TView* view, unsigned button) {
    ASSERT_NE(view, nullptr);
    MovePointerTo(*view);
    Idle(2);
    XTestFakeButtonEvent(mHost.mDisplay, button, True, 0);
    Idle(2);
    XTestFakeButtonEvent(mHost.mDisplay, button, False, 0);
    Idle(2);
  }

  TShellTestHostWindow mHost;
  // Whether the VST3 frame offers the host's run loop (set before MakeEditor).
  bool mHostRunLoop = true;
  // The instance's GUI view and the host's calls of its editor.
  TView* mGui = nullptr;
  std::function<bool()> mOpen;
  std::function<void()> mIdle;
  std::function<void()> mClose;
  // The instance of the format (the other is null).
  TVstPluginShell* mVst2 = nullptr;
  TVst3PluginShell* mVst3 = nullptr;
  std::unique_ptr<test_host::TVst3TestHostFrame> mFrame;
  Steinberg::IPlugView* mView = nullptr;
};
