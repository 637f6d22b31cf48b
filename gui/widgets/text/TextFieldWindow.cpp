#include "gui/widgets/text/TextFieldWindow.h"

#include "app/windows/WindowImpl.h"
#include "base/threads/Command.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "gui/core/MainFrameView.h"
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
  mEditCopy->BeginEditing();
}

TTextFieldWindow::~TTextFieldWindow() = default;

void TTextFieldWindow::OnCopyEditingChanged(TTextField& copy) {
  if (copy.IsEditing() || mReleasePosted) {
    return;
  }
  mReleasePosted = true;
  if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
    AddReference();
    if (!communicator->PostCommand(kThreadRoleGui, new TDecRefCommand(this))) {
      Release();
    }
  }
  RequestClose();
}

void TTextFieldWindow::OnClosed() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TViewWindow::OnClosed();
  if (TTextField* field = mField) {
    mField = nullptr;
    field->OnFloatingWindowClosed();
  }
}
