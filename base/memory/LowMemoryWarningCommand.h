#pragma once

// The warning that the emergency reserve gives once, when it is first needed (Memory.h).
// PostLowMemoryWarning posts a TMemoryLowMemoryWarningCommand to the GUI role of the instance
// that is current on the allocating thread, which does not wait for it. Without a thread
// communicator (during start-up, on a thread outside every instance) nothing is posted, and
// the warning is then never shown.

#include "base/text/String.h"
#include "base/threads/Command.h"

class TMemoryLowMemoryWarningCommand : public TCommand {
public:
  // GUI role: shows the warning as a status message of severity 1.
  void Execute() override;
};

// The text the command shows ("Memory is getting low! ...", placeholders expanded).
TString LowMemoryWarningText();

void PostLowMemoryWarning();
