#include "views/envelope_editor/EmbeddedEnvelopeEditorView.h"

#include "base/core/GlobalStorage.h"
#include "gui/core/FocusRootView.h"
#include "views/ViewsGlobalStorageSlots.h"

TEmbeddedEnvelopeEditorView::TEmbeddedEnvelopeEditorView() = default;

TEmbeddedEnvelopeEditorView::~TEmbeddedEnvelopeEditorView() = default;

void TEmbeddedEnvelopeEditorView::OnResized() {
  if (mpEditor) {
    mpEditor->SetPosition(0, 0);
    mpEditor->SetSize(Width(), Height());
  }
}

void TEmbeddedEnvelopeEditorView::ShowEditor(TView* editor) {
  if (mpEditor && mpEditor.Get() != editor) {
    RemoveChild(mpEditor.Get());
  }
  if (mpEditor.Get() != editor) {
    mpEditor = editor;
    InsertChild(editor, ChildCount());
  }
  OnResized();
  OnEditorShown();
}

void TEmbeddedEnvelopeEditorView::HideEditor() {
  if (!mpEditor) {
    return;
  }
  RemoveChild(mpEditor.Get());
  mpEditor = nullptr;
  OnEditorHidden();
}

TFocusRootView* TEmbeddedEnvelopeEditorView::EnvelopeView() const {
  return dynamic_cast<TFocusRootView*>(mpEditor.Get());
}

void TExternalEnvelopeView::SetEmbeddedEditor(TEmbeddedEnvelopeEditorView* view) {
  SetGlobalStorageSlot(kGlobalStorageSlotEmbeddedEnvelopeEditor, view);
}

TEmbeddedEnvelopeEditorView* TExternalEnvelopeView::EmbeddedEditor() {
  return static_cast<TEmbeddedEnvelopeEditorView*>(GetGlobalStorageSlot(kGlobalStorageSlotEmbeddedEnvelopeEditor));
}
