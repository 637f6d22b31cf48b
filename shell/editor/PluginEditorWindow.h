#pragma once

// TPluginEditorWindow: what the VST 2.4 editor and the VST3 editor view share. It puts the
// instance's GUI into the window a host offers and runs the GUI's frames from the host's calls,
// because inside a host there is no frame loop of the application's own:
//
//   open (parent)   a view window of kind 4 shows the GUI, a window glue embeds it in the host's
//                   X11 window (a parent that names no live window opens nothing), and the
//                   window becomes the process's main window handle
//   idle            one GUI frame: the GUI role's commands, a begin-of-frame event and the
//                   application's events, the redraw, an end-of-frame event, and every tenth
//                   frame a GUI idle event; paced to half the frame period while frame-rate
//                   pacing is on (only the commands run then); then a host window of another
//                   size than the GUI's (a host that restores a size it kept) is asked, once
//                   per size it has, to take the GUI's size, so that no part of it stays
//                   undrawn; last, the shell hears that a frame ended (it tells the host of
//                   the frame's edits). The frame is a guarded path (CrashHandling.h, thread
//                   name "GUI"); once a fatal error disabled the instance only the commands
//                   run and the window draws the GUI's notice. A TReadableException that an
//                   action of the frame leaves (a dialog that cannot be built) ends that frame:
//                   it is logged and shown as an error status message, and the next frame runs
//   close           every window below the editor's closed (the deepest first), the glue
//                   released, the window closed and destroyed, the commands run (the deferred
//                   releases of the closed windows among them) while the window system that
//                   made the windows is still there, and then the editor's share of it released
//
// The editors call these in the GUI role, with the instance's storage current. Every use of
// the X connection holds TX11Display::Lock(), taken after the GUI role (the timer below only
// tries it, before the role's lock).
//
// Where the host sends no idle calls (a VST 2.4 host that stopped idling, a VST3 host without
// a run loop), the shells' idle timer draws the frames on its own thread (RunFrameFromTimer),
// acting as the GUI role under the role's lock. It never waits there: it only tries the X
// connection's lock (held for the whole frame) and then the role's lock, and it draws nothing
// while a host call into the editor is in progress (the editors count their calls, THostCall),
// within a moment of the end of the host's last idle call, or while a thread serves the GUI
// role or left it for a nested role in the middle of a call (ThreadManager.h). A host call that
// holds the connection and comes back into the GUI role from a nested one thus never meets a
// timer frame that holds the role and waits for the connection.
//
//   TPluginEditorWindow editor(gui, u"VST Shell");
//   editor.Open(parentWindowId, flags);
//   editor.Idle();          // from the host's idle calls, or RunFrame through the glue
//   editor.Close();

#include "app/events/GuiObject.h"
#include "base/core/Ptr.h"
#include "base/system/Clock.h"
#include "base/values/Point.h"
#include "shell/instance/AudioPluginShell.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

class THostRunLoop;
class TString;
class TViewWindow;
class TWindowGlue;

// Bit 0: the host needs the keyboard hook (the glue accepts the request; X11 has no hook).
constexpr uint32_t kHostKeyboardHookEvents = 1;

// The workaround bits for a host program's file name and its vendor (or host name): bit 0
// when the file name starts with "SONAR" or "ORION" or the vendor is "MAGIX", letter case
// ignored.
uint32_t HostKeyboardWorkaroundFlagsFor(const TString& programFileName, const TString& vendor);

// The workaround bits of the host this process runs in, worked out once for each plug-in face
// (and again after Forget) from the program's file name and the host's vendor, the hook logged
// under the face's log category. Any thread.
class THostKeyboardWorkarounds {
public:
  explicit constexpr THostKeyboardWorkarounds(const char16_t* logCategory) : mLogCategory(logCategory) {}

  // vendor() answers the host's vendor text; it is asked only while the bits are not known.
  template <class TVendor>
  int32_t Flags(const TVendor& vendor) {
    const int32_t known = mFlags.load(std::memory_order_acquire);
    if (known >= 0) {
      return known;
    }
    const std::lock_guard<std::mutex> lock(mLock);
    if (mFlags.load(std::memory_order_acquire) >= 0) {
      return mFlags.load(std::memory_order_acquire);
    }
    return Store(vendor());
  }
  void Forget() { mFlags.store(-1, std::memory_order_release); }

private:
  int32_t Store(const TString& vendor);

  std::atomic<int32_t> mFlags{-1};
  std::mutex mLock;
  const char16_t* mLogCategory;
};

// Paces the editor frames and counts the idle frames among them.
class TPluginEditorFramePacer {
public:
  TPluginEditorFramePacer();
  // Whether a frame runs now: false while pacing is on and less than half the period passed
  // since the last frame; when true the stopwatch starts again.
  bool StartFrame();
  // Counts a drawn frame; true for every tenth (an idle frame).
  bool CountFrame();
  uint32_t FrameCounter() const { return mFrameCounter; }

private:
  TStopwatch mStopwatch;
  uint32_t mFrameCounter = 0;
};

class TPluginEditorWindow : public TGuiObject {
public:
  // The thread name the fatal-error handler is given for a fault in a frame.
  static constexpr const char* kCrashThreadName = "GUI";

  TPluginEditorWindow(TAudioPluginShell::TGui* gui, const char16_t* logCategory);
  ~TPluginEditorWindow() override;
  TPluginEditorWindow(const TPluginEditorWindow&) = delete;
  TPluginEditorWindow& operator=(const TPluginEditorWindow&) = delete;

  // Open steps: a reopen closes first (logged), "Open plugin editor...", the window and the
  // glue. False, with nothing left open, when the glue refused the parent or there is no
  // window system.
  bool OpenEditor(unsigned long parentWindowId, uint32_t workaroundFlags);
  // Close steps; a close without open logs only. `beforeGlueReleased` runs while the window
  // and its glue still exist (a VST3 view tells its SDK base of the removal there).
  void CloseEditor(const std::function<void()>& beforeGlueReleased = {});
  bool IsEditorOpen() const { return mOpen; }

  // A host call into the editor from its start to its end (the editors make one in each of
  // theirs); an idle call's end is noted for the timer. Any thread.
  class THostCall {
  public:
    enum EKind { kOther, kIdle };
    explicit THostCall(TPluginEditorWindow& editor, EKind kind = kOther);
    ~THostCall();
    THostCall(const THostCall&) = delete;
    THostCall& operator=(const THostCall&) = delete;

  private:
    TPluginEditorWindow& mEditor;
    EKind mKind;
  };
  // The shells' idle timer, on its own thread with the instance's storage current: one frame
  // (PumpAndIdle) acting as the GUI role after the role's commands, unless it must not run
  // now (see above: a host call in progress, a host idle call ended less than
  // kHostIdleQuietMilliseconds ago, the connection's lock or the role's held, the role served
  // or nested away, a host run loop drives the frames). True when the frame ran.
  bool RunFrameFromTimer();
  // How long after the host's last idle call ended the timer leaves the frames to the host.
  static constexpr uint32_t kHostIdleQuietMilliseconds = 50;

  // One frame (see above); with the editor closed only the commands run.
  void Idle();
  // Pumps our X connection and runs one frame, under the display lock.
  void PumpAndIdle();
  // The instance's shell hears that a GUI frame ended; nothing without a shell. The editors
  // call it after a host's close too, so that the last frame's edits are not held back.
  void EndShellFrame();
  // The GUI view's size in host pixels.
  TAudioPluginShell::TEditorSize HostSize() const;
  // The host's window's size in host pixels; (0, 0) while closed or when it cannot be read.
  TAudioPluginShell::TEditorSize HostWindowSize() const;

  // Sets the editor window to editorSize and grows the host's parent by requestedSize's
  // difference (host pixels).
  void ForceHostWindowSize(TAudioPluginShell::TEditorSize editorSize, TAudioPluginShell::TEditorSize requestedSize);
  // The host's run loop drives the frames from now (false when it refused).
  bool AttachRunLoop(THostRunLoop& loop);
  void DetachRunLoop();
  bool HasRunLoop() const;

  TAudioPluginShell::TGui* Gui() const { return mpGui.Get(); }
  TViewWindow* ViewWindow() const { return mpWindow.Get(); }
  TWindowGlue* Glue() const { return mpGlue.Get(); }
  unsigned long ParentWindowId() const { return mParentWindowId; }
  int32_t StorageIndex() const { return mStorageIndex; }
  const TPluginEditorFramePacer& Pacer() const { return mPacer; }
  // The GUI idle events sent so far.
  uint32_t IdleEventCount() const { return mIdleEventCount; }

protected:
  void Log(const char16_t* text) const;
  void Log(const TString& text) const;
  // Called after the glue is released and before the window goes (the VST3 base's removal).
  virtual void OnEditorDetaching() {}

private:
  // The frame of a disabled instance: the commands and the notice.
  void IdleDisabled();
  // RunFrameFromTimer's frame, in the GUI role under the role's lock.
  static void RunTimerFrame(void* editor);
  void OnFullEditorShownChanged(TObservable* sender, int code);
  // The host's window asked to take the GUI's size when it has another (see above).
  void FitHostWindow();
  // A text field of the plug-in's window edits in a floating window of its own, which takes
  // the X focus (hosts that forward no keys: the keys reach it all the same). When that window
  // goes and the focus is left with none of the host's windows, it goes back to the host's
  // window.
  void FollowTextEditWindow();
  bool HasTextEditWindow() const;
  void HandFocusBackToHost();

  int32_t mStorageIndex = 0;
  const char16_t* mLogCategory;
  TPtr<TAudioPluginShell::TGui> mpGui;
  bool mOpen = false;
  unsigned long mParentWindowId = 0;
  TPtr<TViewWindow> mpWindow;
  TPtr<TWindowGlue> mpGlue;
  TPluginEditorFramePacer mPacer;
  uint32_t mIdleEventCount = 0;
  bool mHoldsWindowSystem = false;
  // A floating text edit window was open at the last frame.
  bool mTextEditWindowOpen = false;
  // The host window's size when it was last asked to take the GUI's.
  TAudioPluginShell::TEditorSize mFittedHostWindowSize{0, 0};
  // The host calls into the editor begun and not yet ended.
  std::atomic<int> mHostCalls{0};
  // Whether the host idled since the editor opened, and when its last idle call ended.
  std::atomic<bool> mHostIdled{false};
  std::atomic<uint32_t> mLastHostIdleEnd{0};
  // Whether the last timer frame ran (read on the timer's thread only).
  bool mTimerFrameRan = false;
};
