/*
 * Frames the plug-in's editor calls with an open flag and a timer registration, so that
 * effEditIdle goes out only after effEditOpen has returned and before effEditClose is sent. Open
 * sets the flag and then registers the timer; Close undoes both in reverse order before it
 * dispatches. Observers hear of a change before and after it, and a call that changes nothing
 * sends no notice.
 */
#include "hosting/vst2/VstPlugEditor.h"

#include "base/globals/GlobalStorage.h"
#include "base/threads/ThreadManager.h"
#include "document/Observable.h"
#include "hosting/vst2/VstPlug.h"

TVstPlugEditor::TVstPlugEditor(TVstPlug& plug) : mPlug(plug), mStorageIndex(CurrentGlobalStorageIndex()) {}

// Close still dispatches through mPlug, so the plug-in object has to outlive its editor. After an
// earlier Close this does nothing.
TVstPlugEditor::~TVstPlugEditor() { Close(); }

void TVstPlugEditor::Open(const TPointT<int>&, void* parentWindow) {
  if (IsOpen() || parentWindow == nullptr) {
    return;
  }
  OpenStateObservable().Notify(TObservable::kWillChange);
  // The rectangle first, as plug-ins expect it before they make their window.
  PluginRect();
  mPlug.Dispatch(effEditOpen, 0, 0, parentWindow, 0.0f);
  mOpen.store(true, std::memory_order_release);
  RegisterShellTimer(this);
  OpenStateObservable().Notify(TObservable::kDidChange);
}

void TVstPlugEditor::Close() {
  if (!IsOpen()) {
    return;
  }
  OpenStateObservable().Notify(TObservable::kWillChange);
  // No idle step runs for the editor after this.
  UnregisterShellTimer(this);
  mOpen.store(false, std::memory_order_release);
  mPlug.Dispatch(effEditClose, 0, 0, nullptr, 0.0f);
  OpenStateObservable().Notify(TObservable::kDidChange);
}

void TVstPlugEditor::SetSize(int width, int height) {
  mRequestedWidth.store(width, std::memory_order_relaxed);
  mRequestedHeight.store(height, std::memory_order_relaxed);
}

TRectT<int> TVstPlugEditor::PluginRect() const {
  ERect* rect = nullptr;
  mPlug.Dispatch(effEditGetRect, 0, 0, &rect, 0.0f);
  if (rect == nullptr) {
    return {};
  }
  // ERect gives edges, TRectT takes a size: left 10, top 20, right 650, bottom 500 become 640 by
  // 480 at (10, 20).
  return TRectT<int>(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
}

bool TVstPlugEditor::RunEditorIdle() { return RunEditorIdleInGuiRole(&TVstPlugEditor::RunIdleStepOf, this); }

void TVstPlugEditor::RunIdleStep() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (IsOpen()) {
    mPlug.Dispatch(effEditIdle, 0, 0, nullptr, 0.0f);
  }
}
