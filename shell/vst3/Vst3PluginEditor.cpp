#include "shell/vst3/Vst3PluginEditor.h"

#include "app/graphics/port/GraphPort.h"
#include "app/graphics/surface/ScaleRatios.h"
#include "base/core/LogEntry.h"
#include "base/files/Path.h"
#include "base/folders/KnownFolders.h"
#include "base/text/Formatting.h"
#include "base/text/NumberFormatting.h"
#include "base/threads/ThreadCommunicator.h"
#include "shell/vst3/Vst3HostRunLoop.h"
#include "shell/vst3/Vst3ShellCall.h"

#include <cstring>
#include <mutex>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// The VST 2.4 editor keeps its own.
THostKeyboardWorkarounds gVst3EditorWorkarounds(u"VST3 Shell");

void Vst3EditorLog(const char16_t* text) { WriteLogEntry(TString(u"VST3 Shell"), TString(text)); }

}  // namespace

TVst3PluginShell::TPluginEditor::TPluginEditor(TVst3PluginShell* shell)
    : mpShell(shell), mStorageIndex(shell->GlobalStorageIndex()) {
  mpShell->addRef();
  const TGlobalStorageScope storage(mStorageIndex);
  mWindow = new TPluginEditorWindow(shell->Gui(), u"VST3 Shell");
  const std::lock_guard<std::mutex> lock(mpShell->mEditorViewLock);
  mpShell->mpEditorView = this;
}

TVst3PluginShell::TPluginEditor::~TPluginEditor() {
  // A resize request not sent yet goes with the view; one being sent returns first.
  THostCallGate::DropHostNotices(this);
  {
    const TVst3ShellCall call(mStorageIndex);
    mOpenForTimer = false;
    if (mWindow->IsEditorOpen()) {
      const TPluginEditorWindow::THostCall hostCall(*mWindow);
      Detach();
    }
    {
      // Waits for the timer's use of this view.
      const std::lock_guard<std::mutex> lock(mpShell->mEditorViewLock);
      if (mpShell->mpEditorView == this) {
        mpShell->mpEditorView = nullptr;
      }
    }
    mWindow = nullptr;
  }
  // Last: this may end the instance.
  mpShell->release();
}

tresult PLUGIN_API TVst3PluginShell::TPluginEditor::isPlatformTypeSupported(FIDString type) {
  if (mTerminated) {
    return kResultFalse;
  }
  return type && std::strcmp(type, kPlatformTypeX11EmbedWindowID) == 0 ? kResultOk : kResultFalse;
}

tresult PLUGIN_API TVst3PluginShell::TPluginEditor::attached(void* parent, FIDString type) {
  if (mTerminated) {
    return kResultFalse;
  }
  const TVst3ShellCall call(mStorageIndex);
  const TPluginEditorWindow::THostCall hostCall(*mWindow);
  if (!parent) {
    Vst3EditorLog(u"Host provides no valid window parent ptr for editor");
    return kResultOk;
  }
  if (mWindow->IsEditorOpen()) {
    Vst3EditorLog(u"Host requests opening editor, but the editor is already open. Closing and reopening...");
    Detach();
  }
  // Only an X11 window id names a window: any other parent is refused by the glue.
  const bool isWindowId = type && std::strcmp(type, kPlatformTypeX11EmbedWindowID) == 0;
  const auto windowId = isWindowId ? static_cast<unsigned long>(reinterpret_cast<uintptr_t>(parent)) : 0UL;
  if (!mWindow->OpenEditor(windowId, static_cast<uint32_t>(HostKeyboardWorkaroundFlags()))) {
    return kResultOk;
  }
  CPluginView::attached(parent, type);
  if (FUnknownPtr<Linux::IRunLoop> loop(plugFrame); loop) {
    mRunLoop = std::make_unique<TVst3HostRunLoop>(loop, mStorageIndex);
    if (!mWindow->AttachRunLoop(*mRunLoop)) {
      mRunLoop.reset();
    }
  }
  mRunLoopForTimer = mRunLoop != nullptr;
  mOpenForTimer = true;
  return kResultOk;
}

tresult TVst3PluginShell::TPluginEditor::Detach() {
  mOpenForTimer = false;
  mRunLoopForTimer = false;
  // The host's loop hears of nothing of ours once the editor goes.
  mWindow->DetachRunLoop();
  mRunLoop.reset();
  // The SDK base hears of the removal while our window and its glue still exist.
  tresult result = kResultOk;
  mWindow->CloseEditor([&] { result = CPluginView::removed(); });
  return result;
}

tresult PLUGIN_API TVst3PluginShell::TPluginEditor::removed() {
  if (mTerminated) {
    return kResultFalse;
  }
  const TVst3ShellCall call(mStorageIndex);
  const TPluginEditorWindow::THostCall hostCall(*mWindow);
  if (!mWindow->IsEditorOpen()) {
    Vst3EditorLog(u"Host requests closing editor, but the open is not open");
    return kResultFalse;
  }
  const tresult result = Detach();
  mWindow->EndShellFrame();
  return result;
}

tresult PLUGIN_API TVst3PluginShell::TPluginEditor::getSize(ViewRect* size) {
  if (mTerminated) {
    return kResultFalse;
  }
  if (!size) {
    return kInvalidArgument;
  }
  const TVst3ShellCall call(mStorageIndex);
  const TPluginEditorWindow::THostCall hostCall(*mWindow);
  const TEditorSize host = mWindow->HostSize();
  *size = ViewRect(0, 0, host.mX, host.mY);
  return kResultOk;
}

tresult PLUGIN_API TVst3PluginShell::TPluginEditor::onSize(ViewRect* newSize) {
  if (mTerminated) {
    return kResultFalse;
  }
  if (!newSize) {
    return kInvalidArgument;
  }
  const TVst3ShellCall call(mStorageIndex);
  const TPluginEditorWindow::THostCall hostCall(*mWindow);
  setRect(*newSize);
  if (mExpectResize.exchange(false)) {
    TRatio ratio{8, 8};
    if (TGraphPort* port = TGraphPort::Instance()) {
      ratio = port->GetUIScaleFactor();
    }
    const TPointT<int> size = ScaleByRatio({newSize->getWidth(), newSize->getHeight()}, ratio);
    if (TGui* gui = mWindow->Gui()) {
      gui->SetSize(size.mX, size.mY);
    }
  }
  return kResultOk;
}

tresult PLUGIN_API TVst3PluginShell::TPluginEditor::checkSizeConstraint(ViewRect* rect) {
  return rect ? kResultFalse : kInvalidArgument;
}

tresult PLUGIN_API TVst3PluginShell::TPluginEditor::onKeyDown(char16, int16, int16) {
  if (mTerminated) {
    return kResultFalse;
  }
  const TVst3ShellCall call(mStorageIndex);
  const TPluginEditorWindow::THostCall hostCall(*mWindow);
  TGui* gui = mWindow->Gui();
  return gui && gui->IsFullEditorShown() ? kResultOk : kResultFalse;
}

tresult PLUGIN_API TVst3PluginShell::TPluginEditor::onKeyUp(char16 key, int16 keyCode, int16 modifiers) {
  return onKeyDown(key, keyCode, modifiers);
}

bool TVst3PluginShell::TPluginEditor::RequestResize(TEditorSize oldSize, TEditorSize newSize) {
  if (mTerminated || !plugFrame) {
    return false;
  }
  mExpectResize = true;
  // A request for this very size that waits to be sent stands for this one too: the editor
  // fits the host's window to its own size in the frame that asked for it, before the host
  // could answer, and the host is asked once.
  const uint64_t packed = (static_cast<uint64_t>(static_cast<uint32_t>(newSize.mX)) << 32) |
                          static_cast<uint32_t>(newSize.mY);
  if (THostCallGate::IsOwnedByCallingThread() && mQueuedResize.load() == packed) {
    return true;
  }
  // The frame kept with the request: the host may set another one meanwhile.
  const IPtr<IPlugFrame> frame(plugFrame);
  // Asked once the outermost host call released the gate (HostCallGate.h): the host's
  // resizeView may wait for its other thread. The request is taken as granted; a refusal then
  // forces the size by a command to the GUI role. The view drops the request when it goes.
  const uint64_t queuedBefore = mQueuedResize.exchange(packed);
  if (THostCallGate::QueueHostNotice(this, [this, frame, oldSize, newSize, packed] {
        uint64_t expected = packed;
        mQueuedResize.compare_exchange_strong(expected, 0);
        ViewRect rect(0, 0, newSize.mX, newSize.mY);
        if (frame->resizeView(this, &rect) == kResultOk) {
          return;
        }
        mExpectResize = false;
        const TGlobalStorageScope storage(mStorageIndex);
        if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
          communicator->PostFunction(kThreadRoleGui,
                                     [shell = mpShell, oldSize, newSize] { shell->ForceEditorSize(oldSize, newSize); });
        }
      })) {
    return true;
  }
  mQueuedResize = queuedBefore;
  ViewRect rect(0, 0, newSize.mX, newSize.mY);
  const TGlobalStorageScope storage(mStorageIndex);
  if (frame->resizeView(this, &rect) != kResultOk) {
    mExpectResize = false;
    return false;
  }
  return true;
}

void TVst3PluginShell::TPluginEditor::OnShellTerminated() {
  if (mWindow->IsEditorOpen()) {
    const TVst3ShellCall call(mStorageIndex);
    const TPluginEditorWindow::THostCall hostCall(*mWindow);
    Detach();
  }
  mTerminated = true;
}

bool TVst3PluginShell::TPluginEditor::RunIdleFromTimer() {
  if (!mOpenForTimer.load(std::memory_order_acquire) || mRunLoopForTimer.load(std::memory_order_acquire)) {
    return false;
  }
  mWindow->RunFrameFromTimer();
  return true;
}

int32_t TVst3PluginShell::TPluginEditor::HostKeyboardWorkaroundFlags() {
  return gVst3EditorWorkarounds.Flags([this] { return mpShell->HostName(); });
}

// The shell's members that reach its editor view are built beside the view.

IPlugView* PLUGIN_API TVst3PluginShell::createView(FIDString name) {
  if (!name || std::strcmp(name, ViewType::kEditor) != 0 || !mpGui || !mInitialized) {
    return nullptr;
  }
  const TVst3ShellCall call(GlobalStorageIndex());
  return new TPluginEditor(this);
}

void TVst3PluginShell::EndEditorView() {
  if (mpEditorView) {
    mpEditorView->OnShellTerminated();
  }
}

bool TVst3PluginShell::RequestEditorResize(TEditorSize oldSize, TEditorSize newSize) {
  const TGlobalStorageScope storage(GlobalStorageIndex());
  WriteLogEntry(TString(u"VST3 Shell"), FormatWithStrings2(TString(u"Requesting new window size: %s, %s"),
                                                          IntToString(newSize.mX), IntToString(newSize.mY)));
  if (!mpEditorView) {
    return false;
  }
  if (mpEditorView->RequestResize(oldSize, newSize)) {
    return true;
  }
  WriteLogEntry(TString(u"VST Shell"), TString(u"Resize request failed. Force resize..."));
  return false;
}

void TVst3PluginShell::ForceEditorSize(TEditorSize oldSize, TEditorSize newSize) {
  WriteLogEntry(TString(u"VST Shell"), TString(u"Resize request failed. Force resize..."));
  // In the GUI role, which owns the gate: the host makes and releases its views inside the gate.
  if (mpEditorView && mpEditorView->IsOpen()) {
    mpEditorView->EditorWindow().ForceHostWindowSize(oldSize, newSize);
  }
}

bool TVst3PluginShell::RunEditorIdle() {
  // The host makes and releases its views on its own thread: the view stays while this runs.
  const std::lock_guard<std::mutex> lock(mEditorViewLock);
  return mpEditorView && mpEditorView->RunIdleFromTimer();
}
