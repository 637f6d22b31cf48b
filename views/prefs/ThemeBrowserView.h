#pragma once

// TThemeBrowser: the tree of theme files in the theme preferences pane. Two folders under the
// root: "Bundled" (the resource folder's "Themes", shown even when empty) and "User" (the
// "Themes" folder of the user settings, shown only when it holds something), each with its
// sub-folders first and then its theme files, both in natural order ("x2" before "x10").
// Theme files match the process-wide theme file pattern ("*.xkvc" in the plug-in) or "*.xml".
//
//   TPtr<TThemeBrowser> browser = new TThemeBrowser();
//   browser->mThemeLoaded = [this](const TString& path) { ... };   // after a load
//   browser->Rebuild();                                             // after saving a theme
//
// Activating a theme row (double click, Return) loads the file into the instance's skin
// colours; a file that does not load is reported with its reader's text and the skin is
// refreshed either way. Activating a folder row only folds or unfolds it. The right button on
// a theme row offers to reveal the file in the file manager. The folder nodes survive a
// rebuild (their expansion stays); the browser does not watch the folders. GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/files/Directory.h"
#include "base/text/String.h"
#include "gui/widgets/NodeListViewNode.h"
#include "gui/widgets/lists/NodeListView.h"

#include <functional>
#include <vector>

class TMenuEntry;

class TThemeBrowser : public TNodeListView {
public:
  static constexpr int kRowHeight = 16;

  class TRootNode;
  class TFolderNode;
  class TThemeNode;

  // The tree is built at once.
  TThemeBrowser();

  void OnRowActivated(int row, int modifiers) override;
  bool OnRightButtonUp(int x, int y, int modifiers) override;

  // The folder of the user's themes: "Themes" in the user settings folder.
  static TDirectory UserThemesDirectory();
  // The folder of the themes the program ships: "Themes" in the resource folder.
  static TDirectory ResourceThemesDirectory();
  // The patterns theme files match: the theme file pattern and "*.xml".
  static TStringDeque ThemeFilePatterns();

  // Reads the folders again; the rows follow.
  void Rebuild();
  // The path of the selected theme when exactly one theme row is selected, else empty.
  TString SelectedThemePath() const;
  // Unfolds "User", then selects (and scrolls to) its last child of exactly that text.
  void SelectUserTheme(const TString& name);
  // The entries of the context menu of the selected theme row (empty for any other row).
  std::vector<TPtr<TMenuEntry>> ThemeMenuEntries() const;

  // Receives the path of each theme that loaded.
  std::function<void(const TString& path)> mThemeLoaded;
};

class TThemeBrowser::TRootNode : public TNodeListViewNode {
public:
  TRootNode();
  void Populate() override;
  TFolderNode* BundledNode() const { return mBundled.Get(); }
  TFolderNode* UserNode() const { return mUser.Get(); }

private:
  TPtr<TFolderNode> mBundled;
  TPtr<TFolderNode> mUser;
};

class TThemeBrowser::TFolderNode : public TNodeListViewNode {
public:
  TFolderNode(const TString& name, const TDirectory& folder);
  bool HasChildren() const override;
  void Populate() override;
  TBitmap* Icon() const override;
  const TDirectory& Folder() const { return mFolder; }

private:
  TDirectory mFolder;
};

class TThemeBrowser::TThemeNode : public TNodeListViewNode {
public:
  TThemeNode(const TString& name, const TString& path, bool userTheme);
  TBitmap* Icon() const override;
  const TString& Path() const { return mPath; }
  bool IsUserTheme() const { return mUserTheme; }

private:
  TString mPath;
  bool mUserTheme;
};

// Loads the theme file into the instance's skin colours. A file that is not XML or has another
// root throws "not a valid ... theme file" and leaves the live colours as they were; a failure
// further in is the colour loader's (its text, the default theme loaded).
void LoadThemeIntoSkin(const TString& path);

// After the skin colours changed: the skin tints its textures anew and every view of every
// window hears of the skin change and redraws.
void RefreshSkinInAllWindows();
