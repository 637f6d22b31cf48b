#pragma once

// The warning that the emergency reserve gives once, when it is first needed: the current
// instance's GUI role shows it as a status message (severity 1, warning) and the allocating
// thread does not wait for it. Without a thread communicator (during start-up, on a thread
// outside every instance) nothing is posted, and the warning is then never shown.
void PostLowMemoryWarning();
