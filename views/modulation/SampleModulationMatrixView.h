#pragma once

// TSampleModulationMatrixView: the table of an instrument's modulation sets above the
// modulation page. Captions for the six targets over one row list per instrument of the song
// (only the selected instrument's is shown), the delete and insert buttons below it, and,
// while the instrument has no set, only the "Create Modulation" button. Its preferred width
// grows by the scroll bar while the rows need one; the page sizes the matrix by it.
//
// While it lives it is the instance's matrix the "Sample Modulation Matrix" key bindings act
// on (TGloballyAccessible), and it is their focus scope.
//
//   TPtr<TSampleModulationMatrixView> matrix(new TSampleModulationMatrixView(song, page));
//   matrix->Navigate(sample_modulation_matrix::kNextSet);
//
// GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/globals/Singleton.h"
#include "base/values/Point.h"
#include "document/ObservableValue.h"
#include "gui/core/FocusRootView.h"
#include "gui/widgets/menus/ContextMenu.h"
#include "views/common/ListPanelFrame.h"
#include "views/devices/chain/DeviceChainContentEdits.h"
#include "views/prefs/ViewsGlobalStorageSlots.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TButton;
class TInstrumentSampleGenerator;
class TKorvaneSong;
class TObservable;
class TSample;
class TSampleModulationMatrixSetScrollerView;
class TSampleModulationMatrixSetView;
class TSampleModulationSet;
class TSampleModulationView;

class TSampleModulationMatrixView : public TFocusRootView,
                                    public TGloballyAccessible<TSampleModulationMatrixView>,
                                    public TDeviceChainContentCommands {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotSampleModulationMatrixView;
  static constexpr int kGlobalStoragePreviousSlot = kGlobalStorageSlotSampleModulationMatrixViewPrevious;
  static constexpr int kMargin = 4;
  // The rows' own width: the lamp, the header and the six target cells.
  static constexpr int kRowsWidth = 286;
  static constexpr int kCreateButtonWidth = 120;
  static constexpr int kCreateButtonHeight = 22;

  // Opens a set row's menu; replaceable so that the menu can be checked without a window.
  using TMenuOpener = std::function<void(TView& row, const TContextMenuEntries& entries, const TPointT<int>& at)>;

  TSampleModulationMatrixView(TKorvaneSong* song, TSampleModulationView* page);
  ~TSampleModulationMatrixView() override;

  void OnUpdate() override;
  void OnResized() override;
  bool ContainsFocusPoint(int x, int y, int modifiers) const override { return ContainsPoint(x, y); }

  // The samples the rows' lamps assign: the selection of the sample navigator's list, which the
  // instrument editor hands in; the instrument's selected sample alone while the source is
  // empty or answers nullopt (the list is gone).
  using TSelectedSamplesSource = std::function<std::optional<std::vector<TSample*>>()>;
  void SetSelectedSamplesSource(TSelectedSamplesSource source);

  // ---- what the key bindings and the buttons run, on the selected instrument
  // sample_modulation_matrix::ENavigation; ends by showing the selected set's row.
  void Navigate(int direction);
  // Scrolls the shown rows so that the selected set's row is visible.
  void ScrollToSelectedSet();
  void UpdateSelection() { ScrollToSelectedSet(); }
  // Starts editing the selected set's name in its row.
  void RenameSelectedSet();
  void CreateFirstSet();
  void InsertNewSet();
  void DeleteSelectedSet();
  void DuplicateSelectedSet();
  void SelectNextSet();
  void SelectPreviousSet();
  // Cut, copy, paste and delete all devices of the selected set: TDeviceChainContentCommands.
  void LoadSetPreset();
  void SaveSetPreset();

  // The entries of a set row's menu, acting on the selected set.
  TContextMenuEntries SetRowMenuEntries();
  // A set row's right release at the point (its window coordinates).
  void ShowSetRowMenu(TView& row, const TPointT<int>& at);

  // ---- queries
  TInstrumentSampleGenerator* SelectedGenerator() const;
  TSampleModulationSet* SelectedSet() const;
  // The row of the selected set; null without a selected set or rows.
  TSampleModulationMatrixSetView* SelectedSetRow() const;
  TSampleModulationMatrixSetScrollerView* ShownScroller() const;
  int ScrollerCount() const { return int(mScrollers.size()); }
  TSampleModulationMatrixSetScrollerView* ScrollerAt(int index) const;
  TObservableBaseType<int>& PreferredWidth() { return mPreferredWidth; }
  TButton& CreateButton() const { return *mFrame.mCreateButton; }
  TButton& DeleteButton() const { return *mFrame.mDeleteButton; }
  TButton& InsertButton() const { return *mFrame.mInsertButton; }
  TView& HeaderRow() const;

  TMenuOpener mOpenMenu;

private:
  TFilterDeviceContainer* CommandedChain() const override;
  TSampleModulationMatrixSetScrollerView* NewScroller(int instrumentIndex);
  void OnInstrumentsChanged(TObservable* sender, int code);
  void RebuildScrollers();
  void ShowSelectedInstrumentsScroller();
  void UpdatePreferredWidth();

  TPtr<TKorvaneSong> mSong;
  TWeakPtr<TSampleModulationView> mPage;
  // Shared with the rows, which outlive the matrix briefly.
  std::shared_ptr<TSelectedSamplesSource> mSelectedSamples = std::make_shared<TSelectedSamplesSource>();
  TListPanelFrame mFrame;
  std::vector<TPtr<TSampleModulationMatrixSetScrollerView>> mScrollers;
  TObservableBaseType<int> mPreferredWidth{0};
};
