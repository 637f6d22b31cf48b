#include "views/devices/meta/LfoExternalEnvelopeEditor.h"

#include "base/text/String.h"
#include "views/envelope_editor/EmbeddedEnvelopeEditorView.h"
#include "views/envelope_editor/EnvelopeView.h"

namespace {

TEnvelopeView* ShownEditor() {
  const TEmbeddedEnvelopeEditorView* place = TExternalEnvelopeView::EmbeddedEditor();
  return place ? dynamic_cast<TEnvelopeView*>(place->Editor()) : nullptr;
}

}  // namespace

bool IsExternalEnvelopeEditorOpen() {
  const TEmbeddedEnvelopeEditorView* place = TExternalEnvelopeView::EmbeddedEditor();
  return place && place->Editor();
}

bool IsExternalEnvelopeEditorShowing(const TEnvelope* envelope) {
  const TEnvelopeView* editor = ShownEditor();
  return envelope && editor && editor->CurrentEnvelope() == envelope;
}

void OpenExternalEnvelopeEditor(TEnvelopeView& view, const TString& title) {
  TEmbeddedEnvelopeEditorView* place = TExternalEnvelopeView::EmbeddedEditor();
  if (!place) {
    return;
  }
  TPtr<TEnvelopeView> editor = ShownEditor();
  if (!editor) {
    editor = new TEnvelopeView(true);
  }
  editor->CopySettingsFrom(view);
  editor->mLengthRange = view.mLengthRange;
  editor->mLengthAsCount = view.mLengthAsCount;
  editor->SetEnvelope(view.CurrentEnvelope(), TString());
  editor->mTitle = title;
  place->ShowEditor(editor.Get());
}

void CloseExternalEnvelopeEditor() {
  if (TEmbeddedEnvelopeEditorView* place = TExternalEnvelopeView::EmbeddedEditor()) {
    place->HideEditor();
  }
}

void SetExternalEnvelopeEditorTitle(const TString& title) {
  if (TEnvelopeView* editor = ShownEditor()) {
    editor->mTitle = title;
    editor->Invalidate();
  }
}

TString ExternalEnvelopeEditorTitle() {
  const TEnvelopeView* editor = ShownEditor();
  return editor ? editor->mTitle : TString();
}
