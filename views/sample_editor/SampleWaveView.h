#pragma once

// TSampleWaveView: the waveform area of the sample editor. This file holds its model: the
// mapping between pixels and frames, zooming, scrolling, snapping, region selection and the
// keyboard cursor. Every piece of view state that outlives a gesture (shown range, selection,
// selected channel) lives in the shown sample, so it is saved with the song, restored by undo
// and shared with every other view of the sample; the view keeps only the cursor and the state
// of the gesture in progress.
//
// The wave area is the view inset by 6 pixels left and right. Frame/pixel conversions round
// half away from zero and clamp to [0, frames]. Every operation is a no-op (or answers its
// neutral value) without a sample that holds frames. The engine's timing (for snapping), its
// play positions (the voices drawn), its preview notes (through the previews' shared state) and
// the live input (told of the keyboard focus) are reached through the editor's doors the view is
// made with. GUI thread only.

#include "app/graphics/surface/Surface.h"
#include "base/core/Ptr.h"
#include "base/core/ReferenceCountable.h"
#include "base/core/WeakPtr.h"
#include "base/system/Clock.h"
#include "base/values/Range.h"
#include "gui/core/FocusRootView.h"
#include "model/sample_editing/SampleDisplay.h"
#include "views/prefs/EditorDoors.h"
#include "views/sample_editor/SampleMarkerHost.h"
#include "views/sample_editor/SamplePeakColumns.h"

class TBusyCursor;
class TKorvaneSong;

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TObservable;
class TSample;
class TSampleLoopMarkerView;
class TSampleSliceMarkerViewList;
class TSurface;
template <class T>
class TLinkedViewValue;

// What the preview commands share with the wave view that posted them: the preview's note
// place and whether it plays, and the cancel token of the newest scheduled stop. The view and
// every command of its previews hold it, so a command that outlives the view touches only
// this state, never the view; the commands play through its door to the engine's preview notes.
// Written on the Audio role, read on the GUI thread.
class TSampleWaveViewPreviewState : public TReferenceCountable {
public:
  explicit TSampleWaveViewPreviewState(const TDoor<TEnginePreviewNotes>& notes = {}) : mNotes(notes) {}

  // Set by a newer stop of the same previews; a cancelled stop does nothing.
  class TStopToken : public TReferenceCountable {
  public:
    void Cancel() { mCancelled.store(true, std::memory_order_release); }
    bool IsCancelled() const { return mCancelled.load(std::memory_order_acquire); }

  private:
    std::atomic<bool> mCancelled{false};
  };

  ~TSampleWaveViewPreviewState() override;

  // The token becomes the newest; the previous newest is cancelled (any thread).
  void MakeNewestStop(TStopToken* token);
  // The token is no longer waited for: the registry lets go of it when it still is the newest.
  void ForgetStop(TStopToken* token);
  bool HasPendingStop() const { return mNewestStop.load(std::memory_order_acquire) != nullptr; }

  std::atomic<bool> mPlaying{false};
  std::atomic<int32_t> mTrack{0};
  std::atomic<int32_t> mColumn{0};
  // Set once, when the view makes the state.
  const TDoor<TEnginePreviewNotes> mNotes;

private:
  // Holds one counted reference to the token it points to.
  std::atomic<TStopToken*> mNewestStop{nullptr};
};

// The sample processor's display: it shows the edited sample and the busy cursor. It hosts the
// markers over it (TSampleMarkerHost).
class TSampleWaveView : public TFocusRootView, public TSampleDisplay, public TSampleMarkerHost {
public:
  // Snap modes: 0 "0 Crossing", 1 "0S Effect", 2 "Markers", 3 "Beats", 4 "8th" … 8 "128th".
  enum TSnapMode : int { kSnapZeroCrossing = 0, kSnapEffectGrid = 1, kSnapMarkers = 2, kSnapBeats = 3 };
  enum TCursorMove : int {
    kCursorLeft = 0,
    kCursorRight = 1,
    kCursorSampleStart = 4,
    kCursorSampleEnd = 5,
    kCursorDisplayStart = 6,
    kCursorDisplayEnd = 7,
  };
  // What the snapping depends on outside the sample: the editor's snap switch and mode, the
  // song's 0S compatibility mode and the engine's timing, read afresh at every snap.
  struct TSnapSettings {
    bool mEnabled = false;
    int mMode = kSnapZeroCrossing;
    bool mSampleOffsetCompatibilityMode = false;
    int mLinesPerBeat = 4;
    double mBeatsPerMinute = 120.0;
  };

  // With a song, the view follows its selected sample for its whole life.
  explicit TSampleWaveView(TKorvaneSong* song = nullptr, const TEditorDoors& doors = {});
  ~TSampleWaveView() override;

  // The sample shown (the song's selected sample), or null.
  void ShowSample(TSample* sample);
  TSample* ShownSample() const { return mSample.Get(); }
  // The editor preferences (snapping off without them), the song's 0S compatibility mode and
  // the engine's lines per beat and tempo (4 and 120 without an engine).
  TSnapSettings SnapSettings() const;
  // Bit 0 (Shift) of the modifiers passed down the view tree. Shift going down ends a running
  // draw stroke; the mouse cursor follows.
  void SetShiftHeld(bool held);
  void OnStateChanged(int state) override;
  bool IsShiftHeld() const { return mShiftHeld; }

  // ---- queries
  bool HasSampleData() const;
  bool HasSelectionOrCursor() const;
  bool HasCursorOnly() const;
  bool HasProperSelection() const;
  TIntRange SelectionRange() const;
  bool IsZoomedIn() const;
  int CursorFrame() const { return mCursorFrame; }
  void SetCursorFrame(int frame) { mCursorFrame = frame; }
  // Where a keyboard selection began ("Begin Selection"); -1 when none is pending.
  int SelectionAnchor() const { return mSelectionAnchor; }
  void SetSelectionAnchor(int frame) { mSelectionAnchor = frame; }
  // While set, display changes do not redraw by themselves: a command that changes the
  // display range in several steps redraws once at its end. Answers the previous setting.
  bool SetRefreshGuard(bool guard) {
    const bool previous = mRefreshGuard;
    mRefreshGuard = guard;
    return previous;
  }

  double FramesPerPixel() const;
  int FrameToX(int frame) const final;
  int XToFrame(int x) const final;
  bool IsFrameVisible(int frame) const final;
  int ChannelAtY(int y) const;

  double SnapGridFrames() const;
  int SnapFrame(int frame) const final;
  int SnapStep(int frame, int step) const;

  // ---- markers (SampleMarkerViews.h)
  TView& MarkerHostView() final { return *this; }
  TSampleSliceMarkerViewList& SliceMarkerViews() const { return *mSliceMarkerViews; }
  TSampleLoopMarkerView* LoopStartMarkerView() const { return mLoopStartMarker.Get(); }
  TSampleLoopMarkerView* LoopEndMarkerView() const { return mLoopEndMarker.Get(); }
  // The window pixel x of the loop start (0 while the loop is off) and of the loop end.
  int LoopStartPixel() const;
  int LoopEndPixel() const;
  // A dragged loop point at the window pixel: clamped against the other point, snapped unless
  // the snap mode is "Markers"; with Shift held the other point moves by the same distance.
  void SetLoopStartFromPixel(int x);
  void SetLoopEndFromPixel(int x);

  // ---- what the owner (the editor page) supplies: the context menu at a window point, for a
  // right click that did not move; the drawing of one segment of a draw stroke into a channel
  // (first frame, last frame, value at each, ±32768 full scale); the slice tool switch.
  std::function<void(const TPointT<int>& point)> mContextMenuRequest;
  std::function<void(int channel, int first, int last, float firstValue, float lastValue)> mDrawSegment;
  std::function<bool()> mSliceToolEnabled;
  // A release with the draw tool on a sample without data asks for a new sample (the page opens
  // its create dialog unless one is open).
  std::function<void()> mCreateSampleRequest;

  // ---- mouse (SampleWaveViewMouse.cpp). Positions are window pixels. A press goes to the
  // marker views first; the view's own press starts a selection drag, a draw stroke or a slice
  // tool click, and held buttons send auto-repeated releases that scroll at the edges.
  enum TMouseCursorShape : int { kCursorDefault = 0, kCursorPencil = 12, kCursorPlaceMarker = 13, kCursorResizeEdge = 21 };
  bool WantsMouseCapture(int x, int y, int modifiers) override;
  bool OnLeftButtonDown(int x, int y, int modifiers) override;
  bool OnRightButtonDown(int x, int y, int modifiers) override;
  bool OnMouseDrag(int x, int y, int modifiers) override;
  bool OnLeftButtonUp(int x, int y, int modifiers) override;
  bool OnRightButtonUp(int x, int y, int modifiers) override;
  bool OnMiddleButtonUp(int x, int y, int modifiers) override;
  bool OnLeftDoubleClick(int x, int y, int modifiers) override;
  bool OnWheelUp(int x, int y, int modifiers) override;
  bool OnWheelDown(int x, int y, int modifiers) override;
  bool OnWheelLeft(int x, int y, int modifiers) override;
  bool OnWheelRight(int x, int y, int modifiers) override;
  bool OnMouseMove(int x, int y, int modifiers) override;
  void OnCaptureReleased(int x, int y, int modifiers) override;
  bool DrawAt(int x, int y);
  bool ExtendSelectionTo(int x, int y);
  bool DragSelectionTo(int x, int y);
  void UpdateCursor();
  bool IsOverSelectionEdge() const;
  bool IsSelecting() const { return mSelecting; }
  bool IsDrawing() const { return mDrawing; }
  bool IsDrawToolOn() const;
  bool IsSliceToolOn() const;

  // ---- preview (SampleWaveViewPreview.cpp): posts a trigger of the selection (or of the
  // visible range) to the Audio role.
  void PreviewSelection();
  // Whole sample (range off) or the selection; a stop cuts (mode 0) or kills (mode 1).
  void PostPreviewTrigger(bool range);
  void PostPreviewStop(int mode);
  bool IsPreviewPlaying() const { return mPreview->mPlaying.load(std::memory_order_acquire); }
  const TPtr<TSampleWaveViewPreviewState>& PreviewState() const { return mPreview; }

  // ---- commands
  void SelectVisibleRange(int channel);
  void SelectRegionAt(int x, int channel);
  void MoveCursor(int kind, bool isRepeat, double stepSize);
  void ZoomInAt(int x);
  void ZoomOutAt(int x);
  void ScrollBy(int steps, bool widen);
  void ShowWholeSample();
  // Rebuilds what is drawn of the whole display range, or of a part of it.
  void RefreshAll();
  void RefreshRange(int from, int to);

  // ---- drawing (SampleWaveViewDrawing.cpp). The waveform is drawn from a cache of int16
  // peaks, one minimum and maximum per pixel column and channel, never from sample frames.
  // A playing voice of the shown sample: its frame and channel (0 left only, 1 right only,
  // anything else both).
  using TPlayPosition = TSampleVoicePosition;
  // Where the update pass asks for the voices playing the sample; by default the playing song
  // of the engine behind the view's play positions door.
  using TPlayPositionSource = std::function<void(const TSample& sample, std::vector<TPlayPosition>& positions)>;
  void SetPlayPositionSource(TPlayPositionSource source) { mPlayPositionSource = std::move(source); }
  const std::vector<TPlayPosition>& PlayPositions() const { return mPlayPositions; }

  void Draw(TSurface& surface) override;
  // Draw fills the whole view (its margins and the wave's background) before anything else.
  bool IsCoveredOpaque(const TRectT<int>& rect) const override;
  void OnUpdate() override;
  void OnResized() override;
  void OnVisibilityChanged() override;
  void OnFocusChanged(TFocusRootView* previous, TFocusRootView* next, bool inFocusChain) override;
  // Recomputes the peak columns whose frames touch [from, to]; from −1 recomputes all.
  void RebuildPeaks(int from, int to);
  int PeakColumnCount() const { return mPeaks.Count(); }
  int16_t PeakMinimum(int channel, int column) const { return mPeaks.Minimum(channel, column); }
  int16_t PeakMaximum(int channel, int column) const { return mPeaks.Maximum(channel, column); }
  // A sample is shown whose loop is on but will not loop when played (one-shot triggering, or
  // a keyzone in the note-off layer).
  bool IsLoopOn() const;
  bool IsLoopPlaybackDisabled() const;

  // ---- TSampleDisplay
  TWeakReferenceable* DisplayObject() override { return this; }
  TSample* DisplayedSample() const override { return ShownSample(); }
  void DisplayWholeSample() override { ShowWholeSample(); }
  void RedrawDisplay() override { Invalidate(); }
  void BeginBusyDisplay() override;
  void EndBusyDisplay() override;

private:
  // The wave area starts this far in from both edges; the sizes of zoom steps never go below
  // the frames-per-pixel floor.
  static constexpr int kMargin = 6;
  static constexpr double kMinimumFramesPerPixel = 1e-11;
  double SnapGridFrames(const TSnapSettings& snap) const;
  void ZoomAt(int x, bool zoomIn);
  int ZoomOffset(int x, int length) const;
  int FrameCount() const;
  void OnSelectionChanging(TObservable* sender, int code);
  void OnDisplayChanged(TObservable* sender, int code);
  void OnSelectedSampleChanged(TObservable* sender, int code);
  void OnOverviewChanged(TObservable* sender, int code);
  void AdoptSampleBuffer();
  void CreateMarkerViews();
  void LayOutLoopMarkers();
  void MoveLoopPoint(bool start, int x);
  void TellNoteInputAboutFocus(bool focused) const;
  // ---- drawing (SampleWaveViewDrawing.cpp)
  void ResizePeakColumns();
  void DrawWaveform(TSurface& surface);
  void DrawEmptyState(TSurface& surface);
  void DrawPlayPositions(TSurface& surface);
  void DrawNotice(TSurface& surface);
  bool IsFocusActive() const;

  TWeakPtr<TKorvaneSong> mSong;
  TDoor<TEngineTiming> mTiming;
  TDoor<TEnginePlayPositions> mEnginePlayPositions;
  TDoor<TLiveNoteInputHook> mLiveInput;
  TPtr<TSample> mSample;
  // The shown sample's buffer, held so that a new buffer is told from a repeated announcement
  // of the same one.
  TPtr<TReferenceCountable> mShownBuffer;
  int mCursorFrame = -1;
  int mSelectionAnchor = -1;
  // ---- gesture state
  bool IsInside(int x, int y) const;
  bool HasMovedFromPress(int x) const;
  int EdgeFrame(int x, bool clampFirst) const;
  void BeginStrokeStep();
  void EndStrokeStep();
  void EndGesture();
  bool mSelecting = false;
  bool mDrawing = false;
  bool mSwallowPress = false;
  int mPressFrame = 0;
  int mDrawChannel = -1;
  int mLastDrawFrame = 0;
  float mFirstDrawValue = 0.0f;
  float mLastDrawValue = 0.0f;
  // This view opened the song's maneuver that spans the running stroke.
  bool mOwnsStrokeStep = false;
  TPtr<TSampleWaveViewPreviewState> mPreview;
  bool mMovingStart = false;
  bool mShiftHeld = false;
  bool mKeyboardExtensionStarted = false;
  bool mRefreshGuard = false;
  TStopwatch mKeyRepeatStopwatch;
  int mSavedSelectionStart = -1;
  int mSavedSelectionEnd = -1;
  int mSavedSelectedChannel = 2;
  TSamplePeakColumns mPeaks;
  // One channel's waveform columns as drawn, colour 0 normal and 1 highlighted; kept so that
  // drawing allocates nothing once it has grown.
  std::vector<TSurface::TColumnLine> mWaveColumns;
  // The bands of the columns of one channel, kept between paints.
  std::vector<int> mBandMinima;
  std::vector<int> mBandMaxima;
  std::vector<TPlayPosition> mPlayPositions;
  TPlayPositionSource mPlayPositionSource;
  TPtr<TSampleSliceMarkerViewList> mSliceMarkerViews;
  TPtr<TSampleLoopMarkerView> mLoopStartMarker;
  TPtr<TSampleLoopMarkerView> mLoopEndMarker;
  // Owned by the view (linked view values die with it).
  TLinkedViewValue<int>* mLoopStartX = nullptr;
  TLinkedViewValue<int>* mLoopEndX = nullptr;
  // One per open busy scope of the display, the innermost last.
  std::vector<std::unique_ptr<TBusyCursor>> mBusyCursors;
};
