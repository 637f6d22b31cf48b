#include "gui/widgets/multiline/MultilineTextFieldWindow.h"

#include "app/windows/WindowImpl.h"
#include "gui/core/MainFrameView.h"
#include "gui/widgets/multiline/MultilineTextField.h"

TMultilineTextFieldWindow::TMultilineTextFieldWindow(TWindow* parent, TMultilineTextField& field)
    : TViewWindow(parent, kEmbeddedWindow), mField(&field) {
  SetTransient(true);
  mEditCopy = field.CreateEditCopy();
  if (!mEditCopy) {
    return;
  }
  field.InitEditCopy(*mEditCopy);
  mEditCopy->SetSize(field.Width(), field.Height());
  mEditCopy->SetSelection(field.CursorPosition(), field.AnchorPosition());
  mEditCopy->SetTopVisualLine(field.TopVisualLine());
  mEditCopy->FocusObservable().AddDidChangeNotifier<&TMultilineTextFieldWindow::CloseWhenCopyStopsEditing>(
      this);
  const TPtr<TMainFrameView> frame = new TMainFrameView();
  frame->InsertChild(mEditCopy.Get(), 0);
  frame->SetSize(mEditCopy->Width(), mEditCopy->Height());
  SetMainFrameView(frame.Get());
  if (TWindowImpl* native = NativeWindow()) {
    const TPointT<int> position =
        parent ? parent->WindowToScreen(field.AbsolutePosition()) : field.AbsolutePosition();
    native->SetPositionAndSize(position, frame->Size());
    native->Show(false, true);
  }
  mEditCopy->ReturnFocus();
}

void TMultilineTextFieldWindow::CloseWhenCopyStopsEditing() {
  const TMultilineTextField* copy = mEditCopy.Get();
  if (copy && !copy->IsEditing()) {
    RequestCloseAfterNotification();
  }
}

void TMultilineTextFieldWindow::OnClosed() {
  TViewWindow::OnClosed();
  const TPtr<TMultilineTextField> field = std::move(mField);
  mField = nullptr;
  // A field that lost the focus itself has forgotten this window: its own state stands.
  if (field && mEditCopy && field->EditWindow() == this) {
    field->TakeOverFromEditCopy(*mEditCopy);
  }
}

TWindow* OpenMultilineTextFieldWindow(TMultilineTextField& field) {
  TMainFrameView* frame = field.MainFrame();
  TWindow* parent = frame ? frame->FrameWindow() : nullptr;
  if (!parent) {
    return nullptr;
  }
  const TPtr<TMultilineTextFieldWindow> window = new TMultilineTextFieldWindow(parent, field);
  if (!window->EditCopy()) {
    // The field's list is gone: nothing to edit.
    window->DestroyNativeWindow();
    return nullptr;
  }
  return window.Get();
}
