/*
 * Lets a text field edit through a copy of itself in a small window laid over it. The field opens
 * the window, whose constructor makes the copy and starts its edit, and then mirrors the copy's
 * buffer and positions into its own. When the copy stops editing, the window requests its close,
 * and OnClosed reports to the field, which detaches from the copy and commits the mirrored buffer.
 */
#include "gui/widgets/text/TextFieldWindow.h"

#include "app/application/Application.h"
#include "app/windows/WindowImpl.h"
#include "base/threads/ThreadManager.h"
#include "gui/core/MainFrameView.h"
#include "gui/core/ToolkitMode.h"
#include "gui/widgets/text/TextField.h"

TTextFieldWindow::TTextFieldWindow(TWindow* parent, TTextField* field)
    : TViewWindow(parent, kEmbeddedWindow), mField(field), mFieldReference(field) {
  mEditCopy = field->CreateEditField();
  field->ConfigureEditField(*mEditCopy);
  mEditCopy->SetSize(field->Size().mX, field->Size().mY);
  mEditCopy->SetEditingCallback([this](TTextField& copy) { OnCopyEditingChanged(copy); });
  TPtr<TMainFrameView> frame = new TMainFrameView();
  frame->InsertChild(mEditCopy.Get(), 0);
  frame->SetSize(mEditCopy->Size().mX, mEditCopy->Size().mY);
  SetMainFrameView(frame.Get());
  if (TWindowImpl* native = NativeWindow()) {
    const TPointT<int> position =
        parent ? parent->WindowToScreen(field->AbsolutePosition()) : field->AbsolutePosition();
    native->SetPositionAndSize(position, frame->Size());
    native->Show(false, true);
  }
  // Comes last, once the copy sits in the shown window. The callback set above may fire for this
  // start too, and OnCopyEditingChanged ignores it because the copy is then editing.
  mEditCopy->BeginEditing();
}

void TTextFieldWindow::OnCopyEditingChanged(TTextField& copy) {
  if (!copy.IsEditing()) {
    // The copy is still inside its own callback here, so the close is requested for later instead
    // of being done now.
    RequestCloseAfterNotification();
  }
}

void TTextFieldWindow::OnClosed() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TViewWindow::OnClosed();
  if (TTextField* field = mField) {
    // Cleared before the call, so a second OnClosed cannot report the same edit twice.
    mField = nullptr;
    field->OnFloatingWindowClosed();
  }
}

// ---- the text field's floating edit, beside the window it makes and reads

bool TTextField::FloatingEditOpen() const {
  const TTextFieldWindow* window = mFloatingWindow.Get();
  return window && window->IsOpen();
}

bool TTextField::EndFloatingEdit() {
  if (TTextFieldWindow* window = mFloatingWindow.Get()) {
    // The copy writes the value; its window closes and reports back.
    const TPtr<TTextFieldWindow> keepWindow = window;
    // Ending the copy can lead to the window's release, hence the extra reference held above.
    if (TTextField* copy = window->EditCopy()) {
      copy->EndEditing();
    }
    return true;
  }
  return false;
}

bool TTextField::UsesFloatingEditWindow() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!RunsAsPlugin() || !MainFrame()) {
    return false;
  }
  TWindow* window = MainFrame()->FrameWindow();
  TApplication* application = GetApplication();
  // An edit copy lives in a TTextFieldWindow itself; the cast keeps it from choosing another
  // floating window in turn.
  return window && application && window == application->MainWindow() &&
         !dynamic_cast<TTextFieldWindow*>(window);
}

// Uses MainFrame() untested, so UsesFloatingEditWindow() must have been true before the call.
void TTextField::StartFloatingEdit() {
  TPtr<TTextFieldWindow> window = new TTextFieldWindow(MainFrame()->FrameWindow(), this);
  // Must be set before the notifier is added: the handler finds the copy through this pointer, and
  // it takes the copy's first state on kNotifierAttached.
  mFloatingWindow = window.Get();
  if (TTextField* copy = window->EditCopy()) {
    copy->mBuffer.AddNotifier(this, &TTextField::OnEditCopyBufferChanged);
  }
  if (mEditingCallback) {
    mEditingCallback(*this);
  }
}

void TTextField::OnEditCopyBufferChanged(TObservable*, int code) {
  const TTextFieldWindow* window = mFloatingWindow.Get();
  const TTextField* copy = window ? window->EditCopy() : nullptr;
  if (!copy || (code != TObservable::kNotifierAttached && code != TObservable::kDidChange)) {
    return;
  }
  mBuffer.SetValue(copy->mBuffer.Value());
  mCaret = copy->mCaret;
  mScrollOffset = copy->mScrollOffset;
  mAnchor = copy->mAnchor;
  ClampPositions();
}

void TTextField::OnFloatingWindowClosed() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TTextFieldWindow* window = mFloatingWindow.Get();
  if (TTextField* copy = window ? window->EditCopy() : nullptr) {
    // The notifier goes first, while mFloatingWindow still leads to the copy. The pointer is
    // cleared before CommitBuffer, so the editing callback run from there finds no floating edit
    // open.
    copy->mBuffer.RemoveNotifier(this, &TTextField::OnEditCopyBufferChanged);
  }
  mFloatingWindow = nullptr;
  CommitBuffer();
  Invalidate();
}
