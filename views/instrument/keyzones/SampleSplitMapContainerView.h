#pragma once

// TSampleSplitMapContainerView: the zone editor of the keyzone page, between the two note
// rulers of the page's content view. One TMappingView (a drag box) per keyzone of the layer the
// page shows, over a grid of notes (W / 120 pixels each, low notes left) and velocities (H / 128
// pixels each, 127 at the top). Model values become pixels rounded half away from zero; pixels
// become model values by truncation.
//
// Selection: one active zone (state 0, drawn on top) and further selected zones (state 1); a
// click selects, Control toggles, Shift ranges from the active zone, a press on empty space or
// on a zone that is not active followed by a drag draws a rubber band. The active zone moves by
// its body and resizes by its edges, taking the other selected zones along; the whole gesture
// is one undo step ("Update Sample Mapping") and every step of it starts from the snapshot taken
// when the drag began. Near the viewport's ends the content scrolls every 100 ms.
//
// Dropped audio files and "Load Sample(s)..." insert samples whose zones follow the pointer's
// note, 1 to 24 notes wide by the pointer's height. A sliced instrument is mapped by its slices:
// its zones can be selected but not moved, resized, dropped on or edited from the menu.
//
// The selection is view state only and survives rebuilds by mapping identity. The sounding notes
// come through the door to the engine's play positions. GUI thread only.

#include "app/graphics/surface/Surface.h"
#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/text/String.h"
#include "document/Observable.h"
#include "gui/widgets/dragbox/DragBoxParentContainerView.h"
#include "gui/widgets/dragbox/DragBoxView.h"
#include "model/hooks/Door.h"
#include "views/envelope_editor/PixelTimeConverter.h"
#include "views/instrument/keyzones/SampleSplitMapPage.h"

#include <array>
#include <cmath>
#include <deque>
#include <utility>
#include <vector>

class TEnginePlayPositions;
class TInstrumentSampleGenerator;
class TKorvaneSong;
class TMenuEntry;
class TSample;
class TSampleSplitMap;
class TScrollableContentView;
class TSampleSplitMapping;

class TSampleSplitMapContainerView : public TDragBoxParentContainerView {
public:
  static constexpr int kNoteCount = 120;
  static constexpr int kTopNote = kNoteCount - 1;
  static constexpr int kTopVelocity = 127;
  static constexpr int kAutoScrollIntervalMs = 100;
  static constexpr int kAutoScrollEdge = 8;
  static constexpr int kAutoScrollStep = 50;

  // One keyzone's box.
  class TMappingView : public TDragBoxView {
  public:
    TMappingView(TSampleSplitMapContainerView* owner, TSampleSplitMapping* mapping, bool resizable);
    ~TMappingView() override;

    void OnCaptureReleased(int x, int y, int modifiers) override;
    TString TooltipText() const override;
    void OnSkinChanged() override;

    TSampleSplitMapping* Mapping() const { return mpMapping.Get(); }
    bool IsResizable() const { return IsEnabled(); }
    void SetResizable(bool resizable);
    // Places the box by the mapping's ranges and the owner's converters.
    void Layout();
    // The mapping's ranges, each as (low, high).
    std::pair<int, int> NoteRange() const;
    std::pair<int, int> VelocityRange() const;

    // What a drag starts from.
    struct TSnapshot {
      int mBaseNote = -1;
      int mNoteLow = 0;
      int mNoteHigh = 0;
      int mVelocityLow = 0;
      int mVelocityHigh = 0;
      bool mTakingPart = false;
    };
    TSnapshot mSnapshot;

  private:
    void ReadColors();
    void FollowName();

    TPtr<TSampleSplitMapping> mpMapping;
    TWeakPtr<TSample> mpSample;
    TWeakPtr<TSampleSplitMapContainerView> mpOwner;
  };

  // The notes that sound now, as (note, velocity) pairs; the default (null) asks the engine's
  // play positions behind the editor's door for the selected instrument's notes. Tests install
  // their own.
  using TPlayingNotesQuery = void (*)(int instrument, std::vector<std::pair<int, int>>& notes);
  static void SetPlayingNotesQuery(TPlayingNotesQuery query);
  // Whether Escape is held now (it stops a multi-file import); tests install their own.
  using TEscapeHeldQuery = bool (*)();
  static void SetEscapeHeldQuery(TEscapeHeldQuery query);

  // content: the scrolled view that holds the editor (its viewport and scrolling); page: the
  // keyzone page whose layer and sliced state it shows.
  TSampleSplitMapContainerView(TScrollableContentView* content, TSampleSplitMapPage* page, TKorvaneSong* song,
                               const TDoor<TEnginePlayPositions>& playPositions = {});
  ~TSampleSplitMapContainerView() override;

  // ---- selection
  void SelectMapping(TSampleSplitMapping* mapping, bool exclusive);
  void SelectMappingRange(TSampleSplitMapping* mapping, TSampleSplitMapping* target);
  void ToggleMapping(TSampleSplitMapping* mapping);
  void SelectMappings(const std::vector<TSampleSplitMapping*>& mappings);
  void SelectAllMappings();
  // The mappings of the active and selected zones, in the editor's order.
  std::vector<TSampleSplitMapping*> SelectedMappings() const;
  // 0 previous by velocity (the zone above), 1 next by velocity, 2 previous by note, 3 next.
  void SelectNeighbourMapping(int direction);
  // One undo step: the samples of the selected zones go.
  void DeleteSelectedMappings();
  // The active zone's mapping, or null.
  TSampleSplitMapping* ActiveMapping() const;
  TMappingView* ActiveView() const { return mpActiveView.Get(); }
  const std::deque<TPtr<TMappingView>>& MappingViews() const { return mMappingViews; }
  TMappingView* ViewOf(const TSampleSplitMapping* mapping) const;
  TObservableBang& ActiveChangedObservable() { return mActiveChanged; }
  TObservableBang& SelectionChangedObservable() { return mSelectionChanged; }

  // ---- the menu and its actions
  // The entries of the "Sample Mappings" menu, for the current state.
  std::vector<TPtr<TMenuEntry>> ContextMenuEntries();
  // The selected zones move to the other layer, which the page then shows.
  void MoveSelectedMappingsToOtherLayer();
  // "Load Sample(s)...": asks for files, then inserts a sample per file.
  void LoadSamples();
  // The same with the files given (what the dialog answered).
  void LoadSampleFiles(const std::vector<TString>& paths);

  // ---- geometry
  TNotePixelTimeConverter& NoteConverter() const { return *mpNotes; }
  TVelocityPixelTimeConverter& VelocityConverter() const { return *mpVelocities; }
  // Container-relative rectangle of the ranges.
  TRectT<int> ZoneRect(int noteLow, int noteHigh, int velocityLow, int velocityHigh) const;
  // The note and velocity under a window point (not clamped).
  int NoteAt(int x) const;
  int VelocityAt(int y) const;
  // The drop preview: hovered note (-1 without a file drag), zone width and file count.
  int DropHoverNote() const { return mDropHoverNote; }
  int DropZoneWidth() const { return mDropZoneWidth; }
  const std::array<int, kNoteCount>& PlayingVelocities() const { return mPlayingVelocities; }
  bool IsRubberBandActive() const { return mRubberBandActive; }
  TRectT<int> RubberBandRect() const;
  // The auto-scroll timer's tick (public for the timer dispatcher's handler).
  void OnAutoScrollTimer();

  // The page goes before its tree does: it stops watching the page's values (and reads
  // none of them afterwards).
  void DetachFromPage();

  // ---- view and event target
  bool WantsMouseCapture(int x, int y, int modifiers) override;
  void OnCaptureStarted(int x, int y, int modifiers) override;
  void OnCaptureReleased(int x, int y, int modifiers) override;
  bool AcceptsDrop(int x, int y, TDragContent* content, int operation) override;
  void OnDrop(int x, int y, TDragContent* content, int operation) override;
  void OnDragEnter(int x, int y, TDragContent* content) override;
  void OnDragLeave(int x, int y, TDragContent* content) override;
  void OnDragMove(int x, int y, TDragContent* content) override;
  bool OnLeftButtonDown(int x, int y, int modifiers) override;
  bool OnLeftButtonUp(int x, int y, int modifiers) override;
  bool OnRightButtonDown(int x, int y, int modifiers) override;
  bool OnRightButtonUp(int x, int y, int modifiers) override;
  bool OnLeftDoubleClick(int x, int y, int modifiers) override;
  bool OnMouseDrag(int x, int y, int modifiers) override;
  void Draw(TSurface& port) override;
  void DrawOverlay(TSurface& port) override;
  void OnUpdate() override;
  void OnResized() override;
  bool HidesBoxCursorAt(int x, int y) override { return true; }
  void OnBoxDragStarted(TDragBoxView* box, int zone) override;
  void OnBoxDragged(TDragBoxView* box, int zone, int x, int y) override;
  void OnBoxReleased(TDragBoxView* box) override;

private:
  // Pixels become model values by truncation.
  static int Truncated(double value) { return static_cast<int>(std::trunc(value)); }
  TSampleSplitMapPage* Page() const;
  bool IsSliced() const;
  int ShownLayer() const;
  TSampleSplitMap* ShownMap() const;
  std::vector<TSampleSplitMapping*> ShownMappings() const;
  TMappingView* MappingViewAt(int x, int y) const;
  void BringToFront(TMappingView* view);
  void SetActiveView(TMappingView* view);
  void Rebuild();
  void AttachToMap();
  void OnSelectedInstrumentChanged();
  void OnNotSlicedChanged();
  void OnNoteOnKeyzonesChanged(TObservable* sender, int code);
  void OnNoteOffKeyzonesChanged(TObservable* sender, int code);
  TPointT<int> ContentOffset() const;
  void UpdateRubberBand(int x, int y);
  void DragZones(TMappingView& box, int zone, int x, int y);
  void StartAutoScroll();
  void StopAutoScroll();
  void BeginGesture();
  void EndGesture();
  void ResetDropHover();
  // The dropped files, each into a new sample from the index on with zones from the note on;
  // `last` names the keyzone of the last one placed.
  void DropFilesAsSamples(TInstrumentSampleGenerator& generator, const std::vector<TString>& paths, int index,
                          int note, int width, int layer, TPtr<TSampleSplitMapping>& last);
  void OpenContextMenu(int x, int y);
  TRectT<int> PlayingMarkerRect(int note, int velocity) const;
  void DrawDropPreview(TSurface& port) const;

  int mDropHoverNote = -1;
  int mDropZoneWidth = 1;
  int mDroppedFileCount = 1;
  TPointT<int> mRubberBandStart;
  TPointT<int> mRubberBandCurrent;
  bool mRubberBandActive = false;
  TPointT<int> mCaptureContentOffset;
  std::deque<TPtr<TMappingView>> mMappingViews;
  TWeakPtr<TMappingView> mpActiveView;
  TWeakPtr<TMappingView> mpAnchorView;
  TObservableBang mActiveChanged;
  TObservableBang mSelectionChanged;
  TWeakPtr<TSampleSplitMap> mpWatchedMap;
  TPtr<TVelocityPixelTimeConverter> mpVelocities;
  TPtr<TNotePixelTimeConverter> mpNotes;
  std::array<int, kNoteCount> mPlayingVelocities;
  bool mShowPlaying = true;
  TWeakPtr<TScrollableContentView> mpContent;
  // Kept apart from the content view: the container outlives the content's own destructor.
  TSampleSplitMapPageRef mpPage;
  TPtr<TKorvaneSong> mpSong;
  TDoor<TEnginePlayPositions> mPlayPositions;
  // The drag in progress: its box and where the press was.
  TWeakPtr<TMappingView> mpDraggedView;
  TPointT<int> mDragPressPoint;
  TPointT<int> mLastPointer;
  bool mOwnsManeuver = false;
  bool mAutoScrolling = false;
  std::vector<std::pair<int, int>> mPlayingScratch;
  // The grid's note lines of one paint, kept so that drawing allocates nothing once grown.
  std::vector<TSurface::TColumnLine> mGridLines;
};
