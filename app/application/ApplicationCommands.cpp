/*
 * Carries out posted requests by looking up the application in global storage and calling its
 * document or rebuild functions. Each Execute first enters the storage scope of the command's own
 * index, because GetApplication reads the slot of whichever instance is current. The results of
 * loading are not passed back to the poster.
 */
#include "app/application/ApplicationCommands.h"

#include "app/application/Application.h"
#include "base/globals/GlobalStorage.h"
#include "base/threads/ThreadCommunicator.h"

namespace {

// The application of the instance that posted the command, when it exists and runs.
TApplication* RunningApplication() {
  TApplication* application = GetApplication();
  // IsRunning turns true only after Initialize succeeds in Start, so a request that runs earlier
  // is discarded, not kept.
  return application && application->IsRunning() ? application : nullptr;
}

}  // namespace

void TApplicationCreateNewDocumentCommand::Execute() {
  const TGlobalStorageScope instance(GlobalStorageIndex());
  if (TApplication* application = RunningApplication()) {
    if (mEmpty) {
      application->NewEmptyDocument();
    } else {
      application->NewDocument();
    }
  }
}

void TApplicationLoadDocumentCommand::Execute() {
  const TGlobalStorageScope instance(GlobalStorageIndex());
  if (TApplication* application = RunningApplication()) {
    if (!mPath.IsEmpty()) {
      application->LoadDocument(mPath, mAskSave);
    } else {
      application->OpenDocumentWithDialog(mAskSave);
    }
  }
}

void TApplicationProcessDroppedFilesCommand::Execute() {
  const TGlobalStorageScope instance(GlobalStorageIndex());
  TApplication* application = GetApplication();
  // Ends the re-posting: with no application in the slot, the paths are dropped.
  if (!application) {
    return;
  }
  if (application->IsRunning()) {
    application->OpenFiles(mPaths);
  } else if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
    communicator->PostCommand(kThreadRoleGui, new TApplicationProcessDroppedFilesCommand(mPaths));
  }
}

template <void (TApplication::*Function)()>
void TInvokeApplicationFunctionCommand<Function>::Execute() {
  const TGlobalStorageScope instance(GlobalStorageIndex());
  if (TApplication* application = RunningApplication()) {
    (application->*Function)();
  }
}

// Execute's body is visible only in this source file, so another function used with the template
// needs its own instantiation here, or linking fails.
template class TInvokeApplicationFunctionCommand<&TApplication::RebuildMenu>;
template class TInvokeApplicationFunctionCommand<&TApplication::RebuildKeybindings>;
