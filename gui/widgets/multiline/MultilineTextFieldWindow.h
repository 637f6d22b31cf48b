#pragma once

// TMultilineTextFieldWindow: the small frameless window through which a multi-line text field
// of the plug-in's editor window edits (a host keeps the keys of its own child windows
// otherwise). It lies exactly over the field and holds an edit copy on the same paragraph
// list, so every keystroke lands in the field's text at once; when the copy stops editing the
// window asks to close and releases itself on the GUI role's next run, and the field takes the
// copy's caret, selection and scroll position over.
//
//   TMultilineTextField::SetEditWindowOpener(&OpenMultilineTextFieldWindow);   // at start-up
//
// A field that loses the focus itself first forgets the window: then nothing is handed back.
// It is a transient window (an outside click or a menu loop ends the edit; owners of menus and
// dialogs are looked for past it). GUI thread only.

#include "base/core/Ptr.h"
#include "gui/core/windows/ViewWindow.h"

class TMultilineTextField;

class TMultilineTextFieldWindow : public TViewWindow {
public:
  // A child window of the parent over the field, shown and activated, its copy focused.
  TMultilineTextFieldWindow(TWindow* parent, TMultilineTextField& field);

  // The native window went: a field that still knows this window takes the copy's state.
  void OnClosed() override;

  TMultilineTextField* Field() const { return mField.Get(); }
  TMultilineTextField* EditCopy() const { return mEditCopy.Get(); }

private:
  void CloseWhenCopyStopsEditing();

  TPtr<TMultilineTextField> mField;
  TPtr<TMultilineTextField> mEditCopy;
};

// The opener the toolkit installs: the window over the field in its frame's window.
TWindow* OpenMultilineTextFieldWindow(TMultilineTextField& field);
