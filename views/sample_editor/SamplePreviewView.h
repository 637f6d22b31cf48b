#pragma once

// TSamplePreviewView: a small picture of a whole sample, as the sample navigator shows the
// song's selected sample below its list: the waveform over the full length, the loop with its
// flags, the positions of the voices playing it and, when its owner asks, the sample editor's
// selection, cursor and display range. Without a sample it says "No sample selected", for a
// sample without data "No sample loaded". It draws from a cache of peaks, one column per device
// pixel (SamplePeakColumns.h), rebuilt on resizes, new buffers and, only where they touch it,
// overview changes. A sample removed from its generator leaves the view. A click runs the
// click callback when one is set. The voices come through the door to the engine's play
// positions it is made with. GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/text/String.h"
#include "gui/core/View.h"
#include "base/values/Color.h"
#include "views/sample_editor/SamplePeakColumns.h"

#include <functional>
#include <vector>

class TInstrumentSampleGenerator;
class TObservable;
class TReferenceCountable;
class TSample;

class TSamplePreviewView : public TView {
public:
  // Where the update pass asks for the voices playing the sample; by default the playing song
  // of the engine behind the play positions' door.
  using TPlayPositionSource = std::function<void(const TSample& sample, std::vector<TSampleVoicePosition>& positions)>;

  explicit TSamplePreviewView(const TDoor<TEnginePlayPositions>& playPositions = {});
  ~TSamplePreviewView() override;

  // Nothing for the sample already shown. Which editor state is observed follows
  // mShowEditorRanges at the time of the call.
  void SetSample(TSample* sample);
  TSample* Sample() const { return mSample.Get(); }
  // The text the preview writes instead of a waveform; empty while it has a sample with data.
  TString EmptyStateText() const;

  // Frames of the sample per cache column (at least 1e-11); 0 without a sample with data.
  double FramesPerPixel() const;
  // Recomputes the cache columns whose frames touch [from, to]; from −1 recomputes all.
  void RebuildPeaks(int from, int to);
  int PeakColumnCount() const { return mPeaks.Count(); }
  int16_t PeakMinimum(int channel, int column) const { return mPeaks.Minimum(channel, column); }
  int16_t PeakMaximum(int channel, int column) const { return mPeaks.Maximum(channel, column); }

  void SetPlayPositionSource(TPlayPositionSource source) { mPlayPositionSource = std::move(source); }
  const std::vector<TSampleVoicePosition>& PlayPositions() const { return mPlayPositions; }

  void Draw(TSurface& port) override;
  void OnResized() override;
  void OnFontsChanged() override;
  void OnUpdate() override;
  bool WantsMouseCapture(int x, int y, int modifiers) override;
  bool OnLeftButtonUp(int x, int y, int modifiers) override;

  // Set by the owner after construction, before SetSample: draw the sample editor's selection,
  // cursor and display range, and redraw when they change.
  bool mShowEditorRanges = false;
  bool mShowEmptyText = true;
  // One full-height row of the first channel, also for a stereo sample.
  bool mFirstChannelOnly = false;
  // The waveform in mCustomWaveColour instead of the skin's "Main_Font".
  bool mUseCustomWaveColour = false;
  TColor mCustomWaveColour;
  std::function<void()> mClickCallback;

private:
  bool HasSampleData() const;
  int RowCount() const;
  void Attach();
  void Detach();
  void DrawWaveform(TSurface& port, const TRectT<int>& rect);
  void DrawLoopFlags(TSurface& port, const TRectT<int>& rect);
  void DrawPlayPositions(TSurface& port, const TRectT<int>& rect);
  void OnSampleRemoved(TObservable* sender, int code);
  void OnOverviewChanged(TObservable* sender, int code);
  void OnBufferChanged(TObservable* sender, int code);

  TPtr<TSample> mSample;
  // The sample's buffer when it was last measured, to tell new data from a repeated
  // announcement of the same buffer.
  TPtr<TReferenceCountable> mBuffer;
  TWeakPtr<TInstrumentSampleGenerator> mOwner;
  // What SetSample attached to besides the sample's data: the editor state when set.
  bool mObservesEditorRanges = false;
  TSamplePeakColumns mPeaks;
  std::vector<TSampleVoicePosition> mPlayPositions;
  TPlayPositionSource mPlayPositionSource;
  TDoor<TEnginePlayPositions> mEnginePlayPositions;
};
