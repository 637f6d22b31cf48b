#pragma once

// The keyzone page of the instrument editor: the keyzones of the selected instrument's samples
// as boxes on a map of notes (0 … 119, left to right) and velocities (0 … 127, upwards).
//
// TSampleSplitMapView is the page: the layer chooser (Note-On or Note-Off keyzones), the name
// of the active zone's sample, the three layout generators ("Drum Kit" with its options and
// start note, "Distribute", "Layer"), the map row (a velocity ruler on each side of a scroller
// that zooms and scrolls the map horizontally only) and the properties strip. It is the
// instance's current keyzone page while it lives, which the "Sample Keyzones" key bindings
// reach (SampleSplitMapKeyBindings.h; their table is built beside the operations it runs, in
// SampleSplitMapView.cpp). Its zone editor and properties strip reach it only as their
// TSampleSplitMapPage (SampleSplitMapPage.h), which it implements.
//
// TSampleSplitMapContentView is what the scroller scrolls: a note ruler above and below the zone
// editor (SampleSplitMapContainerView.h). It is at most 7200 pixels wide (60 a note) and always
// as high as the viewport.
//
// TSampleSplitmapNoteRulerView is a note ruler that marks and sets the base note of the zone
// editor's active zone.
//
//   TPtr<TSampleSplitMapView> page = new TSampleSplitMapView(song, doors.mPlayPositions);
//   page->SetSize(800, 400);
//   page->GenerateDistributedRangeMap();     // one undo step "Generate Distributed Range Map"
//
// Every generator opens one undo step; a layout that cannot hold the samples shows an error
// status and changes nothing. GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/globals/Singleton.h"
#include "document/ObservableEnum.h"
#include "document/ObservableValue.h"
#include "gui/core/FocusRootView.h"
#include "gui/widgets/scrolling/ScrollableContentView.h"
#include "model/InstrumentTypes.h"
#include "model/hooks/Door.h"
#include "views/envelope_editor/RulerView.h"
#include "views/instrument/keyzones/SampleSplitMapPage.h"
#include "views/prefs/ViewsGlobalStorageSlots.h"

#include <unordered_map>
#include <vector>

class TButton;
class TDynamicColumnLayoutView;
class TDynamicRowLayoutView;
class TEnginePlayPositions;
class TInstrumentSampleGenerator;
class TKorvaneSong;
class TMenuEntry;
class TObservable;
class TSample;
class TSampleSplitMapContainerView;
class TSampleSplitMapPropertiesView;
class TSampleSplitMapView;
class TScrollerView;
template <class T>
class TLinkedViewValue;
template <class T>
class TSwitchButtonField;
template <class T>
class TValueBox;

// Ticks and labels of the notes, and a marker over the base note of the active zone. A click
// sets that base note on every selected zone.
class TSampleSplitmapNoteRulerView : public TRulerView {
public:
  // Position 1: above the map (ticks towards it, at the bottom); 0: below it.
  TSampleSplitmapNoteRulerView(TNotePixelTimeConverter* converter, int position,
                               TLinkedViewValue<int>* baseNote);

  bool OnLeftButtonDown(int x, int y, int modifiers) override;
  void Draw(TSurface& surface) override;

  int Position() const { return mPosition; }
  // The marker's rectangle for the base note (window coordinates); empty without one.
  TRectT<int> BaseNoteMarkerRect() const;

private:
  int mPosition;
  TLinkedViewValue<int>* mpBaseNote;
};

class TSampleSplitMapContentView : public TScrollableContentView {
public:
  static constexpr int kMaximumWidth = 7200;
  static constexpr int kRulerHeight = 18;

  // The zone editor shows the sounding notes through the door to the engine's play positions.
  TSampleSplitMapContentView(TSampleSplitMapView* page, TKorvaneSong* song,
                             const TDoor<TEnginePlayPositions>& playPositions = {});

  void OnResized() override;
  TPointT<int> MaximumSize() const override;
  TPointT<int> ConstrainSize(const TPointT<int>& requested) const override;

  TSampleSplitMapView* Page() const { return mpPage.Get(); }
  TSampleSplitMapContainerView& Container() const { return *mpContainer; }
  TSampleSplitmapNoteRulerView& TopRuler() const { return *mpTopRuler; }
  TSampleSplitmapNoteRulerView& BottomRuler() const { return *mpBottomRuler; }
  TLinkedViewValue<int>& BaseNoteValue() const { return *mpBaseNote; }

private:
  int ActiveBaseNote();
  void SetSelectedBaseNotes(int note);

  TWeakPtr<TSampleSplitMapView> mpPage;
  // Owned by this view, as the linked values of a view are.
  TLinkedViewValue<int>* mpBaseNote = nullptr;
  TPtr<TNotePixelTimeConverter> mpNotes;
  TPtr<TSampleSplitmapNoteRulerView> mpTopRuler;
  TPtr<TSampleSplitMapContainerView> mpContainer;
  TPtr<TSampleSplitmapNoteRulerView> mpBottomRuler;
  TPtr<TDynamicColumnLayoutView> mpColumn;
};

class TSampleSplitMapView : public TFocusRootView,
                            public TGloballyAccessible<TSampleSplitMapView>,
                            public TSampleSplitMapPage {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotSampleSplitMapView;
  static constexpr int kGlobalStoragePreviousSlot = kGlobalStorageSlotSampleSplitMapViewPrevious;
  // What the map row's height holds besides the zone editor: its margins (2 + 2), the
  // scroller's bar and the two note rulers.
  static constexpr int kMapRowChrome = 56;
  static constexpr int kVelocityRulerWidth = 24;
  static constexpr float kZoomInFactor = 0.85f;
  static constexpr float kZoomOutFactor = 1.15f;
  // Distribute gives every sample one note at least.
  static constexpr int kDistributeLimit = 120;

  explicit TSampleSplitMapView(TKorvaneSong* song, const TDoor<TEnginePlayPositions>& playPositions = {});
  ~TSampleSplitMapView() override;

  // The current keyzone page of the instance, or null.
  static TSampleSplitMapView* Current() { return Instance(); }

  bool OnWheelUp(int x, int y, int modifiers) override;
  bool OnWheelDown(int x, int y, int modifiers) override;
  void OnResized() override;
  TRectT<int> FocusRect() const override;

  // ---- operations (the "Sample Keyzones" key bindings and the zone editor's menu)
  void GenerateDrumKitMap() override;
  void GenerateDistributedRangeMap() override;
  void GenerateLayeredMap() override;
  // Forwarded to the zone editor.
  void SelectAllMappings();
  void DeleteSelectedMappings();
  void SelectNeighbourMapping(int direction);

  // ---- what the zone editor and the properties strip read
  TWeakReferenceable* PageObject() override { return this; }
  TObservableBaseType<bool>& NotSlicedObservable() override { return mNotSliced; }
  bool IsNotSliced() const override { return mNotSliced.Value(); }
  TObservableEnum<TInstrumentTypes::TSampleSplitNoteLayer>& ShownLayerObservable() override { return mShownLayer; }
  int ShownLayer() const override { return mShownLayer.Value(); }
  void SetShownLayer(int layer) override;
  TSampleSplitMapContainerView* ZoneEditor() const override;
  TSampleSplitMapContentView& ContentView() const { return *mpContent; }
  TKorvaneSong* Song() const { return mpSong.Get(); }
  // The watched sample generator (the selected instrument's), or null.
  TInstrumentSampleGenerator* Generator() const { return mpGenerator.Get(); }

  // ---- the parts, for the editor frame and tests
  TScrollerView& Scroller() const { return *mpScroller; }
  TView& MapRow() const;
  TRulerView& LeftVelocityRuler() const { return *mpLeftVelocityRuler; }
  TRulerView& RightVelocityRuler() const { return *mpRightVelocityRuler; }
  TSwitchButtonField<int>& LayerChooser() const { return *mpLayerChooser; }
  TButton& DrumKitButton() const { return *mpDrumKitButton; }
  TButton& DrumKitOptionsButton() const { return *mpOptionsButton; }
  TValueBox<int>& DrumKitStartNoteBox() const { return *mpStartNoteBox; }
  TButton& DistributeButton() const { return *mpDistributeButton; }
  TButton& LayerButton() const { return *mpLayerButton; }
  TSampleSplitMapPropertiesView& PropertiesView() const { return *mpProperties; }
  // The drum-kit options menu's entries: "Use White Keys Only", "First Octave for Transposing".
  std::vector<TPtr<TMenuEntry>> DrumKitOptionEntries() const;

private:
  void BuildHeader();
  void BuildMapRow();
  bool Zoom(int x, int y, float factor);
  void OpenDrumKitOptions();
  void OnSelectedInstrumentChanged();
  void OnSampleListChanged(TObservable* sender, int code);
  void Attach();
  void WatchSample(TSample& sample, bool watch);
  void UnwatchAllSamples();
  void WatchAllSamples();
  void RefreshNotSliced();
  TString ActiveSampleName();

  TWeakPtr<TInstrumentSampleGenerator> mpGenerator;
  // The samples whose slice markers the page follows, by sample: an insertion or a removal
  // finds its entry at once.
  std::unordered_map<const TSample*, TWeakPtr<TSample>> mWatchedSamples;
  TObservableBaseType<bool> mNotSliced{false};
  TObservableEnum<TInstrumentTypes::TSampleSplitNoteLayer> mShownLayer{
      TInstrumentTypes::kSampleSplitNoteOnLayer};
  TPtr<TButton> mpOptionsButton;
  TPtr<TDynamicRowLayoutView> mpMapRow;
  TPtr<TRulerView> mpLeftVelocityRuler;
  TPtr<TScrollerView> mpScroller;
  TPtr<TSampleSplitMapContentView> mpContent;
  TPtr<TRulerView> mpRightVelocityRuler;
  TPtr<TDynamicColumnLayoutView> mpMainColumn;
  TPtr<TVelocityPixelTimeConverter> mpVelocities;
  TPtr<TSwitchButtonField<int>> mpLayerChooser;
  TPtr<TButton> mpDrumKitButton;
  TPtr<TValueBox<int>> mpStartNoteBox;
  TPtr<TButton> mpDistributeButton;
  TPtr<TButton> mpLayerButton;
  TPtr<TSampleSplitMapPropertiesView> mpProperties;
  TPtr<TKorvaneSong> mpSong;
};
