/*
 * Shows the folder tree of the disk browser and keeps it in step with the disk. Nodes list their
 * subfolders when they are expanded, and list again when the folder's modification time has
 * changed or a refresh is forced. ApplyPreset is the way to a new root: GoToParent,
 * SetSelectedAsRoot and the fallback in RefreshTree each build a temporary preset and pass it
 * there. A changed selection goes from OnSelectionChanged to the listeners and, as a path, into
 * mPreset, which also holds the current root. Calls to TNodeListView::RefreshTree rebuild the rows
 * without the missing root check of this class's own RefreshTree.
 */
#include "views/browser/DirectoryListView.h"

#include "app/application/MenuEntry.h"
#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/text/TextFitting.h"
#include "app/keyboard/KeyboardKey.h"
#include "base/desktop/MessageBoxes.h"
#include "base/desktop/Shell.h"
#include "base/desktop/StatusMessages.h"
#include "base/files/FileOperations.h"
#include "base/folders/KnownFolders.h"
#include "base/text/Formatting.h"
#include "base/text/NumberFormatting.h"
#include "base/text/Placeholders.h"
#include "base/text/TextOrdering.h"
#include "base/threads/ThreadManager.h"
#include "gui/core/GuiInputState.h"
#include "gui/widgets/NodeListPreset.h"
#include "gui/widgets/menus/ContextMenu.h"
#include "views/browser/FileListView.h"
#include "views/browser/FolderDialogs.h"
#include "views/files/SavePaths.h"

#include <algorithm>

namespace {

const char16_t kClosedFolderIcon[] = u"Icons/Folder_closed.bmp";
const char16_t kOpenFolderIcon[] = u"Icons/Folder_open.bmp";
constexpr int kRootWidthMargin = 20;
constexpr int kUnsizedRootWidth = 40;

// Measures how deep a folder lies, for paths that end in a slash: "/" gives 1, "/music/" 2 and
// "/music/loops/" 3. From 2 on there is a parent to go to.
int SeparatorCount(const TDirectory& folder) {
  const TString& path = folder.Path();
  int count = 0;
  for (int i = 0; i < path.Length(); ++i) {
    count += path[i] == u'/' ? 1 : 0;
  }
  return count;
}

TPtr<TFileProperties> FolderProperties(const TString& name) {
  return TPtr<TFileProperties>(new TFileProperties(name, TDate(), TDayTime(), 0, 0));
}

// The folder a row or a stored root stands for.
TDirectory FolderOfNode(const TNodeListViewNode* node) {
  if (!node) {
    return TDirectory();
  }
  if (const TDirectoryNode* folder = dynamic_cast<const TDirectoryNode*>(node)) {
    return folder->Folder();
  }
  // A stored root may be a plain node, which has no folder of its own; its name is then taken as
  // the path.
  return TDirectory(node->Name());
}


}  // namespace

// ---- nodes

TDirectoryNode::TDirectoryNode(const TDirectory& folder, TFileProperties* properties)
    : TDirectoryNode(properties ? properties->Name() : folder.Path(), folder, properties) {}

TDirectoryNode::TDirectoryNode(const TString& name, const TDirectory& folder, TFileProperties* properties)
    : TNodeListViewNode(name), mFolder(folder), mProperties(properties) {
  // The quick check decides about the expander before the folder is ever listed. It may be wrong;
  // RecheckSubFolders puts it right later.
  mHasSubFolders = mFolder.HasSubDirectoriesQuick();
}

void TDirectoryNode::OnExpand(int refresh) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int64_t folderTime = mFolder.PreciseModificationTime(false);
  // Listed at time 500 and still at 500, the node keeps its rows unless refresh is set. A stored
  // time of zero or less never counts as current.
  if (!refresh && mListedTime > 0 && mListedTime == folderTime) {
    return;
  }
  // This time was read before the listing. A folder that changes during the listing has a later
  // time, so the next call lists it again.
  mListedTime = folderTime;
  if (IsFolded()) {
    mHasSubFolders = mFolder.HasSubDirectoriesQuick();
    return;
  }
  // This copy holds references, so the old rows outlive DetachChildren and can be used again with
  // their fold state.
  std::vector<TPtr<TNodeListViewNode>> previous = Children();
  DetachChildren();
  // Hidden folders stay out of the tree, as file managers keep them by default.
  const std::vector<TPtr<TFileProperties>> folders = mFolder.SubDirectoryProperties(TString(u"*"), false);
  mHasSubFolders = !folders.empty();
  std::vector<TPtr<TNodeListViewNode>> rows;
  rows.reserve(folders.size());
  for (size_t i = 0; i < folders.size(); ++i) {
    const TString& name = folders[i]->Name();
    TPtr<TNodeListViewNode> row;
    // Listings mostly come in the same order: the search starts where the row stood.
    for (size_t step = 0; step < previous.size() && !row; ++step) {
      // The search wraps around: with five old rows and i = 2 it tries 2, 3, 4, 0, 1. With no old
      // rows the loop is not entered, so there is no remainder by zero.
      const TPtr<TNodeListViewNode>& candidate = previous[(i + step) % previous.size()];
      if (candidate && candidate->Name() == name) {
        row = candidate;
      }
    }
    if (row) {
      // Forced, so that its open branches stay open and are current.
      row->OnExpand(1);
    } else {
      TDirectory sub = mFolder;
      sub.Append(name);
      row = new TDirectoryNode(sub, folders[i].Get());
    }
    rows.push_back(row);
  }
  // Natural order puts "Take 2" before "Take 10". The rows are sorted before they are added, as
  // AddChild is called in the final order.
  std::sort(rows.begin(), rows.end(), [](const TPtr<TNodeListViewNode>& a, const TPtr<TNodeListViewNode>& b) {
    return CompareNatural(a->DisplayText(), b->DisplayText()) < 0;
  });
  for (const TPtr<TNodeListViewNode>& row : rows) {
    AddChild(row);
  }
}

// Asks the disk with the full check in place of the quick one. The result is true just when the
// answer about children changed, which tells the caller to repaint.
bool TDirectoryNode::RecheckSubFolders() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const bool had = HasChildren();
  mHasSubFolders = mFolder.HasSubDirectories();
  return had != HasChildren();
}

TBitmap* TDirectoryNode::Icon() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return GetCachedNodeIcon(typeid(TDirectoryNode), TString(kClosedFolderIcon));
}

TBitmap* TDirectoryNode::SelectedIcon() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return GetCachedNodeIcon(typeid(TDirectoryNode), TString(kOpenFolderIcon));
}

float TDirectoryNode::IconOpacity() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // A node without properties counts as neither hidden nor system and is drawn at full opacity.
  return mProperties && (mProperties->IsHidden() || mProperties->IsSystem()) ? 0.75f : 1.0f;
}

TDirectoryRootNode::TDirectoryRootNode(const TDirectory& folder)
    : TDirectoryNode(folder.Path(), folder, FolderProperties(folder.Path()).Get()) {}

// Shortens the text alone: Name() stays the full path, which RefreshTree uses to see whether the
// root still exists.
TString TDirectoryRootNode::DisplayText() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return AbbreviatePathToWidth(Name(), mDisplayWidth, 0);
}

// ---- the list

TDirectoryListView::TDirectoryListView(TDiskBrowserListOwner* browser, TNodeListPreset* preset)
    : TDiskBrowserListView(browser), mPreset(preset) {
  mShowRoot = true;
  mFoldersInFont2 = false;
  mTreeLines = true;
  SetRowHeight(kRowHeight);
}

TPtr<TDirectoryListView> TDirectoryListView::Create(TDiskBrowserListOwner* browser, TNodeListPreset* preset) {
  TPtr<TDirectoryListView> list = new TDirectoryListView(browser, preset);
  if (preset) {
    // Applied after construction, when the list is already held by a TPtr: a preset changes the
    // selection, and OnSelectionChanged takes and releases a reference of its own to the list.
    list->ApplyPreset(*preset);
  }
  return list;
}

int TDirectoryListView::RootDisplayWidth() const {
  if (Width() <= 0) {
    return kUnsizedRootWidth;
  }
  // What is left for the root's path beside the expander: a row area of 200 and an expander of 16
  // leave 164. Before the first layout there is no width, and the fixed value above stands in.
  return RowAreaWidth() - ExpanderWidth() - kRootWidthMargin;
}

void TDirectoryListView::UpdateRootDisplayWidth() {
  if (TDirectoryRootNode* root = dynamic_cast<TDirectoryRootNode*>(RootNode())) {
    root->SetDisplayWidth(RootDisplayWidth());
  }
}

void TDirectoryListView::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TNodeListView::OnResized();
  UpdateRootDisplayWidth();
}

// Takes two kinds of preset: one with a stored root, whose open branches are carried over, or one
// with just a path, whose folder becomes an unfolded root. When the folder does not exist, the
// result is false and both the tree and mPreset stay as they were.
bool TDirectoryListView::ApplyPreset(const TNodeListPreset& preset) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TPtr<TNodeListViewNode> stored = preset.mTreeInfo.Root();
  // A copy, because preset may be the very object in mPreset, as it is in Create, and selection
  // changes write to that name.
  const TString selected = preset.mSelectedNodeName.Value();
  const TDirectory folder = stored ? FolderOfNode(stored.Get()) : TDirectory(selected);
  if (!folder.Exists()) {
    return false;
  }
  // A new root is built from the folder, and the stored node serves just as the source of the
  // expansion state.
  TPtr<TDirectoryRootNode> root = new TDirectoryRootNode(folder);
  root->SetDisplayWidth(RootDisplayWidth());
  if (stored) {
    TNodeListViewNode::CopyExpansionState(root.Get(), stored.Get());
  } else {
    root->Unfold();
  }
  if (mPreset) {
    mPreset->mTreeInfo.SetRoot(root.Get());
    mPreset->mSelectedNodeName.SetValue(selected);
  }
  SetRootNode(root.Get());
  // The old row numbers mean nothing in the new tree; a cleared selection also makes the
  // listeners hear the new one when it falls on the same row number.
  ClearSelection();
  TNodeListView::RefreshTree(0);
  if (stored) {
    // When the stored path is not among the rows, SelectPath falls back to the first row.
    SelectPath(TDirectory(selected));
  } else {
    SetSelectedIndex(ItemCount() > 0 ? 0 : -1);
    SetFirstRow(0);
  }
  return true;
}

TDirectory TDirectoryListView::RootDirectory() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return FolderOfNode(RootNode());
}

TDirectory TDirectoryListView::SelectedDirectory() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return FolderOfNode(SelectedNode());
}

void TDirectoryListView::AddSelectionListener(TSelectionListener listener) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mSelectionListeners.push_back(std::move(listener));
  // The new listener hears the current folder at once, so it need not wait for the next change.
  // With nothing selected it gets an empty TDirectory.
  mSelectionListeners.back()(SelectedDirectory());
}

void TDirectoryListView::NotifySelectionListeners(const TDirectory& folder) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // A copy: a listener may add another.
  const std::vector<TSelectionListener> listeners = mSelectionListeners;
  for (const TSelectionListener& listener : listeners) {
    listener(folder);
  }
}

// Looks through the list's rows, so a folder inside a folded branch is not found and gives null.
TDirectoryNode* TDirectoryListView::FindRowByPath(const TDirectory& folder) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  for (int row = 0; row < ItemCount(); ++row) {
    if (TDirectoryNode* node = dynamic_cast<TDirectoryNode*>(NodeOfRow(row)); node && node->Folder() == folder) {
      return node;
    }
  }
  return nullptr;
}

void TDirectoryListView::SelectPath(const TDirectory& folder) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (TDirectoryNode* node = FindRowByPath(folder)) {
    const int row = RowOfNode(node);
    SetSelectedIndex(row);
    // Scrolls just when the row is out of view: with first row 10 and 20 visible rows, rows 10 to
    // 29 stay put and row 30 is centred.
    if (row < FirstRow() || row >= FirstRow() + VisibleRowCount()) {
      CenterSelection();
    }
    return;
  }
  SelectFirstRow();
}

void TDirectoryListView::SelectFirstRow() {
  if (TNodeListViewNode* root = RootNode()) {
    root->Unfold();
  }
  TNodeListView::RefreshTree(0);
  SetSelectedIndex(ItemCount() > 0 ? 0 : -1);
  SetFirstRow(0);
}

void TDirectoryListView::RefreshTree(int refresh) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TPtr<TView> keep = this;
  // The root's name is its full path, so this tests whether its folder is still there. mRefreshing
  // sends a call that comes back here during the fallback to the plain refresh, which keeps the
  // fallback from starting itself again.
  if (mRefreshing || TDirectory(RootNode() ? RootNode()->Name() : TString()).Exists()) {
    TNodeListView::RefreshTree(refresh);
    if (SelectedNode()) {
      // Sent even when the selection is the same, because the folder's contents may have changed.
      NotifySelectionListeners(SelectedDirectory());
    }
    return;
  }
  mRefreshing = true;
  TDirectory replacement = RootDirectory();
  // Climbs to the nearest folder that still exists. If "/music/loops/new/" and "/music/loops/" are
  // gone, it stops at "/music/". Below two separators it gives up, and "/" and then the module's
  // folder are tried.
  while (SeparatorCount(replacement) >= 2 && !replacement.Exists()) {
    ParentDirectory(replacement);
  }
  if (!replacement.Exists()) {
    replacement = TDirectory(TString(u"/"));
  }
  if (!replacement.Exists()) {
    replacement = ModuleDirectory();
  }
  const TPtr<TNodeListPreset> fallback = new TNodeListPreset(nullptr, replacement.Path());
  if (!ApplyPreset(*fallback)) {
    // The last resort is a root with an empty folder, so that the list still has a root node.
    SetRootNode(new TDirectoryRootNode(TDirectory()));
  }
  mRefreshing = false;
}

void TDirectoryListView::OnSelectionChanged() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TNodeListViewNode* node = SelectedNode();
  // A cleared selection is not passed on: listeners and mPreset keep the last folder.
  if (!node) {
    return;
  }
  // A listener may release the list; this reference keeps it alive to the end of the method.
  const TPtr<TView> keep = this;
  const TDirectory folder = SelectedDirectory();
  NotifySelectionListeners(folder);
  if (mPreset) {
    mPreset->mSelectedNodeName.SetValue(folder.Path());
  }
  // The cheap answer may have been stale: the expander goes once the folder is looked at.
  if (TDirectoryNode* directory = dynamic_cast<TDirectoryNode*>(SelectedNode());
      directory && directory->IsFolded() && directory->HasChildren() && directory->RecheckSubFolders()) {
    Invalidate();
  }
}

void TDirectoryListView::OnRowActivated(int row, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Row 0 is the root, and activating it goes one folder up. For other rows the selected node
  // becomes the root, whatever row was passed.
  if (row != 0) {
    SetSelectedAsRoot();
  } else if (CanGoToParent()) {
    GoToParent();
  }
}

bool TDirectoryListView::CanGoToParent() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TDirectoryNode* root = mPreset ? dynamic_cast<const TDirectoryNode*>(mPreset->mTreeInfo.Root()) : nullptr;
  return root && SeparatorCount(root->Folder()) >= 2;
}

void TDirectoryListView::GoToParent() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mPreset) {
    return;
  }
  // Copied before ApplyPreset replaces the root in mPreset; the folder is needed afterwards to
  // select the row the user came from.
  const TDirectory former = FolderOfNode(mPreset->mTreeInfo.Root());
  TDirectory parent = former;
  ParentDirectory(parent);
  // From "/music/" (2) the way leads to "/"; from "/" (1) there is none. The comparison also stops
  // a folder whose parent is itself.
  if (SeparatorCount(former) < 2 || parent == former) {
    return;
  }
  const TPtr<TView> keep = this;
  const TPtr<TNodeListPreset> up = new TNodeListPreset(nullptr, parent.Path());
  if (!ApplyPreset(*up)) {
    return;
  }
  TNodeListView::RefreshTree(0);
  // The preset had no stored root, so the parent came out unfolded and its subfolders have rows. A
  // hidden folder is not listed; the first row then stays selected.
  if (TDirectoryNode* node = FindRowByPath(former)) {
    SetSelectedIndex(RowOfNode(node));
    CenterSelection();
    NotifySelectionListeners(former);
    mPreset->mSelectedNodeName.SetValue(former.Path());
  }
}

void TDirectoryListView::SetSelectedAsRoot() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TDirectoryNode* node = dynamic_cast<TDirectoryNode*>(SelectedNode());
  if (!node) {
    return;
  }
  const TPtr<TView> keep = this;
  // The preset's TPtr keeps the node alive while ApplyPreset replaces the tree it belongs to.
  const TPtr<TNodeListPreset> rooted = new TNodeListPreset(TPtr<TNodeListViewNode>(node), node->Folder().Path());
  if (ApplyPreset(*rooted)) {
    // The stored name (the folder's name) never matches the root's full path: the new root
    // came out folded.
    RootNode()->Unfold();
    // The rows have to be rebuilt after unfolding before a row is selected.
    TNodeListView::RefreshTree(0);
    SetSelectedIndex(0);
    SetFirstRow(0);
  }
}

void TDirectoryListView::ToggleSelectedFolded() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TNodeListViewNode* node = SelectedNode();
  if (!node) {
    return;
  }
  if (node->IsFolded()) {
    node->Unfold();
  } else {
    node->SetFolded(true);
  }
  TNodeListView::RefreshTree(0);
}

void TDirectoryListView::ShowSelectedInExplorer() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (SelectedNode()) {
    ShowInExplorer(SelectedDirectory(), TString());
  }
}

void TDirectoryListView::CreateDirectory() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (SelectedRows().size() == 1) {
    new TNewDirectoryDialog(Browser(), SelectedDirectory());
  }
}

void TDirectoryListView::RenameSelected() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TDiskBrowserListOwner* browser = Browser();
  if (browser) {
    browser->AbortPrehearing();
  }
  if (SelectedRows().size() != 1) {
    return;
  }
  // The root row renames its folder by its own name, like any other row.
  TDirectory folder = SelectedDirectory();
  TString name = folder.Path();
  // "/music/loops/" loses its last slash, and the backward search finds the one at index 6, so the
  // name is "loops". Of "/" nothing is left, and the method ends without a dialog.
  name.RemoveLast(TString(u"/"));
  name = name.SubString(name.FindChar(u'/', name.Length() - 1, true) + 1);
  if (name.IsEmpty()) {
    return;
  }
  // ParentDirectory changes the folder it is given, which is why folder is not const and the name
  // was taken out before.
  new TRenameDirOrFileDialog(browser, ParentDirectory(folder), name);
}

void TDirectoryListView::DeleteSelected() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TPtr<TView> keep = this;
  if (TDiskBrowserListOwner* browser = Browser()) {
    browser->AbortPrehearing();
  }
  if (SelectedRows().size() != 1) {
    return;
  }
  const TDirectory folder = SelectedDirectory();
  if (!CheckMovablePath(folder.Path())) {
    return;
  }
  // Inside a host the question's box is shown without a loop of its own, so that the host's call
  // returns while the user reads it; the folder goes when the answer comes.
  const TWeakPtr<TDirectoryListView> self(this);
  AskYesNoAsync(
      FormatWithString(
          ExpandProductPlaceholders(TString(u"Are you sure that you want to send '%s' to the Recycle Bin?")),
          folder.Path()),
      ExpandProductPlaceholders(TString(u"Confirm File Delete")), [self, folder](int answer) {
        TDirectoryListView* tree = self.Get();
        if (!tree || answer != 1) {
          return;
        }
        const TPtr<TView> keep = tree;
        if (!MoveToRecycleBin(folder.Path())) {
          ShowStatusMessage(
              FormatWithString(ExpandProductPlaceholders(TString(
                                   u"Failed to move the directory '%s' to the recycle bin (unknown error)!")),
                               folder.Path()),
              2);
        }
        // Runs after a failure too. If the root's own folder was deleted, RefreshTree moves up to
        // a parent that still exists.
        tree->RefreshTree(0);
      });
}

// ---- events

bool TDirectoryListView::OnKeyDown(const TKeyboardKey& key, int released, int repeat) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // False reports the key as not handled here, which leaves it to the browser.
  if (KeyGoesToBrowser(key, released, repeat)) {
    return false;
  }
  return TNodeListView::OnKeyDown(key, released, repeat);
}

// ---- the context menu

std::vector<TPtr<TMenuEntry>> TDirectoryListView::ContextMenuEntries() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TWeakPtr<TDirectoryListView> self(this);
  // Looks up the browser when an entry is chosen, not when the menu is built; the entries that use
  // it do nothing if there is none by then.
  const auto current = [] { return CurrentDiskBrowser(); };
  std::vector<TPtr<TMenuEntry>> entries;
  const TNodeListViewNode* selected = SelectedNode();
  // With nothing selected the entry reads "Expand" and is disabled below, as it is for a folder
  // without children.
  TPtr<TMenuEntry> fold = TMenuEntry::Named(selected && !selected->IsFolded() ? u"Collapse" : u"Expand", [self] {
    if (self) {
      self->ToggleSelectedFolded();
    }
  });
  fold->mIsEnabled = selected && selected->HasChildren();
  entries.push_back(fold);
  entries.push_back(TMenuEntry::Named(
      u"Create New...",
      [self] {
        if (self) {
          self->CreateDirectory();
        }
      },
      true));
  entries.push_back(TMenuEntry::Named(u"Rename...", [self] {
    if (self) {
      self->RenameSelected();
    }
  }));
  entries.push_back(TMenuEntry::Named(u"Delete...", [self] {
    if (self) {
      self->DeleteSelected();
    }
  }));
  if (mShowsExtraEntries) {
    entries.push_back(TMenuEntry::Named(
        u"Set as Root",
        [current] {
          if (TDiskBrowserListOwner* browser = current()) {
            browser->SelectCurrentDirectoryAsRoot();
          }
        },
        true));
    entries.push_back(TMenuEntry::Named(u"Go to Parent Directory", [current] {
      if (TDiskBrowserListOwner* browser = current()) {
        browser->SwitchToParentRoot();
      }
    }));
    // Builds both preset submenus. The entries' own lambdas capture by value, because they run
    // after this method has returned; index 0 to 3 is shown as "Preset 1" to "Preset 4".
    const auto presetMenu = [&](const char16_t* name, bool store) {
      TMenuEntry::TEntries presets;
      for (int index = 0; index < 4; ++index) {
        const TString label = FormatWithString(TString(u"Preset %s"), IntToString(index + 1));
        TPtr<TMenuEntry> made(new TMenuEntry([current, index, store] {
          if (TDiskBrowserListOwner* browser = current()) {
            // Both branches of the conditional must have type void, so the result of
            // RestoreFolderPreset is cast away.
            store ? browser->StoreFolderPreset(index) : static_cast<void>(browser->RestoreFolderPreset(index));
          }
        }));
        made->mName = ExpandProductPlaceholders(label);
        presets.push_back(made);
      }
      TPtr<TMenuEntry> menu(new TMenuEntry(presets));
      menu->mName = ExpandProductPlaceholders(TString(name));
      return menu;
    };
    TPtr<TMenuEntry> store = presetMenu(u"Store Preset", true);
    store->mBeginsGroup = true;
    entries.push_back(store);
    entries.push_back(presetMenu(u"Recall Preset", false));
  }
  entries.push_back(TMenuEntry::Named(
      u"Refresh",
      [current] {
        if (TDiskBrowserListOwner* browser = current()) {
          browser->Rescan(true);
        }
      },
      true));
  TPtr<TMenuEntry> reveal = TMenuEntry::Named(
      u"Reveal in %s...",
      [self] {
        if (self) {
          self->ShowSelectedInExplorer();
        }
      },
      true);
  // The "%s" in the name is filled in after the entry is made, with the file manager's name.
  reveal->mName = FormatWithString(reveal->mName, FileManagerName());
  entries.push_back(reveal);
  return entries;
}

void TDirectoryListView::ShowContextMenu(const TPointT<int>& point) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  new TContextMenu(this, TString(u"Disk Browser Directories"), ContextMenuEntries(), point, true);
}
