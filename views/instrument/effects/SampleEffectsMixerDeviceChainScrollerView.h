#pragma once

// TSampleEffectsMixerDeviceChainScrollerView: the scrolled list of one instrument's mixer rows
// in the sample effects mixer: the "None" row first, then one row per sample FX chain of the
// instrument's sample generator, following the chain list (added, removed, swapped). It draws
// the column lines between the rows' sections, scrolls the selected chain's row into view, and
// tells its rows when the song's tracks or the audio device change, and takes chain headers
// dragged within it: a plain drop moves the chain before the row it lands
// on, a Control drop copies it there; a marker over the header column shows where. Chains of
// another instrument are not taken. Every drop is one undo step.
//
//   TPtr<TSampleEffectsMixerDeviceChainScrollerView> list =
//       new TSampleEffectsMixerDeviceChainScrollerView(mixer, &instrument->SampleGenerator());
//   list->RevealSelectedChain();
//
// What a chain header drags is a TSampleFilterDeviceChainDragContent
// (SampleFilterDeviceChainDragContent.h).
//
// GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "gui/core/DragContent.h"
#include "gui/widgets/scrolling/ScrollerView.h"
#include "model/hooks/Door.h"
#include "views/instrument/effects/SampleEffectsMixerRowOwner.h"
#include "views/instrument/effects/SampleFilterDeviceChainDragContent.h"

class TGuiEventTarget;
class TInstrumentSampleGenerator;
class TKorvaneSong;
class TObservable;
class TCurrentAudioDevice;
class TRackContentView;
class TSampleEffectsMixerDeviceChainView;
class TSampleFilterDeviceChain;
class TSurface;

class TSampleEffectsMixerDeviceChainScrollerView : public TScrollerView {
public:
  // One row: 20 pixels of row content and the row's bottom margin of 3.
  static constexpr int kRowStep = 23;
  // The header column the drop marker spans: the assignment lamp and the chain header.
  static constexpr int kMarkerWidth = 114;
  static constexpr int kMarkerHeight = 2;

  // The rows follow the audio device behind the door.
  TSampleEffectsMixerDeviceChainScrollerView(TSampleEffectsMixerRowOwner* mixer,
                                             TInstrumentSampleGenerator* generator,
                                             const TDoor<TCurrentAudioDevice>& audioDevice = {});
  ~TSampleEffectsMixerDeviceChainScrollerView() override;

  bool AcceptsDrop(int x, int y, TDragContent* content, int operation) override;
  void OnDrop(int x, int y, TDragContent* content, int operation) override;
  void OnDragMove(int x, int y, TDragContent* content) override;
  void OnDragCompleted(TDragContent* content, int operation) override;
  void OnDragEnded(TDragContent* content) override;
  void Draw(TSurface& port) override;
  void DrawOverlay(TSurface& port) override;

  // Creates the chain's row and puts it at rack position index + 1.
  void InsertChainRow(TSampleFilterDeviceChain* chain, int index);
  // Scrolls by whole rows so that the selected chain's row (the "None" row without one) shows.
  void RevealSelectedChain();
  // The chain index a chain dropped at the window height y lands before (0 … chain count).
  int ChainDropIndex(int y) const;

  TSampleEffectsMixerRowOwner* Mixer() const { return mMixer.Get(); }
  TInstrumentSampleGenerator* Generator() const { return mGenerator.Get(); }
  TRackContentView* Rack() const { return mRack.Get(); }
  // Row 0 is the "None" row, row i + 1 shows chain i; null outside.
  int RowCount() const;
  TSampleEffectsMixerDeviceChainView* Row(int position) const;
  // Where a dragged chain would land, -1 while no marker shows.
  int DropIndex() const { return mDropIndex; }

private:
  // The sources of the rows' routing targets: the song's track list and track names, and the
  // audio device's state; one notifier each for every row.
  void WatchRoutingSources(bool watch);
  void UpdateRoutingEntries();
  void OnChainAdded(TObservable* sender, int code);
  void OnChainRemoved(TObservable* sender, int code);
  void OnChainsSwapped(TObservable* sender, int code);
  void ClearDropIndex();

  TSampleEffectsMixerRowOwnerRef mMixer;
  TPtr<TInstrumentSampleGenerator> mGenerator;
  TPtr<TRackContentView> mRack;
  TDoor<TCurrentAudioDevice> mAudioDevice;
  // The song whose tracks the rows route to, even when the instrument has left it since.
  TWeakPtr<TKorvaneSong> mWatchedSong;
  int mDropIndex = -1;
};
