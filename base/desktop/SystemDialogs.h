#pragma once

// The system dialogs as the file dialogs (FileDialogs.h) run them and the dialogs in place
// implement them (the desktop's dialog programs, ShellDialogs.h; the toolkit's own): the request
// of one dialog, the interface, and the filter lists the requests carry. FileDialogs.h names all
// of them for its callers.

#include "base/files/Directory.h"
#include "base/instance/SystemGlobals.h"
#include "base/text/String.h"

#include <functional>
#include <string>

// ---- filter lists

// Pairs of zero-terminated texts (shown text, patterns; both the same here), the list ended
// by one more zero. Open: with two or more patterns first all of them joined with "; ", then
// each pattern, then "*.*". Save: each pattern, then "*.*".
std::u16string BuildOpenDialogFilter(const TStringDeque& patterns);
std::u16string BuildSaveDialogFilter(const TStringDeque& patterns);
// The pattern texts of a filter list, one per pair ("*.wav; *.aif", "*.wav", ...).
TStringDeque DialogFilterPatterns(const std::u16string& filter);

// ---- the dialogs in place

enum class EFileDialogKind { kOpenFile, kOpenFiles, kSaveFile, kFolder };

struct TFileDialogRequest {
  EFileDialogKind mKind = EFileDialogKind::kOpenFile;
  TNativeWindowHandle mOwner = 0;
  // Empty for the folder dialog.
  std::u16string mFilter;
  // The caller's patterns the filter was built from, in its order.
  TStringDeque mPatterns;
  TString mTitle;
  // An existing folder, or empty.
  TDirectory mInitialFolder;
  // Already made valid and cut to the buffer; empty for the folder dialog.
  TString mProposedName;
};

class TSystemDialogs {
public:
  virtual ~TSystemDialogs() = default;
  // Shows the dialog; true when the user confirmed it, with the chosen paths (one; several
  // for kOpenFiles; the folder for kFolder) and the chosen filter entry counted from 1 (0 when
  // the dialog cannot tell).
  virtual bool Run(const TFileDialogRequest& request, TStringDeque& paths, int& filterIndex) = 0;
  // The confirmation of the save dialog, buttons Yes, No and Cancel: 1, 0 or -1.
  virtual int AskYesNoCancel(const TString& text, const TString& caption, TNativeWindowHandle owner) = 0;
  virtual void ShowWarning(const TString& text, const TString& caption, TNativeWindowHandle owner) = 0;

  // What the dialog or question answered, for the forms that return before the user answers.
  using TRunDone = std::function<void(bool confirmed, const TStringDeque& paths, int filterIndex)>;
  using TAnswerDone = std::function<void(int answer)>;
  // Show the dialog or question and may return before the user answered; `done` runs exactly
  // once on the GUI thread. By default they run the modal forms and answer at once.
  virtual void RunAsync(const TFileDialogRequest& request, TRunDone done);
  virtual void AskYesNoCancelAsync(const TString& text, const TString& caption, TNativeWindowHandle owner,
                                   TAnswerDone done);
};
