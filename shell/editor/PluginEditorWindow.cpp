#include "shell/editor/PluginEditorWindow.h"

#include "app/application/Application.h"
#include "app/application/FrameStep.h"
#include "app/events/ApplicationEventQueue.h"
#include "app/events/ApplicationEvents.h"
#include "app/graphics/port/GraphPort.h"
#include "app/graphics/port/GraphPortPrefs.h"
#include "app/graphics/surface/ScaleRatios.h"
#include "app/platform/x11/WindowGlue.h"
#include "app/platform/x11/X11Display.h"
#include "app/platform/x11/X11WindowSystem.h"
#include "app/windows/WindowImpl.h"
#include "base/core/LogEntry.h"
#include "base/crash/CrashHandling.h"
#include "base/desktop/Shell.h"
#include "base/desktop/StatusMessages.h"
#include "base/files/Path.h"
#include "base/folders/KnownFolders.h"
#include "base/globals/GlobalStorage.h"
#include "base/text/Formatting.h"
#include "base/text/ReadableException.h"
#include "base/text/String.h"
#include "base/threads/ThreadCommunicator.h"
#include "gui/core/windows/ViewWindow.h"
#include "gui/widgets/text/TextFieldWindow.h"

#include <X11/Xlib.h>

#include <mutex>
#include <vector>

namespace {

// The window system of the editors in this process, over our one X connection: made for the
// first open editor and ended after the last one closed. Where one is installed already (a
// program of our own that embeds the editor), that one is used.
struct TPluginEditorWindowSystem {
  int mUsers = 0;
  TX11WindowSystem* mSystem = nullptr;
};

TPluginEditorWindowSystem& PluginEditorWindowSystem() {
  // Never destroyed: a host may close an editor from a static destructor.
  static TPluginEditorWindowSystem* const system = new TPluginEditorWindowSystem();
  return *system;
}

// True when this editor holds a share of the process's window system (false where another
// window system is installed, or without a display: then `available` tells whether windows
// can be made at all).
bool PluginEditorAcquireWindowSystem(bool& available) {
  const std::lock_guard<std::recursive_mutex> lock(TX11Display::Lock());
  TPluginEditorWindowSystem& holder = PluginEditorWindowSystem();
  if (holder.mSystem) {
    ++holder.mUsers;
    available = true;
    return true;
  }
  if (InstalledNativeWindowSystem()) {
    available = true;
    return false;
  }
  TX11Display* display = TX11Display::Acquire();
  if (!display) {
    available = false;
    return false;
  }
  holder.mSystem = new TX11WindowSystem(display->Handle());
  holder.mSystem->Install();
  holder.mUsers = 1;
  available = true;
  return true;
}

void PluginEditorReleaseWindowSystem() {
  const std::lock_guard<std::recursive_mutex> lock(TX11Display::Lock());
  TPluginEditorWindowSystem& holder = PluginEditorWindowSystem();
  if (holder.mUsers <= 0 || --holder.mUsers > 0) {
    return;
  }
  delete holder.mSystem;
  holder.mSystem = nullptr;
  TX11Display::Release();
}

// Closes every window below the editor's, the deepest first: a dialog's pop-up (its context
// menu, a tooltip) goes before the dialog, so that no native window is left behind its owner
// to be torn down by a release that comes later.
void PluginEditorCloseWindowTree(TWindow& window) {
  const std::vector<TPtr<TWindow>> children(window.Children().begin(), window.Children().end());
  for (const TPtr<TWindow>& child : children) {
    PluginEditorCloseWindowTree(*child);
    if (child->HasNativeWindow()) {
      child->DestroyNativeWindow();
    }
  }
}

void PluginEditorRunCommands() {
  if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
    communicator->ProcessCommands();
  }
}

void PluginEditorSend(TApplicationEvent* event) {
  const TPtr<TApplicationEvent> held(event);
  if (TApplicationEventQueue* queue = TApplicationEventQueue::Instance()) {
    queue->SendEvent(event);
  }
}

}  // namespace

uint32_t HostKeyboardWorkaroundFlagsFor(const TString& programFileName, const TString& vendor) {
  TString upperVendor = vendor;
  upperVendor.ToUpper();
  if (programFileName.StartsWithNoCase(TString(u"SONAR")) || programFileName.StartsWithNoCase(TString(u"ORION")) ||
      upperVendor == TString(u"MAGIX")) {
    return kHostKeyboardHookEvents;
  }
  return 0;
}

int32_t THostKeyboardWorkarounds::Store(const TString& vendor) {
  const TString program = ExtractFileName(ModuleFilePath(false));
  const uint32_t flags = HostKeyboardWorkaroundFlagsFor(program, vendor);
  if (flags & kHostKeyboardHookEvents) {
    WriteLogEntry(TString(mLogCategory),
                  FormatWithString(TString(u"Enabled HookKeysboardEvents workaround for %s"), program));
  }
  mFlags.store(static_cast<int32_t>(flags), std::memory_order_release);
  return static_cast<int32_t>(flags);
}

// ---- frame pacing

TPluginEditorFramePacer::TPluginEditorFramePacer() = default;

bool TPluginEditorFramePacer::StartFrame() {
  const TGraphPortPrefs* prefs = TGraphPortPrefs::Instance();
  if (prefs && prefs->mApplyFrameRate.Value()) {
    const float period = TApplication::FramePeriodMilliseconds(prefs);
    if (mStopwatch.ElapsedMilliseconds() < period / 2.0f) {
      return false;
    }
  }
  mStopwatch.Restart();
  return true;
}

bool TPluginEditorFramePacer::CountFrame() {
  if (++mFrameCounter > 9) {
    mFrameCounter = 0;
    return true;
  }
  return false;
}

// ---- the editor window

TPluginEditorWindow::TPluginEditorWindow(TAudioPluginShell::TGui* gui, const char16_t* logCategory)
    : mStorageIndex(CurrentGlobalStorageIndex()), mLogCategory(logCategory), mpGui(gui) {
  if (auto* observable = mpGui ? mpGui->FullEditorShownObservable() : nullptr) {
    observable->AddNotifier(this, &TPluginEditorWindow::OnFullEditorShownChanged, TObservable::kDeliverInObserverRole);
  }
}

TPluginEditorWindow::~TPluginEditorWindow() {
  if (mOpen) {
    CloseEditor();
  }
  if (auto* observable = mpGui ? mpGui->FullEditorShownObservable() : nullptr) {
    observable->RemoveNotifier(this, &TPluginEditorWindow::OnFullEditorShownChanged);
  }
}

void TPluginEditorWindow::Log(const char16_t* text) const { Log(TString(text)); }

void TPluginEditorWindow::Log(const TString& text) const { WriteLogEntry(TString(mLogCategory), text); }

bool TPluginEditorWindow::OpenEditor(unsigned long parentWindowId, uint32_t workaroundFlags) {
  if (mOpen) {
    Log(u"Host requests opening editor, but the editor is already open. Closing and reopening...");
    CloseEditor();
  }
  Log(u"Open plugin editor...");
  if (!mpGui) {
    return false;
  }
  bool available = false;
  mHoldsWindowSystem = PluginEditorAcquireWindowSystem(available);
  const std::lock_guard<std::recursive_mutex> lock(TX11Display::Lock());
  TPtr<TViewWindow> window;
  if (available) {
    window = new TViewWindow(nullptr, TWindow::kEmbeddedWindow);
  }
  TWindowImpl* native = window ? window->NativeWindow() : nullptr;
  if (!native || !native->HasHandle()) {
    if (window) {
      window->DestroyNativeWindow();
    }
    if (mHoldsWindowSystem) {
      mHoldsWindowSystem = false;
      PluginEditorReleaseWindowSystem();
    }
    return false;
  }
  window->SetMainFrameView(mpGui.Get());
  if (!window->DocumentRoot()) {
    window->SetDocumentRoot(mpGui->Document());
  }
  native->SetPositionAndSize({0, 0}, {mpGui->Width(), mpGui->Height()});
  TPtr<TWindowGlue> glue(new TWindowGlue(*window, parentWindowId, mpGui->IsFullEditorShown(), workaroundFlags));
  if (!glue->Impl().IsAttached()) {
    // The glue logged the refused parent: nothing stays open.
    glue = nullptr;
    window->SetMainFrameView(nullptr);
    window->DestroyNativeWindow();
    window = nullptr;
    if (mHoldsWindowSystem) {
      mHoldsWindowSystem = false;
      PluginEditorReleaseWindowSystem();
    }
    return false;
  }
  glue->Impl().SetEditorFrame([this] { Idle(); });
  SetMainWindowHandle(native->Handle());
  mpWindow = window;
  mpGlue = glue;
  mParentWindowId = parentWindowId;
  mTextEditWindowOpen = false;
  mFittedHostWindowSize = {0, 0};
  // The timer draws until the host's first idle call.
  mHostIdled.store(false, std::memory_order_release);
  mOpen = true;
  return true;
}

void TPluginEditorWindow::CloseEditor(const std::function<void()>& beforeGlueReleased) {
  if (!mOpen) {
    Log(u"Host requests closing editor, but the open is not open");
    return;
  }
  Log(u"Closing plugin editor...");
  mOpen = false;
  {
    const std::lock_guard<std::recursive_mutex> lock(TX11Display::Lock());
    const TPtr<TViewWindow> window = mpWindow;
    const bool editing = HasTextEditWindow();
    PluginEditorCloseWindowTree(*window);
    if (editing || mTextEditWindowOpen) {
      HandFocusBackToHost();
    }
    mTextEditWindowOpen = false;
    TWindowImpl* native = window->NativeWindow();
    if (native && native->HasHandle() && MainWindowHandle() == native->Handle()) {
      SetMainWindowHandle(0);
    }
    mParentWindowId = 0;
    if (beforeGlueReleased) {
      beforeGlueReleased();
    }
    mpGlue = nullptr;
    OnEditorDetaching();
    window->SetMainFrameView(nullptr);
    if (window->HasNativeWindow()) {
      window->DestroyNativeWindow();
    }
    mpWindow = nullptr;
  }
  // The closed windows' deferred releases run while the window system they belong to is there.
  PluginEditorRunCommands();
  if (mHoldsWindowSystem) {
    mHoldsWindowSystem = false;
    PluginEditorReleaseWindowSystem();
    PluginEditorRunCommands();
  }
}

void TPluginEditorWindow::EndShellFrame() {
  if (TAudioPluginShell* shell = mpGui ? mpGui->Shell() : nullptr) {
    shell->EndGuiFrame();
  }
}

void TPluginEditorWindow::Idle() {
  // The frame runs as a guarded path: a fault in it reaches the application's fatal-error
  // handler, which saves the crash backup at once and disables the instance. The locks and
  // scopes taken here lie outside the guards, so that a fault's way back leaves none held.
  const TApplication* application = GetApplication();
  if (application && application->IsDisabledByFatalError()) {
    IdleDisabled();
    return;
  }
  if (!mPacer.StartFrame() || !mOpen) {
    RunCrashGuardedAs(kCrashThreadName, [this] {
      PluginEditorRunCommands();
      EndShellFrame();
    });
    return;
  }
  const std::lock_guard<std::recursive_mutex> lock(TX11Display::Lock());
  // The window may close from inside the frame (a command, an event): it is kept meanwhile.
  const TPtr<TViewWindow> window = mpWindow;
  RunCrashGuardedAs(kCrashThreadName, [this, &window] {
    try {
      PluginEditorRunCommands();
      if (!mOpen) {
        return;
      }
      RunFrameStep(
          window.Get(), [] {}, [this] { FollowTextEditWindow(); });
      FitHostWindow();
      if (mPacer.CountFrame()) {
        ++mIdleEventCount;
        PluginEditorSend(new TGuiIdleEvent());
        if (TApplication* running = GetApplication(); running && running->IsRunning()) {
          running->OnIdle();
        }
      }
    } catch (const TReadableException& exception) {
      // What a user's action could not do (a dialog whose skin file went away) ends that
      // action's frame only: the user is told, and the next frame runs as usual.
      Log(exception.Message());
      ShowStatusMessage(exception.Message(), 2);
    }
    EndShellFrame();
  });
}

void TPluginEditorWindow::IdleDisabled() {
  // The commands still run (the crash backup that another thread's fault left to this role is
  // one of them); the views do not: the GUI hides them and draws its notice.
  RunCrashGuardedAs(kCrashThreadName, [] { PluginEditorRunCommands(); });
  if (!mOpen || !mPacer.StartFrame()) {
    return;
  }
  const std::lock_guard<std::recursive_mutex> lock(TX11Display::Lock());
  const TPtr<TViewWindow> window = mpWindow;
  if (!window) {
    return;
  }
  RunCrashGuardedAs(kCrashThreadName, [this, &window] {
    mpGui->ShowFatalErrorNotice();
    window->Redraw();
  });
}

TPluginEditorWindow::THostCall::THostCall(TPluginEditorWindow& editor, EKind kind)
    : mEditor(editor), mKind(kind) {
  mEditor.mHostCalls.fetch_add(1, std::memory_order_seq_cst);
}

TPluginEditorWindow::THostCall::~THostCall() {
  if (mKind == kIdle) {
    mEditor.mLastHostIdleEnd.store(SystemTickCount(), std::memory_order_relaxed);
    mEditor.mHostIdled.store(true, std::memory_order_release);
  }
  mEditor.mHostCalls.fetch_sub(1, std::memory_order_seq_cst);
}

bool TPluginEditorWindow::RunFrameFromTimer() {
  // A look ahead only: what keeps the frame from running beside a host call is the role's lock
  // and its served or nested-away mark, which the run looks at under that lock.
  if (mHostCalls.load(std::memory_order_seq_cst) > 0) {
    return false;
  }
  if (mHostIdled.load(std::memory_order_acquire) &&
      SystemTickCount() - mLastHostIdleEnd.load(std::memory_order_relaxed) < kHostIdleQuietMilliseconds) {
    return false;
  }
  TThreadCommunicator* communicator = TThreadCommunicator::Instance();
  if (!communicator) {
    return false;
  }
  // Only tried, and before the role's lock: a thread that holds the connection (a host call of
  // this editor coming back from a nested role, another instance's frame) may be about to wait
  // for the role's lock, and the timer must not hold that lock and wait for the connection.
  const std::unique_lock<std::recursive_mutex> display(TX11Display::Lock(), std::try_to_lock);
  if (!display.owns_lock()) {
    return false;
  }
  mTimerFrameRan = false;
  communicator->RunRoleCommandsIfUnserved(kThreadRoleGui, &TPluginEditorWindow::RunTimerFrame, this);
  return mTimerFrameRan;
}

void TPluginEditorWindow::RunTimerFrame(void* editor) {
  auto* self = static_cast<TPluginEditorWindow*>(editor);
  // Under the role's lock: a host call closing the editor waits for this frame. Nothing may
  // leave into the timer's thread, which would end the host.
  try {
    if (self->mOpen && !self->HasRunLoop()) {
      self->PumpAndIdle();
      self->mTimerFrameRan = true;
    }
  } catch (...) {
  }
}

void TPluginEditorWindow::PumpAndIdle() {
  const TPtr<TWindowGlue> glue = mpGlue;
  if (mOpen && glue) {
    glue->Impl().RunFrame();
    return;
  }
  Idle();
}

TAudioPluginShell::TEditorSize TPluginEditorWindow::HostSize() const {
  if (!mpGui) {
    return {0, 0};
  }
  TRatio ratio{8, 8};
  if (TGraphPort* port = TGraphPort::Instance()) {
    ratio = port->GetUIScaleFactor();
  }
  const TPointT<int> size = UnscaleByRatio({mpGui->Width(), mpGui->Height()}, ratio);
  return {size.mX, size.mY};
}

TAudioPluginShell::TEditorSize TPluginEditorWindow::HostWindowSize() const {
  TX11Display* display = TX11Display::Current();
  if (!mOpen || mParentWindowId == 0 || !display || !display->Handle()) {
    return {0, 0};
  }
  const std::lock_guard<std::recursive_mutex> lock(TX11Display::Lock());
  Window root = 0;
  int x = 0, y = 0;
  unsigned width = 0, height = 0, border = 0, depth = 0;
  TX11WindowSystem::TErrorTrap trap(display->Handle());
  const bool measured = XGetGeometry(display->Handle(), mParentWindowId, &root, &x, &y, &width, &height, &border, &depth);
  if (trap.Finish() != 0 || !measured) {
    return {0, 0};
  }
  return {static_cast<int32_t>(width), static_cast<int32_t>(height)};
}

void TPluginEditorWindow::FitHostWindow() {
  TAudioPluginShell* shell = mpGui ? mpGui->Shell() : nullptr;
  if (!mOpen || !shell) {
    return;
  }
  const TAudioPluginShell::TEditorSize host = HostWindowSize();
  const TAudioPluginShell::TEditorSize own = HostSize();
  // A host that keeps its size after being asked is not asked again until its size changes.
  if (host.mX <= 0 || host.mY <= 0 || host == own || host == mFittedHostWindowSize) {
    return;
  }
  mFittedHostWindowSize = host;
  shell->RequestEditorResize(host, own);
}

void TPluginEditorWindow::ForceHostWindowSize(TAudioPluginShell::TEditorSize editorSize,
                                              TAudioPluginShell::TEditorSize requestedSize) {
  if (mOpen && mpGlue) {
    mpGlue->Impl().ForceHostWindowSize(editorSize, requestedSize);
  }
}

bool TPluginEditorWindow::AttachRunLoop(THostRunLoop& loop) {
  if (!mOpen || !mpGlue) {
    return false;
  }
  return mpGlue->Impl().AttachRunLoop(loop, [this] { Idle(); });
}

void TPluginEditorWindow::DetachRunLoop() {
  if (mpGlue) {
    mpGlue->Impl().DetachRunLoop();
  }
}

bool TPluginEditorWindow::HasTextEditWindow() const {
  if (!mpWindow) {
    return false;
  }
  for (const TPtr<TWindow>& child : mpWindow->Children()) {
    if (dynamic_cast<TTextFieldWindow*>(child.Get()) && child->IsOpen()) {
      return true;
    }
  }
  return false;
}

void TPluginEditorWindow::FollowTextEditWindow() {
  const bool open = HasTextEditWindow();
  if (open == mTextEditWindowOpen) {
    return;
  }
  mTextEditWindowOpen = open;
  if (!open) {
    HandFocusBackToHost();
  }
}

void TPluginEditorWindow::HandFocusBackToHost() {
  TX11Display* display = TX11Display::Current();
  if (!display || !mpGlue || !mpGlue->Impl().IsAttached()) {
    return;
  }
  const std::lock_guard<std::recursive_mutex> lock(TX11Display::Lock());
  Display* connection = display->Handle();
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(connection, &focus, &revert);
  // Only a focus that nobody holds (the closed window's went to the root) is handed back; a
  // window the user chose meanwhile keeps it.
  if (focus != None && focus != PointerRoot && focus != static_cast<Window>(display->RootWindowId())) {
    return;
  }
  TX11ErrorTrap trap(connection);
  XSetInputFocus(connection, static_cast<Window>(mpGlue->Impl().FrameWindow()), RevertToParent, CurrentTime);
  trap.Finish();
}

bool TPluginEditorWindow::HasRunLoop() const { return mpGlue && mpGlue->Impl().HasRunLoop(); }

void TPluginEditorWindow::OnFullEditorShownChanged(TObservable* sender, int code) {
  if (code != TObservable::kDidChange || !mOpen || !mpGlue || !mpGui) {
    return;
  }
  const bool shown = mpGui->IsFullEditorShown();
  TWindowGlueImpl& glue = mpGlue->Impl();
  if (glue.KeyboardFlag() != shown) {
    glue.SetKeyboardFlag(shown);
    glue.UpdateFocusTarget(true);
  }
}
