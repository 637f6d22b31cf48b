#pragma once

// TOnsetSampleSlicer: slices a sample at its detected note onsets. A coarse pass looks at
// non-overlapping frames of the mono mix; finer passes move each onset (but the first) by a
// frame when a neighbouring frame answers and the onset's own does not; every onset then snaps
// to a zero crossing nearby, and the positions replace the sample's slice markers as one
// undoable step. The sensitivity preference (0 … 100) chooses the frame size, the whitening's
// memory and the threshold, and is followed while the slicer lives.
//
//   TPtr<TOnsetSampleSlicer> slicer = new TOnsetSampleSlicer();
//   slicer->SliceSample(*song->GetSelectedSample());
//
// GUI thread only.

#include "base/core/WeakPtr.h"
#include "document/Observer.h"

#include <cstdint>
#include <vector>

class TObservable;
class TOnsetDetector;
class TOnsetSpectrumAnalyzer;
class TSample;

// It observes in the GUI role and can be watched by weak pointers, like the editor's objects.
class TOnsetSampleSlicer : public TObserver, public TWeakReferenceable {
public:
  // At most this many markers; later onsets are dropped.
  static constexpr int kMaximumOnsets = 255;
  // How far a marker moves to reach a zero crossing.
  static constexpr int kZeroCrossingRadius = 128;

  TOnsetSampleSlicer();
  ~TOnsetSampleSlicer() override;

  // s from 0 to 1.
  void SetSensitivity(float sensitivity);
  void SliceSample(TSample& sample);
  // Whether the picker reports an onset for the frame of that length at the position (the
  // mono mix, zero beyond the sample's end).
  bool AnalyzeFrame(const TSample& sample, TOnsetSpectrumAnalyzer& analyzer, TOnsetDetector& picker, int64_t position,
                    int length);

  int WindowSize() const { return mWindowSize; }
  float RelaxTime() const { return mRelaxTime; }
  float Threshold() const { return mThreshold; }
  // The onsets of the last slicing before the zero-crossing snap.
  const std::vector<int64_t>& UnsnappedOnsets() const { return mUnsnappedOnsets; }

private:
  void OnSensitivityChanged(TObservable* sender, int code);
  void RefineOnsets(const TSample& sample, std::vector<int64_t>& onsets, int frameSize);

  int mWindowSize = 256;
  float mMedianSpanTime = 0.12f;
  float mRelaxTime = 12.55f;
  float mThreshold = 0.498f;
  std::vector<float> mFrameBuffer;
  std::vector<int64_t> mUnsnappedOnsets;
};
