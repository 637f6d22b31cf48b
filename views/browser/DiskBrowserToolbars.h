#pragma once

// Small views that drive a disk browser from outside: TDrivesToolbarView, a scrolling column
// of buttons for Home, the user library, the bundled content and every drive; and
// TFolderPresetsToolbarView, buttons that restore (left click) or store (right click) the
// browser's folder presets; TFileListToolbarView, the toggles above the file list; and
// TDirectoryListAddressBarView, an editable path field bound to the folder tree. Each holds
// what it drives weakly, so none keeps it alive.
//
//   TPtr<TDrivesToolbarView> drives = new TDrivesToolbarView(browser);
//   drives->SetSize(18, 100);                 // as many buttons as fit, arrows when not all do
//
// GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/files/Directory.h"
#include "base/text/String.h"
#include "document/DocumentList.h"
#include "document/ObservableValue.h"
#include "gui/core/View.h"
#include "gui/widgets/buttons/ButtonField.h"

#include <functional>
#include <vector>

class TButton;
class TDirectoryListView;
class TDiskBrowserView;
class TNodeListPreset;
class TTextField;

// The drives to offer: "/" first, then the mount points one or two levels below /media, /mnt
// and /run/media, in the order the system lists them.
std::vector<TString> DriveRoots();
// Replaces what DriveRoots answers (tests); an empty function restores the system's list.
void SetDriveRootsSource(std::function<std::vector<TString>()> source);

class TDrivesToolbarView : public TView {
public:
  static constexpr int kButtonSize = 18;
  static constexpr int kArrowHeight = 13;

  explicit TDrivesToolbarView(TDiskBrowserView* browser);

  void OnResized() override { RebuildButtons(); }
  bool OnWheelUp(int x, int y, int modifiers) override;
  bool OnWheelDown(int x, int y, int modifiers) override;

  void RebuildButtons();
  void ScrollUp();
  void ScrollDown();

  const std::vector<TString>& Entries() const { return mEntries; }
  int ScrollOffset() const { return mScrollOffset; }
  bool ArrowsShown() const { return mArrowsShown; }
  TButtonField* ButtonField() const { return mButtonField.Get(); }
  TButton* UpArrow() const { return mUpArrow.Get(); }
  TButton* DownArrow() const { return mDownArrow.Get(); }

private:
  void OnEntryClicked(int button);

  TPtr<TButtonField> mButtonField;
  TPtr<TButton> mUpArrow;
  TPtr<TButton> mDownArrow;
  std::vector<TString> mEntries;
  // Which entries name the user library and the bundled content; -1 when absent.
  int mUserLibraryEntry = -1;
  int mBundledContentEntry = -1;
  int mScrollOffset = 0;
  bool mArrowsShown = false;
  TWeakPtr<TDiskBrowserView> mBrowser;
};

// The three toggles above a file list: its search field, prehearing and listing all files.
class TFileListToolbarView : public TView {
public:
  static constexpr int kButtonSize = 18;

  explicit TFileListToolbarView(TDiskBrowserView* browser);

  TView* SearchButton() const { return mButtons[0].Get(); }
  TView* PrehearButton() const { return mButtons[1].Get(); }
  TView* AllFilesButton() const { return mButtons[2].Get(); }

private:
  bool IsSearchFieldShown();
  void SetSearchFieldShown(bool shown);
  bool IsPrehearOn();
  void SetPrehearOn(bool on);
  bool AreAllFilesShown();
  void SetAllFilesShown(bool shown);

  TPtr<TView> mButtons[3];
  TWeakPtr<TDiskBrowserView> mBrowser;
};

// The buttons show the presets of the list they are pointed at; restoring and storing go
// through the browser, whose folder presets are that list's.
class TFolderPresetsToolbarView : public TButtonField {
public:
  // One button per preset of the list at construction; the icons are the prefix, the number
  // and ".bmp".
  TFolderPresetsToolbarView(TDiskBrowserView* browser, TDocumentList<TNodeListPreset>* presets,
                            const TString& activePrefix, const TString& inactivePrefix);

  // Another list of presets (the browser changed its category); RefreshPresetButtons follows.
  void SetPresetList(TDocumentList<TNodeListPreset>* presets) { mPresets = presets; }
  TDocumentList<TNodeListPreset>* PresetList() const { return mPresets.Get(); }
  void RefreshPresetButtons();
  const TString& IconPath(int button) const { return mIconPaths[size_t(button)]; }
  TString ButtonTooltip(int button) const;

private:
  TWeakPtr<TDiskBrowserView> mBrowser;
  TWeakPtr<TDocumentList<TNodeListPreset>> mPresets;
  std::vector<TString> mIconPaths;
  TString mActivePrefix;
  TString mInactivePrefix;
};

// The folder the tree has selected, as an editable path; a typed folder that exists is shown
// in the tree (and so in the file list), any other text goes back to the selected folder.
class TDirectoryListAddressBarView : public TView {
public:
  explicit TDirectoryListAddressBarView(TDirectoryListView* tree);

  void OnResized() override;

  TTextField* Field() const { return mField.Get(); }
  const TString& ShownPath() const { return mShownPath.Value(); }

private:
  void OnEditingChanged(TTextField& field);

  TPtr<TTextField> mField;
  TObservableBaseType<TString> mShownPath;
  TWeakPtr<TDirectoryListView> mTree;
};
