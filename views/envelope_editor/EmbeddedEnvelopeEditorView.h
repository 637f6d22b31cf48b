#pragma once

// TEmbeddedEnvelopeEditorView: the place inside the main window where an envelope editor shows
// instead of its own window. ShowEditor puts the editor inside, sized to this view, and then
// tells the subclass (OnEditorShown), which decides where the place lies and shows it;
// HideEditor takes the editor out and then tells the subclass (OnEditorHidden).
//
// TExternalEnvelopeView keeps the one embedded place of an instance: envelope editors that
// open "inside the main window" go to the registered view, or to their own window when none
// is registered. GUI thread only.

#include "base/core/Ptr.h"
#include "gui/core/View.h"

class TFocusRootView;

class TEmbeddedEnvelopeEditorView : public TView {
public:
  TEmbeddedEnvelopeEditorView();
  ~TEmbeddedEnvelopeEditorView() override;

  void OnResized() override;

  // Replaces an editor shown before.
  void ShowEditor(TView* editor);
  // Nothing when no editor is shown.
  void HideEditor();
  TView* Editor() const { return mpEditor.Get(); }
  // The editor's envelope view, the keyboard focus while the editor shows; null without one.
  TFocusRootView* EnvelopeView() const;

  // ---- slots, in order
  virtual void OnEditorShown() = 0;
  virtual void OnEditorHidden() = 0;

private:
  TPtr<TView> mpEditor;
};

class TExternalEnvelopeView {
public:
  // Null unregisters.
  static void SetEmbeddedEditor(TEmbeddedEnvelopeEditorView* view);
  static TEmbeddedEnvelopeEditorView* EmbeddedEditor();
};
