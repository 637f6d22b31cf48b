/*
 * Hands open, close and the open state to the plug-in, which holds the view itself, and chooses
 * the editor object a plug-in gets once it is known whether it has a view.
 */
#include "hosting/vst3/Vst3PlugEditor.h"

#include "hosting/host/AudioPluginEditorCreators.h"
#include "hosting/vst3/Vst3Plug.h"

#include <cstdint>

bool TVst3PlugEditor::IsOpen() const { return mPlug.IsEditorViewOpen(); }

void TVst3PlugEditor::Open(const TPointT<int>&, void* parentWindow) {
  if (IsOpen() || parentWindow == nullptr) {
    return;
  }
  mPlug.OpenEditorView(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(parentWindow)));
}

void TVst3PlugEditor::Close() { mPlug.CloseEditorView(); }

// The plug-in chooses its editor beside the least one it falls back to.
void TVst3Plug::MakeEditor() {
  if (Steinberg::IPlugView* view = CreatePlugView()) {
    // The view was made only to learn that one exists; the reference is ours, so it is given back
    // at once.
    GuardedFunctionCall("IPlugView::~IPlugView", [&] { view->release(); });
    mHasPlugView = true;
    delete mEditor;
    const TVst3EditorCreator creator = InstalledVst3EditorCreator();
    mEditor = creator != nullptr ? creator(*this) : new TVst3PlugEditor(*this);
  } else if (const TGenericEditorCreator generic = InstalledGenericEditorCreator()) {
    delete mEditor;
    mEditor = generic(*this);
  }
}
