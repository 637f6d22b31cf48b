/*
 * Wraps the single external envelope editor in free functions that look up the instance on each
 * call and do nothing, or report closed, when there is none.
 */
#include "views/devices/meta/LfoExternalEnvelopeEditor.h"

#include "base/text/String.h"
#include "views/envelope_editor/EnvelopeView.h"
#include "views/envelope_editor/ExternalEnvelopeView.h"

bool IsExternalEnvelopeEditorOpen() {
  const TExternalEnvelopeView* editor = TExternalEnvelopeView::Instance();
  // Needs a visible window that also holds an editor; an instance alone is not enough.
  return editor && editor->IsVisible() && editor->Editor();
}

bool IsExternalEnvelopeEditorShowing(const TEnvelope* envelope) {
  const TExternalEnvelopeView* editor = TExternalEnvelopeView::Instance();
  return editor && editor->IsShowingEnvelope(envelope);
}

void OpenExternalEnvelopeEditor(TEnvelopeView& view, const TString& title) {
  if (TExternalEnvelopeView* editor = TExternalEnvelopeView::Instance()) {
    editor->Show(&view, nullptr, title);
  }
}

void CloseExternalEnvelopeEditor() {
  if (TExternalEnvelopeView* editor = TExternalEnvelopeView::Instance()) {
    editor->Close();
  }
}

void SetExternalEnvelopeEditorTitle(const TString& title) {
  TExternalEnvelopeView* editor = TExternalEnvelopeView::Instance();
  if (editor && IsExternalEnvelopeEditorOpen() && editor->SourceView()) {
    // Shows the same source view and toolbar again, so only the title changes.
    editor->Show(editor->SourceView(), editor->SourceToolbar(), title);
  }
}

TString ExternalEnvelopeEditorTitle() {
  const TExternalEnvelopeView* editor = TExternalEnvelopeView::Instance();
  // The open test also proves the instance is not null, which makes the dereference valid.
  return IsExternalEnvelopeEditorOpen() ? editor->Title() : TString();
}
