#pragma once

// Status messages: short texts with a severity (0 information, 1 warning, 2 error) that go to
// the status handler of the current instance's system globals. The plug-in editor's status
// bar installs itself as the handler the first time it is laid out (SetStatusHandler); until
// then DefaultStatusHandler (SystemGlobals.h) serves. Any thread may show a status message.
//
// While message boxes are suppressed (MessageBoxes.h), warnings and errors are written to the
// log line by line (under "Warning Message" or "Error Message") and reach the handler as
// information; while information is suppressed, information is dropped.
//
// DefaultStatusHandler: on any thread but the GUI thread (threads without a role included),
// once the thread manager exists, a warning is logged under "System" as "Warning: <text>" and
// an error as "Error: <text>", and every text goes to standard output. On the GUI thread, or
// before the thread manager exists, a warning is shown with ShowWarningMessage (caption
// "Warning"), an error with ShowErrorMessage (caption "Error"), information goes to standard
// output.

#include "base/instance/SystemGlobals.h"

void ShowStatusMessage(const TString& text, int severity);

// Installs the handler and its context for the current instance; a null handler restores
// DefaultStatusHandler without context. The pair changes at once for every thread.
void SetStatusHandler(TStatusHandler handler, void* context);

// Restores DefaultStatusHandler when the pair is still the current one of this instance, in one
// step under the handler lock; answers whether it did. A handler that uninstalls itself uses it
// so that it never takes out a handler that replaced it meanwhile.
bool ResetStatusHandlerIfCurrent(TStatusHandler handler, void* context);

// ShowStatusMessage calls the handler outside the handler lock, so a thread other than the GUI
// thread may still be inside (or about to enter) a handler with a context that was just
// uninstalled. This waits until every such call that began before it has returned; calls
// beginning later see the new pair and are not waited for. Call it on the GUI thread after
// uninstalling, before freeing the old context. GUI-thread calls are not counted (the GUI
// thread cannot be waiting here and inside a handler at once).
void WaitForStatusHandlerCallsOfOtherThreads();
