#pragma once

// TSampleEffectsMixerDeviceChainView: one row of the sample effects mixer. A chain row shows,
// from left to right, the lamp that assigns the selected sample to the chain, the chain's
// header, a strip of device slots (one per effect, the chain's fixed mixer device has none)
// between two scroll arrows, the chain's output level and the chooser of its output routing.
// The first row of every list stands for no chain ("None": lamp and header only).
//
// Chain rows take device drags (a new device from the device list, an existing device of any
// chain: moved, or copied with Control) and file drags of device presets (".xkdp", inserted
// where dropped, later files in front of earlier ones) and chain presets (".xkvt", replacing the
// chain; a chain preset among device presets wins alone). An insertion marker shows where a
// device lands; held over an arrow, a drag scrolls the strip by 80 pixels every 300 ms. Every
// drop is one undo step; refusals and load errors are the document operations' own status
// messages. The "None" row takes nothing; a click on it clears the chain selection. Without the
// song's tracks to route to, the routing follows the audio device behind the row's door; the
// row's list tells it when either changes.
//
//   TPtr<TSampleEffectsMixerDeviceChainView> row = new TSampleEffectsMixerDeviceChainView(
//       list, mixer, &generator, generator.DeviceChains().At(0), doors.mAudioDevice);
//
// GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/text/String.h"
#include "base/values/Point.h"
#include "gui/core/View.h"
#include "gui/widgets/menus/ContextMenu.h"
#include "model/devices/DeviceDescription.h"
#include "model/hooks/Door.h"
#include "views/instrument/effects/SampleEffectsMixerRowOwner.h"

#include <cstdint>
#include <vector>

class TButton;
class TCurrentAudioDevice;
class TDragContent;
class TDynamicRowLayoutView;
class TFilterDevice;
class TInstrumentSampleGenerator;
class TKorvaneSong;
class TMixerVolumeMeter;
class TObservable;
class TPopUpMenu;
class TRackContentView;
class TSampleDeviceChainChooserView;
class TSampleEffectsMixerDeviceChainHeaderView;
class TSampleEffectsMixerDeviceView;
class TSampleFilterDeviceChain;
class TScrollerView;

// One entry of a row menu's "Add Favorites": a favourite device kind, or one of its favourite
// presets. The description is a copy: the factory may change while the menu is open.
struct TFavoriteDeviceEntry {
  TString mMenuText;
  TDeviceDescription mDescription;
  // Both empty for the kind itself.
  TString mPresetName;
  TString mPresetLibrary;
  // The menu entry that stands for it.
  int32_t mCommandId = 0;
};

class TSampleEffectsMixerDeviceChainView : public TView {
public:
  static constexpr int kChooserWidth = 18;
  static constexpr int kHeaderWidth = 96;
  static constexpr int kRowHeight = 20;
  static constexpr int kBottomMargin = 3;
  static constexpr int kArrowWidth = 14;
  static constexpr int kScrollStep = 80;
  static constexpr int kDragScrollMilliseconds = 300;
  static constexpr int kMarkerWidth = 3;
  static constexpr int kRoutingWidth = 118;
  static constexpr int kRoutingHeight = 18;

  // A null chain makes the "None" row.
  // list: the chain list that holds the row; mixer: the mixer that holds the list.
  TSampleEffectsMixerDeviceChainView(TView* list, TSampleEffectsMixerRowOwner* mixer,
                                     TInstrumentSampleGenerator* generator, TSampleFilterDeviceChain* chain,
                                     const TDoor<TCurrentAudioDevice>& audioDevice = {});
  ~TSampleEffectsMixerDeviceChainView() override;

  bool AcceptsDrop(int x, int y, TDragContent* content, int operation) override;
  void OnDrop(int x, int y, TDragContent* content, int operation) override;
  void OnDragLeave(int x, int y, TDragContent* content) override;
  void OnDragMove(int x, int y, TDragContent* content) override;
  void OnDragCompleted(TDragContent* content, int operation) override;
  void OnDragEnded(TDragContent* content) override;
  bool OnLeftButtonDown(int x, int y, int modifiers) override;
  bool OnRightButtonUp(int x, int y, int modifiers) override;
  bool OnWheelUp(int x, int y, int modifiers) override;
  bool OnWheelDown(int x, int y, int modifiers) override;
  void OnTimerTick() override;
  void DrawOverlay(TSurface& port) override;
  void OnResized() override;

  // ---- slots, in order
  // The row's menu at the pointer (window coordinates), opened through the mixer under the
  // name "Sample FX Mixer": the device, chain and chain content actions of the "Sample FX
  // Mixer" key bindings, and "Add Favorites" with the favourite effect kinds and presets. The
  // device under the pointer becomes the selected one first. Chain rows only.
  virtual void ShowContextMenu(const TPointT<int>& point);

  // The menu's entries for the chain's selection and clipboards as they are now; refills the
  // favourite list.
  TContextMenuEntries ContextMenuEntries();
  // A favourite's entry chosen: a new device of its kind (its preset applied) behind the
  // selected device, or at the end, selected and shown. Nothing once the entry has gone.
  void AddFavoriteDevice(int32_t commandId);
  const std::vector<TFavoriteDeviceEntry>& FavoriteEntries() const { return mFavorites; }

  // ---- the strip
  void InsertDeviceView(TFilterDevice* device, int slotIndex);
  void RemoveDeviceView(TFilterDevice* device);
  void SwapDeviceViews(TFilterDevice* first, TFilterDevice* second);
  // Shows the marker in the strip before the slot at the drop index, or hides it.
  void UpdateDropMarker();
  // Scrolls the strip just far enough to show the selected device's slot.
  void RevealSelectedDevice();
  // The slot before which a device dropped at the window x lands (0 … slot count).
  int DeviceDropIndex(int x) const;

  // Scrolls the strip by the distance when it can; false when it cannot.
  bool ScrollStripBy(int delta);

  // Hands a changed chain or device selection to the mixer.
  void NotifyMixerSelectionChanged();

  // The chain's index in the generator, -1 for the "None" row (or a chain that went).
  int OwnIndex() const;
  TSampleFilterDeviceChain* Chain() const { return mChain.Get(); }
  TInstrumentSampleGenerator* Generator() const { return mGenerator.Get(); }
  TView* List() const { return mList.Get(); }
  TSampleEffectsMixerRowOwner* Mixer() const;
  const std::vector<TPtr<TSampleEffectsMixerDeviceView>>& Slots() const { return mSlots; }
  int DropIndex() const { return mDropIndex; }
  TView* DropMarker() const { return mMarker.Get(); }
  TSampleDeviceChainChooserView* Chooser() const { return mChooser.Get(); }
  TSampleEffectsMixerDeviceChainHeaderView* Header() const { return mHeader.Get(); }
  TButton* LeftArrow() const { return mLeftArrow.Get(); }
  TButton* RightArrow() const { return mRightArrow.Get(); }
  TScrollerView* Strip() const { return mStrip.Get(); }
  TRackContentView* StripRack() const { return mRack.Get(); }
  TMixerVolumeMeter* Meter() const { return mMeter.Get(); }
  TPopUpMenu* RoutingChooser() const { return mRouting.Get(); }
  TDynamicRowLayoutView* Layout() const { return mLayout.Get(); }

  // The chooser's entries: the chain's routing target names. Its list calls it when the song's
  // tracks or the audio device change.
  void UpdateRoutingEntries();

private:
  void BuildChainControls();
  void Watch(bool watch);
  TKorvaneSong* Song() const;
  bool RoutesToTracks() const;
  bool IsAssigned();
  void Assign(bool);
  bool IsSelected();
  void Select(bool selected);
  int ShownRouting();
  void ChooseRouting(int index);
  bool HasSelectedSample() const;
  bool WantsMarker(TDragContent* content) const;
  void ResetDrag();
  void SelectResult(TFilterDevice* device);
  void DropFiles(const std::vector<TString>& paths, int deviceIndex);
  TSampleEffectsMixerDeviceView* SlotOf(const TFilterDevice* device) const;
  void OnDeviceAdded(TObservable* sender, int code);
  void OnDeviceRemoved(TObservable* sender, int code);
  void OnDevicesSwapped(TObservable* sender, int code);
  void CollectFavoriteEntries();

  TWeakPtr<TView> mList;
  TSampleEffectsMixerRowOwnerRef mMixer;
  TPtr<TInstrumentSampleGenerator> mGenerator;
  TPtr<TSampleFilterDeviceChain> mChain;
  TPtr<TDynamicRowLayoutView> mLayout;
  TPtr<TSampleDeviceChainChooserView> mChooser;
  TPtr<TSampleEffectsMixerDeviceChainHeaderView> mHeader;
  TPtr<TButton> mLeftArrow;
  TPtr<TButton> mRightArrow;
  TPtr<TView> mMarker;
  TPtr<TScrollerView> mStrip;
  TPtr<TRackContentView> mRack;
  TPtr<TMixerVolumeMeter> mMeter;
  TPtr<TPopUpMenu> mRouting;
  std::vector<TPtr<TSampleEffectsMixerDeviceView>> mSlots;
  int mDropIndex = -1;
  std::vector<TFavoriteDeviceEntry> mFavorites;
  TDoor<TCurrentAudioDevice> mAudioDevice;
};
