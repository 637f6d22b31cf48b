/*
 * Shows the theme folders as a tree and loads the activated theme file into the live skin colours.
 * The root node keeps its two folder nodes, and each folder node reads its directory in Populate,
 * reusing the sub-folder nodes it already has so that their folding survives. Activation goes from
 * the selected row to its path, through LoadThemeIntoSkin and the mThemeLoaded callback, and ends
 * with a refresh of the windows. Everything that touches the skin runs on the GUI thread.
 */
#include "views/prefs/ThemeBrowserView.h"

#include "app/application/MenuEntry.h"
#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/bitmaps/BitmapCache.h"
#include "app/windows/Window.h"
#include "base/desktop/Shell.h"
#include "base/desktop/StatusMessages.h"
#include "base/files/Path.h"
#include "base/folders/KnownFolders.h"
#include "base/folders/UserSettings.h"
#include "base/text/Formatting.h"
#include "base/text/Placeholders.h"
#include "base/text/ReadableException.h"
#include "base/text/TextOrdering.h"
#include "document/xml/XmlFileInfo.h"
#include "gui/core/MainFrameView.h"
#include "gui/skin/Skin.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/menus/ContextMenu.h"

#include <algorithm>

namespace {

const char16_t kThemeBrowserBundled[] = u"Bundled";
const char16_t kThemeBrowserUser[] = u"User";

// Gives null when the cache finds no bitmap, and callers pass that on as "no icon". Black is set
// as the colour key on each request.
TBitmap* ThemeBrowserIcon(const char16_t* path) {
  TRecolorableBitmap* icon = TBitmapCache::FindRecolorableBitmap<TThemeBrowser, 0>(TString(path));
  if (icon) {
    icon->SetColorKey(true, TColor(0, 0, 0));
  }
  return icon;
}

void SortThemeBrowserNames(TStringDeque& names) {
  // Stable, so names that compare equal in natural order keep the order in which the folder listed
  // them.
  std::stable_sort(names.begin(), names.end(),
                   [](const TString& a, const TString& b) { return CompareNatural(a, b) < 0; });
}

bool ThemeBrowserSameFolder(const TDirectory& a, const TDirectory& b) {
  // Equal length plus a matching start means equal paths apart from case. Without the length test
  // "Themes/Dark2" would count as "Themes/Dark".
  return a.Path().Length() == b.Path().Length() && a.Path().StartsWithNoCase(b.Path());
}

// Creates the node of an existing folder once and refreshes a kept one; null for a missing
// folder.
void ThemeBrowserKeepFolder(TPtr<TThemeBrowser::TFolderNode>& node, const char16_t* name,
                            const TDirectory& folder) {
  if (!folder.Exists()) {
    // Drops a node kept from an earlier read, so a folder that has vanished leaves the tree at the
    // next rebuild.
    node = nullptr;
    return;
  }
  if (!node) {
    node = new TThemeBrowser::TFolderNode(TString(name), folder);
    // Done at creation alone: a folder the user has folded since stays folded when the tree is
    // rebuilt.
    node->SetFolded(false);
  }
  node->OnExpand(1);
}

}  // namespace

void LoadThemeIntoSkin(const TString& path) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TSkinColors* colors = TSkinColors::Instance();
  if (!colors) {
    return;
  }
  // The live document would answer a file that is no theme with the default theme.
  TString rootName;
  int version = 0;
  TString error;
  const bool read = ReadXmlFileInfo(path, rootName, version, error);
  // Well-formed XML is not enough; the root element must also carry the colour document's type
  // name. Throwing here comes before the first change to the live colours.
  if (!read || rootName != colors->DocumentTypeName()) {
    throw TReadableException(ExpandProductPlaceholders(
        TString(u"The given file is not a valid $MProductString color theme file. Import failed.")));
  }
  colors->LoadFromXmlFile(path);
}

void RefreshSkinInAllWindows() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The textures take the new colours first, so that views redrawing in the loop below draw with
  // them.
  if (TSkin* skin = TSkin::Current()) {
    skin->UpdateTextureColors();
  }
  // Every window that shows views holds its frame; child windows are windows of their own.
  const std::vector<TWindow*> windows = TWindow::AllWindows();
  for (TWindow* window : windows) {
    if (auto* holder = dynamic_cast<TMainFrameHolder*>(window)) {
      if (TMainFrameView* frame = holder->HeldMainFrameView()) {
        frame->NotifySkinChanged();
      }
    }
  }
}

// ---- the nodes

TThemeBrowser::TRootNode::TRootNode() : TNodeListViewNode(TString(u"Themes")) {}

void TThemeBrowser::TRootNode::Populate() {
  // Detaching does not destroy the two folder nodes, since mBundled and mUser still hold them.
  // They are added again below, "Bundled" first.
  DetachChildren();
  ThemeBrowserKeepFolder(mBundled, kThemeBrowserBundled, ResourceThemesDirectory());
  if (mBundled) {
    AddChild(mBundled);
  }
  ThemeBrowserKeepFolder(mUser, kThemeBrowserUser, UserThemesDirectory());
  // The children are current here because ThemeBrowserKeepFolder has just expanded the node.
  if (mUser && !mUser->Children().empty()) {
    AddChild(mUser);
  }
}

TThemeBrowser::TFolderNode::TFolderNode(const TString& name, const TDirectory& folder)
    : TNodeListViewNode(name), mFolder(folder) {}

void TThemeBrowser::TFolderNode::Populate() {
  // These references keep the sub-folder nodes alive across DetachChildren; without them their
  // folding and their own children would be lost.
  std::vector<TPtr<TFolderNode>> kept;
  for (const TPtr<TNodeListViewNode>& child : Children()) {
    if (auto* folder = dynamic_cast<TFolderNode*>(child.Get())) {
      kept.emplace_back(folder);
    }
  }
  DetachChildren();
  TStringDeque folders = mFolder.SubDirectoryNames(TString(u"*"), nullptr);
  SortThemeBrowserNames(folders);
  for (const TString& name : folders) {
    TDirectory path = mFolder;
    path.Append(name);
    const auto same = std::find_if(kept.begin(), kept.end(), [&](const TPtr<TFolderNode>& node) {
      return ThemeBrowserSameFolder(node->Folder(), path);
    });
    if (same != kept.end()) {
      AddChild(*same);
      // An unfolded sub-folder is read again at once because its rows are visible. A folded one
      // waits until it is unfolded.
      if (!(*same)->IsFolded()) {
        (*same)->OnExpand(1);
      }
    } else {
      AddChild(TPtr<TNodeListViewNode>(new TFolderNode(name, path)));
    }
  }
  const TStringDeque patterns = ThemeFilePatterns();
  TStringDeque files = mFolder.FileNames({TString(u"*.*")});
  SortThemeBrowserNames(files);
  const bool user = Name() == TString(kThemeBrowserUser);
  for (const TString& file : files) {
    if (MatchesFilePatterns(file, patterns)) {
      // The row shows the name without its extension, the path keeps it: "Dusk.xkvc" is listed as
      // "Dusk". SelectUserTheme compares with the short form.
      AddChild(TPtr<TNodeListViewNode>(new TThemeNode(RemoveFileExtension(file), mFolder.Path() + file, user)));
    }
  }
}

bool TThemeBrowser::TFolderNode::HasChildren() const {
  if (!Children().empty()) {
    return true;
  }
  // A folded folder is read only when unfolded; its expander shows whether it holds anything.
  return IsFolded() && (mFolder.HasSubDirectoriesQuick() || !mFolder.FileNames(ThemeFilePatterns()).empty());
}

TBitmap* TThemeBrowser::TFolderNode::Icon() const {
  return ThemeBrowserIcon(IsFolded() ? u"Icons/Folder_closed.bmp" : u"Icons/Folder_open.bmp");
}

TThemeBrowser::TThemeNode::TThemeNode(const TString& name, const TString& path, bool userTheme)
    : TNodeListViewNode(name), mPath(path), mUserTheme(userTheme) {}

// The skin's one picture of a theme file, the one the disk browser shows too.
TBitmap* TThemeBrowser::TThemeNode::Icon() const { return ThemeBrowserIcon(u"Icons/Browser_KorvaneThemeFile.bmp"); }

// ---- the list

TThemeBrowser::TThemeBrowser() {
  SetRowHeight(kRowHeight);
  SetRootNode(TPtr<TNodeListViewNode>(new TRootNode()).Get());
}

TDirectory TThemeBrowser::UserThemesDirectory() {
  TDirectory folder = UserSettingsDirectory();
  folder.Append(TString(u"Themes"));
  return folder;
}

TDirectory TThemeBrowser::ResourceThemesDirectory() {
  TDirectory folder = ResourceBaseDirectory();
  folder.Append(TString(u"Themes"));
  return folder;
}

TStringDeque TThemeBrowser::ThemeFilePatterns() {
  const TString pattern = ThemeFilePattern();
  TStringDeque patterns{pattern};
  // Where the process-wide pattern is "*.xml" itself, the list stays at one entry instead of
  // naming it twice.
  if (pattern != TString(u"*.xml")) {
    patterns.push_back(TString(u"*.xml"));
  }
  return patterns;
}

void TThemeBrowser::Rebuild() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  RefreshTree(1);
}

TString TThemeBrowser::SelectedThemePath() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (SelectedRows().size() != 1) {
    return TString();
  }
  // A folder row fails the cast and gives the empty path, which callers read as "no theme
  // selected".
  const auto* theme = dynamic_cast<const TThemeNode*>(NodeOfRow(SelectedRows().front()));
  return theme ? theme->Path() : TString();
}

void TThemeBrowser::SelectUserTheme(const TString& name) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  auto* root = dynamic_cast<TRootNode*>(RootNode());
  TFolderNode* user = root ? root->UserNode() : nullptr;
  if (!user) {
    return;
  }
  // RowOfNode can find a child only once it has a row, so the folder is unfolded and the rows are
  // rebuilt before the search.
  if (user->IsFolded()) {
    user->Unfold();
    RebuildRows();
  }
  const auto& children = user->Children();
  // Searched from the end because files are added after sub-folders: with a folder "Dusk" and a
  // theme "Dusk", the theme is found first.
  for (auto child = children.rbegin(); child != children.rend(); ++child) {
    if ((*child)->Name() == name) {
      const int row = RowOfNode(child->Get());
      if (row >= 0) {
        SetSelectedIndex(row);
        ScrollToRow(row);
      }
      return;
    }
  }
}

void TThemeBrowser::OnRowActivated(int row, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The theme comes from the selection, not from the row argument. With two theme rows selected
  // the path is empty and the base class handles the activation.
  const TString path = SelectedThemePath();
  if (path.IsEmpty()) {
    TNodeListView::OnRowActivated(row, modifiers);
    return;
  }
  try {
    // A throw here skips both the callback and the success message, so mThemeLoaded hears of
    // loaded themes alone.
    LoadThemeIntoSkin(path);
    if (mThemeLoaded) {
      mThemeLoaded(path);
    }
    ShowStatusMessage(FormatWithString(ExpandProductPlaceholders(TString(u"Loaded theme '%s'.")),
                                       ExtractFileName(path)),
                      0);
  } catch (const TReadableException& exception) {
    ShowStatusMessage(exception.Message(), 2);
  }
  RefreshSkinInAllWindows();
}

std::vector<TPtr<TMenuEntry>> TThemeBrowser::ThemeMenuEntries() const {
  const TString path = SelectedThemePath();
  if (path.IsEmpty()) {
    return {};
  }
  // The entry holds its own copy of the path, so it still reveals this file if the selection
  // changes while the menu is open.
  TPtr<TMenuEntry> reveal(new TMenuEntry([path] { ShowInExplorer(ExtractDirectory(path), ExtractFileName(path)); }));
  reveal->mName = FormatWithString(ExpandProductPlaceholders(TString(u"Reveal in %s...")), FileManagerName());
  return {reveal};
}

bool TThemeBrowser::OnRightButtonUp(int x, int y, int modifiers) {
  const std::vector<TPtr<TMenuEntry>> entries = ThemeMenuEntries();
  if (entries.empty()) {
    return TNodeListView::OnRightButtonUp(x, y, modifiers);
  }
  // The menu window lives until it closes.
  new TContextMenu(this, ExpandProductPlaceholders(TString(u"Theme File Browser")), entries, MouseWindowPosition(),
                   true);
  return true;
}
