#pragma once

// The toolkit's own modal file dialog, built from the disk browser's parts: it chooses a
// folder, opens one or several files, or names a file to save. TOpenFileDialog is the window;
// its private browser, TOpenFileFileListParentView, owns nothing but answers the lists'
// questions for the dialog (while the dialog is open it is the instance's current browser; the
// editor's browser is current again once it closed). TOwnFileDialogs runs the dialog as the
// system dialogs of FileDialogs.h, so every ShowOpenFileDialog & co. caller gets it unchanged.
//
//   TPtr<TOpenFileDialog> dialog = new TOpenFileDialog(TOpenFileDialog::kSave, {u"*.xkvs"},
//                                                      TDirectory(), TString(u"Song"), title, false);
//   dialog->RunModal();
//   const TStringDeque paths = dialog->ChosenPaths();     // ".../Song.xkvs", or empty
//
// The first folder accepted for a list of patterns is where later dialogs with the same list
// and no initial folder start; it and the last list options are kept per process (never
// saved), shared by the instances under a lock. GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/desktop/FileDialogs.h"
#include "base/files/Directory.h"
#include "base/text/String.h"
#include "document/ObservableValue.h"
#include "gui/windows/Dialog.h"
#include "views/browser/DiskBrowserView.h"

#include <functional>

class TButton;
class TDirectoryListView;
class TFileListView;
class TKeyboardKey;
class TListView;
class TNodeListPreset;
class TOpenFileDialog;
class TPopUpMenu;
class TTextField;

// The key of a pattern list: each pattern followed by ";" ("*.wav;*.aif;"); empty for none.
TString FilePatternKey(const TStringDeque& patterns);
// The folder first accepted for the key in this process; empty when there is none.
TDirectory LastDirectoryForPatterns(const TString& key);
// Forgets every remembered folder and list option (tests).
void ForgetOwnFileDialogState();

// The dialog's list panel: the lists ask it what to list and tell it what the user did.
class TOpenFileFileListParentView : public TDiskBrowserView {
public:
  explicit TOpenFileFileListParentView(TOpenFileDialog* dialog);

  TFileListView* FileListView() const override;
  TDirectoryListView* DirectoryListView() const override;
  // One path only: a folder is entered, a file is taken and the dialog accepted.
  void OnFilesActivated(const std::vector<TString>& paths, bool optionsFromControlKey, bool withOptions) override;
  // A selected file's name goes into the name field.
  void OnFileSelected(const TDirectory& folder, const TString& fileName, bool force) override;
  TPtr<TFileListViewNode> CreateFileNode(const TDirectory& folder, TFileProperties* properties) override;
  TStringDeque FilePatterns() const override;
  TStringDeque OtherFilePatterns() const override { return {}; }
  void BrowseToPath(const TDirectory& folder) override;
  void ChangeDirectory(const TDirectory& folder) override;
  void RefreshLists(bool force) override;
  int SortOption() const override;
  void SetSortOption(int order) override;
  bool ShowSize() const override;
  void SetShowSize(bool show) override;
  bool ShowModificationDate() const override;
  void SetShowModificationDate(bool show) override;
  bool ShowAllFiles() const override { return false; }
  void SetShowAllFiles(bool show) override {}
  void ReloadFileList(bool refresh) override;

private:
  TWeakPtr<TOpenFileDialog> mDialog;
};

class TOpenFileDialog : public TDialog {
public:
  enum TMode : int { kChooseFolder = 0, kOpen = 1, kSave = 2 };

  // Builds the dialog and shows it centred under the default parent window.
  TOpenFileDialog(int mode, const TStringDeque& patterns, const TDirectory& initialFolder, const TString& defaultName,
                  const TString& title, bool multipleSelection);
  ~TOpenFileDialog() override;

  // What the user chose: empty when cancelled; the folder in folder mode; the selected rows
  // (two or more) or the typed name joined to the folder in open mode; in save mode the typed
  // name joined to the folder, with the first pattern's extension appended to a name that ends
  // in none of the patterns' extensions (ignoring case). Asks nothing.
  TStringDeque ChosenPaths() const;

  // Open and save modes: a typed name that names a folder (or holds "/" towards one) is
  // entered, an unusable one refused with a status message; the dialog stays open for both.
  // Otherwise the folder is remembered for the patterns and the window closes.
  void Accept();
  // Empties the name and closes.
  void Cancel();
  bool CanAccept() const;
  // The folder becomes the current one; open mode also empties the name.
  void TakeBrowserDirectory(const TDirectory& folder);
  void RebuildDirectoryTree();
  void RefreshFileList();
  // Tab and Escape everywhere, Return as the selected row says.
  bool OnListKey(const TKeyboardKey& key, int released, int repeat);
  bool OnFileNameKey(const TKeyboardKey& key, int released, int repeat);

  TFocusRootView* InitialFocusView() override;
  void FocusCycleViews(std::vector<TFocusRootView*>& views) override;

  int Mode() const { return mMode; }
  bool IsCancelled() const { return mCancelled; }
  const TStringDeque& Patterns() const { return mPatterns; }
  TObservableBaseType<int>& TypeChoice() { return mTypeChoice; }
  TObservableBaseType<TString>& FileName() { return mFileName; }
  TObservableBaseType<TDirectory>& CurrentFolder() { return mCurrentFolder; }
  const TDirectory& Folder() const { return mCurrentFolder.Value(); }
  TTextField* FileNameField() const { return mFileNameField.Get(); }
  TOpenFileFileListParentView* Browser() const { return mBrowser.Get(); }
  TFileListView* FileList() const { return mFileList.Get(); }
  TDirectoryListView* DirectoryList() const { return mDirectoryList.Get(); }
  TNodeListPreset* FolderPreset() const { return mFolderPreset.Get(); }
  TPopUpMenu* TypeMenu() const { return mTypeMenu.Get(); }
  TButton* OkButton() const { return mOkButton.Get(); }
  TButton* CancelButton() const { return mCancelButton.Get(); }

  // The list options, kept for the next dialog of the process.
  int SortOption() const { return mSortOption.Value(); }
  void SetSortOption(int order);
  bool ShowSize() const { return mShowSize; }
  void SetShowSize(bool show);
  bool ShowModificationDate() const { return mShowModificationDate; }
  void SetShowModificationDate(bool show);

private:
  void BuildLayout(const TString& title);
  void OnCurrentDirectoryChanged();
  void OnListOptionsChanged(TObservable* sender, int code);
  void OnFileNameChanged(TObservable* sender, int code);
  // The path current folder + name, entered when it names a folder (true: handled).
  bool EnterFolderOf(const TString& path);
  // Return on the file list: the selected row entered or taken.
  void TakeSelectedRow();

  TPtr<TTextField> mFileNameField;
  TPtr<TOpenFileFileListParentView> mBrowser;
  TPtr<TFileListView> mFileList;
  TPtr<TDirectoryListView> mDirectoryList;
  TPtr<TNodeListPreset> mFolderPreset;
  TPtr<TPopUpMenu> mTypeMenu;
  TPtr<TButton> mOkButton;
  TPtr<TButton> mCancelButton;
  int mMode;
  bool mMultipleSelection;
  bool mCancelled = true;
  TStringDeque mPatterns;
  TObservableBaseType<int> mTypeChoice{1};
  TObservableBaseType<TString> mFileName;
  TObservableBaseType<TDirectory> mCurrentFolder;
  TObservableBaseType<int> mSortOption;
  bool mShowSize = false;
  bool mShowModificationDate = false;
};

// The own dialog as the system dialogs: each request kind runs the dialog in its mode, modally
// (Run) or without a modal loop (RunAsync: the call returns while the dialog is open, which a
// host's call needs). The overwrite question and warnings are the toolkit's message boxes; the
// question without a modal loop is the toolkit's message dialog shown likewise, where it is the
// message box in place.
class TOwnFileDialogs : public TSystemDialogs {
public:
  bool Run(const TFileDialogRequest& request, TStringDeque& paths, int& filterIndex) override;
  int AskYesNoCancel(const TString& text, const TString& caption, TNativeWindowHandle owner) override;
  void ShowWarning(const TString& text, const TString& caption, TNativeWindowHandle owner) override;
  void RunAsync(const TFileDialogRequest& request, TRunDone done) override;
  void AskYesNoCancelAsync(const TString& text, const TString& caption, TNativeWindowHandle owner,
                           TAnswerDone done) override;

  // Called with the open dialog as it is shown (tests script the user with it).
  std::function<void(TOpenFileDialog& dialog)> mOnShown;

private:
  // The dialog for the request, shown; null without windows or a skin.
  TPtr<TOpenFileDialog> MakeDialog(const TFileDialogRequest& request);
};

// The process-wide instance.
TOwnFileDialogs& OwnFileDialogs();

// The process-wide switch for the own dialogs in place of the desktop's (initially on; the
// plug-in's start-up clears it, so the plug-in runs the desktop's dialog programs).
// The own dialogs as the system dialogs when the switch is on; as the fallback where no
// desktop dialog program is found, for every caller with the switch on and only for the
// callers without a modal loop (Show...DialogAsync) with it off; RemoveOwnFileDialogs undoes
// both.
void SetUsesOwnFileDialogs(bool on);
bool UsesOwnFileDialogs();
void InstallOwnFileDialogs();
void RemoveOwnFileDialogs();
