/*
 * Asks the registered editor frame for each file preference anew, so a changed slot shows at the
 * next call; without a frame a fixed default answers.
 */
#include "model/hooks/EditorFrameHook.h"

bool ValidateDocumentsOnLoad() {
  const TEditorFrameHook* frame = TEditorFrameHook::Instance();
  return frame ? frame->ValidateDocumentsOnLoad() : false;
}

bool ValidateDocumentsOnSave() {
  const TEditorFrameHook* frame = TEditorFrameHook::Instance();
  return frame ? frame->ValidateDocumentsOnSave() : true;
}

TEditorFrameHook::TSampleExportMode SampleExportMode() {
  const TEditorFrameHook* frame = TEditorFrameHook::Instance();
  return frame ? frame->SampleExportMode() : TEditorFrameHook::kSampleExportFlac;
}
