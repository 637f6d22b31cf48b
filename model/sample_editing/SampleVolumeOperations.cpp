// The sample processor's in-place edits that keep the sample's length and layout: a gain over
// the selection and a drawn line over a few frames of one channel. Both take snapshots of the
// frames they change, not of the whole sample.

#include "base/desktop/StatusMessages.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentRoot.h"
#include "document/Maneuver.h"
#include "model/instrument/Sample.h"
#include "model/instrument/SampleBuffers.h"
#include "model/sample_editing/SampleProcessor.h"
#include "model/sample_editing/SampleStates.h"
#include "model/song/KorvaneSong.h"

#include <algorithm>
#include <cstdint>

namespace {

// A snapshot of the frames [first, end) with the view state as it is now.
TPtr<TRestoreableSampleStateBase> FramesSnapshot(TKorvaneSong& song, const TSample& sample, int instrument,
                                                 int sampleIndex, TIntRange frames) {
  const bool selection = sample.mSelectionRangeStart.Value() != -1 && sample.mSelectionRangeEnd.Value() != -1;
  const TIntRange selected = selection ? TIntRange(sample.mSelectionRangeStart.Value(), sample.mSelectionRangeEnd.Value())
                                       : TIntRange(-1, -1);
  const int displayStart = sample.mDisplayStart.Value();
  return TPtr<TRestoreableSampleStateBase>(
      new TRestoreableSampleRangeState(&song, instrument, sampleIndex, frames, selected,
                                       TIntRange(displayStart, displayStart + sample.mDisplayLength.Value()),
                                       int(sample.mSelectedChannel.Value())));
}

}  // namespace

void TSampleProcessor::AdjustVolume(float gain) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TSample* sample = mSong->GetSelectedSample();
  if (!sample || sample->FrameCount() == 0) {
    return;
  }
  ShowStatus(u"Adjusting Volume...");
  const TManeuverScope maneuver(mSong.Get());
  NameManeuver(u"Adjust Volume");
  SelectWholeSampleIfNoSelection(kNormalize);
  const TTarget target = Target();
  const int instrument = mSong->mSelectedInstrumentIndex.Value();
  const int sampleIndex = mSong->SelectedSampleIndex();
  const TIntRange frames(int(target.mStart), int(target.mEnd));
  const bool undo = UndoInSampleEditor();
  const TPtr<TActionRecord> record(new TActionRecord());
  if (undo) {
    ShowStatus(u"Generating undo data...");
    const TPtr<TRestoreableSampleStateBase> before = FramesSnapshot(*mSong, *sample, instrument, sampleIndex, frames);
    if (!SetUndoSnapshot(*record, before)) {
      return;
    }
  }
  ShowStatus(u"Processing sample...");
  for (int channel = target.mFirstChannel; channel <= target.mLastChannel; ++channel) {
    float* data = sample->ChannelData(channel);
    for (int64_t i = target.mStart; i < target.mEnd; ++i) {
      data[i] = std::clamp(data[i] * gain, -32768.0f, 32767.0f);
    }
  }
  if (undo) {
    record->SetRedoState(FramesSnapshot(*mSong, *sample, instrument, sampleIndex, frames));
    mSong->AddActionRecord(record);
  }
  // Scaled values no longer sit on the grid of the old depth.
  FinishEdit(*sample, 32);
  InvalidateWaveView();
  ShowStatus(u"Done.");
}

void TSampleProcessor::DrawInSample(int channel, int startFrame, int endFrame, float startValue, float endValue) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TSample* sample = mSong->GetSelectedSample();
  const int64_t frames = sample ? sample->FrameCount() : 0;
  if (!sample || frames == 0 || channel < 0 || channel >= sample->ChannelCount()) {
    return;
  }
  // The caller's points come from the mouse: they are kept inside the data.
  const int first = int(std::clamp<int64_t>(std::min(startFrame, endFrame), 0, frames - 1));
  const int last = int(std::clamp<int64_t>(std::max(startFrame, endFrame), first, frames - 1));
  const TManeuverScope maneuver(mSong.Get());
  NameManeuver(u"Draw in Sample");
  const int instrument = mSong->mSelectedInstrumentIndex.Value();
  const int sampleIndex = mSong->SelectedSampleIndex();
  const TIntRange range(first, last + 1);
  const bool undo = UndoInSampleEditor();
  const TPtr<TActionRecord> record(new TActionRecord());
  if (undo) {
    const TPtr<TRestoreableSampleStateBase> before = FramesSnapshot(*mSong, *sample, instrument, sampleIndex, range);
    if (!SetUndoSnapshot(*record, before)) {
      return;
    }
  }
  const int n = last - first + 1;
  float* data = sample->ChannelData(channel);
  for (int i = 0; i < n; ++i) {
    // In single precision and in this order: the last frame stops short of the end value,
    // where the stroke's next segment begins.
    const float value = float(i) * (endValue - startValue) / float(n) + startValue;
    data[first + i] = std::clamp(value, -32768.0f, 32767.0f);
  }
  QuantizeToBitDepth(*sample, TIntRange(first, last));
  if (undo) {
    record->SetRedoState(FramesSnapshot(*mSong, *sample, instrument, sampleIndex, range));
    mSong->AddActionRecord(record);
  }
  TSample::TBuffer& buffer = sample->Buffer();
  buffer.SetFormat(buffer.BitsPerSample(), buffer.SampleRate());
  sample->MarkFileReferenceModified();
  sample->SetModified();
  sample->UpdateOverview(first, n + 1);
}
