#pragma once

// File dialogs for view tests: each answers with a scripted path (empty: cancelled) and keeps
// what it showed ("open <title> [<proposed name>] <first pattern>"); the desktop's questions
// answer Yes. Installed for the object's life.

#include "base/desktop/FileDialogs.h"
#include "tests/support/StringPrinting.h"

#include <string>
#include <vector>

class TScriptedFileDialogs : public TSystemDialogs {
public:
  TScriptedFileDialogs() { SetSystemDialogs(this); }
  ~TScriptedFileDialogs() override { SetSystemDialogs(nullptr); }
  bool Run(const TFileDialogRequest& request, TStringDeque& paths, int& filterIndex) override {
    mShown.push_back(std::string(request.mKind == EFileDialogKind::kSaveFile ? "save " : "open ") +
                     Utf8(request.mTitle) + " [" + Utf8(request.mProposedName) + "] " +
                     (DialogFilterPatterns(request.mFilter).empty() ? std::string()
                                                                     : Utf8(DialogFilterPatterns(request.mFilter)[0])));
    filterIndex = 1;
    if (mAnswer.empty()) {
      return false;
    }
    paths = TStringDeque{TString(mAnswer.c_str(), TString::kEncodingUtf8)};
    return true;
  }
  int AskYesNoCancel(const TString&, const TString&, TNativeWindowHandle) override { return 1; }
  void ShowWarning(const TString&, const TString&, TNativeWindowHandle) override {}

  std::string mAnswer;
  std::vector<std::string> mShown;
};
