#pragma once

// TLumboDiskBrowserView: the instrument's disk browser beside the editor. It sorts what it lists
// into three categories (instruments, samples, everything else), each with its own folder,
// list options and folder presets kept in the product's preferences; it prehears a selected
// sample, loads activated files through the file handler (several samples into consecutive
// samples laid out as a drum kit) and switches the editor's page by what was loaded, and saves
// the selected instrument or sample into the shown folder. Its type selects the "Disk Browser"
// key bindings while the focus lies inside it; its rows are those of the own file kinds.
//
//   TPtr<TLumboDiskBrowserView> browser =
//       new TLumboDiskBrowserView(&song, doors.mPreviewNotes, doors.mFiles);
//   browser->SwitchCategory(TLumboDiskBrowserView::kCategorySample);
//
// Without installed browser preferences (InstalledDiskBrowserPreferences) the options live in
// the browser alone. It asks the engine whether the prehear note still sounds, and the file
// handler for the kinds' patterns of its rows, through the doors it is made with. GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "document/DocumentList.h"
#include "document/ObservableEnum.h"
#include "document/ObservableValue.h"
#include "model/hooks/Door.h"
#include "views/browser/DiskBrowserView.h"

#include <array>
#include <vector>

class TButton;
class TDirectoryListAddressBarView;
class TDynamicColumnLayoutView;
class TDynamicRowLayoutView;
class TEnginePreviewNotes;
class TFileHandlerHook;
class TFileListToolbarView;
class TKorvaneSong;
class TTextField;
template <class T>
class TConstLinkedViewValue;
template <class T>
class TSwitchButtonField;

class TLumboDiskBrowserView : public TDiskBrowserView {
public:
  enum TFileCategory : int { kCategoryInstrument = 0, kCategorySample = 1, kCategoryOther = 2 };
  static constexpr int kCategoryCount = 3;
  static constexpr int kRowHeight = 14;

  // The song is the one whose instrument the browser loads into and saves (may be null).
  explicit TLumboDiskBrowserView(TKorvaneSong* song, const TDoor<TEnginePreviewNotes>& previewNotes = {},
                                 const TDoor<TFileHandlerHook>& fileKinds = {});
  ~TLumboDiskBrowserView() override;

  void OnResized() override;

  // ---- TDiskBrowserView
  TFileListView* FileListView() const override;
  TDirectoryListView* DirectoryListView() const override;
  TDirectory BundledContentDirectory() const override;
  TDirectory UserLibraryDirectory() const override;
  void OnFilesActivated(const std::vector<TString>& paths, bool optionsFromControlKey, bool withOptions) override;
  void OnFileSelected(const TDirectory& folder, const TString& fileName, bool force) override;
  void AbortPrehearing() override;
  void ReleasePrehearSample() override;
  TPtr<TFileListViewNode> CreateFileNode(const TDirectory& folder, TFileProperties* properties) override;
  // The lists leave their keys to the "Disk Browser" bindings.
  bool KeysGoToKeyBindings(const TKeyboardKey& key, int released, int repeat) override { return true; }
  TStringDeque FilePatterns() const override;
  TStringDeque OtherFilePatterns() const override;
  void SavePreferences() override;
  TPtr<TNodeListPreset> FolderPreset(int index) override;
  int SortOption() const override;
  void SetSortOption(int order) override;
  bool ShowSize() const override;
  void SetShowSize(bool show) override;
  bool ShowModificationDate() const override;
  void SetShowModificationDate(bool show) override;
  bool ShowAllFiles() const override;
  void SetShowAllFiles(bool show) override;
  bool IsSearchFieldVisible() const override;
  void SetSearchFieldVisible(bool visible) override;
  bool IsPrehearEnabled() const override;
  void SetPrehearEnabled(bool enabled) override;
  TString SaveFileName() const override;
  // Also enables "Save" exactly while the name is not empty.
  void SetSaveFileName(const TString& name) override;

  // ---- categories
  TObservableEnum<TFileCategory>& Category() { return mCategory; }
  int CurrentCategory() const { return int(mCategory.Value()); }
  // Left click on a tab: the new category shows its own folder.
  void SwitchCategory(int category);
  // Right click on a tab: the new category shows the folder shown now.
  void SwitchCategoryKeepingFolder(int category);
  // The current category's four folder presets, or null without preferences.
  TDocumentList<TNodeListPreset>* CategoryFolderPresets() const;
  // After the preferences were reloaded or reset: every link to them is renewed.
  void RebindPreferences();

  // ---- saving
  // The selected instrument's or sample's name as a file name ("Untitled" for an empty one).
  TString DefaultSaveName() const;
  void GoToParentFolder();
  void SaveCurrentFile();

  // ---- parts (the tab bar and tests)
  TSwitchButtonField<int>& CategoryField() const { return *mpCategoryField; }
  TView& SaveArea() const;
  TTextField& SaveNameField() const { return *mpSaveNameField; }
  TButton& SaveButton() const { return *mpSaveButton; }
  TButton& UpButton() const { return *mpUpButton; }
  TDirectoryListAddressBarView& AddressBar() const { return *mpAddressBar; }
  TFileListToolbarView& FileListToolbar() const { return *mpFileListToolbar; }
  TKorvaneSong* Song() const { return mpSong.Get(); }

private:
  // The category's entries in the preferences; null members without them.
  struct TCategoryLinks {
    TWeakPtr<TNodeListPreset> mLastBrowsed;
    TWeakPtr<TObservableEnum<TSortOption>> mSortOption;
    TWeakPtr<TObservableBaseType<bool>> mShowAllFiles;
    TWeakPtr<TObservableBaseType<bool>> mShowSize;
    TWeakPtr<TObservableBaseType<bool>> mShowModificationDate;
    TWeakPtr<TObservableBaseType<bool>> mShowSearchField;
    TWeakPtr<TObservableBaseType<TString>> mSearchText;
  };

  void BuildLayout();
  void SwitchCategory(int category, bool keepFolder);
  // The record the folder tree shows for the current category.
  TNodeListPreset* CurrentRecord() const;
  void ApplyCurrentRecord(const TNodeListPreset& record);
  void StoreSearchText(int category);
  void ShowCategorySearchField();
  void UpdateSaveArea();
  void LinkPreferences(bool attachNotifiers);
  void UnlinkPreferences();
  void OnListOptionChanged(TObservable* sender, int code);
  void OnSearchFieldOptionChanged(TObservable* sender, int code);
  void OnColumnOptionChanged(TObservable* sender, int code);
  void OnSearchTextChanged();
  void OnPrehearOptionChanged(TObservable* sender, int code);
  void OnSampleLoadSucceeded(TObservable* sender, int code);
  // The editor's page after a file of the kind loaded; false stops the batch.
  bool FollowLoadedKind(int kind, bool batch);
  TString CurrentDefaultSaveName();
  void OnDefaultSaveNameChanged();
  // The linked values of the tabs and the save name field.
  int CategoryIndex();
  void SetCategoryIndex(int category);
  TString SaveNameText();
  void SetSaveNameText(TString name);

  TWeakPtr<TKorvaneSong> mpSong;
  TDoor<TEnginePreviewNotes> mPreviewNotes;
  TDoor<TFileHandlerHook> mFiles;
  TPtr<TDynamicColumnLayoutView> mpMainColumn;
  TPtr<TDynamicRowLayoutView> mpCategoryRow;
  TPtr<TDynamicColumnLayoutView> mpSaveArea;
  TPtr<TTextField> mpSaveNameField;
  TPtr<TButton> mpSaveButton;
  TPtr<TButton> mpUpButton;
  TPtr<TDirectoryListView> mpDirectoryList;
  TPtr<TFileListView> mpFileList;
  TPtr<TSwitchButtonField<int>> mpCategoryField;
  TPtr<TFileListToolbarView> mpFileListToolbar;
  TPtr<TDirectoryListAddressBarView> mpAddressBar;
  // Owned by the view (its linked values).
  TConstLinkedViewValue<TString>* mpDefaultSaveName = nullptr;
  TObservableEnum<TFileCategory> mCategory{kCategoryInstrument};
  std::array<TCategoryLinks, kCategoryCount> mLinks;
  // Without preferences: the records of the folders each category shows.
  std::array<TPtr<TNodeListPreset>, kCategoryCount> mOwnRecords;
  // The kind of a single sample whose asynchronous read was started: the page follows when
  // the read tells it succeeded (-1: none waits).
  int mPendingPageKind = -1;
  bool mPendingBatch = false;
};

template <>
struct TEnumValueNames<TLumboDiskBrowserView::TFileCategory> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"Instrument", "Sample", "Other"};
    return kNames;
  }
};
