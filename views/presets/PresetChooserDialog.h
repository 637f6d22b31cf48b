#pragma once

// TPresetChooserDialog: the preset browser that replaces the preset menu of a chooser whose
// node asks for it (TPresetDocumentNode::UsesPresetChooserDialog). A resizable, modeless
// window with the folder tree (the factory libraries that hold presets, the user library and
// their subfolders), the presets of the selected folder with a tick at the node's selected
// one, and a description pane with the preset's title and text, "Auto-Close" and "Close".
//
//   new TPresetChooserDialog(chooser);          // closes the open one first; lives until closed
//   TPresetChooserDialog::Instance();           // the open one, or null
//
// Double-clicking a preset (or Return) applies it, and closes the dialog while auto-close is
// on. Escape closes it; every other key goes to the main window, so the editor's key bindings
// keep working. The trees follow the node's preset files (save, delete, rename, import),
// keeping the selected folder and the expansion. GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/files/Directory.h"
#include "base/globals/Singleton.h"
#include "base/text/String.h"
#include "gui/core/View.h"
#include "gui/widgets/NodeListViewNode.h"
#include "gui/widgets/lists/NodeListView.h"
#include "gui/windows/Dialog.h"
#include "views/prefs/ViewsGlobalStorageSlots.h"
#include "views/presets/PresetChooserView.h"

#include <vector>

class TBackgroundView;
class TButton;
class TObservable;
class TPresetChooserDialog;
class TRecolorableBitmap;
template <class T>
class TSwitchButton;

class TPresetChooserDialogMainFrameView : public TView {
public:
  static constexpr int kMargin = 6;
  static constexpr int kSpacing = 4;
  static constexpr int kFolderWidth = 184;
  static constexpr int kPresetWidth = 204;
  static constexpr int kDescriptionWidth = 210;
  static constexpr int kListHeight = 280;
  static constexpr int kRowHeight = 14;
  static constexpr int kButtonRowHeight = 18;

  class TFolderNode;

  class TFolderRootNode : public TNodeListViewNode {
  public:
    explicit TFolderRootNode(TPresetChooserView* chooser);
    void Populate() override;

  private:
    TPtr<TPresetChooserView> mChooser;
  };

  class TFolderNode : public TNodeListViewNode {
  public:
    enum TKind : int { kFactoryLibrary = 0, kUserLibrary = 1, kSubFolder = 2 };
    TFolderNode(const TString& name, const TDirectory& folder, std::vector<TPresetEntry> entries, TKind kind);
    bool HasChildren() const override;
    void Populate() override;
    TBitmap* Icon() const override;
    TBitmap* SelectedIcon() const override { return Icon(); }

    const TDirectory& Folder() const { return mFolder; }
    const std::vector<TPresetEntry>& Entries() const { return mEntries; }
    TKind Kind() const { return mKind; }

  private:
    TDirectory mFolder;
    std::vector<TPresetEntry> mEntries;
    TKind mKind;
  };

  class TPresetNode : public TNodeListViewNode {
  public:
    explicit TPresetNode(const TPresetEntry& entry);
    const TPresetEntry& Entry() const { return mEntry; }

  private:
    TPresetEntry mEntry;
  };

  class TPresetRootNode : public TNodeListViewNode {
  public:
    explicit TPresetRootNode(TFolderNode* folder);
    bool HasChildren() const override;
    void Populate() override;

  private:
    TWeakPtr<TFolderNode> mFolder;
  };

  class TFolderNodeListView : public TNodeListView {
  public:
    explicit TFolderNodeListView(TPresetChooserDialogMainFrameView* frame);
    bool OnRightButtonUp(int x, int y, int modifiers) override;

  private:
    TWeakPtr<TPresetChooserDialogMainFrameView> mFrame;
  };

  class TPresetNodeListView : public TNodeListView {
  public:
    explicit TPresetNodeListView(TPresetChooserDialogMainFrameView* frame);
    void OnRowActivated(int row, int modifiers) override;
    bool OnRightButtonUp(int x, int y, int modifiers) override;
    void DrawNodeText(TSurface& port, const TPointT<int>& position, int width, int row, const TColor& colour,
                      const TColor& backColour, int fontRole) override;

    // The row's text in parts: every part but the last is a folder followed by " - ".
    std::vector<TString> RowTextParts(int row) const;
    // The row shows the node's selected preset.
    bool IsTickedRow(int row) const;

  private:
    TWeakPtr<TPresetChooserDialogMainFrameView> mFrame;
    TPtr<TRecolorableBitmap> mTick;
  };

  TPresetChooserDialogMainFrameView(TPresetChooserDialog* dialog, TPresetChooserView* chooser);
  ~TPresetChooserDialogMainFrameView() override;

  void OnResized() override;

  TPresetChooserView* Chooser() const { return mChooser.Get(); }
  TPresetDocumentNode* Node() const;
  TFolderNodeListView* FolderTree() const { return mFolderTree.Get(); }
  TPresetNodeListView* PresetList() const { return mPresetList.Get(); }
  TFolderNode* SelectedFolder() const;
  // The preset row under the selection, or null.
  TPresetNode* SelectedPreset() const;
  const TString& TitleText() const { return mTitleText; }
  const TString& DescriptionText() const { return mDescriptionText; }
  TPointT<int> InitialSize() const { return mInitialSize; }

  void CloseDialog();
  void RebuildFolderTree();
  void RebuildPresetList();
  void UpdateDescription();
  bool SelectCurrentPreset();
  void ActivatePreset(const TPresetEntry& entry);
  void RenamePresetAt(const TPresetEntry& entry);
  void DeletePresetAt(const TPresetEntry& entry);
  // Whether the entry's file lies in the user folder or below it.
  bool IsUserPreset(const TPresetEntry& entry) const;
  // The folder tree's and the preset list's context menu items.
  std::vector<TPtr<TMenuEntry>> FolderMenuEntries();
  std::vector<TPtr<TMenuEntry>> PresetMenuEntries();
  // Escape closes; every other key goes to the main window's frame.
  bool HandleKey(const TKeyboardKey& key, int released, int repeat);

private:
  void RebuildFolderTreeAndPresetList();

  TWeakPtr<TPresetChooserDialog> mDialog;
  TPtr<TPresetChooserView> mChooser;
  TPtr<TFolderNodeListView> mFolderTree;
  TPtr<TPresetNodeListView> mPresetList;
  TPtr<TBackgroundView> mTitle;
  TPtr<TView> mDescription;
  TPtr<TSwitchButton<bool>> mAutoClose;
  TPtr<TBackgroundView> mAutoCloseLabel;
  TPtr<TButton> mCloseButton;
  TString mTitleText;
  TString mDescriptionText;
  TPointT<int> mInitialSize;
};

class TPresetChooserDialog : public TGloballyAccessible<TPresetChooserDialog>, public TDialog {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotPresetChooserDialog;
  static constexpr int kGlobalStoragePreviousSlot = kGlobalStorageSlotPresetChooserDialogPrevious;

  explicit TPresetChooserDialog(TPresetChooserView* chooser);

  // Stores the size (unless minimized or maximized) and releases the content.
  void OnClosed() override;

  TPresetChooserDialogMainFrameView* Content() const { return mContent.Get(); }
  // An instance exists and its native window is there.
  static bool IsDialogOpen();
  // The size a stored one gives: each coordinate at least the initial one.
  static TPointT<int> RestoredSize(const TPointT<int>& stored, const TPointT<int>& initial);

private:
  TPtr<TPresetChooserDialogMainFrameView> mContent;
};
