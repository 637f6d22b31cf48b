#pragma once

// TEmbeddedEnvelopeEditorView: the place inside the main window where the envelope editor
// shows when it is not detached: a frame with the editor's title, a close button and the
// editor panel (TEnvelopeEditorView, EnvelopeEditorView.h) below them. SetEditor builds a
// fresh panel for the source view and tells the subclass (OnEditorShown), which decides where
// the place lies and shows it; RemoveEditor drops the panel and tells the subclass
// (OnEditorClosed). The instance's TExternalEnvelopeView controller decides when.
//
// Mouse events over the place never reach the views below it. GUI thread only.

#include "base/core/Ptr.h"
#include "gui/core/View.h"

class TBackgroundView;
class TButton;
class TEnvelopeEditorView;
class TEnvelopeToolbarView;
class TEnvelopeView;
class TFocusRootView;
class TString;
class TTextView;

class TEmbeddedEnvelopeEditorView : public TView {
public:
  static constexpr int kCloseButtonSize = 18;
  static constexpr int kTitleBarHeight = 23;

  TEmbeddedEnvelopeEditorView();

  bool HandleMouseEvent(int x, int y, int code, int modifiers) override;
  void OnResized() override;

  // ---- slots, in order
  virtual void OnEditorShown() = 0;
  virtual void OnEditorClosed() = 0;

  // Replaces a panel shown before (the toolbar may be null).
  void SetEditor(TEnvelopeView* sourceView, TEnvelopeToolbarView* sourceToolbar);
  // Nothing but the notification when no panel is shown.
  void RemoveEditor();
  void SetTitle(const TString& title);
  const TString& Title() const;

  TEnvelopeEditorView* Editor() const { return mpEditor.Get(); }
  TTextView* TitleView() const { return mpTitle.Get(); }
  TButton* CloseButton() const { return mpCloseButton.Get(); }
  // The panel's envelope view, the keyboard focus while the panel shows; null without one.
  TFocusRootView* EnvelopeView() const;

private:
  TPtr<TBackgroundView> mpBackground;
  TPtr<TTextView> mpTitle;
  TPtr<TEnvelopeEditorView> mpEditor;
  TPtr<TButton> mpCloseButton;
};
