// The edits of the sample processor that change the length of the selected sample: deleting
// the selection, trimming to it and inserting silence before it. Each builds the result in
// working arrays first and only then gives the sample its new buffer, so that a lack of memory
// leaves the sample as it was; loop and slice markers follow the frames they stood at.

#include "base/desktop/StatusMessages.h"
#include "base/text/ReadableException.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentRoot.h"
#include "document/Maneuver.h"
#include "model/instrument/InstrumentPluginGenerator.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "model/instrument/SampleBuffers.h"
#include "model/instrument/SampleSliceMarkerList.h"
#include "model/sample_editing/SampleDisplay.h"
#include "model/sample_editing/SampleProcessor.h"
#include "model/sample_editing/SampleStates.h"
#include "model/song/KorvaneSong.h"

#include <algorithm>
#include <new>
#include <optional>

// The arrays come zero-filled, and callers rely on it: inserted silence and the padding of a
// shortened channel are never written. A length out of range and a failed allocation throw the
// same exception, so callers handle one case.
TSampleProcessor::TWorkingArrays TSampleProcessor::NewWorkingArrays(int channels, int64_t frames) {
  if (frames < 0 || frames > int64_t(TSample::kMaximumFrameCount)) {
    throw TOutOfMemoryException();
  }
  try {
    return TWorkingArrays(size_t(std::max(channels, 0)), std::vector<float>(size_t(frames), 0.0f));
  } catch (const std::bad_alloc&) {
    throw TOutOfMemoryException();
  }
}

// Without newBuffer the arrays must match the sample's present channels and frames, since they are
// copied over the existing data. With it the sample takes the arrays' channel count, which is how
// trimming to one channel makes a mono sample. The buffer is made before any copying, so a failure
// throws with no frame written.
void TSampleProcessor::InstallWorkingArrays(TSample& sample, const TWorkingArrays& arrays, int bits, bool newBuffer) {
  const size_t frames = arrays.empty() ? 0 : arrays[0].size();
  if (newBuffer && !sample.CreateSampleBuffer(unsigned(frames), unsigned(arrays.size()), bits, sample.SampleRate())) {
    throw TOutOfMemoryException();
  }
  for (size_t channel = 0; channel < arrays.size(); ++channel) {
    std::copy(arrays[channel].begin(), arrays[channel].end(), sample.ChannelData(int(channel)));
  }
}

// Moves each loop end that lies behind the insert. With a loop of 100 to 200 and 50 frames
// inserted at a cursor at 150, only the end moves, giving 100 to 250. With the cursor at 100 both
// move, giving 150 to 250. With it at 250 neither does.
void TSampleProcessor::MoveLoopForInsert(TSample& sample, int64_t start, int64_t end, int64_t delta) {
  const int64_t loopStart = sample.mLoopStart.Value();
  const int64_t loopEnd = sample.mLoopEnd.Value();
  // A cursor at the loop start counts as lying before the loop: the loop moves with the insert.
  const bool endNotAfterLoopStart = end <= loopStart;
  if (loopStart > start || endNotAfterLoopStart) {
    sample.mLoopStart = unsigned(std::max<int64_t>(loopStart + delta, 0));
  }
  if (loopEnd > start || endNotAfterLoopStart) {
    sample.mLoopEnd = unsigned(std::max<int64_t>(loopEnd + delta, 0));
  }
  sample.ClampLoopRange();
}

// Copies the view's values out before the sample gets a new buffer, so that they can be put back
// or rescaled afterwards.
TSampleProcessor::TViewRecall TSampleProcessor::RecallView(const TSample& sample) {
  return {sample.mDisplayStart.Value(), sample.mDisplayLength.Value(), int(sample.mSelectedChannel.Value()),
          sample.mVZoomFactor.Value()};
}

void TSampleProcessor::RestoreView(TSample& sample, const TViewRecall& view) {
  // The setter takes a start and an end while the recall holds a length, hence the sum.
  sample.SetDisplayRange(view.mDisplayStart, view.mDisplayStart + view.mDisplayLength);
  sample.SetVZoomFactor(view.mVerticalZoom);
  sample.SetSelectedChannel(view.mChannel);
}

void TSampleProcessor::ShowWholeSample(TSample& sample) const {
  TSampleDisplay* display = Display();
  // The display is used only when it shows this very sample; otherwise zooming it would change the
  // view of another one. The sample's own view state is then set to the same result.
  if (display && display->DisplayedSample() == &sample) {
    display->DisplayWholeSample();
    return;
  }
  sample.SetDisplayRange(0, int(sample.FrameCount()));
  sample.SetVZoomFactor(1.0f);
}

// Deleting from all channels shortens the sample, and deleting everything clears it. Deleting from
// one channel of a stereo sample keeps the length: with 200 to 300 of 1000 frames cut on the left,
// the left's later frames move up by 100, its last 100 become zero, and the right stays as it was.
void TSampleProcessor::DeleteSelection() {
  ShowStatus(u"Cutting Sample...");
  const TTarget target = Target();
  if (!target.mSample) {
    return;
  }
  TSample& sample = *target.mSample;
  const int channels = sample.ChannelCount();
  const int64_t frames = sample.FrameCount();
  const int64_t start = target.mStart;
  const int64_t end = target.mEnd;
  const int64_t deleted = end - start;
  const bool allChannels = target.mFirstChannel == 0 && target.mLastChannel == channels - 1;
  const int64_t newFrames = allChannels ? frames - deleted : frames;
  if (allChannels && newFrames == 0) {
    TKorvaneInstrument* instrument = sample.GetInstrument();
    // The active tab is remembered before the clearing and set again at the end, so that emptying
    // a sample does not switch the tab.
    const std::optional<int> tab =
        instrument ? std::optional<int>(instrument->mActiveGeneratorTab.Value()) : std::nullopt;
    sample.ClearSampleData();
    sample.mName = TString();
    if (instrument) {
      // The instrument loses its name only when nothing is left in it, neither data in another
      // sample nor a plugin device.
      if (!instrument->SampleGenerator().HasSampleData() && !instrument->PluginGenerator().GetEffectivePluginDevice()) {
        instrument->mName = TString();
      }
      instrument->mActiveGeneratorTab.SetValue(*tab);
    }
    return;
  }
  TWorkingArrays arrays = NewWorkingArrays(channels, newFrames);
  for (int channel = 0; channel < channels; ++channel) {
    const float* data = sample.ChannelData(channel);
    // An unaffected channel is copied up to the end of the selection and then from there on, which
    // together is the whole channel. An affected one skips the frames between start and end.
    const bool affected = channel >= target.mFirstChannel && channel <= target.mLastChannel;
    // The zeros the working array starts with pad the closed gap of a single channel.
    float* out = std::copy(data, data + (affected ? start : end), arrays[channel].data());
    std::copy(data + end, data + frames, out);
  }
  // Read before the new buffer and the provisional loop below replace them; the final loop is
  // worked out from these values.
  const int64_t loopStart = sample.mLoopStart.Value();
  const int64_t loopEnd = sample.mLoopEnd.Value();
  InstallWorkingArrays(sample, arrays, sample.BitsPerSample(), newFrames != frames);
  {
    const std::optional<TInternalChangeScope> internal = UnrecordedWithoutUndo();
    // A provisional loop over the whole new length, so that no end beyond the shortened sample
    // stands while the markers are deleted.
    sample.mLoopStart = 0u;
    sample.mLoopEnd = unsigned(newFrames);
  }
  // Placed between the two scopes, so the marker change is not covered by them even with undo off.
  sample.SliceMarkers().DeleteMarkersInRange(TRange<int>(int(start), int(end)));
  {
    const std::optional<TInternalChangeScope> internal = UnrecordedWithoutUndo();
    int64_t newStart = loopStart;
    int64_t newEnd = loopEnd;
    if (newFrames != frames) {
      // For 200 to 300 deleted from 1000 frames: a loop of 220 to 280 lay wholly inside and
      // becomes the whole sample, 0 to 900. One of 100 to 400 becomes 100 to 300, one of 100 to
      // 250 ends at the cut, 200, and one of 250 to 400 becomes 200 to 300.
      if (start <= loopStart && loopEnd <= end) {
        newStart = 0;
        newEnd = newFrames;
      } else if (loopStart <= start) {
        newEnd = end <= loopEnd ? loopEnd - deleted : std::min(loopEnd, start);
      } else {
        newStart = std::max(start, loopStart - deleted);
        newEnd = loopEnd - deleted;
      }
    }
    sample.mLoopStart = unsigned(std::max<int64_t>(newStart, 0));
    sample.mLoopEnd = unsigned(std::max<int64_t>(newEnd, 0));
    sample.ClampLoopRange();
    const int64_t displayStart = sample.mDisplayStart.Value();
    const int64_t displayEnd = displayStart + sample.mDisplayLength.Value();
    // Limits the visible range to the new length: a view of 0 to 1000 becomes 0 to 900.
    const auto inside = [newFrames](int64_t frame) { return int(std::max<int64_t>(0, std::min(frame, newFrames))); };
    sample.SetDisplayRange(inside(displayStart), inside(displayEnd));
    // Leaves an empty selection, a cursor, where the deleted part began.
    sample.SetSelectionRange(int(start), int(start));
  }
  ShowStatus(u"Done.");
}

// Keeps the selected frames of the selected channels. A selection in one channel of a stereo
// sample therefore leaves a mono sample.
void TSampleProcessor::Trim() {
  ShowStatus(u"Trimming Sample...");
  const TTarget target = Target();
  if (!target.mSample) {
    return;
  }
  TSample& sample = *target.mSample;
  const int channels = sample.ChannelCount();
  const int64_t frames = sample.FrameCount();
  const int64_t start = target.mStart;
  const int64_t end = target.mEnd;
  const int64_t kept = end - start;
  const bool allChannels = target.mFirstChannel == 0 && target.mLastChannel == channels - 1;
  // An empty selection or the whole sample changes nothing. The full length of a single stereo
  // channel does go on, as the other channel has to be dropped.
  if (kept == 0 || (kept == frames && allChannels)) {
    return;
  }
  TWorkingArrays arrays = NewWorkingArrays(allChannels ? channels : 1, kept);
  for (size_t channel = 0; channel < arrays.size(); ++channel) {
    const float* data = sample.ChannelData(allChannels ? int(channel) : target.mFirstChannel);
    std::copy(data + start, data + end, arrays[channel].data());
  }
  const int64_t loopStart = sample.mLoopStart.Value();
  const int64_t loopEnd = sample.mLoopEnd.Value();
  InstallWorkingArrays(sample, arrays, sample.BitsPerSample(), true);
  {
    const std::optional<TInternalChangeScope> internal = UnrecordedWithoutUndo();
    sample.mLoopStart = 0u;
    sample.mLoopEnd = unsigned(kept);
  }
  // The tail goes first because deleting the head moves the later markers, and the tail's range is
  // given in old frame numbers.
  sample.SliceMarkers().DeleteMarkersInRange(TRange<int>(int(end), int(frames)));
  sample.SliceMarkers().DeleteMarkersInRange(TRange<int>(0, int(start)));
  {
    const std::optional<TInternalChangeScope> internal = UnrecordedWithoutUndo();
    // For 200 to 700 kept, a loop of 300 to 600 becomes 100 to 400, and one of 100 to 800 becomes
    // 0 to 500, the whole result. With the length unchanged, only a channel was dropped and the
    // loop is put back as it was.
    if (kept != frames) {
      sample.mLoopStart = unsigned(loopStart >= start ? loopStart - start : 0);
      sample.mLoopEnd = unsigned(loopEnd >= start && loopEnd <= end ? loopEnd - start : kept);
    } else {
      sample.mLoopStart = unsigned(loopStart);
      sample.mLoopEnd = unsigned(loopEnd);
    }
    sample.ClampLoopRange();
    sample.SetSelectionRange(-1, -1);
    sample.SetSelectedChannel(TAudioTypes::kChannelMixLeftAndRight);
  }
  ShowWholeSample(sample);
  ShowStatus(u"Done.");
}

// Inserts as many silent frames as are selected. It takes no snapshot and catches nothing, so undo
// and a lack of memory are the caller's concern.
void TSampleProcessor::InsertSilenceOfSelection() {
  const TSample* sample = mSong->GetSelectedSample();
  ShowStatus(u"Inserting Silence...");
  if (sample && HasProperSelection(*sample)) {
    InsertSilenceFrames(sample->mSelectionRangeEnd.Value() - sample->mSelectionRangeStart.Value());
  }
  ShowStatus(u"Done.");
}

// The variant with a given length, which brings its own undo step: state before, insert,
// finishing, state after. A count that is not positive, an alias or an empty sample is refused
// before the step opens.
void TSampleProcessor::InsertSilence(int frames) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TSample* sample = mSong->GetSelectedSample();
  if (frames <= 0 || !sample || sample->IsAlias() || sample->FrameCount() == 0) {
    return;
  }
  ShowStatus(u"Inserting Silence...");
  const TManeuverScope maneuver(mSong.Get());
  NameManeuver(u"Insert Silence");
  const int instrument = mSong->mSelectedInstrumentIndex.Value();
  const int sampleIndex = mSong->SelectedSampleIndex();
  // With undo off the edit leaves no step, unless the markers need one (as in ProcessSample).
  const bool snapshots = UndoInSampleEditor() || IsUndoDataForced(sample, kInsertSilence);
  // Declared out here so that, once entered, it lasts to the end of the method and also covers the
  // default selection and the finishing.
  std::optional<TInternalChangeScope> unrecorded;
  const TPtr<TActionRecord> record(new TActionRecord());
  if (snapshots) {
    if (!RecordWholeUndoState(*record, instrument, sampleIndex)) {
      return;
    }
  } else {
    unrecorded.emplace(mSong.Get());
  }
  SelectWholeSampleIfNoSelection(kInsertSilence);
  try {
    InsertSilenceFrames(frames);
  } catch (const TReadableException& exception) {
    // Nothing was changed but the selection default.
    ShowStatusMessage(exception.Message(), 2);
    return;
  }
  FinishEdit(*sample, sample->BitsPerSample());
  if (snapshots) {
    AddEditRecord(record, TakeWholeSnapshot(*mSong, instrument, sampleIndex));
  }
  ShowStatus(u"Done.");
}

// Puts the silence before the selection's start in the affected channels and pads the others at
// their end, so that lengths stay equal. With 50 frames at 200 of 1000 on the left only, the left
// continues at 250 and the right gets 50 zeros from 1000 on.
void TSampleProcessor::InsertSilenceFrames(int frames) {
  const TTarget target = Target();
  if (!target.mSample || frames <= 0) {
    return;
  }
  TSample& sample = *target.mSample;
  const int channels = sample.ChannelCount();
  const int64_t oldFrames = sample.FrameCount();
  const int64_t start = target.mStart;
  const int64_t end = target.mEnd;
  // The sum is taken in 64 bits, so it cannot wrap before the length limit is checked.
  TWorkingArrays arrays = NewWorkingArrays(channels, oldFrames + frames);
  for (int channel = 0; channel < channels; ++channel) {
    const float* data = sample.ChannelData(channel);
    const bool affected = channel >= target.mFirstChannel && channel <= target.mLastChannel;
    float* out = std::copy(data, data + start, arrays[channel].data());
    std::copy(data + start, data + oldFrames, out + (affected ? frames : 0));
  }
  const TViewRecall view = RecallView(sample);
  InstallWorkingArrays(sample, arrays, sample.BitsPerSample(), true);
  {
    const std::optional<TInternalChangeScope> internal = UnrecordedWithoutUndo();
    // Needs the selection as it was before the insert, since an end at or before the loop start
    // moves the whole loop.
    MoveLoopForInsert(sample, start, end, frames);
    RestoreView(sample, view);
    // The new silence becomes the selection, 200 to 250 in the example above.
    sample.SetSelectionRange(int(start), int(start + frames));
  }
  sample.SliceMarkers().ShiftMarkersAfter(TRange<int>(int(start), int(start + frames)));
}
