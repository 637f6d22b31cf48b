#include "scripting/app/ScriptingToolApplication.h"

#include "base/core/GlobalStorage.h"
#include "base/desktop/StatusMessages.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadCommunicator.h"

namespace {

template <void (TScriptingToolApplication::*Function)()>
void PostToolApplicationCommand() {
  using TCommandClass = TInvokeScriptingToolApplicationFunctionCommand<Function>;
  TThreadCommunicator* communicator = TThreadCommunicator::Instance();
  if (communicator && TCommandClass::PendingCount() == 0) {
    communicator->PostCommand(kThreadRoleGui, new TCommandClass());
  }
}

}  // namespace

template <void (TScriptingToolApplication::*Function)()>
void TInvokeScriptingToolApplicationFunctionCommand<Function>::Execute() {
  const TGlobalStorageScope instance(GlobalStorageIndex());
  auto* application = dynamic_cast<TScriptingToolApplication*>(GetApplication());
  if (application && application->IsRunning()) {
    (application->*Function)();
  }
}

template class TInvokeScriptingToolApplicationFunctionCommand<&TScriptingToolApplication::RebuildMidiMappings>;
template class TInvokeScriptingToolApplicationFunctionCommand<&TScriptingToolApplication::RebuildFileImportHooks>;

bool TScriptingToolApplication::Initialize(const TStringDeque& arguments) {
  ShowStatusMessage(ExpandProductPlaceholders(TString(u"Loading scripting tools...")), 0);
  return true;
}

void TScriptingToolApplication::ShutDown() { TApplication::ShutDown(); }

void TScriptingToolApplication::ReloadToolOfFile(const TString& filePath) {}

void TScriptingToolApplication::PostRebuildMidiMappings() {
  PostToolApplicationCommand<&TScriptingToolApplication::RebuildMidiMappings>();
}

void TScriptingToolApplication::PostRebuildFileImportHooks() {
  PostToolApplicationCommand<&TScriptingToolApplication::RebuildFileImportHooks>();
}
