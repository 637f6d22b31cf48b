#pragma once

// TDiskBrowserView: the panel behind every file browser. Its file list and folder tree ask it
// what to list and tell it what the user did through the operations below; they keep only a
// weak pointer to it. The newest browser of an instance is reachable as Current; closing it
// makes the one before it current again.
//
// This form holds what the file list needs of a browser and the sort orders that the
// preferences store per browser mode; the browsers themselves override every operation.
// GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/Singleton.h"
#include "base/files/Directory.h"
#include "base/text/String.h"
#include "document/ObservableEnum.h"
#include "gui/core/FocusRootView.h"
#include "views/ViewsGlobalStorageSlots.h"

#include <vector>

class TDragContent;
class TFileListViewNode;
class TFileProperties;
class TKeyboardKey;
class TNodeListViewNode;

class TDiskBrowserView : public TGloballyAccessible<TDiskBrowserView>, public TFocusRootView {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotDiskBrowserView;
  static constexpr int kGlobalStoragePreviousSlot = kGlobalStorageSlotDiskBrowserViewPrevious;

  enum TSortOption : int { kSortAlphabetic = 0, kSortDate = 1, kSortSize = 2 };

  TDiskBrowserView() = default;
  ~TDiskBrowserView() override = default;

  // The browser that answers the key bindings of this instance; null when there is none.
  static TDiskBrowserView* Current() { return Instance(); }

  // Full paths; with optionsFromControlKey the browser loads with options while Control is
  // held, withOptions asks for them outright. A folder or ".." path changes the folder.
  virtual void OnFilesActivated(const std::vector<TString>& paths, bool optionsFromControlKey, bool withOptions) = 0;
  // The file the user settled on: the browser decides whether and how to prehear it.
  virtual void OnFileSelected(const TDirectory& folder, const TString& fileName, bool force) = 0;
  virtual void AbortPrehearing() = 0;
  virtual void ReleasePrehearSample() = 0;
  // Null: the list drags its own file content.
  virtual TPtr<TDragContent> CreateDragContent(const std::vector<TNodeListViewNode*>& rows) = 0;
  // The row of one listed file; every browser returns one.
  virtual TPtr<TFileListViewNode> CreateFileNode(const TDirectory& folder, TFileProperties* properties) = 0;
  // True: the list leaves the key to the key bindings.
  virtual bool KeysGoToKeyBindings(const TKeyboardKey& key, int released, int repeat) = 0;
  virtual bool ShowSize() const = 0;
  virtual void SetShowSize(bool show) = 0;
  virtual bool ShowModificationDate() const = 0;
  virtual void SetShowModificationDate(bool show) = 0;
  virtual void SetSortOption(int order) = 0;
  // Hands the file list its patterns and options; with refresh it re-lists.
  virtual void ReloadFileList(bool refresh) = 0;
  // The browser or one of its lists holds the keyboard focus.
  virtual bool HasFocus() const = 0;
  virtual void Rescan(bool force) = 0;
};

template <>
struct TEnumValueNames<TDiskBrowserView::TSortOption> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"Alphabetic", "Date", "Size"};
    return kNames;
  }
};
