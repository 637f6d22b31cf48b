/*
 * Connects a folder tree and a file list into one browser: it moves both to a folder, keeps them
 * up to date with the disk, shares the focus between them and routes keyboard commands to the one
 * in use. Either list may be missing, so the methods ask for it and test it on each call. Changes
 * on disk only set a pending flag, directly on the GUI thread or by way of a locked queue from
 * other threads, and OnUpdate runs the rescan once the browser is visible. The key bindings at the
 * end are plain functions that look up the current browser when a key is pressed.
 */
#include "views/browser/DiskBrowserView.h"

#include "app/keyboard/KeyboardBindings.h"
#include "app/keyboard/KeyboardKey.h"
#include "base/desktop/StatusMessages.h"
#include "base/files/FolderChanges.h"
#include "base/folders/KnownFolders.h"
#include "base/text/Formatting.h"
#include "base/text/NumberFormatting.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadManager.h"
#include "gui/core/GuiInputState.h"
#include "gui/core/MainFrameView.h"
#include "gui/core/ViewKeyBindings.h"
#include "gui/widgets/NodeListPreset.h"
#include "views/browser/DirectoryListView.h"
#include "views/browser/DiskBrowserKeyBindings.h"
#include "views/browser/FileListView.h"

#include <span>
#include <string>

namespace {

// A folder two or more levels below "/": "/Music/Loops/".
bool IsBelowFirstLevel(const TDirectory& folder) {
  // The count relies on the closing slash of a folder path: "/" has 1, "/Music/" has 2 and
  // "/Music/Loops/" has 3, which is the first to pass.
  const TString& path = folder.Path();
  int separators = 0;
  for (int i = 0; i < path.Length(); ++i) {
    separators += path[i] == u'/' ? 1 : 0;
  }
  return separators > 2;
}

bool IsShownInTree(const TView* view) { return view && view->IsVisibleInTree(); }

// The commands both lists know go to the one in the focus chain, the file list first.
template <class TCommand>
void ToListInFocus(TFileListView* files, TDirectoryListView* tree, const TCommand& command) {
  // The command is a generic lambda that gets the concrete list type, so both list classes need
  // the method it names. Nothing runs when neither list is in the focus chain.
  if (files && files->IsInFocusChain()) {
    command(*files);
  } else if (tree && tree->IsInFocusChain()) {
    command(*tree);
  }
}

}  // namespace

TDiskBrowserListOwner* CurrentDiskBrowser() { return TDiskBrowserView::Current(); }

TDiskBrowserView::TDiskBrowserView() {
  // The callback casts the context back to a browser, so the destructor has to remove the listener
  // with the same context and number before the object is gone.
  AddFolderChangeListener(&FolderChangedCallback, this, 0);
}

TDiskBrowserView::~TDiskBrowserView() { RemoveFolderChangeListener(this, 0); }

// May be called on any thread. On the GUI thread the change is looked at once; from elsewhere only
// its path is queued, under the lock that OnUpdate takes to collect it.
void TDiskBrowserView::FolderChangedCallback(void* context, const TString& path) {
  TDiskBrowserView* browser = static_cast<TDiskBrowserView*>(context);
  if (CurrentThreadRole() == kThreadRoleGui) {
    browser->OnFolderChanged(TDirectory(path));
    return;
  }
  // The lists belong to the GUI thread: they are looked at in the next update pass.
  const std::lock_guard<std::mutex> lock(browser->mForeignChangesLock);
  browser->mForeignChanges.push_back(path);
}

// ---- rescans

void TDiskBrowserView::OnFolderChanged(const TDirectory& folder) {
  // This method marks a rescan without running it, so a burst of changes ends in a single rescan,
  // and once one is pending further changes need no lookup.
  if (mRescanPending) {
    return;
  }
  if (const TFileListView* files = FileListView(); files && files->Directory() == folder) {
    mRescanPending = true;
    return;
  }
  // A folder counts here when its row in the tree is unfolded; a folded row shows nothing of its
  // contents, so a change in it can wait.
  if (const TDirectoryListView* tree = DirectoryListView()) {
    const TDirectoryNode* row = tree->FindRowByPath(folder);
    mRescanPending = row && !row->IsFolded();
  }
}

// A hidden browser is not scanned. The request is remembered in mRescanPending, and OnUpdate runs
// it, unforced, when the browser can be seen again.
void TDiskBrowserView::Rescan(bool force) {
  if (!IsVisibleInTree()) {
    mRescanPending = true;
    return;
  }
  // Holds a reference to the browser, so that it lives until both steps are done even if
  // refreshing the tree leads to its release.
  const TPtr<TView> keep = this;
  if (TDirectoryListView* tree = DirectoryListView()) {
    tree->RefreshTree(force ? 1 : 0);
  }
  RefreshLists(force);
}

void TDiskBrowserView::OnUpdate() {
  // The queue is swapped out under the lock and worked through after it, so a thread reporting a
  // change waits for the swap alone and not for the lookups in the lists.
  std::vector<TString> foreign;
  {
    const std::lock_guard<std::mutex> lock(mForeignChangesLock);
    foreign.swap(mForeignChanges);
  }
  for (const TString& path : foreign) {
    OnFolderChanged(TDirectory(path));
  }
  // While the browser is hidden or has no main frame the flag stays set, so the rescan is put off
  // and not dropped.
  if (mRescanPending && IsVisibleInTree() && MainFrame()) {
    // Cleared before the scan: a change reported during it can set the flag again, which clearing
    // it afterwards would wipe out.
    mRescanPending = false;
    Rescan(false);
  }
}

// ---- navigation

void TDiskBrowserView::ShowFolder(const TPtr<TNodeListPreset>& record, const TDirectory& folder) {
  // The answer of ApplyPreset is not used: the file list goes to the folder even when the tree
  // could not take the record. The reference keeps the browser alive between the two steps.
  const TPtr<TView> keep = this;
  if (TDirectoryListView* tree = DirectoryListView()) {
    tree->ApplyPreset(*record);
  }
  if (TFileListView* files = FileListView()) {
    files->SetDirectory(folder);
  }
}

// Passes no root, just the path of the folder to select, whatever its depth; ChangeDirectory picks
// a new root for deeper folders.
void TDiskBrowserView::BrowseToPath(const TDirectory& folder) {
  ShowFolder(new TNodeListPreset(nullptr, folder.Path()), folder);
}

// For "/Music/Loops/" the tree gets "/Music/" as its root with "/Music/Loops/" selected below it.
// "/Music/" and the desktop directory are shown without a new root, the same way as in
// BrowseToPath.
void TDiskBrowserView::ChangeDirectory(const TDirectory& folder) {
  if (IsBelowFirstLevel(folder) && folder != DesktopDirectory()) {
    // ParentDirectory works on this copy, as the folder itself is still needed for the selection
    // and the file list.
    TDirectory parent = folder;
    ParentDirectory(parent);
    TPtr<TNodeListViewNode> root = new TDirectoryRootNode(parent);
    // Unfolded before the preset is made, so that the root is recorded open and the folder to
    // select can show below it.
    root->Unfold();
    ShowFolder(new TNodeListPreset(root, folder.Path()), folder);
    return;
  }
  ShowFolder(new TNodeListPreset(nullptr, folder.Path()), folder);
}

// The patterns, the switch and the sort option are read from the browser at each call, so a caller
// changes a setting first and then calls this.
void TDiskBrowserView::ReloadFileList(bool refresh) {
  if (TFileListView* files = FileListView()) {
    files->SetFilePatterns(FilePatterns(), OtherFilePatterns(), ShowAllFiles(), SortOption(), refresh);
  }
}

bool TDiskBrowserView::ListsFolders() const {
  const TFileListView* files = FileListView();
  return files && files->mFoldersShown == 1;
}

bool TDiskBrowserView::IsSearchFieldVisible() const {
  const TFileListView* files = FileListView();
  return files && files->IsSearchFieldVisible();
}

// ---- folder presets

TPtr<TNodeListPreset> TDiskBrowserView::FolderPreset(int index) { return new TNodeListPreset(); }

// Answers true only when the tree has taken the preset. The index counts from 0 and the messages
// from 1, so index 0 is reported as preset '1'.
bool TDiskBrowserView::RestoreFolderPreset(int index) {
  TDirectoryListView* tree = DirectoryListView();
  const TPtr<TNodeListPreset> preset = FolderPreset(index);
  if (!tree || !preset) {
    return false;
  }
  const TString number = IntToString(index + 1);
  if (tree->ApplyPreset(*preset)) {
    ShowStatusMessage(FormatWithString(ExpandProductPlaceholders(TString(u"Successfully restored preset '%s'.")), number),
                      0);
    return true;
  }
  // A preset without a root was never filled, so its failure gets no message. One with a root
  // names the folder that could not be shown: its path for a directory node, the node's name
  // otherwise.
  if (const TNodeListViewNode* root = preset->mTreeInfo.Root()) {
    const TDirectoryNode* folder = dynamic_cast<const TDirectoryNode*>(root);
    const TString path = folder ? folder->Folder().Path() : root->Name();
    ShowStatusMessage(
        FormatWithStrings2(ExpandProductPlaceholders(TString(
                               u"Cannot restore preset '%s': The folder '%s' no longer exists, or is currently not accessible.")),
                           number, path),
        1);
  }
  return false;
}

// Without a tree, a preset or a preset bound to the tree it returns before anything is
// overwritten, saved or reported.
void TDiskBrowserView::StoreFolderPreset(int index) {
  const TDirectoryListView* tree = DirectoryListView();
  const TPtr<TNodeListPreset> preset = FolderPreset(index);
  if (!tree || !preset || !tree->BoundPreset()) {
    return;
  }
  // A copy of the live tree's state: later folding in the tree must not change the preset.
  preset->mTreeInfo.FromString(tree->BoundPreset()->mTreeInfo.ToString());
  preset->mSelectedNodeName.SetValue(tree->BoundPreset()->mSelectedNodeName.Value());
  // Saved after both the tree and the selected name have been copied, so the two reach the
  // preferences together.
  SavePreferences();
  ShowStatusMessage(FormatWithString(ExpandProductPlaceholders(TString(u"Preset '%s' was set from the current directory.")),
                                     IntToString(index + 1)),
                    0);
}

// ---- focus

bool TDiskBrowserView::ContainsFocusPoint(int x, int y, int modifiers) const {
  // The focus lock is asked first and can refuse the point outright. After that just the areas of
  // the two lists count, not the space around them.
  if (!FocusLockAllows(modifiers)) {
    return false;
  }
  const TDirectoryListView* tree = DirectoryListView();
  const TFileListView* files = FileListView();
  return (tree && tree->ContainsPoint(x, y)) || (files && files->ContainsPoint(x, y));
}

bool TDiskBrowserView::HasFocus() const {
  const TDirectoryListView* tree = DirectoryListView();
  const TFileListView* files = FileListView();
  return TFocusRootView::HasFocus() || (files && files->HasFocus()) || (tree && tree->HasFocus());
}

// Gives the keyboard a row to start from: a list with rows but no selection gets its top row
// selected. An empty list and an existing selection are left as they are.
void TDiskBrowserView::GiveListFocus(TFocusRootView* list) {
  list->TakeFocus();
  TListView* rows = dynamic_cast<TListView*>(list);
  if (!rows || rows->ItemCount() == 0 || !rows->SelectedRows().empty()) {
    return;
  }
  rows->SelectTopRow();
  if (TFileListView* files = dynamic_cast<TFileListView*>(list)) {
    // Cancels the preview of the row selected just now, so that moving the focus alone does not
    // play a sample.
    files->CancelPrehear();
  }
}

// Does nothing when one of the lists already has the focus. Otherwise the file list is preferred;
// the tree gets the focus when it is visible and the file list is missing or has no rows.
void TDiskBrowserView::FocusLists() {
  TDirectoryListView* tree = DirectoryListView();
  TFileListView* files = FileListView();
  if ((tree && tree->HasFocus()) || (files && files->HasFocus())) {
    return;
  }
  if (IsShownInTree(tree) && (!files || files->ItemCount() == 0)) {
    GiveListFocus(tree);
  } else if (files) {
    GiveListFocus(files);
  }
}

// From the tree the focus goes to the file list; from anywhere else it goes to the tree, also when
// neither list had it. A hidden tree is not given the focus.
void TDiskBrowserView::ToggleListFocus() {
  TDirectoryListView* tree = DirectoryListView();
  TFileListView* files = FileListView();
  if (tree && tree->HasFocus()) {
    if (files) {
      GiveListFocus(files);
    }
  } else if (IsShownInTree(tree)) {
    GiveListFocus(tree);
  }
}

std::vector<TFocusRootView*> TDiskBrowserView::FocusableLists() const {
  // The tree comes before the file list, and a hidden or missing list is left out.
  std::vector<TFocusRootView*> lists;
  if (TDirectoryListView* tree = DirectoryListView(); IsShownInTree(tree)) {
    lists.push_back(tree);
  }
  if (TFileListView* files = FileListView(); IsShownInTree(files)) {
    lists.push_back(files);
  }
  return lists;
}

// ---- keyboard operations

void TDiskBrowserView::MoveSelection(int kind) {
  // The file list wins when both are in the focus chain, so at most one of the two flags is true.
  // Folding and unfolding finish inside the switch; the other moves leave it and go through the
  // direction table below.
  TFileListView* files = FileListView();
  TDirectoryListView* tree = DirectoryListView();
  const bool filesActive = files && files->IsInFocusChain();
  const bool treeActive = !filesActive && tree && tree->IsInFocusChain();
  TNodeListView* list = filesActive ? static_cast<TNodeListView*>(files) : treeActive ? tree : nullptr;
  const TPtr<TView> keep = this;
  switch (kind) {
    case kMoveFold:
      if (list) {
        list->CollapseSelectedNode();
      }
      return;
    case kMoveUnfold:
      // In the tree this expands the selected node. In the file list it expands a folded node that
      // has children, and for any other selected node, such as a plain file, it asks for a preview
      // instead.
      if (treeActive) {
        tree->ExpandSelectedNode();
      } else if (filesActive) {
        TNodeListViewNode* node = files->SelectedNode();
        if (node && node->HasChildren() && node->IsFolded()) {
          files->ExpandSelectedNode();
        } else if (node) {
          files->SchedulePrehear(false, true);
        }
      }
      return;
    case kMoveFirst:
    case kMoveLast:
      // First and last reach the tree even while it is not in the focus chain.
      list = filesActive ? static_cast<TNodeListView*>(files) : tree;
      break;
    case kMovePrevious:
    case kMoveNext:
    case kMovePreviousPage:
    case kMoveNextPage:
      break;
    // An unknown kind must not get past this point, because kind is used as an index into
    // kDirections.
    default:
      return;
  }
  if (!list) {
    return;
  }
  // Indexed by the kMove value, so the order here has to follow the order of those constants. The
  // two -1 slots belong to folding and unfolding, which have returned above.
  static constexpr int kDirections[] = {TListView::kUp,     TListView::kDown,     -1,
                                        -1,                 TListView::kPageUp,   TListView::kPageDown,
                                        TListView::kHome,   TListView::kEnd};
  // Shift extends the selection in the file list alone; in the tree the cursor moves without
  // extending. The modifier is read from the current input state, as the key binding passes none
  // on.
  const bool extend = list == files && (CurrentModifierState() & TKeyboardKey::kShiftModifier) != 0;
  list->MoveCursor(kDirections[kind], extend);
}

void TDiskBrowserView::SelectAllFiles() {
  TFileListView* files = FileListView();
  if (!files) {
    return;
  }
  // When the keyboard is in the tree, the focus moves along, so that the next command goes to the
  // files just selected. Focus elsewhere stays where it is.
  if (const TDirectoryListView* tree = DirectoryListView(); tree && tree->IsInFocusChain()) {
    files->TakeFocus();
  }
  files->SelectAll();
}

// Like the three methods below, it does nothing unless one of the lists is in the focus chain, and
// the file list is asked first.
void TDiskBrowserView::RenameSelected() {
  ToListInFocus(FileListView(), DirectoryListView(), [](auto& list) { list.RenameSelected(); });
}

void TDiskBrowserView::CreateDirectory() {
  ToListInFocus(FileListView(), DirectoryListView(), [](auto& list) { list.CreateDirectory(); });
}

void TDiskBrowserView::DeleteSelected() {
  ToListInFocus(FileListView(), DirectoryListView(), [](auto& list) { list.DeleteSelected(); });
}

void TDiskBrowserView::ShowSelectedInExplorer() {
  ToListInFocus(FileListView(), DirectoryListView(), [](auto& list) { list.ShowSelectedInExplorer(); });
}

void TDiskBrowserView::SelectCurrentDirectoryAsRoot() {
  if (TDirectoryListView* tree = DirectoryListView(); tree && tree->SelectedNode()) {
    tree->SetSelectedAsRoot();
  }
}

void TDiskBrowserView::SwitchToParentRoot() {
  // Asks CanGoToParent first, so the command has no effect where the tree cannot move its root up.
  if (TDirectoryListView* tree = DirectoryListView(); tree && tree->CanGoToParent()) {
    tree->GoToParent();
  }
}

void TDiskBrowserView::LoadSelectedFiles(bool withOptions) {
  const TFileListView* files = FileListView();
  if (!files || files->SelectedRows().empty()) {
    return;
  }
  std::vector<TString> paths;
  for (const TString& name : files->SelectedNames()) {
    // The names are relative to the listed folder, whose path ends with a slash: "/Music/" and
    // "kick.wav" give "/Music/kick.wav".
    paths.push_back(files->Directory().Path() + name);
  }
  // The paths are handed over in one call, so a selection of several files arrives as one request.
  OnFilesActivated(paths, false, withOptions);
}

// ---- the "Disk Browser" key bindings (DiskBrowserKeyBindings.h), built beside the operations
// they run

namespace {

// The browser an action runs on: none on key release.
TDiskBrowserView* ActingBrowser(uint32_t kind) { return kind != 0 ? nullptr : TDiskBrowserView::Current(); }

// The table stores a plain function without data of its own, so the move is a template argument
// and each kind gets a separate function.
template <int Kind>
void MoveSelectionAction(uint32_t kind, bool) {
  if (TDiskBrowserView* browser = ActingBrowser(kind)) {
    browser->MoveSelection(Kind);
  }
}

// Serves the operations that take no arguments; the member function to call is the template
// argument.
template <void (TDiskBrowserView::*Operation)()>
void BrowserAction(uint32_t kind, bool) {
  if (TDiskBrowserView* browser = ActingBrowser(kind)) {
    (browser->*Operation)();
  }
}

template <bool WithOptions>
void LoadAction(uint32_t kind, bool) {
  if (TDiskBrowserView* browser = ActingBrowser(kind)) {
    browser->LoadSelectedFiles(WithOptions);
  }
}

// Forced, unlike the rescans that OnUpdate starts after a change on disk.
void RescanAction(uint32_t kind, bool) {
  if (TDiskBrowserView* browser = ActingBrowser(kind)) {
    browser->Rescan(true);
  }
}

template <int Index>
void RestorePresetAction(uint32_t kind, bool) {
  if (TDiskBrowserView* browser = ActingBrowser(kind)) {
    browser->RestoreFolderPreset(Index);
  }
}

template <int Index>
void StorePresetAction(uint32_t kind, bool) {
  if (TDiskBrowserView* browser = ActingBrowser(kind)) {
    browser->StoreFolderPreset(Index);
  }
}

// Every binding but the favourites, whose names are numbered.
std::span<const TViewKeyBinding> DiskBrowserKeyTable() {
  using namespace view_keys;
  // Static, so the span returned stays valid after the call. FindDiskBrowserKeyBindingAction
  // searches by name and takes the first match, so each name must be unique: Tab and Shift+Tab run
  // the same operation under two names.
  static const TViewKeyBinding table[] = {
      {u"Selection", u"Select Previous File", &MoveSelectionAction<TDiskBrowserView::kMovePrevious>, kUp, 0,
       true},
      {u"Selection", u"Select Next File", &MoveSelectionAction<TDiskBrowserView::kMoveNext>, kDown, 0, true},
      {u"Selection", u"Collapse Folder", &MoveSelectionAction<TDiskBrowserView::kMoveFold>, kLeft, 0, false},
      {u"Selection", u"Expand Folder", &MoveSelectionAction<TDiskBrowserView::kMoveUnfold>, kRight, 0, false},
      {u"Selection", u"Select First Entry", &MoveSelectionAction<TDiskBrowserView::kMoveFirst>, kHome, 0,
       false},
      {u"Selection", u"Select Last Entry", &MoveSelectionAction<TDiskBrowserView::kMoveLast>, kEnd, 0, false},
      {u"Selection", u"Select on Previous Page", &MoveSelectionAction<TDiskBrowserView::kMovePreviousPage>,
       kPrior, 0, true},
      {u"Selection", u"Select on Next Page", &MoveSelectionAction<TDiskBrowserView::kMoveNextPage>, kNext, 0,
       true},
      {u"Selection", u"Select All Files", &BrowserAction<&TDiskBrowserView::SelectAllFiles>, Letter('A'),
       kControl, false},
      {u"Selection", u"Toggle Dir/File List", &BrowserAction<&TDiskBrowserView::ToggleListFocus>, kTab, 0,
       false},
      {u"Selection", u"Toggle Dir/File List (2nd)", &BrowserAction<&TDiskBrowserView::ToggleListFocus>, kTab,
       kShift, false},
      {u"Loading", u"Load Selected Files", &LoadAction<false>, kReturn, 0, false},
      {u"Loading", u"Load Selected Files with Options", &LoadAction<true>, kReturn, kShift, false},
      {u"Navigation", u"Select CurrentDir as Root",
       &BrowserAction<&TDiskBrowserView::SelectCurrentDirectoryAsRoot>, kRight, kControl, false},
      {u"Navigation", u"Switch to Parent Root Directory",
       &BrowserAction<&TDiskBrowserView::SwitchToParentRoot>, kLeft, kControl, false},
      {u"Edit", u"Rescan Contents", &RescanAction, Letter('U'), kControl, false},
      {u"Edit", u"Rename Selected File or Dir", &BrowserAction<&TDiskBrowserView::RenameSelected>,
       Letter('R'), kControl, false},
      {u"Edit", u"Create a New Directory", &BrowserAction<&TDiskBrowserView::CreateDirectory>, Letter('D'),
       kControl, false},
      {u"Edit", u"Delete the Selected File or Dir", &BrowserAction<&TDiskBrowserView::DeleteSelected>,
       kDelete, kControl, false},
      {u"Edit", u"Show Selected File or Dir in Explorer",
       &BrowserAction<&TDiskBrowserView::ShowSelectedInExplorer>, Letter('F'), kControl, false},
  };
  return table;
}

}  // namespace

// Registers the table first and then the numbered favourites: Control with 1 to 4 recalls a
// preset, Shift and Control with the same digit stores it.
void RegisterDiskBrowserKeyBindings(TKeyboardBindings& bindings, std::type_index browserType) {
  using namespace view_keys;
  const TString category(u"Disk Browser");
  RegisterViewKeyBindings(bindings, category, browserType, DiskBrowserKeyTable());
  // The actions are written out because their index is a template argument, which the loop
  // variable below cannot supply.
  const TKeyBindingAction::TFunction restore[] = {&RestorePresetAction<0>, &RestorePresetAction<1>,
                                                  &RestorePresetAction<2>, &RestorePresetAction<3>};
  const TKeyBindingAction::TFunction store[] = {&StorePresetAction<0>, &StorePresetAction<1>,
                                                &StorePresetAction<2>, &StorePresetAction<3>};
  for (int index = 0; index < 4; ++index) {
    const TString number(std::to_string(index + 1).c_str());
    // At index 2 this registers "Recall Favorite 3" on the key two after 1, running
    // RestorePresetAction<2>: name and key count from 1, the preset from 0.
    bindings.AddBinding(category, TString(u"Favorites"), TString(u"Recall Favorite ") + number,
                        TKeyBindingAction(restore[index]), TKeyboardKey(Digit(1) + index, kControl), false);
  }
  for (int index = 0; index < 4; ++index) {
    const TString number(std::to_string(index + 1).c_str());
    bindings.AddBinding(category, TString(u"Favorites"), TString(u"Store Favorite ") + number,
                        TKeyBindingAction(store[index]), TKeyboardKey(Digit(1) + index, kShift | kControl),
                        false);
  }
}

// Looks for an exact match in the table. The favourites are not in it, so "Recall Favorite 1"
// gives null just like an unknown name, and the caller has to check for that.
TKeyBindingFunction FindDiskBrowserKeyBindingAction(const TString& name) {
  for (const TViewKeyBinding& row : DiskBrowserKeyTable()) {
    if (name == TString(row.mName)) {
      return row.mAction;
    }
  }
  return nullptr;
}
