#pragma once

// TInstrumentPhraseMapContainerView: the phrase key map strip. The 120 keys C-0 .. B-9 run from
// its left edge to its right edge, and every mapping of the selected instrument's phrase map is
// a box (InstrumentPhraseMappingView.h) over its key range, in list order. Behind the boxes it
// can draw a keyboard that lights the keys being played. Here mappings are selected (a click,
// Shift for a range, the "Phrase Map" key bindings), created (a double-click, "Insert"), cloned
// ("Duplicate") and deleted (through its frame, InstrumentPhraseMapView.h).
//
// Box states: 0 current, 1 selected, 2 unselected; the current box counts as selected. The
// phrase map's selected mapping follows the current box (PublishSelection) and the strip follows
// the model back (AdoptModelSelection). Boxes exist only in the generator's "Keymap" mode; in the
// other modes the strip draws a hint text. Without a selected instrument (a song without
// instruments) it draws its background and refuses every action.
//
// Drags (InstrumentPhraseMapDragging.cpp): a box's left or right edge resizes every selected
// mapping live, each limited by its own neighbour (one undo step per drag); a box's body drags
// the selected mappings ("InstrumentPhraseMapping", moved or, with Control, copied); phrases
// dragged in from the grid ("InstrumentPhrase") are mapped where the insert marker stands.
// Near the keyboard's visible edges a held box scrolls the content by 50 px every 250 ms.
//
// Geometry: keys per pixel = 120 / width; key k spans round(k / kpp) .. round((k + 1) / kpp)
// from the left edge, a pixel offset dx is the key round(dx * kpp), halves away from zero.
//
//   TPtr<TInstrumentPhraseMapContainerView> strip =
//       new TInstrumentPhraseMapContainerView(song, content, doors.mPlayPositions, doors.mLiveInput);
//   strip->InsertMappingAt(x, y);          // undo step "Create Initial Phrase" or "Insert New Phrase"
//
// GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/text/String.h"
#include "base/values/Point.h"
#include "base/values/Rect.h"
#include "gui/widgets/dragbox/DragBoxParentContainerView.h"
#include "model/hooks/Door.h"
#include "views/envelope_editor/PixelTimeConverter.h"
#include "views/phrase/InstrumentPhraseMappingView.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

class TEnginePlayPositions;
class TInstrumentPhrase;
class TDragBoxView;
class TDragContent;
class TInstrumentPhraseGenerator;
class TInstrumentPhraseMap;
class TInstrumentPhraseMapInsertMarker;
class TInstrumentPhraseMapping;
class TInstrumentPhraseMappingView;
class TInstrumentPhraseTriggerOptions;
class TKorvaneSong;
class TLiveNoteInputHook;
class TMenuEntry;
class TObservable;

class TInstrumentPhraseMapContainerView : public TDragBoxParentContainerView,
                                          public TInstrumentPhraseMappingHost {
public:
  // kKeyCount, the keys of the strip, is the mapping boxes' host's.

  // What the menu's "Delete" runs: the deletion of the map view that holds the strip, which sets
  // it (TInstrumentPhraseMapView::DeleteSelection); without one the entry does nothing.
  std::function<void()> mDeleteSelection;

  // ---- the mapping boxes' host (TInstrumentPhraseMappingHost)
  TWeakReferenceable* MappingHostObject() final { return this; }
  TDragBoxParentContainerView& MappingHostContainer() final { return *this; }
  static constexpr int kKeysPerOctave = 12;
  static constexpr int kMappingSpan = 12;
  static constexpr int kAutoScrollIntervalMs = 250;
  static constexpr int kAutoScrollEdge = 8;
  static constexpr int kAutoScrollStep = 50;
  static constexpr int kNoteLabelWidth = 24;
  static constexpr float kRefusedPictureOpacity = 0.4f;

  // The (phrase index, line) pairs of every voice that plays one of the instrument's phrases;
  // the default (null) asks the engine's play positions behind the strip's door. Tests install
  // their own.
  using TPlayPositionsQuery = void (*)(int instrument, std::vector<std::pair<int, int32_t>>& positions);
  static void SetPlayPositionsQuery(TPlayPositionsQuery query);

  // The content view is the scrolled view that holds the strip (may be null). The keys light
  // with the notes the live input behind its door triggers.
  TInstrumentPhraseMapContainerView(TKorvaneSong* song, TView* content,
                                    const TDoor<TEnginePlayPositions>& playPositions = {},
                                    const TDoor<TLiveNoteInputHook>& liveInput = {});
  ~TInstrumentPhraseMapContainerView() override;

  // ---- queries
  TKorvaneSong* Song() const { return mpSong.Get(); }
  TView* ContentView() const { return mpContent.Get(); }
  // The selected instrument's generator, or null without a selected instrument.
  TInstrumentPhraseGenerator* PhraseGenerator() const;
  TInstrumentPhraseMap* PhraseMap() const final;
  // True when set read-only, outside the "Keymap" mode or without a selected instrument.
  bool IsReadOnly() const final;
  bool IsReadOnlyFlagSet() const { return mReadOnly; }
  void SetReadOnly(bool readOnly);
  bool IsKeyboardShown() const { return mKeyboardShown; }
  void SetKeyboardShown(bool shown);
  const std::deque<TPtr<TInstrumentPhraseMappingView>>& Boxes() const { return mBoxes; }
  TInstrumentPhraseMappingView* CurrentBox() const { return mpCurrentBox.Get(); }
  // The index of the box of the mapping; -1 for none.
  int IndexOfBox(const TInstrumentPhraseMappingView* box) const;
  TInstrumentPhraseMappingView* BoxOf(const TInstrumentPhraseMapping* mapping) const;
  // The boxes in state 0 or 1 and their mappings, in index order.
  std::vector<TInstrumentPhraseMappingView*> SelectedBoxes() const;
  std::vector<TInstrumentPhraseMapping*> SelectedMappings() const;
  // What edits of phrase and trigger options apply to: the selected mappings' phrases and trigger
  // options in "Keymap" mode, else the generator's selected phrase (empty without one). The two
  // lists correspond element by element.
  std::vector<TInstrumentPhrase*> TargetPhrases() const;
  std::vector<TInstrumentPhraseTriggerOptions*> TargetTriggerOptions() const;
  // The current mapping's base note when it tracks keys, else -1.
  int CurrentBaseNote() const;
  // The deepest visible box under the window point, or null.
  TInstrumentPhraseMappingView* BoxAt(int x, int y) const;
  // The hint drawn while the strip has no box (empty for none).
  TString HintText() const;
  // The shift anchor: the current mapping's index while Shift is held, else -1.
  int ShiftAnchor() const { return mShiftAnchor; }

  // ---- geometry (relative to the strip's left edge)
  TNotePixelTimeConverter& KeyScale() const { return *mpKeyScale; }
  double KeysPerPixel() const final { return mpKeyScale->mTimePerPixel; }
  int KeyBegin(int key) const;
  int KeyEnd(int key) const { return KeyBegin(key + 1); }
  int KeyAtOffset(int dx) const;
  TInstrumentPhraseMapInsertMarker& InsertMarker() const { return *mpInsertMarker; }
  // The key where a drop would insert; -1 for none.
  int InsertKey() const { return mInsertKey; }
  void SetInsertKey(int key) { mInsertKey = key; }
  bool BoxesMoved() const { return mBoxesMoved; }
  void SetBoxesMoved(bool moved) { mBoxesMoved = moved; }
  // The key under a window x: round((x - strip left) * keys per pixel).
  int KeyAtWindowX(int x) const;
  // The delta limited so that mapping i's range lo..hi does not overlap its neighbours.
  int LimitResizeDelta(int index, int delta, int lo, int hi) const;
  // The opacity the drag pictures got from the last drag move.
  float PictureOpacity() const { return mPictureOpacity; }
  bool IsAutoScrolling() const { return mAutoScrolling; }
  // The auto-scroll timer's tick (public for the timer dispatcher's handler).
  void OnAutoScrollTimer();
  void StopAutoScroll();
  // The note-name labels drawn over the strip during a drag: (window rectangle, text, alignment).
  struct TNoteLabel {
    TRectT<int> mRect;
    TString mText;
    int mAlignment = 0;
  };
  std::vector<TNoteLabel> NoteLabels() const;
  // The last reported state of a key (0 released).
  uint8_t PressedKey(int key) const { return mPressedKeys[size_t(key)]; }

  // ---- selection
  void SelectMapping(TInstrumentPhraseMapping* mapping, bool exclusive);
  void SelectRange(TInstrumentPhraseMappingView* from, TInstrumentPhraseMappingView* to);
  void PublishSelection();
  void AdoptModelSelection();
  // 0, 2 previous; 1, 3 next; 4 first; 5 last.
  void MoveSelection(int direction);
  // Every unselected box becomes selected; the current box and the model stay.
  void SelectAll();

  // ---- editing, each through the phrase map's undoable operations
  // A new phrase mapped over the octave (or the part of the gap) under the window point.
  void InsertMappingAt(int x, int y);
  // Clones the selected mappings with their phrases to the key (-1: right after them).
  void DuplicateSelection(int key);
  // "Insert": a new phrase over the free gap after the current mapping, made current.
  void InsertAfterCurrent();

  // ---- box maintenance
  void InsertMappingBox(TInstrumentPhraseMapping* mapping, int index);
  void RemoveMappingBox(int index);
  void RebuildMappingBoxes();
  void LayoutBoxes(const TInstrumentPhraseMapInsertMarker* marker);
  void UpdateBoxColours();

  // ---- live state
  // A key of the live note input (clamped to 0..119), 0 for released.
  void OnNotePlayed(int note, int state);
  // The frame tick: one play-position snapshot for all boxes.
  void RefreshPlayPositions();
  void ApplyPlayPositions(const std::vector<std::pair<int, int32_t>>& snapshot);

  // ---- menu
  // The "Phrase Mappings" menu's entries for a window point: "Insert", "Duplicate", "Delete",
  // "Select All".
  std::vector<TPtr<TMenuEntry>> ContextMenuEntries(int x, int y);
  void ShowContextMenu(int x, int y);
  TPointT<int> StoredMenuPoint() const { return mStoredMenuPoint; }

  // ---- view and event target
  bool OnLeftButtonDown(int x, int y, int modifiers) override;
  bool OnRightButtonDown(int x, int y, int modifiers) override;
  bool OnRightButtonUp(int x, int y, int modifiers) override;
  bool OnLeftDoubleClick(int x, int y, int modifiers) override;
  void OnStateChanged(int state) override;
  void Draw(TSurface& port) override;
  void OnResized() override;
  void OnSkinChanged() override;
  void OnTimerTick() override;
  void DrawOverlay(TSurface& port) override;
  void OnClipRectChanged() override;
  bool AcceptsDrop(int x, int y, TDragContent* content, int operation) override;
  void OnDragMove(int x, int y, TDragContent* content) override;
  void OnDragEnter(int x, int y, TDragContent* content) override { OnDragMove(x, y, content); }
  void OnDragLeave(int x, int y, TDragContent* content) override;
  void OnDrop(int x, int y, TDragContent* content, int operation) override;
  void OnDragEnded(TDragContent* content) override;
  void OnBoxDragStarted(TDragBoxView* box, int zone) override;
  void OnBoxDragged(TDragBoxView* box, int zone, int x, int y) override;
  void OnBoxReleased(TDragBoxView* box) override;

private:
  void ComputePhraseInsertKey(int x, TDragContent& content);
  void ComputeMappingInsertKey(int x, int operation);
  void PlacePicturesAndMarker(int x, int y, TDragContent& content);
  void ShowHiddenBoxes();
  void HideDropMarker();
  void DropPhrase(TDragContent& content);
  void DropMovedMappings();
  void BeginResizeStep();
  void EndResizeStep();
  TNoteLabel LeftLabel(const TRectT<int>& rect, int note) const;
  void AttachToGenerator();
  void DetachFromGenerator();
  void WatchCurrentOptions();
  void SetCurrentBox(TInstrumentPhraseMappingView* box);
  void ClearPressedKeys();
  void DrawKeyboard(TSurface& port) const;
  void DrawHint(TSurface& port) const;
  void DrawBaseNote(TSurface& port) const;
  void FollowPlaybackMode();
  void OnPhrasesChanged(TObservable* sender, int code);
  void FollowSelectedMapping();
  void OnMappingInserted(TObservable* sender, int code);
  void OnMappingRemoved(TObservable* sender, int code);

  std::deque<TPtr<TInstrumentPhraseMappingView>> mBoxes;
  TWeakPtr<TInstrumentPhraseMappingView> mpCurrentBox;
  TPtr<TInstrumentPhraseMapInsertMarker> mpInsertMarker;
  bool mKeyboardShown = false;
  bool mReadOnly = false;
  bool mBoxesMoved = false;
  int mShiftAnchor = -1;
  int mInsertKey = -1;
  TPointT<int> mStoredMenuPoint{-1, -1};
  TPtr<TNotePixelTimeConverter> mpKeyScale;
  std::array<uint8_t, kKeyCount> mPressedKeys{};
  TWeakPtr<TInstrumentPhraseGenerator> mpGenerator;
  TWeakPtr<TInstrumentPhraseTriggerOptions> mpWatchedOptions;
  TPtr<TKorvaneSong> mpSong;
  TWeakPtr<TView> mpContent;
  TDoor<TEnginePlayPositions> mPlayPositions;
  TDoor<TLiveNoteInputHook> mLiveInput;
  std::vector<std::pair<int, int32_t>> mPlaySnapshot;
  // The drag in progress.
  TWeakPtr<TInstrumentPhraseMappingView> mpGrabbedBox;
  int mGrabbedZone = -1;
  TPointT<int> mLastDragPoint;
  std::vector<TWeakPtr<TInstrumentPhraseMappingView>> mHiddenBoxes;
  float mPictureOpacity = 1.0f;
  bool mAutoScrolling = false;
  bool mOwnsResizeStep = false;
  // A drag moves over the strip (from its first move to its leave, drop or end).
  bool mDragOver = false;
};
