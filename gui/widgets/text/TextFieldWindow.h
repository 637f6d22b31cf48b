#pragma once

// TTextFieldWindow: the small frameless window through which a text field of the plug-in's
// editor window edits (a host keeps the keys of its own child windows otherwise). It is placed
// exactly over the field and holds an edit copy of it, bound to the same value; when the copy
// stops editing the window asks to close and releases itself on the GUI role's next run.
//
// The toolkit switch says whether fields edit so: the plug-in start-up turns it on; a field
// uses a floating window only when it sits in the application's main window.
//
// GUI thread only.

#include "base/core/Ptr.h"
#include "gui/core/windows/ViewWindow.h"

class TTextField;

class TTextFieldWindow : public TViewWindow {
public:
  // A child window of the field's window over the field, shown, its copy editing.
  TTextFieldWindow(TWindow* parent, TTextField* field);

  // OnWindowDestroyed: a window that still knows its field finishes the field's edit.
  void OnClosed() override;

  TTextField* Field() const { return mField; }
  TTextField* EditCopy() const { return mEditCopy.Get(); }
  // The field ends the edit itself: the window no longer reports back.
  void ForgetField() { mField = nullptr; }

private:
  void OnCopyEditingChanged(TTextField& copy);

  TTextField* mField;
  TPtr<TTextField> mFieldReference;
  TPtr<TTextField> mEditCopy;
};
