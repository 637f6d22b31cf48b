// The requests of TApplication that wait for the GUI role or the user: the commands it posts to
// itself (new documents, the open dialog, dropped files, the rebuilds of the menu and the key
// bindings) and the quit, shown busy.

#include "app/application/Application.h"

#include "app/application/ApplicationCommands.h"
#include "app/application/BusyCursor.h"
#include "app/platform/MessagePump.h"
#include "app/windows/Window.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"

// ---- quitting

bool TApplication::RequestQuit(bool askSave) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mMainWindow) {
    return true;
  }
  if (mMainWindow->HidesOnClose()) {
    mMainWindow->Hide();
    return true;
  }
  if (askSave && !MayReplaceDocument()) {
    return false;
  }
  if (!mMainWindow->CloseChildDialogs() || !MayQuit()) {
    return false;
  }
  const TBusyCursor busy;
  PostQuitMessage();
  sQuitRequested.store(true, std::memory_order_relaxed);
  return true;
}

// ---- posting

void TApplication::PostNewDocument() {
  if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
    communicator->PostCommand(kThreadRoleGui, new TApplicationCreateNewDocumentCommand(false));
  }
}

void TApplication::PostNewEmptyDocument() {
  if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
    communicator->PostCommand(kThreadRoleGui, new TApplicationCreateNewDocumentCommand(true));
  }
}

void TApplication::PostOpenDocumentDialog() {
  if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
    communicator->PostCommand(kThreadRoleGui, new TApplicationLoadDocumentCommand(TString(), true));
  }
}

void TApplication::ProcessDroppedFiles(const TStringDeque& paths) {
  if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
    communicator->PostCommand(kThreadRoleGui, new TApplicationProcessDroppedFilesCommand(paths));
  }
}

void TApplication::PostRebuildMenu() {
  using TCommandClass = TInvokeApplicationFunctionCommand<&TApplication::RebuildMenu>;
  TThreadCommunicator* communicator = TThreadCommunicator::Instance();
  if (communicator && TCommandClass::PendingCount() == 0) {
    communicator->PostCommand(kThreadRoleGui, new TCommandClass());
  }
}

void TApplication::PostRebuildKeybindings() {
  using TCommandClass = TInvokeApplicationFunctionCommand<&TApplication::RebuildKeybindings>;
  TThreadCommunicator* communicator = TThreadCommunicator::Instance();
  if (communicator && TCommandClass::PendingCount() == 0) {
    communicator->PostCommand(kThreadRoleGui, new TCommandClass());
  }
}
