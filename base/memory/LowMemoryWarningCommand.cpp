/*
 * Splits the warning between two threads' work: the allocating side only creates and posts a
 * command, and the text is built and shown when Execute runs in the GUI role.
 */
#include "base/memory/LowMemoryWarningCommand.h"

#include "base/desktop/StatusMessages.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadCommunicator.h"

TString LowMemoryWarningText() {
  return ExpandProductPlaceholders(TString(
      u"Memory is getting low! Please free up some memory, save the current document under a new name "
      u"and !restart! $MProductString.\n\nThis message is only shown once..."));
}

void TMemoryLowMemoryWarningCommand::Execute() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  ShowStatusMessage(LowMemoryWarningText(), 1);
}

void PostLowMemoryWarning() {
  TThreadCommunicator* communicator = TThreadCommunicator::Instance();
  if (!communicator) {
    return;
  }
  // Memory is short: a warning that cannot be made is dropped, the allocation goes on.
  try {
    // Should this allocation draw on the reserve again, gWarned is already set, so no second
    // warning starts from here.
    if (TCommand* command = new TMemoryLowMemoryWarningCommand()) {
      communicator->PostCommand(kThreadRoleGui, command);
    }
  } catch (...) {
  }
}
