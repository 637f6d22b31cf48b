#pragma once

// TSampleEffectsMixerView: the upper half of the instrument editor's effects page: one row per
// sample FX chain of the selected instrument (and the "None" row) under the captions "Send to
// FX", "DSP Chain" and "Output", with the buttons that delete and insert chains below them.
// While the instrument has no chain only "Create FX Chain" shows, over a short explanation.
// It keeps one chain list (SampleEffectsMixerDeviceChainScrollerView.h) per instrument of the
// song, in the song's instrument order, and shows the selected instrument's. What a row or slot
// selects, the mixer hands on to the page below it (SampleEffectsView.h), which shows the
// chain's editor and scrolls the selected device into view.
//
// While it lives it is the instance's mixer that the "Sample FX Mixer" key bindings and the
// rows' menus act on (TGloballyAccessible; the previous one comes back when a newer one goes),
// and it is their focus scope. Every operation acts on the selected instrument's selected
// chain and that chain's selected device, does nothing without them (or, where it would copy,
// delete, rename, move or bypass it, on the chain's fixed mixer device), and is one undo step.
//
//   TPtr<TSampleEffectsView> page = new TSampleEffectsView(song);
//   TPtr<TSampleEffectsMixerView> mixer = new TSampleEffectsMixerView(page.Get(), song);
//   mixer->Navigate(TSampleEffectsMixerView::kNextChain);
//
// GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/globals/Singleton.h"
#include "base/values/Point.h"
#include "gui/core/FocusRootView.h"
#include "gui/widgets/menus/ContextMenu.h"
#include "model/hooks/Door.h"
#include "views/common/ListPanelFrame.h"
#include "views/devices/chain/DeviceChainContentEdits.h"
#include "views/instrument/effects/SampleEffectsMixerRowOwner.h"
#include "views/prefs/ViewsGlobalStorageSlots.h"

#include <functional>
#include <vector>

class TButton;
class TCurrentAudioDevice;
class TDynamicRowLayoutView;
class TFilterDevice;
class TInstrumentSampleGenerator;
class TKorvaneInstrument;
class TKorvaneSong;
class TObservable;
class TSampleEffectsMixerDeviceChainScrollerView;
class TSampleEffectsMixerDeviceChainView;
class TSampleEffectsView;
class TSampleFilterDeviceChain;
class TSurface;
class TSwitchableView;

class TSampleEffectsMixerView : public TGloballyAccessible<TSampleEffectsMixerView>,
                                public TFocusRootView,
                                public TSampleEffectsMixerRowOwner,
                                public TDeviceChainContentCommands {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotSampleEffectsMixerView;
  static constexpr int kGlobalStoragePreviousSlot = kGlobalStorageSlotSampleEffectsMixerViewPrevious;
  static constexpr int kMargin = 4;
  static constexpr int kCreateButtonWidth = 120;
  static constexpr int kCreateButtonHeight = 22;
  // The create button sits this far below the middle, under the explanation.
  static constexpr int kCreateButtonOffset = 21;

  // The directions of Navigate.
  enum ENavigation : int {
    kPreviousDevice = 0,
    kNextDevice = 1,
    kFirstDevice = 2,
    kLastDevice = 3,
    kPreviousChain = 4,
    kNextChain = 5,
  };

  // Opens a row's menu; replaceable so that the menu can be checked without a window.
  using TMenuOpener = std::function<void(TView& row, const TContextMenuEntries& entries, const TPointT<int>& at)>;

  // The chain lists' rows follow the audio device behind the door.
  TSampleEffectsMixerView(TSampleEffectsView* page, TKorvaneSong* song,
                          const TDoor<TCurrentAudioDevice>& audioDevice = {});
  ~TSampleEffectsMixerView() override;

  void Draw(TSurface& port) override;
  void OnUpdate() override;
  void OnResized() override;

  // ---- selection
  // The chain or null.
  TSampleFilterDeviceChain* SelectedChain() const;
  TFilterDevice* SelectedDevice() const;
  // The chain's row in the shown list; null without a chain or list.
  TSampleEffectsMixerDeviceChainView* SelectedChainRow() const;
  // Scrolls the shown list so that the selected chain's row shows.
  void RevealSelectedChain() override;
  // After a row, slot or operation changed the selection: the chain's row shows, and the page
  // brings the selected device into view, centred.
  void OnSelectionChanged() override;
  TWeakReferenceable* RowOwnerObject() override { return this; }

  // ---- what the key bindings, the buttons and the rows' menus run
  // ENavigation; ends with OnSelectionChanged.
  void Navigate(int direction);
  void DeleteSelectedDevice();
  void CopySelectedDevice();
  void CutSelectedDevice();
  // The device clipboard's device behind the selected device (at the end without one), selected.
  void PasteDevice();
  void RenameSelectedDevice();
  void PasteDeviceSettings();
  void InitSelectedDeviceSettings();
  void MoveSelectedDeviceLeft();
  void MoveSelectedDeviceRight();
  void ToggleSelectedDeviceBypass();
  // Opens or closes the selected device's own editor, for a device that has one.
  void ToggleSelectedDeviceEditor();
  // Starts editing the selected chain's name in its row's header.
  void RenameSelectedChain();
  // "Create FX Chain": chain 0, selected, and every sample of the instrument sent to it.
  void CreateFirstChain();
  // Cyclic; from none the first or the last chain.
  void SelectNextChain();
  void SelectPreviousChain();
  // Behind the selected chain (at 0 without one), selected; the first chain takes every sample.
  void InsertNewChain();
  void DeleteSelectedChain();
  void DuplicateSelectedChain();
  // Cut, copy, paste and delete all devices of the selected chain: TDeviceChainContentCommands.
  void LoadChainPreset();
  void SaveChainPreset();

  // A row's menu, at the point in the row's window.
  void OpenRowMenu(TView& row, const TContextMenuEntries& entries, const TPointT<int>& at) override;

  // ---- parts
  TSampleEffectsView* Page() const { return mPage.Get(); }
  TKorvaneSong* Song() const { return mSong.Get(); }
  TInstrumentSampleGenerator* SelectedGenerator() const;
  int ListCount() const { return int(mLists.size()); }
  TSampleEffectsMixerDeviceChainScrollerView* ListAt(int index) const;
  // The selected instrument's list; null without an instrument.
  TSampleEffectsMixerDeviceChainScrollerView* ShownList() const;
  TSwitchableView& PageSwitch() const { return *mFrame.mLists; }
  TDynamicRowLayoutView& HeaderRow() const { return *mFrame.mHeaderRow; }
  TDynamicRowLayoutView& ButtonRow() const { return *mFrame.mButtonRow; }
  TButton& DeleteButton() const { return *mFrame.mDeleteButton; }
  TButton& InsertButton() const { return *mFrame.mInsertButton; }
  TButton& CreateButton() const { return *mFrame.mCreateButton; }
  bool HasChains() const;

  TMenuOpener mOpenMenu;

private:
  TFilterDeviceContainer* CommandedChain() const override;
  void InsertInstrumentPage(TKorvaneInstrument* instrument, int index);
  void OnInstrumentAdded(TObservable* sender, int code);
  void OnInstrumentRemoved(TObservable* sender, int code);
  void OnInstrumentsSwapped(TObservable* sender, int code);
  void ShowSelectedInstrumentsList();
  // The selected device when it is no fixed mixer device.
  TFilterDevice* SelectedEffectDevice() const;
  void SelectDeviceAt(TSampleFilterDeviceChain& chain, int index);
  void MoveSelectedDevice(bool towardsStart);
  void SelectChainAndReveal(int index);

  TWeakPtr<TSampleEffectsView> mPage;
  TPtr<TKorvaneSong> mSong;
  TDoor<TCurrentAudioDevice> mAudioDevice;
  TListPanelFrame mFrame;
  std::vector<TPtr<TSampleEffectsMixerDeviceChainScrollerView>> mLists;
};
