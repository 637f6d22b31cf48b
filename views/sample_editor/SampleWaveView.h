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
// neutral value) without a sample that holds frames. GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/ReferenceCountable.h"
#include "base/core/WeakPtr.h"
#include "base/threads/Clock.h"
#include "base/values/Range.h"
#include "gui/core/FocusRootView.h"

class TKorvaneSong;
class TObservable;
class TSample;

class TSampleWaveView : public TFocusRootView {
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
  explicit TSampleWaveView(TKorvaneSong* song = nullptr);
  ~TSampleWaveView() override;

  // The sample shown (the song's selected sample), or null.
  void ShowSample(TSample* sample);
  TSample* ShownSample() const { return mSample.Get(); }
  // The editor preferences (snapping off without them), the song's 0S compatibility mode and
  // the engine's lines per beat and tempo (4 and 120 without an engine).
  TSnapSettings SnapSettings() const;
  // Bit 0 (Shift) of the modifiers passed down the view tree.
  void SetShiftHeld(bool held);

  // ---- queries
  bool HasSampleData() const;
  bool HasSelectionOrCursor() const;
  bool HasCursorOnly() const;
  bool HasProperSelection() const;
  TIntRange SelectionRange() const;
  bool IsZoomedIn() const;
  int CursorFrame() const { return mCursorFrame; }

  double FramesPerPixel() const;
  int FrameToX(int frame) const;
  int XToFrame(int x) const;
  bool IsFrameVisible(int frame) const;
  int ChannelAtY(int y) const;

  double SnapGridFrames() const;
  int SnapFrame(int frame) const;
  int SnapStep(int frame, int step) const;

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

  void OnResized() override;
  void OnVisibilityChanged() override;
  void OnFocusChanged(TFocusRootView* previous, TFocusRootView* next, bool inFocusChain) override;

private:
  double SnapGridFrames(const TSnapSettings& snap) const;
  void ZoomAt(int x, bool zoomIn);
  int ZoomOffset(int x, int length) const;
  int FrameCount() const;
  void OnSelectionChanging(TObservable* sender, int code);
  void OnDisplayChanged(TObservable* sender, int code);
  void OnSelectedSampleChanged(TObservable* sender, int code);
  void OnSampleBufferChanged(TObservable* sender, int code);
  void OnOverviewChanged(TObservable* sender, int code);
  void OnPrehearSelectionsChanged(TObservable* sender, int code);
  void AdoptSampleBuffer();
  void TellNoteInputAboutFocus(bool focused) const;

  TWeakPtr<TKorvaneSong> mSong;
  TPtr<TSample> mSample;
  // The shown sample's buffer, held so that a new buffer is told from a repeated announcement
  // of the same one.
  TPtr<TReferenceCountable> mShownBuffer;
  int mCursorFrame = -1;
  bool mMovingStart = false;
  bool mShiftHeld = false;
  bool mKeyboardExtensionStarted = false;
  bool mRefreshGuard = false;
  TStopwatch mKeyRepeatStopwatch;
  int mSavedSelectionStart = -1;
  int mSavedSelectionEnd = -1;
  int mSavedSelectedChannel = 2;
};
