#pragma once

// The disk browser's two small dialogs: TNewDirectoryDialog asks for the name of a new folder
// inside a folder and makes it; TRenameDirOrFileDialog asks for a new name of a file or folder
// and renames it. Each has one text field and two buttons, opens centred under the default
// parent window as it is made, and lives until its window closes (the caller keeps nothing).
// Afterwards they ask the browser to rescan; the browser is held weakly, as it may close first.
//
//   new TRenameDirOrFileDialog(browser, folder, TString(u"Kick.wav"));   // "Kick" selected
//
// GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/files/Directory.h"
#include "base/text/String.h"
#include "document/ObservableValue.h"
#include "gui/windows/Dialog.h"
#include "views/browser/DiskBrowserListOwner.h"

class TTextField;

// What both dialogs share: the folder they act in, the browser to rescan, the typed name and
// its field. Cancelling closes the window at once and changes nothing.
class TFolderNameDialog : public TDialog {
public:
  void Cancel() { DestroyNativeWindow(); }

  TTextField* TextField() const { return mTextField.Get(); }
  TObservableBaseType<TString>& NameValue() { return mName; }

protected:
  TFolderNameDialog(TDiskBrowserListOwner* browser, const TDirectory& folder);

  // Lays out the path line, the field and the two buttons, shows the dialog centred and starts
  // editing. The path line is the path shortened to the content width less pathCut.
  void Build(const char16_t* title, const char16_t* confirmText, const TString& pathText, int maximumWidth,
             int pathCut, TAction confirm);
  // Ends an open edit, so that the name value holds what was typed.
  void TakeTypedName();

  TPtr<TTextField> mTextField;
  TDiskBrowserListOwnerRef mBrowser;
  TDirectory mFolder;
  TObservableBaseType<TString> mName;
};

class TNewDirectoryDialog : public TFolderNameDialog {
public:
  TNewDirectoryDialog(TDiskBrowserListOwner* browser, const TDirectory& folder);

  // Makes the folder of the typed name (an existing one is left alone silently), rescans and
  // closes.
  void Create();
};

class TRenameDirOrFileDialog : public TFolderNameDialog {
public:
  TRenameDirOrFileDialog(TDiskBrowserListOwner* browser, const TDirectory& folder, const TString& name);

  // Moves the entry to the typed name inside the same folder, then closes. A name that is not
  // one plain entry name, or one that an existing folder holds, moves nothing and says why.
  void Rename();

private:
  TString mOldName;
};
