/*
 * Shows the program's own modal dialog for opening, saving or choosing a folder, and offers it
 * behind the same interface as the system's dialogs. A hidden browser view links the lists to the
 * dialog through a weak pointer: a selection or activation goes to the dialog's current folder and
 * file name, whose notifiers refresh the lists and the OK button. Accept and Cancel settle the
 * outcome and request the close; ChosenPaths then turns it into paths, so it is read after one of
 * them ran. Folders and list options live in one process-wide record behind a mutex. The request
 * entry points wrap this as a blocking or a completion-based call.
 */
#include "views/browser/OpenFileDialog.h"

#include "app/keyboard/KeyboardKey.h"
#include "app/keyboard/NamedKeyCodes.h"
#include "app/windows/WindowImpl.h"
#include "base/desktop/MessageBoxes.h"
#include "base/desktop/StatusMessages.h"
#include "base/files/File.h"
#include "base/files/Path.h"
#include "base/folders/KnownFolders.h"
#include "base/platform/NativePath.h"
#include "base/text/Formatting.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadManager.h"
#include "gui/skin/Skin.h"
#include "gui/widgets/NodeListPreset.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/menus/PopUpMenu.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/text/TextField.h"
#include "gui/windows/MessageDialog.h"
#include "gui/windows/chrome/WindowChrome.h"
#include "views/browser/DirectoryListView.h"
#include "views/browser/DiskBrowserToolbars.h"
#include "views/browser/FileListView.h"
#include "views/browser/WeakOwnerCalls.h"

#include <sys/stat.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <unordered_map>

namespace {

constexpr int kOpenDialogListWidth = 376;
constexpr int kOpenDialogListHeight = 280;
constexpr int kOpenDialogRowHeight = 14;
constexpr int kOpenDialogBottomWidth = 380;
constexpr int kOpenDialogButtonWidth = 80;
constexpr int kOpenDialogButtonHeight = 22;
constexpr int kOpenDialogFieldWidth = 200;
constexpr int kOpenDialogFieldHeight = 18;
// Aligner kinds: packed right with the last child rightmost; first and last against the margins.
constexpr int kOpenDialogPackedRight = 1;
constexpr int kOpenDialogSpread = 3;

// What every dialog of the process shares; instances may run their GUIs on threads of their own.
struct TOwnFileDialogMemory {
  // Guards the other members. It is not recursive, so code that holds it must not call a function
  // here that takes it again.
  std::mutex mLock;
  // Plain strings: the map outlives the program's allocator, which is gone when it is destroyed.
  std::unordered_map<std::u16string, std::u16string> mFolders;
  int mSortOption = 0;
  bool mShowSize = false;
  bool mShowModificationDate = false;
};

// Built on first use; the language makes that construction thread-safe, while later access to the
// members still needs mLock.
TOwnFileDialogMemory& DialogMemory() {
  static TOwnFileDialogMemory memory;
  return memory;
}

// A list option the next dialog starts with.
template <class TValue>
void RememberListOption(TValue TOwnFileDialogMemory::*option, TValue value) {
  // The option is passed as a member pointer so that the sort order and both column flags share
  // one locked write. Dialogs that are already open keep their own copies.
  TOwnFileDialogMemory& memory = DialogMemory();
  const std::lock_guard<std::mutex> lock(memory.mLock);
  memory.*option = value;
}

// Serves both halves of a folder entry: the joined patterns as its key and the folder's path as
// its value.
std::u16string MemoryKey(const TString& key) { return std::u16string(key.Chars(), std::size_t(key.Length())); }

// stat follows symbolic links, so a link to a regular file counts as one. A missing or unreadable
// path answers false, as a folder or a device does.
bool IsRegularFile(const TString& path) {
  struct stat status;
  return ::stat(NativePath(LongPathForm(path)).c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// "/a/b/.." names "/a/"; any other path names itself.
TDirectory OpenDialogFolderOf(const TString& path) {
  // Dropping the last two characters keeps the slash: "/a/b/.." becomes "/a/b/", whose parent is
  // "/a/". The parent row of a list arrives in this form, because row names are appended to the
  // folder's path.
  if (path.EndsWith(TString(u"/.."))) {
    TDirectory folder(path.SubString(0, path.Length() - 2));
    return ParentDirectory(folder);
  }
  return TDirectory(path);
}

// A release or an auto-repeat must not act: a held Return would otherwise accept again and again.
bool IsPlainPress(int released, int repeat) { return released == 0 && repeat == 0; }

// What the list and the name field do with Tab (go to the other one), Escape and Return or
// Enter: each acts on a plain press only, and takes the key's release and repeats as well.
struct TDialogKeyActions {
  // OnListKey and OnFileNameKey fill these by position, so the order Tab, Escape, Enter must stay.
  // TakeFieldKey calls the chosen one without testing it, so none may be empty.
  std::function<void()> mTab;
  std::function<void()> mEscape;
  std::function<void()> mEnter;
};

// Returns whether the key was taken, not whether an action ran: the release of Escape answers true
// but does nothing. Any key other than these four answers false and stays with the caller. The
// actions are used during the call alone, so callers may pass temporaries.
bool TakeFieldKey(const TKeyboardKey& key, int released, int repeat, const TDialogKeyActions& actions) {
  const int code = key.KeyCode();
  const std::function<void()>* action = nullptr;
  if (code == key_code::kTab) {
    action = &actions.mTab;
  } else if (code == key_code::kEscape) {
    action = &actions.mEscape;
  } else if (code == key_code::kReturn || code == key_code::kNumpadEnter) {
    action = &actions.mEnter;
  } else {
    return false;
  }
  if (IsPlainPress(released, repeat)) {
    (*action)();
  }
  return true;
}

}  // namespace

// ---- process-wide memory

TString FilePatternKey(const TStringDeque& patterns) {
  // Patterns "*.wav" and "*.aif" give "*.wav;*.aif;". Order counts, so the same patterns in
  // another order have a folder entry of their own.
  TString key;
  for (const TString& pattern : patterns) {
    key += pattern;
    key += TString(u";");
  }
  return key;
}

// Gives an empty directory for an unknown key; the dialog's constructor then falls back to the
// desktop. Takes the memory's lock itself, so the caller must not hold it.
TDirectory LastDirectoryForPatterns(const TString& key) {
  TOwnFileDialogMemory& memory = DialogMemory();
  const std::lock_guard<std::mutex> lock(memory.mLock);
  const auto found = memory.mFolders.find(MemoryKey(key));
  return found == memory.mFolders.end() ? TDirectory() : TDirectory(TString(found->second.c_str(), int(found->second.size())));
}

void ForgetOwnFileDialogState() {
  TOwnFileDialogMemory& memory = DialogMemory();
  const std::lock_guard<std::mutex> lock(memory.mLock);
  memory.mFolders.clear();
  memory.mSortOption = 0;
  memory.mShowSize = false;
  memory.mShowModificationDate = false;
}

// ---- the list panel

TOpenFileFileListParentView::TOpenFileFileListParentView(TOpenFileDialog* dialog) : mDialog(dialog) {}

// Null once the dialog is gone, and also while BuildLayout has not made the list yet.
TFileListView* TOpenFileFileListParentView::FileListView() const {
  const TOpenFileDialog* dialog = mDialog.Get();
  return dialog ? dialog->FileList() : nullptr;
}

TDirectoryListView* TOpenFileFileListParentView::DirectoryListView() const {
  const TOpenFileDialog* dialog = mDialog.Get();
  return dialog ? dialog->DirectoryList() : nullptr;
}

// Acts on a single path. A folder, including the ".." row, is entered and the dialog stays open; a
// regular file becomes the file name and is accepted at once. A path that is neither is ignored.
void TOpenFileFileListParentView::OnFilesActivated(const std::vector<TString>& paths, bool optionsFromControlKey,
                                                   bool withOptions) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TOpenFileDialog* dialog = mDialog.Get();
  if (!dialog || paths.size() != 1) {
    return;
  }
  // Accepting requests the close, which may drop the last other reference; this one keeps the
  // dialog alive until the method returns.
  const TPtr<TWindow> keep(dialog);
  const TDirectory folder = OpenDialogFolderOf(paths[0]);
  if (folder.Exists()) {
    dialog->TakeBrowserDirectory(folder);
    return;
  }
  if (IsRegularFile(paths[0])) {
    dialog->FileName().SetValue(ExtractFileName(paths[0]));
    dialog->Accept();
  }
}

// A selected folder row leaves the file name alone, so in a save dialog a typed name survives
// moving through the list. Setting the name also updates the OK button through OnFileNameChanged.
void TOpenFileFileListParentView::OnFileSelected(const TDirectory& folder, const TString& fileName, bool force) {
  TOpenFileDialog* dialog = mDialog.Get();
  if (dialog && IsRegularFile(folder.Path() + fileName)) {
    dialog->FileName().SetValue(fileName);
  }
}

TPtr<TFileListViewNode> TOpenFileFileListParentView::CreateFileNode(const TDirectory& folder,
                                                                  TFileProperties* properties) {
  return new TFileListViewNode(folder, properties);
}

TStringDeque TOpenFileFileListParentView::FilePatterns() const {
  const TOpenFileDialog* dialog = mDialog.Get();
  return dialog ? dialog->Patterns() : TStringDeque();
}

// The base class moves first, then the dialog's current folder follows. The weak pointer is read
// after the base call, so a dialog that ended during it is not touched.
void TOpenFileFileListParentView::BrowseToPath(const TDirectory& folder) {
  TDiskBrowserView::BrowseToPath(folder);
  if (TOpenFileDialog* dialog = mDialog.Get()) {
    dialog->TakeBrowserDirectory(folder);
  }
}

void TOpenFileFileListParentView::ChangeDirectory(const TDirectory& folder) {
  TDiskBrowserView::ChangeDirectory(folder);
  if (TOpenFileDialog* dialog = mDialog.Get()) {
    dialog->TakeBrowserDirectory(folder);
  }
}

// Refreshes what the mode shows: the files when opening or saving, the folder tree when choosing a
// folder.
void TOpenFileFileListParentView::RefreshLists(bool force) {
  if (TOpenFileDialog* dialog = mDialog.Get()) {
    if (dialog->FileList() && dialog->Mode() != TOpenFileDialog::kChooseFolder) {
      dialog->RefreshFileList();
    } else {
      dialog->RebuildDirectoryTree();
    }
  }
}

void TOpenFileFileListParentView::ReloadFileList(bool refresh) {
  if (TOpenFileDialog* dialog = mDialog.Get()) {
    dialog->RefreshFileList();
  }
}

// This and the option methods below pass through to the dialog, which holds the values. Once it is
// gone, reads give the default named here and writes are dropped.
int TOpenFileFileListParentView::SortOption() const {
  return AskWeakOwner(mDialog, &TOpenFileDialog::SortOption, 0);
}

void TOpenFileFileListParentView::SetSortOption(int order) {
  TellWeakOwner(mDialog, &TOpenFileDialog::SetSortOption, order);
}

bool TOpenFileFileListParentView::ShowSize() const {
  return AskWeakOwner(mDialog, &TOpenFileDialog::ShowSize, false);
}

void TOpenFileFileListParentView::SetShowSize(bool show) {
  TellWeakOwner(mDialog, &TOpenFileDialog::SetShowSize, show);
}

bool TOpenFileFileListParentView::ShowModificationDate() const {
  return AskWeakOwner(mDialog, &TOpenFileDialog::ShowModificationDate, false);
}

void TOpenFileFileListParentView::SetShowModificationDate(bool show) {
  TellWeakOwner(mDialog, &TOpenFileDialog::SetShowModificationDate, show);
}

// ---- the dialog

TOpenFileDialog::TOpenFileDialog(int mode, const TStringDeque& patterns, const TDirectory& initialFolder,
                                 const TString& defaultName, const TString& title, bool multipleSelection)
    : TDialog(nullptr, kModalDialog, TWindowCaption::kCloseButton, true),
      mMode(mode),
      mMultipleSelection(multipleSelection && mode == kOpen),
      mPatterns(patterns) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  {
    // The block ends the lock before LastDirectoryForPatterns below, which locks the same mutex;
    // holding it across that call would deadlock the thread with itself.
    TOwnFileDialogMemory& memory = DialogMemory();
    const std::lock_guard<std::mutex> lock(memory.mLock);
    mSortOption.SetValue(memory.mSortOption);
    mShowSize = memory.mShowSize;
    mShowModificationDate = memory.mShowModificationDate;
  }
  // The caller's folder comes first, then the one remembered for these patterns. If the result is
  // empty or no longer exists, the dialog starts on the desktop.
  TDirectory folder = initialFolder;
  if (folder.IsEmpty()) {
    folder = LastDirectoryForPatterns(FilePatternKey(mPatterns));
  }
  mCurrentFolder.SetValue(!folder.IsEmpty() && folder.Exists() ? folder : DesktopDirectory());
  mFileName.SetValue(mMode == kChooseFolder ? TString() : ReplaceInvalidFileNameChars(defaultName, false));

  // Attached after the starting values are set, so those cause no notifications. They come before
  // BuildLayout, so the handlers can run while the lists and buttons are still null and have to
  // test for that.
  mCurrentFolder.AddDidChangeNotifier<&TOpenFileDialog::OnCurrentDirectoryChanged>(this);
  mTypeChoice.AddNotifier(this, &TOpenFileDialog::OnListOptionsChanged);
  mSortOption.AddNotifier(this, &TOpenFileDialog::OnListOptionsChanged);
  mFileName.AddNotifier(this, &TOpenFileDialog::OnFileNameChanged);

  // Must exist before BuildLayout, which hands it to the drive bar and to both lists.
  mBrowser = new TOpenFileFileListParentView(this);
  BuildLayout(title);
  mEscapeAction = [this] { Cancel(); };
  mDefaultAction = [this] { Accept(); };
}

TOpenFileDialog::~TOpenFileDialog() {
  // Mirrors the constructor's registrations; a notifier added there needs its removal here.
  mFileName.RemoveNotifier(this, &TOpenFileDialog::OnFileNameChanged);
  mSortOption.RemoveNotifier(this, &TOpenFileDialog::OnListOptionsChanged);
  mTypeChoice.RemoveNotifier(this, &TOpenFileDialog::OnListOptionsChanged);
  mCurrentFolder.RemoveDidChangeNotifier<&TOpenFileDialog::OnCurrentDirectoryChanged>(this);
}

// Builds the views for the mode, fills them and shows the window. When a folder is chosen there is
// no name field and no type menu, so those members stay null and the other methods test for it.
void TOpenFileDialog::BuildLayout(const TString& title) {
  TPtr<TColumnRack> column = new TColumnRack();
  column->SetUniformMargin(8);
  column->SetSpacing(0, 4);
  if (mMode != kChooseFolder) {
    TPtr<TRowRack> pathRow = new TRowRack();
    pathRow->SetUniformMargin(0);
    pathRow->AddEmptyView({30, 18});
    TPtr<TTextView> path = new TTextView(&mCurrentFolder);
    path->SetSize(kOpenDialogBottomWidth, 18);
    pathRow->InsertChild(path.Get(), pathRow->ChildCount());
    column->InsertChild(pathRow.Get(), column->ChildCount());
  }

  TPtr<TRowRack> body = new TRowRack();
  body->SetUniformMargin(0);
  TPtr<TColumnRack> drivesColumn = new TColumnRack();
  drivesColumn->SetUniformMargin(2);
  TPtr<TDrivesToolbarView> drives = new TDrivesToolbarView(mBrowser.Get());
  drives->SetSize(TDrivesToolbarView::kButtonSize, kOpenDialogListHeight);
  drivesColumn->InsertChild(drives.Get(), 0);
  body->InsertChild(drivesColumn.Get(), body->ChildCount());

  TPtr<TColumnRack> right = new TColumnRack();
  right->SetUniformMargin(2);
  right->SetSpacing(0, 4);
  TPtr<TColumnRack> listBox = new TColumnRack();
  listBox->SetUniformMargin(2);
  listBox->SetBackgroundStyle(2);

  // The tree keeps its selection in this preset; CanAccept and ChosenPaths read the chosen folder
  // from it.
  mFolderPreset = new TNodeListPreset();
  mDirectoryList = TDirectoryListView::Create(mBrowser.Get(), mFolderPreset.Get());
  mDirectoryList->SetRowHeight(kOpenDialogRowHeight);
  mDirectoryList->SetSize(kOpenDialogListWidth, kOpenDialogListHeight);
  mDirectoryList->mShowsExtraEntries = false;
  mDirectoryList->mKeyHook = [this](TListView&, const TKeyboardKey& key, int released, int repeat) {
    return OnListKey(key, released, repeat);
  };

  // Both lists are made in each mode and share one box; the visibility set below decides which one
  // the user sees. The hidden one still exists for code that tests mFileList or mDirectoryList.
  mFileList = new TFileListView(mBrowser.Get());
  mFileList->SetRowHeight(kOpenDialogRowHeight);
  mFileList->SetSize(kOpenDialogListWidth, kOpenDialogListHeight);
  mFileList->ShowSearchField();
  mFileList->mFoldersShown = 1;
  mFileList->mShowsLoadingEntries = false;
  mFileList->mKeyHook = [this](TListView&, const TKeyboardKey& key, int released, int repeat) {
    return OnListKey(key, released, repeat);
  };
  mFileList->SetMultiSelect(mMultipleSelection);

  const bool folderMode = mMode == kChooseFolder;
  mDirectoryList->SetVisible(folderMode);
  mFileList->SetVisible(!folderMode);
  listBox->InsertChild(mDirectoryList.Get(), listBox->ChildCount());
  listBox->InsertChild(mFileList.Get(), listBox->ChildCount());
  right->InsertChild(listBox.Get(), right->ChildCount());

  const TString okText = ExpandProductPlaceholders(TString(u"OK"));
  const TString cancelText = ExpandProductPlaceholders(TString(u"Cancel"));
  if (folderMode) {
    TPtr<THorizontalAligner> buttons = new THorizontalAligner(kOpenDialogPackedRight);
    buttons->SetSpacing(4);
    mOkButton = buttons->AddTextButton({0, 0}, {kOpenDialogButtonWidth, kOpenDialogButtonHeight}, okText,
                                       [this] { Accept(); }, nullptr);
    mCancelButton = buttons->AddTextButton({0, 0}, {kOpenDialogButtonWidth, kOpenDialogButtonHeight}, cancelText,
                                           [this] { Cancel(); }, nullptr);
    buttons->SetSize(kOpenDialogBottomWidth, kOpenDialogButtonHeight);
    right->InsertChild(buttons.Get(), right->ChildCount());
  } else {
    TPtr<THorizontalAligner> bottom = new THorizontalAligner(kOpenDialogSpread);
    TPtr<TColumnRack> fields = new TColumnRack();
    fields->SetUniformMargin(0);
    fields->SetSpacing(0, 4);
    TPtr<TRowRack> nameRow = new TRowRack();
    nameRow->SetUniformMargin(0);
    nameRow->AddTextView({0, 0}, {80, kOpenDialogFieldHeight}, ExpandProductPlaceholders(TString(u"Filename:")));
    mFileNameField = new TTextField(&mFileName, 2);
    mFileNameField->SetLiveUpdate(true);
    mFileNameField->SetSize(kOpenDialogFieldWidth, kOpenDialogFieldHeight);
    mFileNameField->SetKeyCallback(
        [this](const TKeyboardKey& key, int released, int repeat) { return OnFileNameKey(key, released, repeat); });
    nameRow->InsertChild(mFileNameField.Get(), nameRow->ChildCount());
    fields->InsertChild(nameRow.Get(), fields->ChildCount());

    TPtr<TRowRack> typeRow = new TRowRack();
    typeRow->SetUniformMargin(0);
    typeRow->AddTextView({0, 0}, {80, kOpenDialogFieldHeight},
                         ExpandProductPlaceholders(TString(mMode == kSave ? u"Save as type" : u"Filetypes:")));
    mTypeMenu = new TPopUpMenu(&mTypeChoice);
    // The order of the entries is the meaning of mTypeChoice in RefreshFileList: 0 shows all
    // files, 1 all patterns together, and pattern i stands at i + 2. A new fixed entry would shift
    // that offset.
    std::vector<TString> entries{ExpandProductPlaceholders(TString(u"Show all files")),
                                 ExpandProductPlaceholders(TString(u"Show all supported files"))};
    for (const TString& pattern : mPatterns) {
      entries.push_back(pattern);
    }
    mTypeMenu->SetItems(entries);
    mTypeMenu->SetSize(kOpenDialogFieldWidth, kOpenDialogFieldHeight);
    typeRow->InsertChild(mTypeMenu.Get(), typeRow->ChildCount());
    fields->InsertChild(typeRow.Get(), fields->ChildCount());
    bottom->InsertChild(fields.Get(), bottom->ChildCount());

    TPtr<TColumnRack> buttons = new TColumnRack();
    buttons->SetUniformMargin(0);
    buttons->SetSpacing(0, 0);
    mOkButton = buttons->AddTextButton({0, 0}, {kOpenDialogButtonWidth, kOpenDialogButtonHeight}, okText,
                                       [this] { Accept(); }, nullptr);
    mCancelButton = buttons->AddTextButton({0, 0}, {kOpenDialogButtonWidth, kOpenDialogButtonHeight}, cancelText,
                                           [this] { Cancel(); }, nullptr);
    bottom->InsertChild(buttons.Get(), bottom->ChildCount());
    // The height has to hold the taller column: two buttons of 22 without spacing make 44, while
    // the two field rows need 18 + 4 + 18 = 40.
    bottom->SetSize(kOpenDialogBottomWidth, 44);
    right->InsertChild(bottom.Get(), right->ChildCount());
  }
  body->InsertChild(right.Get(), body->ChildCount());
  column->InsertChild(body.Get(), column->ChildCount());
  // The browser view has nothing to show and takes no room; it is inserted so that it belongs to
  // the window's views beside the lists it serves.
  mBrowser->SetSize(0, 0);
  column->InsertChild(mBrowser.Get(), column->ChildCount());

  TDialogBackgroundView* background = Frame()->Background();
  background->InsertChild(column.Get(), background->ChildCount());
  background->SetContentView(column.Get());

  // The lists are filled only now that they, the preset and the OK button exist; the notifications
  // this sets off reach those members.
  RebuildDirectoryTree();
  if (!folderMode) {
    mFileList->SetDirectory(Folder());
    RefreshFileList();
  }
  // Called by hand because the starting name was set before the notifier was attached; without it,
  // OK would keep its initial state until the name first changes.
  OnFileNameChanged(&mFileName, TObservable::kDidChange);

  const TPointT<int> size = Frame()->LayoutForContent(title, column->Size());
  ShowCentered(size, false);
  // When saving, the proposed name is selected for editing, so typing replaces it. The other modes
  // start in their list.
  if (mMode == kSave) {
    mFileNameField->BeginEditing();
    mFileNameField->SelectAll();
  } else if (TFocusRootView* focus = InitialFocusView()) {
    focus->TakeFocus();
  }
}

TFocusRootView* TOpenFileDialog::InitialFocusView() {
  switch (mMode) {
    case kChooseFolder:
      return mDirectoryList.Get();
    case kOpen:
      return mFileList.Get();
    default:
      return mFileNameField.Get();
  }
}

void TOpenFileDialog::FocusCycleViews(std::vector<TFocusRootView*>& views) {
  // Starts with the list the mode shows. The name field follows where there is one; when a folder
  // is chosen, the list is the whole cycle.
  views.push_back(mMode == kChooseFolder ? static_cast<TFocusRootView*>(mDirectoryList.Get()) : mFileList.Get());
  if (mFileNameField) {
    views.push_back(mFileNameField.Get());
  }
}

// ---- notifications

void TOpenFileDialog::OnCurrentDirectoryChanged() {
  // The tree is rebuilt around the new folder, while the file list is just pointed at it. The file
  // list may still be null while the layout is being built.
  if (mMode == kChooseFolder) {
    RebuildDirectoryTree();
  } else if (mFileList) {
    mFileList->SetDirectory(Folder());
  }
}

// Shared by the type menu and the sort order. Other notification codes are passed over, so that a
// change refreshes the list once, after the new value is in place.
void TOpenFileDialog::OnListOptionsChanged(TObservable* sender, int code) {
  if (code == TObservable::kDidChange && mFileList) {
    RefreshFileList();
  }
}

void TOpenFileDialog::OnFileNameChanged(TObservable* sender, int code) {
  if (code == TObservable::kDidChange && mOkButton) {
    // When a folder is chosen, OK stays enabled, since a new tree selection does not come through
    // this notifier; Accept checks CanAccept again itself.
    mOkButton->SetEnabled(mMode == kChooseFolder || CanAccept());
  }
}

// ---- the lists

void TOpenFileDialog::RefreshFileList() {
  if (!mFileList) {
    return;
  }
  const int choice = mTypeChoice.Value();
  TStringDeque patterns = mPatterns;
  // With two patterns, choice 3 is the second one (index 1). A choice past the end leaves the
  // pattern list empty instead of reading outside mPatterns.
  if (choice >= 2) {
    patterns.clear();
    if (choice - 2 < static_cast<int>(mPatterns.size())) {
      patterns.push_back(mPatterns[std::size_t(choice - 2)]);
    }
  }
  mFileList->SetFilePatterns(patterns, {}, choice == 0, mSortOption.Value(), true);
}

// Replaces the whole tree with one unfolded branch from the drive down to the current folder, and
// selects that folder. Does nothing until both the list and its preset are made.
void TOpenFileDialog::RebuildDirectoryTree() {
  if (!mDirectoryList || !mFolderPreset) {
    return;
  }
  const TDirectory folder = Folder();
  // The starting value when no listed drive fits better. With drives "/" and "/media/usb/", the
  // folder "/media/usb/x/" gets "/media/usb/" because its path is longer.
  TDirectory drive(TString(u"/"));
  for (const TString& root : DriveRoots()) {
    const TDirectory candidate(root);
    if (folder.IsSubDirectoryOf(candidate) || folder == candidate) {
      // The deepest drive that holds the folder: "/" holds every other one.
      if (candidate.Path().Length() > drive.Path().Length()) {
        drive = candidate;
      }
    }
  }
  const TStringDeque names = folder.PathComponents(drive);
  TPtr<TNodeListViewNode> first = new TNodeListViewNode(drive.Path());
  TNodeListViewNode* last = first.Get();
  // Starts at 1 because the root node already stands for the drive. Each node is unfolded before
  // it gets its child, so the branch is open down to the last folder.
  for (std::size_t index = 1; index < names.size(); ++index) {
    last->Unfold();
    last = last->AddChild(new TNodeListViewNode(names[index]));
  }
  last->Unfold();
  TPtr<TNodeListPreset> preset = new TNodeListPreset(first, folder.Path());
  mDirectoryList->ApplyPreset(*preset);
}

// No reference is taken here: the tree reports its first selection while the dialog is still
// being made, and releasing that reference would end it.
void TOpenFileDialog::TakeBrowserDirectory(const TDirectory& folder) {
  // When opening, a name belongs to the folder it was picked in and is dropped; when saving, the
  // typed name moves along to the new folder. Callers that need the name afterwards must set it
  // again after this call.
  if (mMode == kOpen) {
    mFileName.SetValue(TString());
  }
  mCurrentFolder.SetValue(folder);
}

void TOpenFileDialog::SetSortOption(int order) {
  // Remembers the order for later dialogs; setting the value then refreshes this dialog's list
  // through OnListOptionsChanged.
  RememberListOption(&TOwnFileDialogMemory::mSortOption, order);
  mSortOption.SetValue(order);
}

void TOpenFileDialog::SetShowSize(bool show) {
  // Unlike the sort order, this does not refresh the list here; it just keeps the value for this
  // dialog and for later ones.
  mShowSize = show;
  RememberListOption(&TOwnFileDialogMemory::mShowSize, show);
}

void TOpenFileDialog::SetShowModificationDate(bool show) {
  mShowModificationDate = show;
  RememberListOption(&TOwnFileDialogMemory::mShowModificationDate, show);
}

// ---- accepting

bool TOpenFileDialog::CanAccept() const {
  if (mMode == kChooseFolder) {
    return mFolderPreset && !mFolderPreset->mSelectedNodeName.Value().IsEmpty();
  }
  return !mFileName.Value().IsEmpty();
}

// Answers whether the path was an existing folder, which is then shown. The name is cleared here
// as well, since TakeBrowserDirectory keeps it when saving.
bool TOpenFileDialog::EnterFolderOf(const TString& path) {
  const TDirectory folder(path);
  if (!folder.Exists()) {
    return false;
  }
  TakeBrowserDirectory(folder);
  mFileName.SetValue(TString());
  return true;
}

// Either closes the dialog as confirmed or leaves it open: with nothing chosen, after a folder was
// entered, or with a status message for a path it cannot use. It can be called at any time by a
// button, a key or a list.
void TOpenFileDialog::Accept() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TPtr<TWindow> keep = this;
  // Ending the edit first brings the field's text into mFileName, which the checks below read.
  if (mFileNameField && mFileNameField->IsEditing()) {
    mFileNameField->EndEditing();
  }
  if (!CanAccept()) {
    return;
  }
  if (mMode != kChooseFolder) {
    TString name = mFileName.Value();
    // A typed sub-path: its folder part is read against the shown folder (or from the root).
    if (name.FindChar(u'/') >= 0) {
      // Searches backwards for the last slash. With "/a/" shown, "sub/kick.wav" splits at 3 into
      // "sub/" and "kick.wav", and the target is "/a/sub/"; "/b/kick.wav" goes to "/b/" whatever
      // is shown.
      const int slash = name.FindChar(u'/', name.Length() - 1, true);
      const TString folderPart = name.SubString(0, slash + 1);
      TDirectory target = folderPart.StartsWith(TString(u"/")) ? TDirectory(folderPart) : Folder();
      if (!folderPart.StartsWith(TString(u"/"))) {
        target.Append(folderPart);
      }
      if (!Folder().Exists() || !target.Exists()) {
        ShowStatusMessage(
            FormatWithString(
                ExpandProductPlaceholders(TString(u"The directory '%s' is not accessible or does not exist")),
                target.Path()),
            2);
        return;
      }
      name = name.SubString(slash + 1);
      TakeBrowserDirectory(target);
      // Set after the folder change, which clears the name when opening. A text that ends in a
      // slash leaves no name: the folder is entered and the dialog stays open.
      mFileName.SetValue(name);
      if (name.IsEmpty()) {
        return;
      }
    }
    // Folder() is already the target of a typed sub-path here. A name that turns out to be a
    // folder is entered instead of being returned as a file, when saving too.
    if (EnterFolderOf(Folder().Path() + name)) {
      return;
    }
    if (IsSpecialFile(Folder().Path() + name)) {
      ShowStatusMessage(
          FormatWithString(ExpandProductPlaceholders(TString(u"'%s' is no regular file and cannot be used.")),
                           Folder().Path() + name),
          2);
      return;
    }
  }
  {
    TOwnFileDialogMemory& memory = DialogMemory();
    const std::lock_guard<std::mutex> lock(memory.mLock);
    memory.mFolders.try_emplace(MemoryKey(FilePatternKey(mPatterns)), MemoryKey(Folder().Path()));
  }
  // Set before the close is requested, because whoever handles the close reads ChosenPaths, which
  // gives nothing while this is true.
  mCancelled = false;
  RequestClose();
}

void TOpenFileDialog::Cancel() {
  const TPtr<TWindow> keep = this;
  // Drops the edit rather than ending it, so the unfinished text does not come back into the name
  // cleared below.
  if (mFileNameField && mFileNameField->IsEditing()) {
    mFileNameField->CancelEditing();
  }
  mFileName.SetValue(TString());
  mCancelled = true;
  RequestClose();
}

// Reads the live selection and name, so call it while the lists still exist. It may give one empty
// path when no folder is selected; IsConfirmedChoice sorts that out.
TStringDeque TOpenFileDialog::ChosenPaths() const {
  if (mCancelled) {
    return {};
  }
  if (mMode == kChooseFolder) {
    return {mFolderPreset ? mFolderPreset->mSelectedNodeName.Value() : TString()};
  }
  const TString folder = Folder().Path();
  // Two or more selected rows win over the name field. With a single row the name decides, so a
  // name typed over the selection counts.
  if (mMode == kOpen && mMultipleSelection && mFileList && mFileList->SelectedRows().size() >= 2) {
    TStringDeque paths;
    for (const int row : mFileList->SelectedRows()) {
      if (const TNodeListViewNode* node = mFileList->NodeOfRow(row)) {
        paths.push_back(folder + node->Name());
      }
    }
    return paths;
  }
  const TString name = mFileName.Value();
  if (name.IsEmpty()) {
    return {};
  }
  TString path = folder + name;
  if (mMode == kSave) {
    // The rule of the "all files" entry: whatever type the user chose, a name that ends in none
    // of the patterns' extensions gets the first one's.
    path = ApplySaveDialogExtension(path, mPatterns, static_cast<int>(mPatterns.size()) + 1);
  }
  return {path};
}

// ---- keys

void TOpenFileDialog::TakeSelectedRow() {
  if (!mFileList || mFileList->SelectedRows().empty()) {
    return;
  }
  const TString name = mFileList->SelectedName();
  const TString path = Folder().Path() + name;
  const TDirectory folder = OpenDialogFolderOf(path);
  if (folder.Exists()) {
    TakeBrowserDirectory(folder);
  } else if (IsRegularFile(path)) {
    mFileName.SetValue(name);
    Accept();
  }
}

bool TOpenFileDialog::OnListKey(const TKeyboardKey& key, int released, int repeat) {
  // Escape and Return may close the dialog inside this call; the reference keeps it alive until
  // the key is answered. OnFileNameKey does the same.
  const TPtr<TWindow> keep = this;
  // Without a name field (choosing a folder) Tab goes on to the window.
  if (key.KeyCode() == key_code::kTab && !mFileNameField) {
    return false;
  }
  return TakeFieldKey(key, released, repeat,
                      {[this] { mFileNameField->BeginEditing(); }, [this] { Cancel(); },
                       [this] { mMode == kChooseFolder ? Accept() : TakeSelectedRow(); }});
}

bool TOpenFileDialog::OnFileNameKey(const TKeyboardKey& key, int released, int repeat) {
  const TPtr<TWindow> keep = this;
  // Ending the edit keeps the typed text, and the focus then goes to the list; Tab in the list
  // leads back to the field.
  const auto tab = [this] {
    mFileNameField->EndEditing();
    if (TFocusRootView* list =
            mMode == kChooseFolder ? static_cast<TFocusRootView*>(mDirectoryList.Get()) : mFileList.Get()) {
      list->TakeFocus();
    }
  };
  // The name is read before Accept ends the edit, so this relies on the field's live update. With
  // an empty name, Return is taken but does nothing.
  const auto enter = [this] {
    if (!mFileName.Value().IsEmpty()) {
      Accept();
    }
  };
  return TakeFieldKey(key, released, repeat, {tab, [this] { Cancel(); }, enter});
}

// ---- as the system dialogs

namespace {

// Opening one file and opening several share a mode; MakeDialog passes the difference on as the
// multiple selection flag.
int OwnDialogMode(EFileDialogKind kind) {
  switch (kind) {
    case EFileDialogKind::kFolder:
      return TOpenFileDialog::kChooseFolder;
    case EFileDialogKind::kSaveFile:
      return TOpenFileDialog::kSave;
    default:
      return TOpenFileDialog::kOpen;
  }
}

// Looks at the first path because a folder dialog without a selection returns one empty path
// rather than none.
bool IsConfirmedChoice(const TOpenFileDialog& dialog, const TStringDeque& paths) {
  return !dialog.IsCancelled() && !paths.empty() && !paths.front().IsEmpty();
}

}  // namespace

TPtr<TOpenFileDialog> TOwnFileDialogs::MakeDialog(const TFileDialogRequest& request) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Without windows or a skin there is nobody to ask: cancelled, as the desktop's programs
  // answer without a display.
  if (!InstalledNativeWindowSystem() || !TSkin::Current()) {
    return nullptr;
  }
  // A folder request drops its patterns, so folder dialogs share a single entry in the folder
  // memory.
  const int mode = OwnDialogMode(request.mKind);
  TPtr<TOpenFileDialog> dialog =
      new TOpenFileDialog(mode, mode == TOpenFileDialog::kChooseFolder ? TStringDeque() : request.mPatterns,
                          request.mInitialFolder, request.mProposedName, request.mTitle,
                          request.mKind == EFileDialogKind::kOpenFiles);
  // The constructor has already laid out and shown the dialog, so the hook gets a finished one,
  // before any modal loop starts.
  if (mOnShown) {
    mOnShown(*dialog);
  }
  return dialog;
}

bool TOwnFileDialogs::Run(const TFileDialogRequest& request, TStringDeque& paths, int& filterIndex) {
  // The dialog applied the extension rule itself: index 0 leaves its path as it is.
  filterIndex = 0;
  const TPtr<TOpenFileDialog> dialog = MakeDialog(request);
  if (!dialog) {
    return false;
  }
  // Without a native window there is no loop to run, and the result is read from the dialog as it
  // stands, for instance as mOnShown left it.
  if (dialog->NativeWindow()) {
    dialog->RunModal();
  }
  // Read before the native window is destroyed, while the lists still hold the selection. Callers
  // go by the returned bool, since paths can hold an empty entry when it is false.
  paths = dialog->ChosenPaths();
  if (dialog->NativeWindow()) {
    dialog->DestroyNativeWindow();
  }
  return IsConfirmedChoice(*dialog, paths);
}

void TOwnFileDialogs::RunAsync(const TFileDialogRequest& request, TRunDone done) {
  const TPtr<TOpenFileDialog> dialog = MakeDialog(request);
  if (!dialog) {
    // Here the completion runs before RunAsync returns; callers must be ready for both orders.
    done(false, TStringDeque(), 0);
    return;
  }
  // Answered after the dialog is released, so that the editor's browser is current again when
  // the caller goes on.
  ShowDialogWithoutModalLoop(dialog.Get(), [done = std::move(done)](TDialog& closed) -> TDialog::TAction {
    const auto& fileDialog = static_cast<const TOpenFileDialog&>(closed);
    const TStringDeque paths = fileDialog.ChosenPaths();
    const bool confirmed = IsConfirmedChoice(fileDialog, paths);
    // The answer is captured by value because the dialog no longer exists when this action runs.
    return [done, confirmed, paths] { done(confirmed, paths, 0); };
  });
}

int TOwnFileDialogs::AskYesNoCancel(const TString& text, const TString& caption, TNativeWindowHandle owner) {
  return AskYesNo(text, caption);
}

void TOwnFileDialogs::AskYesNoCancelAsync(const TString& text, const TString& caption, TNativeWindowHandle owner,
                                          TAnswerDone done) {
  // The pressed button is told by its label, so the same strings must serve as labels and in the
  // comparison: Yes gives 1, No gives 0, anything else -1.
  const TString yes(u"Yes");
  const TString no(u"No");
  const bool shown = ShowMessageDialogAsync(0, text, caption, {yes, no}, [done, yes, no](const TString& pressed) {
    // A closed box is no consent.
    done(pressed == yes ? 1 : pressed == no ? 0 : -1);
  });
  if (!shown) {
    // If the box could not be shown, the blocking question is asked instead, and the completion
    // runs before this returns.
    done(AskYesNoCancel(text, caption, owner));
  }
}

void TOwnFileDialogs::ShowWarning(const TString& text, const TString& caption, TNativeWindowHandle owner) {
  ShowWarningMessage(text, caption);
}

// One instance for the process: RemoveOwnFileDialogs recognises its own installation by this
// address.
TOwnFileDialogs& OwnFileDialogs() {
  static TOwnFileDialogs dialogs;
  return dialogs;
}

namespace {

std::atomic<bool> gUsesOwnFileDialogs{true};

}  // namespace

// Takes effect at the next InstallOwnFileDialogs; dialogs installed before stay as they are.
void SetUsesOwnFileDialogs(bool on) { gUsesOwnFileDialogs.store(on); }

bool UsesOwnFileDialogs() { return gUsesOwnFileDialogs.load(); }

void InstallOwnFileDialogs() {
  if (UsesOwnFileDialogs()) {
    // Installed as the system dialogs and as the fallback for both kinds of call, so blocking
    // callers get the own dialog too.
    SetSystemDialogs(&OwnFileDialogs());
    SetFallbackSystemDialogs(&OwnFileDialogs(), EFallbackDialogUse::kModalAndAsync);
    return;
  }
  // Inside a host the own dialog never runs a modal loop within the host's call: only the
  // callers that go on in a completion get it.
  SetFallbackSystemDialogs(&OwnFileDialogs(), EFallbackDialogUse::kAsyncOnly);
}

void RemoveOwnFileDialogs() {
  SetFallbackSystemDialogs(nullptr);
  // Resets the system dialogs only while they are these, so others installed in the meantime stay
  // in place.
  if (&SystemDialogs() == &OwnFileDialogs()) {
    SetSystemDialogs(nullptr);
  }
}
