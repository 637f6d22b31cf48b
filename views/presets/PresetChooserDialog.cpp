/*
 * Runs the preset browser window: a folder tree on the left, the presets of the selected folder on
 * the right and, where the preset node asks for it, a description column with an auto-close
 * switch. Data flows one way: the preset node's factory and user lists become index-carrying
 * entries, the folder nodes split them by path, and a folder selection rebuilds the preset list
 * from its node's entries. Activating a row hands the entry's index back to the preset node. A
 * change of the chooser's preset list rebuilds both lists while keeping folding and folder
 * selection. The dialog owns placement, stored size and key input, and takes its content out of
 * the window when it closes.
 */
#include "views/presets/PresetChooserDialog.h"

#include "app/application/Application.h"
#include "app/application/MenuEntry.h"
#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/bitmaps/BitmapCache.h"
#include "app/graphics/text/TextFitting.h"
#include "app/keyboard/KeyboardKey.h"
#include "app/windows/WindowImpl.h"
#include "base/desktop/Shell.h"
#include "base/files/Path.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadManager.h"
#include "gui/core/BaseViewsPrefs.h"
#include "gui/core/MainFrameView.h"
#include "gui/core/windows/ViewWindow.h"
#include "gui/skin/DrawingRoutines.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/menus/ContextMenu.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/values/SwitchButton.h"
#include "gui/windows/chrome/WindowChrome.h"
#include "model/devices/PresetDocumentNode.h"

#include <algorithm>

namespace {

// Compared with the library node's name when the preset list is filled: presets without a file are
// listed just under the library of this name.
const char16_t kPresetDialogFactoryLibrary[] = u"Bundled Content";
const char16_t kPresetDialogUserLibrary[] = u"User Library";
const char16_t kPresetDialogInitName[] = u"Init";
const char16_t kPresetDialogMenuName[] = u"Preset Browser";
// The file manager shows a file selected where the session bus offers it, else its folder.
const char16_t kPresetDialogFileManager[] = u"File Manager";
constexpr int kPresetDialogCloseWidth = 56;
constexpr int kPresetDialogTitleHeight = 18;
constexpr int kPresetDialogFontRole = 0;
// The toolkit's key code of Escape, as the dialog frames read it.
constexpr int kPresetDialogKeyEscape = 91;

// Null while there is no bitmap cache, so a node's icon can be null too.
TBitmap* PresetDialogBitmap(const char16_t* file) {
  TBitmapCache* cache = TBitmapCache::Instance();
  return cache ? cache->GetRecolorableBitmap<TPresetChooserDialogMainFrameView, 0>(TString(file)) : nullptr;
}

// Equality without regard to case: with equal lengths, a prefix match covers the whole string.
bool PresetDialogSamePath(const TString& a, const TString& b) {
  return a.Length() == b.Length() && a.StartsWithNoCase(b);
}

// The %s has to survive the placeholder expansion, since the file manager's name is put in
// afterwards.
TString PresetDialogRevealText() {
  TString text = ExpandProductPlaceholders(u"Reveal in %s...");
  text.ReplaceFirst(TString(u"%s"), TString(kPresetDialogFileManager));
  return text;
}

// The description's lines, one below the other.
class TPresetDialogDescriptionView : public TView {
public:
  // Keeps the pointer, not a copy: the string must outlive the view, and whoever changes it has to
  // invalidate the view.
  explicit TPresetDialogDescriptionView(const TString* text) : mText(text) {}
  void Draw(TSurface& port) override {
    const TSkinColors* colours = TSkinColors::Instance();
    if (!colours) {
      return;
    }
    const TRectT<int> area = AbsoluteRect();
    int top = area.mY + 2;
    for (const TString& line : mText->SplitAtChar(u'\n')) {
      // Lines are not wrapped. Each one takes a 14 pixel row and is shortened to the view's width
      // less 2 pixels on both sides.
      DrawTextInRect(port, {area.mX + 2, top, area.mWidth - 4, 14},
                     AbbreviateTextToWidth(line, area.mWidth - 4, kPresetDialogFontRole), 0,
                     colours->mValueBox_Font.Value(), kPresetDialogFontRole);
      top += 14;
    }
  }

private:
  const TString* mText;
};

}  // namespace

using TFrame = TPresetChooserDialogMainFrameView;

// ---- tree nodes

TFrame::TFolderRootNode::TFolderRootNode(TPresetChooserView* chooser)
    : TNodeListViewNode(TString(u"Preset Folders Root")), mChooser(chooser) {}

// Builds the top level from the preset node's current state. Without a chooser or preset node the
// tree stays empty.
void TFrame::TFolderRootNode::Populate() {
  DetachChildren();
  TPresetDocumentNode* node = mChooser ? mChooser->PresetNode() : nullptr;
  if (!node) {
    return;
  }
  const std::vector<TPresetEntry> factory = MakePresetEntries(node->FactoryPresets(), 0);
  for (const TPresetFolder& folder : node->PresetFolderNames()) {
    // A preset folder whose library has no factory entry gets no row.
    const bool holdsPresets = std::any_of(factory.begin(), factory.end(),
                                          [&folder](const TPresetEntry& e) { return e.mLibrary == folder.library; });
    if (holdsPresets) {
      // The node receives the factory entries of every library, not just its own. Its folder path
      // sorts them out later, when they are grouped by folder.
      TPtr<TNodeListViewNode> library(new TFolderNode(folder.library, folder.folder, factory, TFolderNode::kFactoryLibrary));
      AddChild(library)->Unfold();
    }
  }
  // User entries are numbered on from the factory ones, because one index addresses both lists in
  // the preset node. With 3 factory presets the user entries start at 3.
  const std::vector<TPresetEntry> user = MakePresetEntries(node->UserPresets(), static_cast<int>(factory.size()));
  if (!user.empty()) {
    TPtr<TNodeListViewNode> library(
        new TFolderNode(TString(kPresetDialogUserLibrary), node->PresetFolderName(), user, TFolderNode::kUserLibrary));
    AddChild(library)->Unfold();
  }
}

TFrame::TFolderNode::TFolderNode(const TString& name, const TDirectory& folder, std::vector<TPresetEntry> entries,
                                 TKind kind)
    : TNodeListViewNode(name), mFolder(folder), mEntries(std::move(entries)), mKind(kind) {}

// Library rows report children even when they hold no subfolder. A subfolder does so if one of its
// entries lies deeper than itself: for /P/Bass, an entry in /P/Bass/Sub counts, while one directly
// in /P/Bass has a directory of equal length and does not.
bool TFrame::TFolderNode::HasChildren() const {
  if (mKind != kSubFolder) {
    return true;
  }
  return std::any_of(mEntries.begin(), mEntries.end(), [this](const TPresetEntry& entry) {
    const TString folder = ExtractDirectory(entry.mPath).Path();
    return folder.StartsWithNoCase(mFolder.Path()) && folder.Length() > mFolder.Path().Length();
  });
}

// Each subfolder node gets just its group's entries, so the set shrinks with every level down.
// Presets lying directly in this folder make no node here; they appear in the preset list.
void TFrame::TFolderNode::Populate() {
  DetachChildren();
  for (const TPresetFolderGroup& group : GroupPresetEntriesByFolder(mFolder.Path(), mEntries).mGroups) {
    TDirectory sub = mFolder;
    sub.Append(group.mName);
    AddChild(TPtr<TNodeListViewNode>(new TFolderNode(group.mName, sub, group.mEntries, kSubFolder)));
  }
}

TBitmap* TFrame::TFolderNode::Icon() const {
  switch (mKind) {
    case kFactoryLibrary:
      return PresetDialogBitmap(u"Icons/Browser_Library.bmp");
    case kUserLibrary:
      return PresetDialogBitmap(u"Icons/Browser_UserLibrary.bmp");
    default:
      return PresetDialogBitmap(IsFolded() ? u"Icons/Folder_closed.bmp" : u"Icons/Folder_open.bmp");
  }
}

TFrame::TPresetNode::TPresetNode(const TPresetEntry& entry) : TNodeListViewNode(entry.mName), mEntry(entry) {}

TFrame::TPresetRootNode::TPresetRootNode(TFolderNode* folder)
    : TNodeListViewNode(TString(u"Presets Root")), mFolder(folder) {}

bool TFrame::TPresetRootNode::HasChildren() const { return mFolder && !mFolder->Entries().empty(); }

// Flattens the folder's subfolders into one list in a fixed order: presets without a file, then
// the subfolders' presets group by group, then the folder's own files. A bundled library with
// Init, Bass/A, Bass/B and Lead lists them in just that order.
void TFrame::TPresetRootNode::Populate() {
  DetachChildren();
  TFolderNode* folder = mFolder.Get();
  if (!folder) {
    return;
  }
  const TGroupedPresetEntries grouped = GroupPresetEntriesByFolder(folder->Folder().Path(), folder->Entries());
  // Entries without a path belong to no folder on disk, so the library's name decides where they
  // show. Elsewhere they are passed over, here and in the last loop.
  if (folder->Name() == kPresetDialogFactoryLibrary) {
    for (const TPresetEntry& entry : grouped.mDirect) {
      if (entry.mPath.IsEmpty()) {
        AddChild(TPtr<TNodeListViewNode>(new TPresetNode(entry)));
      }
    }
  }
  for (const TPresetFolderGroup& group : grouped.mGroups) {
    for (const TPresetEntry& entry : group.mEntries) {
      AddChild(TPtr<TNodeListViewNode>(new TPresetNode(entry)));
    }
  }
  for (const TPresetEntry& entry : grouped.mDirect) {
    if (!entry.mPath.IsEmpty()) {
      AddChild(TPtr<TNodeListViewNode>(new TPresetNode(entry)));
    }
  }
}

// ---- the lists

TFrame::TFolderNodeListView::TFolderNodeListView(TFrame* frame) : mFrame(frame) {
  // The root is just a container. With its row hidden, the libraries at depth 1 are the topmost
  // rows, which SelectCurrentPreset relies on.
  mShowRoot = false;
  SetRowHeight(kRowHeight);
}

bool TFrame::TFolderNodeListView::OnRightButtonUp(int x, int y, int modifiers) {
  TFrame* frame = mFrame.Get();
  // The menu acts on the selected folder, so without a selection the click goes to the base class.
  if (!frame || !frame->SelectedFolder()) {
    return TNodeListView::OnRightButtonUp(x, y, modifiers);
  }
  // The menu window lives until it closes.
  new TContextMenu(this, TString(kPresetDialogMenuName), frame->FolderMenuEntries(), MouseWindowPosition(), true);
  return true;
}

TFrame::TPresetNodeListView::TPresetNodeListView(TFrame* frame)
    : mFrame(frame), mTick(new TRecolorableBitmap(TString(u"Icons/SwitchOn.bmp"))) {
  mShowRoot = false;
  SetRowHeight(kRowHeight);
}

// The tick marks the preset that the node has loaded, which need not be the row selected in the
// list. The entry's index is compared, so the indices must follow the node's own numbering.
bool TFrame::TPresetNodeListView::IsTickedRow(int row) const {
  const auto* preset = dynamic_cast<const TPresetNode*>(NodeOfRow(row));
  TFrame* frame = mFrame.Get();
  return preset && frame && frame->Node() && preset->Entry().mIndex == frame->Node()->SelectedPresetIndex();
}

// Splits a preset's path below the selected folder into the pieces of its row. If
// Bass/Sub/Deep.ext remains, the parts are "Bass - ", "Sub - " and "Deep"; DrawNodeText dims those
// before the last.
std::vector<TString> TFrame::TPresetNodeListView::RowTextParts(int row) const {
  const auto* preset = dynamic_cast<const TPresetNode*>(NodeOfRow(row));
  TFrame* frame = mFrame.Get();
  if (!preset) {
    return {};
  }
  const TPresetEntry& entry = preset->Entry();
  if (entry.mPath.IsEmpty()) {
    return {entry.mName};
  }
  TString relative = entry.mPath;
  // Without a selected folder the full path is split instead.
  if (TFolderNode* folder = frame ? frame->SelectedFolder() : nullptr) {
    relative.ReplaceFirst(folder->Folder().Path(), TString());
  }
  relative = RemoveFileExtension(relative);
  std::vector<TString> parts;
  const TStringDeque split = relative.SplitAtChar(u'/');
  for (size_t i = 0; i < split.size(); ++i) {
    parts.push_back(i + 1 < split.size() ? split[i] + TString(u" - ") : split[i]);
  }
  return parts;
}

// Draws from left to right with a shrinking budget: x moves on and left goes down by what each
// piece used. In a width of 120, a tick 10 wide leaves 108, and a first part 40 wide leaves 68 for
// the rest. Once nothing is left, the remaining parts are dropped.
void TFrame::TPresetNodeListView::DrawNodeText(TSurface& port, const TPointT<int>& position, int width, int row,
                                               const TColor& colour, const TColor& backColour, int fontRole) {
  int x = position.mX;
  int left = width;
  const bool selectedRow = row == SelectedIndex();
  if (IsTickedRow(row)) {
    TColor tickColour = colour;
    if (!selectedRow) {
      if (const TSkinColors* colours = TSkinColors::Instance()) {
        tickColour = colours->mValueBox_Font.Value();
      }
    }
    // One tick bitmap serves all rows, so its colour has to be set again before each drawing.
    mTick->SetRecolor(true, tickColour, TColor(0, 0, 0));
    const TPointT<int> size = mTick->Size();
    mTick->Draw(port, {x, position.mY + (RowHeight() - size.mY) / 2}, 1.0f);
    x += size.mX + 2;
    left -= size.mX + 2;
  }
  const std::vector<TString> parts = RowTextParts(row);
  for (size_t i = 0; i < parts.size() && left > 0; ++i) {
    TColor partColour = colour;
    // The folder parts are blended with the background so that the preset's name stands out. A
    // selected row keeps the full colour throughout.
    if (i + 1 < parts.size() && !selectedRow) {
      partColour.Blend(backColour, 0.75f);
    }
    const TString text = AbbreviateTextToWidth(parts[i], left, fontRole);
    DrawTextInRect(port, {x, position.mY, left, RowHeight()}, text, 0, partColour, fontRole);
    // Measures the shortened text, not the full part, so the next piece starts right behind what
    // was drawn.
    const int used = StaticTextWidth(text, fontRole);
    x += used;
    left -= used;
  }
}

void TFrame::TPresetNodeListView::OnRowActivated(int row, int) {
  TFrame* frame = mFrame.Get();
  if (const auto* preset = dynamic_cast<const TPresetNode*>(NodeOfRow(row)); preset && frame) {
    frame->ActivatePreset(preset->Entry());
  }
}

bool TFrame::TPresetNodeListView::OnRightButtonUp(int x, int y, int modifiers) {
  TFrame* frame = mFrame.Get();
  if (!frame || !frame->SelectedPreset()) {
    return TNodeListView::OnRightButtonUp(x, y, modifiers);
  }
  new TContextMenu(this, TString(kPresetDialogMenuName), frame->PresetMenuEntries(), MouseWindowPosition(), true);
  return true;
}

// ---- the content

TFrame::TPresetChooserDialogMainFrameView(TPresetChooserDialog* dialog, TPresetChooserView* chooser)
    : mDialog(dialog), mChooser(chooser) {
  // Both lists must exist before the size is set, since OnResized uses them unchecked.
  mFolderTree = new TFolderNodeListView(this);
  mPresetList = new TPresetNodeListView(this);
  InsertChild(mFolderTree.Get(), ChildCount());
  InsertChild(mPresetList.Get(), ChildCount());
  int width = kMargin + kFolderWidth + kSpacing + kPresetWidth + kMargin;
  // The description column exists just for nodes that ask for it. Later code tests mTitle to learn
  // whether the column is there, so its views are created together.
  if (Node() && Node()->UsesPresetChooserDialog()) {
    mTitle = new TBackgroundView(2);
    mDescription = new TPresetDialogDescriptionView(&mDescriptionText);
    TBaseViewsPrefs* prefs = TBaseViewsPrefs::Instance();
    // Without preferences there is no value to bind the switch to, so it is left out and OnResized
    // moves the label to the column's left edge.
    if (prefs) {
      mAutoClose = new TSwitchButton<bool>(&prefs->mPresetChooserDialogAutoClose, 5);
      mAutoClose->SetSize(kButtonRowHeight, kButtonRowHeight);
      mAutoClose->SetTooltip(ExpandProductPlaceholders(u"Auto-close the dialog after loading a presets."));
      InsertChild(mAutoClose.Get(), ChildCount());
    }
    mAutoCloseLabel = new TBackgroundView(0);
    mAutoCloseLabel->SetText(ExpandProductPlaceholders(u"Auto-Close"));
    mCloseButton = new TButton();
    mCloseButton->SetText(ExpandProductPlaceholders(u"Close"));
    mCloseButton->SetSize(kPresetDialogCloseWidth, kButtonRowHeight);
    mCloseButton->mLeftClickAction = [this] { CloseDialog(); };
    for (TView* view : std::initializer_list<TView*>{mTitle.Get(), mDescription.Get(), mAutoCloseLabel.Get(),
                                                     mCloseButton.Get()}) {
      InsertChild(view, ChildCount());
    }
    width += kSpacing + kDescriptionWidth;
  }
  // This size is also the smallest the dialog allows: stored sizes are raised to it and the native
  // window's minimum is derived from it.
  mInitialSize = {width, kMargin + kListHeight + kMargin};
  SetSize(mInitialSize.mX, mInitialSize.mY);

  // Connected before the first folder is selected, because that selection fills the preset list
  // through RebuildPresetList. The destructor removes the same three connections, so one added
  // here needs its counterpart there.
  mPresetList->SelectionNotifier().AddDidChangeNotifier<&TFrame::UpdateDescription>(this);
  mFolderTree->SelectionNotifier().AddDidChangeNotifier<&TFrame::RebuildPresetList>(this);
  mChooser->PresetListEvent().AddDidChangeNotifier<&TFrame::RebuildFolderTreeAndPresetList>(this);

  RebuildFolderTree();
  UpdateDescription();
  // The starting folder is that of the current preset, else the user library, else the first row.
  // The user library has no row while it is empty.
  if (!SelectCurrentPreset()) {
    for (int row = 0; row < mFolderTree->ItemCount(); ++row) {
      const auto* folder = dynamic_cast<const TFolderNode*>(mFolderTree->NodeOfRow(row));
      if (folder && folder->Kind() == TFolderNode::kUserLibrary) {
        mFolderTree->SetSelectedIndex(row);
        break;
      }
    }
    if (mFolderTree->SelectedIndex() < 0 && mFolderTree->ItemCount() > 0) {
      mFolderTree->SetSelectedIndex(0);
    }
  }
}

TFrame::~TPresetChooserDialogMainFrameView() {
  mPresetList->SelectionNotifier().RemoveDidChangeNotifier<&TFrame::UpdateDescription>(this);
  mFolderTree->SelectionNotifier().RemoveDidChangeNotifier<&TFrame::RebuildPresetList>(this);
  mChooser->PresetListEvent().RemoveDidChangeNotifier<&TFrame::RebuildFolderTreeAndPresetList>(this);
}

// Looked up anew on each call and null without a chooser or its preset node, so callers check the
// result.
TPresetDocumentNode* TFrame::Node() const { return mChooser ? mChooser->PresetNode() : nullptr; }

void TFrame::OnResized() {
  TView::OnResized();
  const int height = Height() - 2 * kMargin;
  // The space the two lists cannot use: both margins and one gap, or two gaps and the description
  // column when that is present.
  const int fixed = 2 * kMargin + (mTitle ? 2 * kSpacing + kDescriptionWidth : kSpacing);
  const int lists = std::max(0, Width() - fixed);
  // Keeps the default proportion of the lists. Multiplying first avoids losing the ratio to
  // integer division, and the preset list takes the remainder, so no pixel is left over. At a
  // ratio of 1 to 2, a width of 301 splits into 100 and 201.
  const int folderWidth = lists * kFolderWidth / (kFolderWidth + kPresetWidth);
  mFolderTree->SetPosition(kMargin, kMargin);
  mFolderTree->SetSize(folderWidth, height);
  mPresetList->SetPosition(kMargin + folderWidth + kSpacing, kMargin);
  mPresetList->SetSize(lists - folderWidth, height);
  if (!mTitle) {
    return;
  }
  const int left = Width() - kMargin - kDescriptionWidth;
  mTitle->SetPosition(left, kMargin);
  mTitle->SetSize(kDescriptionWidth, kPresetDialogTitleHeight);
  const int rowTop = Height() - kMargin - kButtonRowHeight;
  mDescription->SetPosition(left, kMargin + kPresetDialogTitleHeight + 2);
  // Ends one gap above the button row; a window too low for that gives height 0 instead of a
  // negative one.
  mDescription->SetSize(kDescriptionWidth, std::max(0, rowTop - kSpacing - mDescription->Position().mY));
  int x = left;
  if (mAutoClose) {
    mAutoClose->SetPosition(x, rowTop);
    x += kButtonRowHeight + kSpacing;
  }
  mAutoCloseLabel->SetPosition(x, rowTop);
  mAutoCloseLabel->SetSize(std::max(0, Width() - kMargin - kPresetDialogCloseWidth - kSpacing - x), kButtonRowHeight);
  mCloseButton->SetPosition(Width() - kMargin - kPresetDialogCloseWidth, rowTop);
}

TFrame::TFolderNode* TFrame::SelectedFolder() const {
  return dynamic_cast<TFolderNode*>(mFolderTree->SelectedNode());
}

TFrame::TPresetNode* TFrame::SelectedPreset() const {
  return dynamic_cast<TPresetNode*>(mPresetList->SelectedNode());
}

void TFrame::CloseDialog() {
  // Does nothing once the dialog is gone or no longer open, so Escape, the button and auto-close
  // can all call it.
  if (TPresetChooserDialog* dialog = mDialog.Get(); dialog && dialog->IsOpen()) {
    dialog->RequestClose();
  }
}

void TFrame::RebuildFolderTreeAndPresetList() {
  RebuildFolderTree();
  RebuildPresetList();
}

void TFrame::RebuildFolderTree() {
  // The old root is held past SetRootNode, because its folding state is still to be copied to the
  // new tree.
  const TPtr<TNodeListViewNode> old(mFolderTree->RootNode());
  const TFolderNode* selected = SelectedFolder();
  // Taken as a string before the swap, since the selected node belongs to the tree being replaced.
  // The folder is found again by path because its node is a new object.
  const TString path = selected ? selected->Folder().Path() : TString();
  const TPtr<TNodeListViewNode> root(new TFolderRootNode(mChooser.Get()));
  mFolderTree->SetRootNode(root.Get());
  if (!old) {
    mFolderTree->ClearSelection();
    return;
  }
  TNodeListViewNode::CopyExpansionState(root.Get(), old.Get());
  // Rows follow the folding state, so they are rebuilt after the copy and before the search for
  // the old selection.
  mFolderTree->RebuildRows();
  if (path.IsEmpty()) {
    return;
  }
  // If the folder no longer has a row, nothing is selected here.
  for (int row = 0; row < mFolderTree->ItemCount(); ++row) {
    const auto* folder = dynamic_cast<const TFolderNode*>(mFolderTree->NodeOfRow(row));
    if (folder && PresetDialogSamePath(folder->Folder().Path(), path)) {
      mFolderTree->SetSelectedIndex(row);
      mFolderTree->ScrollToSelection();
      break;
    }
  }
}

// Works without a selected folder as well: the root then adds no children and the list is empty.
void TFrame::RebuildPresetList() {
  const TPtr<TNodeListViewNode> root(new TPresetRootNode(SelectedFolder()));
  mPresetList->SetRootNode(root.Get());
  if (mPresetList->ItemCount() > 0) {
    mPresetList->ScrollToRow(0);
  }
  mPresetList->ClearSelection();
  // With the selection cleared, the column falls back to "No preset selected."
  UpdateDescription();
}

// Fills the title and text from the selected preset. The title is the file's base name, or the
// entry's name if it has no file. A preset without comments gets a standard sentence, with one of
// its own for Init.
void TFrame::UpdateDescription() {
  if (!mTitle) {
    return;
  }
  const TPresetNode* preset = SelectedPreset();
  TPresetDocumentNode* node = Node();
  if (!preset || !node) {
    mTitleText = ExpandProductPlaceholders(u"No preset selected.");
    mDescriptionText = TString();
  } else {
    const TPresetEntry& entry = preset->Entry();
    mTitleText = entry.mPath.IsEmpty() ? entry.mName
                                       : ExtractFileBaseNameForPatterns(entry.mPath, node->PresetFileExtensions());
    const TStringDeque lines = node->PresetCommentsAt(entry.mIndex);
    if (lines.empty()) {
      mDescriptionText = ExpandProductPlaceholders(
          entry.mName == kPresetDialogInitName ? u"Reset everything to default." : u"No description available.");
    } else {
      // Joined with line breaks between the lines and none at the end: "a" and "b" become "a\nb",
      // which the description view splits again when it draws.
      mDescriptionText = TString();
      for (size_t i = 0; i < lines.size(); ++i) {
        mDescriptionText += (i ? TString(u"\n") : TString()) + lines[i];
      }
    }
  }
  mTitle->SetText(mTitleText);
  // The view reads mDescriptionText through its pointer, so a repaint is enough to show the new
  // text.
  mDescription->Invalidate();
}

// Returns false when no preset path is known, which lets the constructor choose a default folder.
// True means that there is a path, not that a row was found for it.
bool TFrame::SelectCurrentPreset() {
  TPresetDocumentNode* node = Node();
  const TString path = node ? node->GetSelectedPresetPath() : TString();
  if (path.IsEmpty()) {
    return false;
  }
  const TString folder = ExtractDirectory(path).Path();
  int taken = -1;
  for (int row = 0; row < mFolderTree->ItemCount(); ++row) {
    const auto* candidate = dynamic_cast<const TFolderNode*>(mFolderTree->NodeOfRow(row));
    if (!candidate) {
      continue;
    }
    const TString& rowPath = candidate->Folder().Path();
    if (PresetDialogSamePath(rowPath, folder)) {
      taken = row;
      break;
    }
    // The preset's own folder may have no row, for instance inside a folded parent. The last row
    // whose path is a prefix is then kept: for /P/Bass/Sub, the row /P is taken first and /P/Bass
    // replaces it. An exact match ends the search.
    if (folder.StartsWithNoCase(rowPath) && folder.Length() > rowPath.Length()) {
      taken = row;
    }
  }
  if (taken >= 0) {
    // This selection refills the preset list through the change notifier, so the loop below
    // already searches the new folder's presets.
    mFolderTree->SetSelectedIndex(taken);
    for (int row = 0; row < mPresetList->ItemCount(); ++row) {
      const auto* preset = dynamic_cast<const TPresetNode*>(mPresetList->NodeOfRow(row));
      if (preset && preset->Entry().mPath == path) {
        mPresetList->SetSelectedIndex(row);
        mPresetList->ScrollToSelection();
        break;
      }
    }
    return true;
  }
  // No folder row encloses the path, so the library's name has to do. The node cannot be null
  // here, as that would have left the path empty and returned above.
  const TString library = node->GetSelectedPresetLibrary();
  for (int row = 0; row < mFolderTree->ItemCount(); ++row) {
    const TNodeListViewNode* candidate = mFolderTree->NodeOfRow(row);
    if (candidate && candidate->Depth() == 1 && candidate->Name() == library) {
      mFolderTree->SetSelectedIndex(row);
    }
  }
  return true;
}

void TFrame::ActivatePreset(const TPresetEntry& entry) {
  TPresetChooserView* chooser = mChooser.Get();
  TPresetDocumentNode* node = Node();
  if (!chooser || !node) {
    return;
  }
  // Loading a preset or closing the dialog can release the frame, so this reference keeps it alive
  // until the method ends.
  const TPtr<TFrame> keep(this);
  {
    // The inner block ends the chooser's action before the dialog is asked to close.
    const TPresetChooserView::TPresetActionGuard guard(*chooser);
    node->ApplyPreset(entry.mIndex);
  }
  const TBaseViewsPrefs* prefs = TBaseViewsPrefs::Instance();
  // Missing preferences count as auto-close being on.
  if (!prefs || prefs->mPresetChooserDialogAutoClose.Value()) {
    CloseDialog();
  } else {
    // The dialog stays open, so the list is repainted to move the tick to the preset just loaded.
    mPresetList->Invalidate();
  }
}

// Decides whether Delete and Rename are enabled. A preset counts as the user's if its directory
// starts with the user preset folder, at any depth: with /U as that folder, /U/Bass/X does. An
// empty user folder is ruled out first, because an empty prefix would match any path.
bool TFrame::IsUserPreset(const TPresetEntry& entry) const {
  TPresetDocumentNode* node = Node();
  if (!node || entry.mPath.IsEmpty()) {
    return false;
  }
  const TString folder = ExtractDirectory(entry.mPath).Path();
  const TString user = node->PresetFolderName().Path();
  return !user.IsEmpty() && folder.StartsWithNoCase(user);
}

void TFrame::DeletePresetAt(const TPresetEntry& entry) {
  if (TPresetChooserView* chooser = mChooser.Get(); chooser && Node()) {
    const TPtr<TFrame> keep(this);
    // Declared after keep and therefore destroyed before it, so the guard ends while the frame is
    // still held.
    const TPresetChooserView::TPresetActionGuard guard(*chooser);
    Node()->DeletePreset(entry.mIndex, true);
  }
}

void TFrame::RenamePresetAt(const TPresetEntry& entry) {
  if (TPresetChooserView* chooser = mChooser.Get()) {
    const TPtr<TFrame> keep(this);
    // Renaming goes through the chooser rather than straight to the preset node as deleting does.
    chooser->RenamePresetAt(entry.mIndex, entry.mPath);
  }
}

std::vector<TPtr<TMenuEntry>> TFrame::FolderMenuEntries() {
  const TFolderNode* folder = SelectedFolder();
  if (!folder) {
    return {};
  }
  // Copied into the action, because a rebuild of the tree can replace the folder node while the
  // menu is open.
  const TDirectory path = folder->Folder();
  std::vector<TPtr<TMenuEntry>> entries;
  TPtr<TMenuEntry> reveal(new TMenuEntry([path] { ShowInExplorer(path, TString()); }));
  reveal->mName = PresetDialogRevealText();
  entries.push_back(reveal);
  return entries;
}

std::vector<TPtr<TMenuEntry>> TFrame::PresetMenuEntries() {
  const TPresetNode* preset = SelectedPreset();
  if (!preset) {
    return {};
  }
  // The actions carry their own copy of the entry, and the ones that need the frame hold it
  // weakly: the menu can outlive both the list's nodes and the dialog. An action whose frame is
  // gone does nothing.
  const TPresetEntry entry = preset->Entry();
  const TWeakPtr<TFrame> weakThis(this);
  std::vector<TPtr<TMenuEntry>> entries;
  TPtr<TMenuEntry> reveal(new TMenuEntry([entry] {
    if (!entry.mPath.IsEmpty()) {
      ShowInExplorer(ExtractDirectory(entry.mPath), ExtractFileName(entry.mPath));
    }
  }));
  reveal->mName = PresetDialogRevealText();
  // A preset without a file has nothing to reveal, so its menu item is disabled.
  reveal->mIsEnabled = !entry.mPath.IsEmpty();
  entries.push_back(reveal);
  const bool user = IsUserPreset(entry);
  TPtr<TMenuEntry> remove(new TMenuEntry([weakThis, entry] {
    if (TFrame* frame = weakThis.Get()) {
      frame->DeletePresetAt(entry);
    }
  }));
  remove->mName = ExpandProductPlaceholders(u"Delete");
  remove->mBeginsGroup = true;
  remove->mIsEnabled = user;
  entries.push_back(remove);
  TPtr<TMenuEntry> rename(new TMenuEntry([weakThis, entry] {
    if (TFrame* frame = weakThis.Get()) {
      frame->RenamePresetAt(entry);
    }
  }));
  rename->mName = ExpandProductPlaceholders(u"Rename...");
  rename->mIsEnabled = user;
  entries.push_back(rename);
  return entries;
}

// Escape in any form is consumed, but it closes the dialog just on a first press without
// modifiers; its release and repeats must not reach the main window. Other keys go to the main
// frame, so its key bindings work while the dialog has the focus. Without a main frame they are
// reported as unhandled.
bool TFrame::HandleKey(const TKeyboardKey& key, int released, int repeat) {
  if (key.KeyCode() == kPresetDialogKeyEscape) {
    if (key.Modifiers() == 0 && released == 0 && repeat == 0) {
      CloseDialog();
    }
    return true;
  }
  TApplication* application = GetApplication();
  auto* main = application ? dynamic_cast<TViewWindow*>(application->MainWindow()) : nullptr;
  TMainFrameView* frame = main ? main->MainFrameView() : nullptr;
  return frame && frame->OnKeyDown(key, released, repeat);
}

// ---- the window

TPresetChooserDialog::TPresetChooserDialog(TPresetChooserView* chooser)
    : TDialog(chooser->Window(), kPlainDialog, TWindowCaption::kCloseButton, true) {
  mContent = new TPresetChooserDialogMainFrameView(this, chooser);
  TDialogBackgroundView* background = Frame()->Background();
  // The content is entered twice, as a child and as the background's content view; OnClosed undoes
  // both.
  background->InsertChild(mContent.Get(), 0);
  background->SetContentView(mContent.Get());
  mKeyHandler = [this](const TKeyboardKey& key, int released, int repeat) {
    // OnClosed clears mContent, and keys that arrive after that are left unhandled.
    return mContent && mContent->HandleKey(key, released, repeat);
  };
  const TPointT<int> initial = mContent->InitialSize();
  const TBaseViewsPrefs* prefs = TBaseViewsPrefs::Instance();
  // This is the size of the content, not of the window; LayoutForContent derives the window size
  // from it.
  const TPointT<int> size = RestoredSize(prefs ? prefs->mPresetChooserDialogSize.Value() : initial, initial);
  mContent->SetSize(size.mX, size.mY);
  const TPointT<int> windowSize =
      Frame()->LayoutForContent(chooser->PresetMenuTitle(), size);
  if (TWindowImpl* native = NativeWindow()) {
    native->SetMinimumSize(Frame()->ContentToWindowSize(initial));
    native->SetResizable(true);
    native->UpdateStyle(true);
  }
  // Below the chooser, its corner one pixel up and left.
  const TRectT<int> rect = chooser->AbsoluteRect();
  // With a chooser at x 100 and y 40, 20 high, the corner is (99, 59). These are window
  // coordinates, so they are converted to screen coordinates before the native window is placed.
  TPointT<int> corner{rect.mX - 1, rect.mY + rect.mHeight - 1};
  if (TWindow* window = chooser->Window()) {
    corner = window->WindowToScreen(corner);
  }
  if (TWindowImpl* native = NativeWindow()) {
    native->SetPositionAndSize(corner, windowSize);
  }
  // Shown last, so the window appears with its final size, limits and position.
  Show(false, true);
}

void TPresetChooserView::OpenPresetChooserDialog() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // One browser per instance: the open one goes first.
  if (TPresetChooserDialog* open = TPresetChooserDialog::Instance(); open && open->IsOpen()) {
    open->RequestClose();
  }
  // The window lives until it closes.
  new TPresetChooserDialog(this);
}

// Each axis is raised on its own: a stored 300 by 900 with an initial 500 by 400 gives 500 by 900.
TPointT<int> TPresetChooserDialog::RestoredSize(const TPointT<int>& stored, const TPointT<int>& initial) {
  return {std::max(stored.mX, initial.mX), std::max(stored.mY, initial.mY)};
}

bool TPresetChooserDialog::IsDialogOpen() {
  const TPresetChooserDialog* dialog = Instance();
  return dialog && dialog->HasNativeWindow();
}

void TPresetChooserDialog::OnClosed() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TWindowImpl* native = NativeWindow();
  // The size of a minimised or maximised window is not stored, so the next dialog opens with the
  // last normal size. The content's size is kept, matching what the constructor restores.
  if (mContent && native && !native->IsIconic() && !native->IsMaximized()) {
    if (TBaseViewsPrefs* prefs = TBaseViewsPrefs::Instance()) {
      prefs->mPresetChooserDialogSize = mContent->Size();
    }
  }
  if (mContent) {
    TDialogBackgroundView* background = Frame()->Background();
    // The background gives up its reference to the content view before the child is removed, and
    // mContent is cleared last because RemoveChild still needs it.
    background->SetContentView(nullptr);
    background->RemoveChild(mContent.Get());
    mContent = nullptr;
  }
  // The base class comes last, after the steps that need the native window and the frame.
  TDialog::OnClosed();
}
