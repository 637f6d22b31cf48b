// The sample processor's format change: another channel layout, sample rate and bit depth for
// the selected sample, worked out on copies of its channels and installed only when every
// stage succeeded, with the loop, the view state and the slice markers moved to the new time
// base.

#include "base/desktop/StatusMessages.h"
#include "base/text/ReadableException.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentRoot.h"
#include "document/Maneuver.h"
#include "dsp/fir/ImpulseResponseResampler.h"
#include "model/instrument/Sample.h"
#include "model/instrument/SampleBuffers.h"
#include "model/instrument/SampleSliceMarker.h"
#include "model/instrument/SampleSliceMarkerList.h"
#include "model/sample_editing/SampleProcessor.h"
#include "model/sample_editing/SampleStates.h"
#include "model/song/KorvaneSong.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <optional>

namespace {

// Frames are floats on the 16-bit scale, whatever the sample's bit depth, so this range also
// bounds 24-bit and 32-bit samples.
float ClampToSampleRange(float value) { return std::clamp(value, -32768.0f, 32767.0f); }

// Half away from zero, as every position of the format change rounds.
int64_t RoundedPosition(double value) { return static_cast<int64_t>(std::llround(value)); }

// The channels of the result, before the rate changes: a copy, a mono reduction or a doubling.
std::vector<std::vector<float>> AdjustedChannels(const TSample& sample, int channels, int monoMode) {
  const int64_t frames = sample.FrameCount();
  const int have = sample.ChannelCount();
  std::vector<std::vector<float>> result(size_t(channels), std::vector<float>(size_t(frames), 0.0f));
  // With the channel count unchanged the frames are copied as they are and monoMode has no effect.
  if (channels == have) {
    for (int channel = 0; channel < channels; ++channel) {
      std::copy(sample.ChannelData(channel), sample.ChannelData(channel) + frames, result[size_t(channel)].data());
    }
    return result;
  }
  ShowStatusMessage(TString(u"Adjusting channels..."), 0);
  if (channels == 1) {
    const float* left = sample.ChannelData(0);
    const float* right = sample.ChannelData(have > 1 ? 1 : 0);
    for (int64_t i = 0; i < frames; ++i) {
      // Any mode other than the two keep modes averages: left 1000 and right 3000 give 2000.
      // Halving before adding keeps the sum within the range of its inputs.
      const float value = monoMode == TSampleProcessor::kMonoKeepLeft    ? left[i]
                          : monoMode == TSampleProcessor::kMonoKeepRight ? right[i]
                                                                         : 0.5f * left[i] + 0.5f * right[i];
      result[0][size_t(i)] = ClampToSampleRange(value);
    }
  } else {
    // Both output channels start as the same copy of the first channel, so the doubled sample
    // sounds centred.
    for (auto& channel : result) {
      std::copy(sample.ChannelData(0), sample.ChannelData(0) + frames, channel.data());
    }
  }
  return result;
}

}  // namespace

// Widens the value to 32 bits, clears the bits below the wanted depth and scales back. At 8 bits
// the step is 256: 1000 becomes 65536000, keeps 3 after the shift by 24 and returns as 768. The
// shift rounds towards minus infinity, so -1 becomes -256.
float TSampleProcessor::RequantizeDown(float value, int bitDepth) {
  const double scaled = std::trunc(double(value) * 65536.0);
  // Saturates before the cast, because converting an out-of-range double to an integer is
  // undefined: 32768.0 scales to one more than the largest int32_t.
  const int32_t whole = scaled >= double(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max()
                        : scaled <= double(std::numeric_limits<int32_t>::min())
                            ? std::numeric_limits<int32_t>::min()
                            : static_cast<int32_t>(scaled);
  // Keeps the shift below the width of the type: a depth above 32 clears nothing, and a depth of 0
  // shifts by 31.
  const int shift = std::clamp(32 - bitDepth, 0, 31);
  // The shift back is done unsigned, so that a negative value's bits move without signed overflow.
  const int32_t stepped = static_cast<int32_t>(uint32_t(whole >> shift) << shift);
  return ClampToSampleRange(float(double(stepped) / 65536.0));
}

// Converts in a fixed order: channels, rate, then depth, all on working arrays. Positions are read
// from the old sample before its buffer is replaced and written back scaled afterwards. A channel
// count other than 1 or 2, or a rate that is not positive, is ignored without a message.
void TSampleProcessor::AdjustSampleType(int channels, int bitDepth, int sampleRate, int monoMode) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TSample* selected = mSong->GetSelectedSample();
  if (!selected || (channels != 1 && channels != 2) || sampleRate <= 0) {
    return;
  }
  ShowStatus(u"Adjusting Sample Type...");
  const TManeuverScope maneuver(mSong.Get());
  NameManeuver(u"Adjust Sample Type");
  const int instrument = mSong->mSelectedInstrumentIndex.Value();
  const int sampleIndex = mSong->SelectedSampleIndex();
  const TPtr<TSample> keep(selected);
  TSample& sample = *selected;
  const TQueueFlushHold hold(kThreadRoleGui);
  const bool undo = UndoInSampleEditor();
  const TPtr<TActionRecord> record(new TActionRecord());
  if (undo) {
    // Without a complete state to go back to, the edit stops here, before anything in the sample
    // has changed.
    if (!RecordWholeUndoState(*record, instrument, sampleIndex)) {
      return;
    }
  }
  ShowStatus(u"Processing sample...");
  const int oldRate = sample.SampleRate();
  TWorkingArrays arrays;
  try {
    try {
      arrays = AdjustedChannels(sample, channels, monoMode);
    } catch (const std::bad_alloc&) {
      // Turned into the readable exception, so that the outer handler shows the same message as
      // for a result that is too long.
      throw TOutOfMemoryException();
    }
    // A sample without a valid old rate is not resampled; it just takes on the new rate, and the
    // ratio further down becomes 1.
    if (sampleRate != oldRate && oldRate > 0) {
      ShowStatus(u"Resampling...");
      const double q = double(oldRate) / double(sampleRate);
      const int64_t frames = int64_t(arrays[0].size());
      // 1000 frames going from 44100 to 48000 have q = 0.91875 and give 1088 frames. The minimum
      // of 1 keeps a very short sample from vanishing at a much lower rate.
      const int64_t length = std::max<int64_t>(1, RoundedPosition(double(frames) / q));
      // Checked before any channel is converted, so an oversized result costs no work.
      if (length > int64_t(TSample::kMaximumFrameCount)) {
        throw TOutOfMemoryException();
      }
      for (std::vector<float>& channel : arrays) {
        // A converter per channel, so no filter state passes from one channel to the next. Its
        // factor is new rate over old, the inverse of q.
        TImpulseResponseResampler converter(float(double(sampleRate) / double(oldRate)));
        converter.ResampleToLength(channel.data(), frames, length);
        std::vector<float> output = converter.Output();
        for (float& value : output) {
          // The resampling filter can overshoot near loud peaks, so its output is brought back
          // into range.
          value = ClampToSampleRange(value);
        }
        channel = std::move(output);
      }
    }
    // Only a reduction changes values; a greater depth represents the existing ones exactly. It
    // comes after the resampling, which would create values between the steps again.
    if (bitDepth < sample.BitsPerSample()) {
      ShowStatus(u"Changing Bit Depth...");
      for (std::vector<float>& channel : arrays) {
        for (float& value : channel) {
          value = RequantizeDown(value, bitDepth);
        }
      }
    }
  } catch (const TReadableException& exception) {
    // Up to here only the working arrays were written, so returning leaves the old frames in place
    // and adds no undo record.
    ShowStatusMessage(exception.Message(), 2);
    return;
  } catch (const std::bad_alloc&) {
    ShowStatusMessage(TOutOfMemoryException().Message(), 2);
    return;
  }
  const int64_t loopStart = sample.mLoopStart.Value();
  const int64_t loopEnd = sample.mLoopEnd.Value();
  const TViewRecall view = RecallView(sample);
  const int selectionStart = sample.mSelectionRangeStart.Value();
  const int selectionEnd = sample.mSelectionRangeEnd.Value();
  AbortSampleLoading();
  ShowStatus(u"Finalizing...");
  const size_t frames = arrays.empty() ? 0 : arrays[0].size();
  if (!sample.CreateSampleBuffer(unsigned(frames), unsigned(channels), bitDepth, sampleRate)) {
    ShowStatusMessage(TOutOfMemoryException().Message(), 2);
    return;
  }
  for (size_t channel = 0; channel < arrays.size(); ++channel) {
    std::copy(arrays[channel].begin(), arrays[channel].end(), sample.ChannelData(int(channel)));
  }
  // The ratio is taken in single precision, as stored formats carry it.
  const double ratio = double(float(double(sampleRate) / double(oldRate > 0 ? oldRate : sampleRate)));
  {
    std::optional<TInternalChangeScope> unrecorded;
    // The scope is entered only with undo off and ends with this block, so it covers the loop,
    // view and selection but not the markers below.
    if (!undo) {
      unrecorded.emplace(mSong.Get());
    }
    // Rounds, then limits to what an int can hold, which the casts below rely on. At half the rate
    // a loop start of 1001 scales to 500.5 and becomes 501.
    const auto scaled = [ratio](int64_t position) {
      return std::clamp<int64_t>(RoundedPosition(double(position) * ratio), 0, std::numeric_limits<int32_t>::max());
    };
    sample.mLoopStart = unsigned(scaled(loopStart));
    sample.mLoopEnd = unsigned(scaled(loopEnd));
    // Run once both ends are in place, as they were rounded separately and may not fit the new
    // length.
    sample.ClampLoopRange();
    const int64_t displayStart = scaled(view.mDisplayStart);
    sample.SetDisplayRange(int(displayStart), int(displayStart + scaled(view.mDisplayLength)));
    sample.SetVZoomFactor(view.mVerticalZoom);
    // -1 stands for no selection. Scaled, it would be clamped to 0 and turn into a position.
    if (selectionStart != -1 && selectionEnd != -1) {
      sample.SetSelectionRange(int(scaled(selectionStart)), int(scaled(selectionEnd)));
    }
    // The recalled channel is put back only for a stereo result; a mono one has no second channel
    // to select.
    if (channels == 2) {
      sample.SetSelectedChannel(view.mChannel);
    }
  }
  // Markers are truncated, unlike the loop.
  TSampleSliceMarkerList& markers = sample.SliceMarkers();
  for (int index = 0; index < markers.Count(); ++index) {
    TSampleSliceMarker& marker = *markers.At(index);
    // A marker at 1001 with a ratio of 0.5 lands on 500, where the loop start would land on 501.
    marker.mSamplePosition = uint32_t(std::min(std::trunc(double(marker.mSamplePosition.Value()) * ratio),
                                               double(std::numeric_limits<uint32_t>::max())));
  }
  if (undo) {
    // The second snapshot is taken after the frames, loop and markers are in place, so that redo
    // brings all of them back.
    AddEditRecord(record, TakeWholeSnapshot(*mSong, instrument, sampleIndex));
  }
  sample.Buffer().SetFormat(bitDepth, sampleRate);
  sample.MarkFileReferenceModified();
  sample.SetModified();
  sample.RebuildOverview();
  ShowStatus(u"Done.");
}
