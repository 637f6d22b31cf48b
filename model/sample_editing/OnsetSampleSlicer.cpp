/*
 * Finds onsets by feeding a sample frame by frame through a spectrum analyzer and an onset picker,
 * and turns the hits into slice markers. SetSensitivity derives the frame size, relax time and
 * threshold that SliceSample reads when it starts, so a changed preference affects the next
 * slicing and leaves existing markers alone. The coarse pass and each refinement create their own
 * analyzer and picker, and AnalyzeFrame is the single step they share. Both objects carry state
 * from frame to frame, so frames have to be fed in rising order.
 */
#include "model/sample_editing/OnsetSampleSlicer.h"

#include "base/core/Ptr.h"
#include "base/threads/ThreadManager.h"
#include "dsp/analysis/OnsetAnalyzer.h"
#include "dsp/analysis/OnsetDetector.h"
#include "model/hooks/BusyCursorHook.h"
#include "model/instrument/Sample.h"
#include "model/instrument/SampleBuffers.h"
#include "model/instrument/SampleSliceMarker.h"
#include "model/instrument/SampleSliceMarkerList.h"
#include "model/sample_editing/SampleEditingPrefs.h"

#include <algorithm>

namespace {

// The detection functions of the two passes: rectified complex deviation, magnitude sum.
constexpr int32_t kSlicerCoarseFunction = 3;
// The refining picker uses another function than the coarse one, so a neighbouring frame can
// answer where the coarse pass saw nothing.
constexpr int32_t kSlicerRefineFunction = 1;
constexpr float kSlicerMinimumGapTime = 0.05f;
// Sample values are in 16-bit units; the analysis wants ±0.5.
constexpr float kSlicerInputScale = 1.0f / 65536.0f;

}  // namespace

// Without a preferences object the slicer works at the middle sensitivity, which gives the same
// values as the header's member initialisers.
TOnsetSampleSlicer::TOnsetSampleSlicer() : TObserver(kThreadRoleGui) {
  if (TSampleEditingPrefs* prefs = TSampleEditingPrefs::Instance()) {
    prefs->OnsetDetectionSensitivity().AddNotifier(this, &TOnsetSampleSlicer::OnSensitivityChanged,
                                                   TObservable::kDeliverDirect);
    SetSensitivity(float(prefs->OnsetDetectionSensitivity().Value()) / 100.0f);
  } else {
    SetSensitivity(0.5f);
  }
}

// The preferences are looked up again, not remembered, because they may be gone by now; the
// notifier is removed only when they still exist.
TOnsetSampleSlicer::~TOnsetSampleSlicer() {
  if (TSampleEditingPrefs* prefs = TSampleEditingPrefs::Instance()) {
    prefs->OnsetDetectionSensitivity().RemoveNotifier(this, &TOnsetSampleSlicer::OnSensitivityChanged);
  }
}

void TOnsetSampleSlicer::OnSensitivityChanged(TObservable*, int) {
  if (TSampleEditingPrefs* prefs = TSampleEditingPrefs::Instance()) {
    SetSensitivity(float(prefs->OnsetDetectionSensitivity().Value()) / 100.0f);
  }
}

void TOnsetSampleSlicer::SetSensitivity(float sensitivity) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const float s = std::clamp(sensitivity, 0.0f, 1.0f);
  mMedianSpanTime = 0.12f;
  mRelaxTime = (1.0f - s) * 24.9f + 0.1f;
  float low = 0.4f;
  float high = 0.6f;
  float within = s;
  if (s < 0.33f) {
    mWindowSize = 512;
    low = 0.5f;
    high = 0.8f;
  } else if (s < 0.66f) {
    mWindowSize = 256;
    within = s - 0.33f;
  } else {
    mWindowSize = 128;
    within = s - 0.66f;
  }
  mThreshold = (1.0f - 3.0f * within) * (high - low) + low;
}

bool TOnsetSampleSlicer::AnalyzeFrame(const TSample& sample, TOnsetSpectrumAnalyzer& analyzer, TOnsetDetector& picker,
                                      int64_t position, int length) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Refilled with zeros on each call, since the channels are added up below and any part outside
  // the sample has to read as silence.
  mFrameBuffer.assign(size_t(std::max(0, length)), 0.0f);
  const TSample::TBuffer& buffer = sample.Buffer();
  const int64_t frames = buffer.NumberOfFrames();
  const int channels = int(buffer.NumberOfChannels());
  // Frames before the start (a refinement near frame 0) stay silent like those past the end.
  const int64_t first = std::max<int64_t>(0, -position);
  // Exclusive end within the frame. At position 900 of a 1000-frame sample a length of 256 gives
  // 100, and a position past the end gives 0, so nothing is read.
  const int64_t count = std::clamp<int64_t>(frames - position, 0, length);
  if (channels > 0) {
    const float scale = kSlicerInputScale / float(channels);
    for (int channel = 0; channel < channels; ++channel) {
      const float* data = sample.ChannelData(channel);
      if (!data) {
        continue;
      }
      for (int64_t i = first; i < count; ++i) {
        mFrameBuffer[size_t(i)] += scale * data[position + i];
      }
    }
  }
  picker.ComputeDetectionValue(analyzer.AnalyzeFrame(mFrameBuffer.data()));
  return picker.DetectOnset();
}

// Expects onsets in rising order on a grid that is a multiple of frameSize; halving the frame size
// each time keeps this true.
void TOnsetSampleSlicer::RefineOnsets(const TSample& sample, std::vector<int64_t>& onsets, int frameSize) {
  const float rate = float(std::max(1, sample.Buffer().SampleRate()));
  TOnsetSpectrumAnalyzer analyzer(rate, uint64_t(frameSize), uint64_t(frameSize), mRelaxTime);
  // This pass's picker takes the relax time as its threshold and the threshold as its median
  // span: finer frames need a stricter decision than the coarse pass.
  TOnsetDetector picker(kSlicerRefineFunction, rate, uint64_t(frameSize), uint64_t(frameSize), mRelaxTime, mThreshold,
                        mMedianSpanTime);
  const int64_t span = int64_t(picker.MedianLength());
  int64_t warmedUpTo = 0;
  // The first onset has no earlier one to build up a history from and keeps its position.
  for (size_t index = 1; index < onsets.size(); ++index) {
    const int64_t onset = onsets[index];
    // Fills the picker's history before the decision. With a frame size of 128 and a median length
    // of 10, an onset at 5120 is preceded by the frames from 3840 to 4864; then 4992, 5120 and
    // 5248 are judged. When the previous onset is near, warmedUpTo shortens this run, so frames
    // already fed are not fed again.
    for (int64_t x = std::max(onset - frameSize * span, warmedUpTo); x < onset - frameSize; x += frameSize) {
      AnalyzeFrame(sample, analyzer, picker, x, frameSize);
    }
    const bool before = AnalyzeFrame(sample, analyzer, picker, onset - frameSize, frameSize);
    const bool here = AnalyzeFrame(sample, analyzer, picker, onset, frameSize);
    const bool after = AnalyzeFrame(sample, analyzer, picker, onset + frameSize, frameSize);
    // An onset that is confirmed at its own frame stays. If both neighbours answer instead, the
    // earlier one wins.
    if (before && !here) {
      onsets[index] = onset - frameSize;
    } else if (after && !here) {
      onsets[index] = onset + frameSize;
    }
    warmedUpTo = onset + 3 * frameSize;
  }
}

void TOnsetSampleSlicer::SliceSample(TSample& sample) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TBusyCursorScope busy;
  const int64_t frames = sample.Buffer().NumberOfFrames();
  const float rate = float(std::max(1, sample.Buffer().SampleRate()));
  int frameSize = mWindowSize;
  std::vector<int64_t> onsets;
  {
    TOnsetSpectrumAnalyzer analyzer(rate, uint64_t(frameSize), uint64_t(frameSize), mRelaxTime);
    TOnsetDetector picker(kSlicerCoarseFunction, rate, uint64_t(frameSize), uint64_t(frameSize), mThreshold,
                          mMedianSpanTime, kSlicerMinimumGapTime);
    // Stops analysing once the limit is reached, so a dense sample gets markers in its first part
    // only.
    for (int64_t position = 0; position < frames && int(onsets.size()) < kMaximumOnsets; position += frameSize) {
      if (AnalyzeFrame(sample, analyzer, picker, position, frameSize)) {
        onsets.push_back(position);
      }
    }
  }
  // A window of 512 is refined at 256 and then at 128, so an onset moves by at most 384 frames in
  // total; 256 is refined once and 128 not at all.
  while (frameSize >= 256) {
    frameSize /= 2;
    RefineOnsets(sample, onsets, frameSize);
  }
  mUnsnappedOnsets = onsets;
  std::vector<TPtr<TSampleSliceMarker>> markers;
  markers.reserve(onsets.size());
  for (const int64_t onset : onsets) {
    // A refinement can step past the last frame; a marker never lies beyond the sample.
    const int clamped = int(std::clamp<int64_t>(onset, 0, std::max<int64_t>(0, frames - 1)));
    markers.push_back(new TSampleSliceMarker(uint32_t(sample.FindZeroCrossing(clamped, kZeroCrossingRadius))));
  }
  // Also runs with an empty list, so a sample without detected onsets loses the markers it had.
  sample.SliceMarkers().SetMarkers(markers);
}
