#pragma once

// The external envelope editor as the LFO view uses it: the instance's full-size envelope
// editor (TExternalEnvelopeView), which shows one envelope at a time under a title, attached
// over the editor page or in its own window. Without the instance's controller nothing opens.
// GUI thread only.

class TEnvelope;
class TEnvelopeView;
class TString;

// An editor is shown, whatever envelope it shows.
bool IsExternalEnvelopeEditorOpen();
// Open and showing the envelope.
bool IsExternalEnvelopeEditorShowing(const TEnvelope* envelope);
// Shows the current envelope of the view, with its settings, under the title (an open editor
// switches over).
void OpenExternalEnvelopeEditor(TEnvelopeView& view, const TString& title);
// Nothing when none is open.
void CloseExternalEnvelopeEditor();
void SetExternalEnvelopeEditorTitle(const TString& title);
// Empty when none is open.
TString ExternalEnvelopeEditorTitle();
