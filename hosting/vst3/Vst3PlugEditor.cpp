#include "hosting/vst3/Vst3PlugEditor.h"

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
