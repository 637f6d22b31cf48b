#pragma once

// The host window glue: puts the editor's window inside the window the host hands over and
// keeps focus and keyboard between the editor and the host.
//
// The host gives an X11 window id (the VST3 X11 embed window id, or the VST 2.4 editor open's
// pointer read as an id). Attaching:
//   1. the parent must be a live window (checked under an X error trap); otherwise the glue
//      logs "Host provides no valid window parent ptr for editor" and opens nothing;
//   2. the frame is the host's window just below the root above the parent (XQueryTree), and
//      "Attaching to window '%s' (class '%s')..." is logged with its name and class;
//   3. the first glue on a frame watches it (structure and focus changes, of our connection
//      only: it observes and alters nothing); a further glue on the same frame logs "FAILED to
//      install a window subproc. Proc already installed?" and goes on; when the watching glue
//      goes, another glue of that frame takes the watch over;
//   4. the editor's native window becomes an embedded child of the parent, gets _XEMBED_INFO
//      and is shown at (0, 0) with its size.
//
// Focus: with the keyboard flag set the editor window is its own focus target and a click in
// it (or the host frame taking the focus by keyboard or through its decoration) gives it the X
// focus (XSetInputFocus; XEMBED_REQUEST_FOCUS as well when the embedder speaks XEmbed). With
// the flag clear the editor has no focus target and selects no key events: the keys stay with
// the host (also while the pointer is over the editor), and the keyboard reader never reads
// the keyboard while a host window has the focus. The host's windows are
// never moved, resized or read for keys, except that ForceHostWindowSize resizes the parent
// the host handed over. The keyboard hook request has no X11 counterpart: accepted, ignored.
//
// Frames: without a host run loop the shell's idle calls run RunFrame (events pumped, then the
// editor frame the shell set).
// With one (AttachRunLoop), the glue registers the connection's descriptor (pending events
// are dispatched) and a timer of the frame period that pumps and runs the frame. Every use of
// the connection, the glue's process-wide registries included, holds TX11Display::Lock(); a
// caller that acts in an instance's GUI role takes the role before the display lock.
//
// Closing (releasing the glue): run-loop registrations removed, the frame's watch dropped,
// the glue forgotten; the shell destroys the editor window afterwards. A frame that vanished
// first is not touched again.
//
//   TPtr<TWindowGlue> glue(new TWindowGlue(editor, parentId, editorShown, hookRequest));
//   glue->Impl().AttachRunLoop(loop, [&] { RunEditorFrame(); });
//   ...
//   glue = nullptr;                  // before the editor window is destroyed

#include "base/core/Ptr.h"
#include "base/core/ReferenceCountable.h"
#include "base/core/WeakPtr.h"
#include "base/values/Point.h"

#include <cstdint>
#include <functional>
#include <memory>

class THostRunLoop;
class TWindow;
class TX11Window;
class TX11WindowSystem;
union _XEvent;

class TWindowGlueImpl : public TReferenceCountable, public TWeakReferenceable {
public:
  // Bit 0 of the hook request: the shell asks for the keyboard message hook.
  static constexpr uint32_t kHookKeyboardMessages = 1;
  using TEditorFrame = std::function<void()>;

  TWindowGlueImpl(TWindow& window, unsigned long hostParent, bool keyboardFlag, uint32_t hookRequest);
  ~TWindowGlueImpl() override;
  TWindowGlueImpl(const TWindowGlueImpl&) = delete;
  TWindowGlueImpl& operator=(const TWindowGlueImpl&) = delete;

  // The editor window sits in the host's parent (false after a refused parent, or without a
  // native window).
  bool IsAttached() const { return mAttached; }
  int32_t InstanceContext() const { return mInstanceContext; }
  unsigned long HostParent() const { return mHostParent; }
  unsigned long FrameWindow() const { return mFrameWindow; }
  // This glue watches its frame.
  bool WatchesFrame() const { return mWatchesFrame; }
  uint32_t HookRequest() const { return mHookRequest; }
  bool KeyboardFlag() const { return mKeyboardFlag; }
  // The shell writes the flag when the editor's shown state changes, then calls
  // UpdateFocusTarget(true).
  void SetKeyboardFlag(bool keyboardFlag) { mKeyboardFlag = keyboardFlag; }
  TWindow* EditorWindow() const { return mWindow.Get(); }

  // Recomputes the editor's focus target; with activate, the editor takes the focus (flag set)
  // or hands it back to the host's frame when it holds it (flag clear).
  void UpdateFocusTarget(bool activate);
  // Sizes in pixels: the editor window takes the editor size, the host's parent the requested
  // size plus what it had around the editor.
  void ForceHostWindowSize(TPointT<int32_t> editorSize, TPointT<int32_t> requestedSize);

  // Dispatches the events waiting on the connection.
  void PumpEvents();
  // The shell's editor frame, which RunFrame runs (none at first).
  void SetEditorFrame(TEditorFrame frame);
  // Pumps, then runs the editor frame in the glue's instance, all under the display lock: the
  // run loop's timer, and without a run loop the shell's idle calls.
  void RunFrame();
  // Registers the connection's descriptor and the frame timer with the host's run loop, and
  // sets the editor frame; false (and nothing registered) when the host refuses either, or
  // the glue is not attached. A loop attached before is detached first.
  bool AttachRunLoop(THostRunLoop& loop, TEditorFrame frame);
  // Removes both registrations; the editor frame stays for the shell's idle calls.
  void DetachRunLoop();
  bool HasRunLoop() const { return mRunLoop != nullptr; }
  // 1000 / mMaxFrameRate ms when the frame rate is applied, else the unpaced period.
  static uint32_t FramePeriodMilliseconds();

  // The number of glues alive in the process.
  static int GlueCount();

private:
  class TEventWatch;
  class TRunLoopHandlers;
  friend class TEventWatch;

  void Attach();
  bool FindFrame();
  void LogFrame();
  void WatchFrame();
  void Embed();
  void ObserveEvent(const _XEvent& event);
  void OnFrameEvent(const _XEvent& event);
  // Whether the editor window takes the key events the server delivers to it (inside a trap).
  void SelectKeys(bool select);
  // Gives the editor window the X focus (and asks an XEmbed embedder for it).
  void TakeFocus(unsigned long time);
  TX11Window* Native() const;

  int32_t mInstanceContext = 0;
  unsigned long mHostParent = 0;
  unsigned long mFrameWindow = 0;
  uint32_t mHookRequest = 0;
  bool mKeyboardFlag = false;
  TWeakPtr<TWindow> mWindow;
  // The editor window's system and X window, kept from attaching.
  TX11WindowSystem* mSystem = nullptr;
  unsigned long mEditorWindow = 0;
  // The embedder that sent XEMBED_EMBEDDED_NOTIFY, or 0.
  unsigned long mEmbedder = 0;
  bool mAttached = false;
  bool mWatchesFrame = false;
  // The watch selected the frame's events on our connection (a frame of our own needs none).
  bool mSelectedFrameInput = false;
  bool mFrameGone = false;
  std::unique_ptr<TEventWatch> mEventWatch;
  THostRunLoop* mRunLoop = nullptr;
  std::unique_ptr<TRunLoopHandlers> mRunLoopHandlers;
  TEditorFrame mFrame;
};

// The handle the shell keeps: one counted reference to the glue's implementation, which
// attaches when it is made and detaches when the last reference goes.
class TWindowGlue : public TReferenceCountable {
public:
  TWindowGlue(TWindow& window, unsigned long hostParent, bool keyboardFlag, uint32_t hookRequest);
  ~TWindowGlue() override;

  TWindowGlueImpl& Impl() const { return *mImpl; }

private:
  TPtr<TWindowGlueImpl> mImpl;
};
