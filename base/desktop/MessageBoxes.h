#pragma once

// Message boxes: three announcements (error, warning, information) and three questions. Each
// goes to the message-box handler of the current instance's system globals, which the
// application sets to its modal message dialog while it runs (SetMessageBoxHandler). Without
// a handler nobody can answer: the text goes to the log and to standard error, and a question
// takes its safe answer, the last button (Cancel, or No), so that a host without a display is
// never blocked and never given a consent (an overwrite, a deletion) that no user gave. After
// a box, pending window messages are pumped.
//
// While boxes are suppressed (a TScopedMessageBoxSuppression lives), nothing is shown and
// every question answers -1. Errors and warnings are written to the log line by line (under
// "Error Message" and "Warning Message") in every case, suppressed or not.
//
// Boxes are shown from the GUI thread. Without system globals (no instance) there is no
// handler and no suppression. The icon is a skin-relative image path, empty for the dialog's
// standard icon.

#include "base/instance/SystemGlobals.h"

#include <functional>

void ShowErrorMessage(const TString& text, const TString& caption, const TString& icon);
void ShowWarningMessage(const TString& text, const TString& caption, const TString& icon);
void ShowInfoMessage(const TString& text, const TString& caption, const TString& icon);
void ShowErrorMessage(const TString& text, const TString& caption);
void ShowWarningMessage(const TString& text, const TString& caption);
void ShowInfoMessage(const TString& text, const TString& caption);

// 1 OK, -1 Cancel.
int AskOkCancel(const TString& text, const TString& caption, const TString& icon);
// 1 Yes, 0 No.
int AskYesNo(const TString& text, const TString& caption, const TString& icon);
// 1 Yes, 0 No, -1 Cancel.
int AskYesNoCancel(const TString& text, const TString& caption, const TString& icon);
int AskOkCancel(const TString& text, const TString& caption);
int AskYesNo(const TString& text, const TString& caption);
int AskYesNoCancel(const TString& text, const TString& caption);

// The yes/no question for a caller that must return at once (inside a host, whose call a modal
// loop would hold while the user reads): where the asynchronous handler shows the box without
// a loop, the call returns and `done` gets 1 Yes or 0 No (-1 for a box closed without an
// answer) on the GUI thread later; otherwise the question is asked as AskYesNo asks it and
// `done` runs before the call returns (-1 while boxes are suppressed). Exactly once.
void AskYesNoAsync(const TString& text, const TString& caption, std::function<void(int answer)> done);

// An empty function clears the handler (boxes then fall back to the log and standard error).
// Setting it clears the asynchronous handler too, which belongs to the modal one it was set after.
void SetMessageBoxHandler(TMessageBoxHandler handler);
void SetMessageBoxAsyncHandler(TMessageBoxAsyncHandler handler);

// Suppression counts of the current instance: while the box count is above 0 no box is shown;
// while the information count is above 0, status messages of severity 0 are dropped
// (StatusMessages.h). Begin raises, End lowers; the scopes do both.
void BeginMessageBoxSuppression();
void EndMessageBoxSuppression();
void BeginInfoSuppression();
void EndInfoSuppression();
bool AreMessageBoxesSuppressed();
bool IsInfoSuppressed();

// The scopes lower the count of the instance whose count they raised, on every exit path.
class TScopedMessageBoxSuppression {
public:
  TScopedMessageBoxSuppression();
  ~TScopedMessageBoxSuppression();
  TScopedMessageBoxSuppression(const TScopedMessageBoxSuppression&) = delete;
  TScopedMessageBoxSuppression& operator=(const TScopedMessageBoxSuppression&) = delete;

private:
  TSystemGlobals* mGlobals;
};

class TScopedInfoSuppression {
public:
  TScopedInfoSuppression();
  ~TScopedInfoSuppression();
  TScopedInfoSuppression(const TScopedInfoSuppression&) = delete;
  TScopedInfoSuppression& operator=(const TScopedInfoSuppression&) = delete;

private:
  TSystemGlobals* mGlobals;
};

// Writes every non-empty line of the text to the log under the category (when the log
// exists). The message boxes and status messages log warnings and errors with it.
void LogMessageLines(const TString& category, const TString& text);
