#pragma once

// Status messages: short texts with a severity (0 information, 1 warning, 2 error) that go
// to the status handler of the current instance's system globals. The plug-in editor's status
// bar installs itself as the handler; until then DefaultStatusHandler (SystemGlobals.h)
// serves. Any thread may show a status message.
//
// While message boxes are suppressed, warnings and errors are written to the log line by line
// (under "Warning Message" or "Error Message") and reach the handler as information; while
// information is suppressed, information is dropped.

class TString;

void ShowStatusMessage(const TString& text, int severity);

// How the default handler shows warnings (severity 1, caption "Warning") and errors (2,
// "Error") as message boxes on the GUI thread. The message-box service sets it; while it is
// null the text goes to standard error.
using TStatusMessageBox = void (*)(const TString& text, const TString& caption, int severity);
void SetStatusMessageBox(TStatusMessageBox messageBox);
