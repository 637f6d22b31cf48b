#pragma once

// TSampleEffectsView: the lower half of the instrument editor's effects page: the browser of
// effect device kinds on the left, a separator that resizes (and collapses) it, and on the
// right the device chain editor of the selected instrument's selected sample FX chain. The
// sample effects mixer above it (SampleEffectsMixerView.h) asks it to bring devices into view.
//
// The page keeps one TSampleEffectChainListView per instrument, in instrument order, and each
// of those one place for a TSampleEffectChainView per chain, in chain order; both lists follow
// the song's instrument list and the instruments' chain lists. A chain's editor is made when it
// is first shown (its chain selected while the page shows in a main frame) or asked for, so an
// instrument of many chains costs the hidden page one empty place per chain. The list's width is the song
// views preference mSampleEffectsListWidth: 0 collapsed, else 40 to 320 pixels.
//
//   TPtr<TSampleEffectsView> page = new TSampleEffectsView(song);
//   page->BringDeviceIntoView(chain->GetSelectedDevice());
//
// GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "gui/core/View.h"
#include "views/devices/chain/FilterDeviceChainView.h"
#include "views/devices/chain/FilterDeviceListView.h"

#include <typeindex>
#include <vector>

class TDynamicRowLayoutView;
class TFilterDevice;
class TFocusRootView;
class TKorvaneInstrument;
class TKorvaneSong;
class TObservable;
class TResizeSeparator;
class TSampleEffectsView;
class TSampleFilterDeviceChain;
class TSwitchableView;

// The chain editor of one sample FX chain; key bindings treat it as a plain device chain.
class TSampleEffectChainView : public TFilterDeviceChainView {
public:
  TSampleEffectChainView(TSampleFilterDeviceChain* chain, TSampleEffectsView* page);

  std::type_index FocusTypeId() const override { return std::type_index(typeid(TFilterDeviceChainView)); }
  bool ContainsFocusPoint(int x, int y, int modifiers) const override { return TView::ContainsPoint(x, y); }

  TSampleEffectsView* Page() const { return mPage.Get(); }

private:
  TWeakPtr<TSampleEffectsView> mPage;
};

// The chain editors of one instrument: the one of the generator's selected chain is shown.
class TSampleEffectChainListView : public TView {
public:
  TSampleEffectChainListView(TKorvaneInstrument* instrument, TSampleEffectsView* page);
  ~TSampleEffectChainListView() override;

  void OnUpdate() override;
  void OnResized() override;

  TKorvaneInstrument* Instrument() const { return mInstrument.Get(); }
  // One place per chain, in chain order.
  int EditorCount() const { return int(mEditors.size()); }
  // The editor of the chain at the index, made now if it was not yet.
  TSampleEffectChainView* Editor(int index);
  // How many of the places hold an editor.
  int MadeEditorCount() const;
  // The editor the switch shows, null while no chain is selected or the page was not shown.
  TSampleEffectChainView* ShownEditor() const;

private:
  // One chain's place: its chain, and its editor once made.
  struct TEditorPlace {
    TWeakPtr<TSampleFilterDeviceChain> mChain;
    TPtr<TSampleEffectChainView> mEditor;
  };
  void InsertPlace(TSampleFilterDeviceChain* chain, int index);
  void OnChainListChanged(TObservable* sender, int code);
  // The page shows in a main frame.
  bool PageIsShown() const;

  TWeakPtr<TKorvaneInstrument> mInstrument;
  TWeakPtr<TSampleEffectsView> mPage;
  TPtr<TDynamicRowLayoutView> mRow;
  TPtr<TSwitchableView> mSwitch;
  std::vector<TEditorPlace> mEditors;
};

class TSampleEffectsView : public TView {
public:
  static constexpr int kMinimumListWidth = 40;
  static constexpr int kMaximumListWidth = 320;
  static constexpr int kSeparatorWidth = 6;
  static constexpr int kDeviceSpacing = 6;

  explicit TSampleEffectsView(TKorvaneSong* song);
  ~TSampleEffectsView() override;

  void Draw(TSurface& port) override;
  void OnUpdate() override;
  void OnResized() override;

  // Runs the update pass so that the selected chain's editor shows, then centres the device's
  // view in it.
  void BringDeviceIntoView(TFilterDevice* device);
  // The device list and the shown chain editor; none while no editor shows.
  std::vector<TFocusRootView*> GetFocusViews() const;
  // The separator moved by the distance (what its drag reports).
  void ResizeList(int delta);
  // A device kind activated in the list: appended to the shown editor's chain when it takes it.
  void InsertListDevice(const TFilterDeviceListView::TDeviceSelection& selection);

  TKorvaneSong* Song() const { return mSong.Get(); }
  TFilterDeviceListView& DeviceList() const { return *mDeviceList; }
  TResizeSeparator& Separator() const { return *mSeparator; }
  TDynamicRowLayoutView& ListPanel() const { return *mListPanel; }
  TDynamicRowLayoutView& PageRow() const { return *mPageRow; }
  TSwitchableView& EditorSwitch() const { return *mSwitch; }
  int ListCount() const { return int(mLists.size()); }
  TSampleEffectChainListView* List(int index) const { return mLists[size_t(index)].Get(); }
  TSampleEffectChainView* ShownEditor() const { return mShownEditor.Get(); }
  // The selected instrument has a selected chain.
  bool HasSelectedChain() const;

private:
  void InsertList(TKorvaneInstrument* instrument, int index);
  void OnInstrumentListChanged(TObservable* sender, int code);
  void ApplyListWidth();
  TSampleEffectChainListView* SelectedInstrumentList() const;

  TPtr<TKorvaneSong> mSong;
  TPtr<TDynamicRowLayoutView> mPageRow;
  TPtr<TDynamicRowLayoutView> mListPanel;
  TPtr<TFilterDeviceListView> mDeviceList;
  TPtr<TResizeSeparator> mSeparator;
  TPtr<TSwitchableView> mSwitch;
  std::vector<TPtr<TSampleEffectChainListView>> mLists;
  TWeakPtr<TSampleEffectChainView> mShownEditor;
};
