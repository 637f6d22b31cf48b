// A sample's data: making the sample with its buffer, parts and observables, the queries and
// copies that read the buffer, creating its buffer, announcing it, and the overview of block
// minima and maxima that drawing and GetMinMax read.

#include "base/text/Placeholders.h"
#include "base/text/ReadableException.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/OverviewBufferChangedObservable.h"
#include "model/instrument/Sample.h"

#include "model/hooks/FileHandlerHook.h"
#include "model/instrument/SampleBufferChangedObservable.h"
#include "model/instrument/SampleBuffers.h"
#include "model/instrument/SampleSliceMarkerList.h"
#include "model/instrument/SampleSplitMapping.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// A peak truncated toward zero and saturated at the ends of the 16-bit range: data beyond full
// scale (an edit's gain, a float file) shows as full scale instead of wrapping.
int16_t SampleOverviewPeak(float value) {
  // Overview values are whole numbers on the 16-bit scale: 1200.9 gives 1200, -1.9 gives -1, and
  // 40000.5 ends as 32767.
  const float truncated = std::trunc(value);
  // Negated on purpose: a NaN fails the comparison too and so enters this branch, where it becomes
  // 0. Written as >= 32767, the test would let a NaN through to the cast, whose result is
  // undefined for it.
  if (!(truncated < 32767.0f)) {
    return std::isnan(truncated) ? 0 : std::numeric_limits<int16_t>::max();
  }
  // Exactly -32768 fits the type and passes on to the cast.
  if (truncated < -32768.0f) {
    return std::numeric_limits<int16_t>::min();
  }
  return static_cast<int16_t>(truncated);
}

// The least and the greatest of `count` (> 0) values, four lanes at a time; false when a NaN
// is among them, which has no place in an order (the caller then asks std::minmax_element, so
// that such data keeps its overview). Without NaNs the values are those std::minmax_element
// finds: only a zero's sign may differ, and the peak drops it.
bool SampleOverviewRange(const float* data, int64_t count, float& low, float& high) {
  int64_t i = 0;
  bool unordered = false;
#if defined(__SSE2__)
  // Two accumulators of four lanes each are seeded from the first eight values, so shorter input
  // goes to the scalar loop. With 19 values the vector loop covers indices 0 to 15 and the scalar
  // loop 16 to 18.
  if (count >= 8) {
    __m128 low0 = _mm_loadu_ps(data);
    __m128 high0 = low0;
    __m128 low1 = _mm_loadu_ps(data + 4);
    __m128 high1 = low1;
    __m128 nan = _mm_cmpunord_ps(low0, low1);
    for (i = 8; i + 8 <= count; i += 8) {
      const __m128 a = _mm_loadu_ps(data + i);
      const __m128 b = _mm_loadu_ps(data + i + 4);
      // _mm_min_ps and _mm_max_ps return their second operand when either one is NaN, so a NaN
      // already in an accumulator is lost at the next step. The mask gathers every NaN met, since
      // low and high cannot be relied on to show it.
      nan = _mm_or_ps(nan, _mm_cmpunord_ps(a, b));
      low0 = _mm_min_ps(low0, a);
      high0 = _mm_max_ps(high0, a);
      low1 = _mm_min_ps(low1, b);
      high1 = _mm_max_ps(high1, b);
    }
    // _mm_store_ps requires 16-byte aligned memory.
    alignas(16) float lows[4];
    alignas(16) float highs[4];
    _mm_store_ps(lows, _mm_min_ps(low0, low1));
    _mm_store_ps(highs, _mm_max_ps(high0, high1));
    unordered = _mm_movemask_ps(nan) != 0;
    low = std::min(std::min(lows[0], lows[1]), std::min(lows[2], lows[3]));
    high = std::max(std::max(highs[0], highs[1]), std::max(highs[2], highs[3]));
  }
#endif
  // Still 0 when there were fewer than eight values or SSE2 is not available: the scalar loop then
  // starts from the first value and does all the work.
  if (i == 0) {
    low = data[0];
    high = data[0];
  }
  for (; i < count; ++i) {
    const float value = data[i];
    unordered = unordered || std::isnan(value);
    low = std::min(low, value);
    high = std::max(high, value);
  }
  return !unordered && !std::isnan(low);
}

// Overview entries of a sample of so many frames.
std::size_t SampleOverviewEntries(unsigned frames) {
  // The extra entry makes frames / kOverviewBlockSize a valid index for every frame count. A
  // sample of exactly two blocks gets three entries, and the third stays 0, because
  // MeasureSampleOverviewBlocks finds no frames for it.
  return static_cast<std::size_t>(frames / TSample::kOverviewBlockSize) + 1;
}

// The minima and maxima of the overview blocks [first, last] of the buffer's channels (at most
// two), into overviews already sized for the buffer.
void MeasureSampleOverviewBlocks(const TSample::TBuffer& buffer, std::vector<int16_t>* maxOverviews,
                                 std::vector<int16_t>* minOverviews, int64_t first, int64_t last) {
  const int64_t frames = buffer.NumberOfFrames();
  for (unsigned channel = 0; channel < std::min(buffer.NumberOfChannels(), 2u); ++channel) {
    const float* data = buffer.ChannelData(channel);
    std::vector<int16_t>& maxima = maxOverviews[channel];
    std::vector<int16_t>& minima = minOverviews[channel];
    for (int64_t block = std::max<int64_t>(first, 0); data && block <= last; ++block) {
      // 64-bit, so that the block's first frame and the end computed from it cannot overflow for
      // large frame counts.
      const int64_t i = block * TSample::kOverviewBlockSize;
      // The sample's final frame belongs to no block.
      const int64_t count = i + TSample::kOverviewBlockSize >= frames ? frames - i - 1 : TSample::kOverviewBlockSize;
      // Blocks past the data or past the vectors are skipped and keep their entries, so callers
      // may pass a `last` beyond the end. For a sample of exactly two blocks, block 1 measures one
      // frame less than a full block, and block 2 has a count of -1 and is skipped.
      if (count <= 0 || block >= static_cast<int64_t>(maxima.size()) ||
          block >= static_cast<int64_t>(minima.size())) {
        continue;
      }
      float low = 0.0f;
      float high = 0.0f;
      if (!SampleOverviewRange(data + i, count, low, high)) {
        // With NaNs in the block the result may itself be a NaN, which SampleOverviewPeak stores
        // as 0.
        const auto [lowest, highest] = std::minmax_element(data + i, data + i + count);
        low = *lowest;
        high = *highest;
      }
      maxima[static_cast<std::size_t>(block)] = SampleOverviewPeak(high);
      minima[static_cast<std::size_t>(block)] = SampleOverviewPeak(low);
    }
  }
}

}  // namespace

// ---- making, and the queries and copies that read the buffer

TSample::TSample()
    : mpSliceMarkers(new TSampleSliceMarkerList()),
      mpMapping(new TSampleSplitMapping()),
      mpBuffer(new TMasterBuffer()),
      mpBufferChangedObservable(new TSampleBufferChangedObservable()),
      mpOverviewChangedObservable(new TOverviewBufferChangedObservable()) {
  constexpr int kSavedAndUndone = kXmlReadWrite | kUndoable;
  // The counts match the registrations below: 33 observable members and two child nodes. Adjust
  // them when a member is added or removed.
  ReserveMembers(33, 2);
  AddObservableMember(mName, LUMBO_MEMBER_ELEMENT_NAME(mName), kSavedAndUndone);
  AddObservableMember(mFileName, LUMBO_MEMBER_ELEMENT_NAME(mFileName), kSavedAndUndone);
  AddObservableMember(mFileModificationDate, LUMBO_MEMBER_ELEMENT_NAME(mFileModificationDate), kSavedAndUndone);
  AddObservableMember(mFileModificationDayTime, LUMBO_MEMBER_ELEMENT_NAME(mFileModificationDayTime), kSavedAndUndone);
  AddObservableMember(mVolume, LUMBO_MEMBER_ELEMENT_NAME(mVolume), kSavedAndUndone);
  AddObservableMember(mPanning, LUMBO_MEMBER_ELEMENT_NAME(mPanning), kSavedAndUndone);
  AddObservableMember(mTranspose, LUMBO_MEMBER_ELEMENT_NAME(mTranspose), kSavedAndUndone);
  AddObservableMember(mFinetune, LUMBO_MEMBER_ELEMENT_NAME(mFinetune), kSavedAndUndone);
  AddObservableMember(mBeatSyncIsActive, LUMBO_MEMBER_ELEMENT_NAME(mBeatSyncIsActive), kSavedAndUndone);
  AddObservableMember(mBeatSyncMode, LUMBO_MEMBER_ELEMENT_NAME(mBeatSyncMode), kSavedAndUndone);
  AddObservableMember(mBeatSyncLines, LUMBO_MEMBER_ELEMENT_NAME(mBeatSyncLines), kSavedAndUndone);
  AddObservableMember(mOneShotTrigger, LUMBO_MEMBER_ELEMENT_NAME(mOneShotTrigger), kSavedAndUndone);
  AddObservableMember(mNewNoteAction, LUMBO_MEMBER_ELEMENT_NAME(mNewNoteAction), kSavedAndUndone);
  AddObservableMember(mOversample, LUMBO_MEMBER_ELEMENT_NAME(mOversample), kSavedAndUndone);
  AddObservableMember(mInterpolationMode, LUMBO_MEMBER_ELEMENT_NAME(mInterpolationMode), kSavedAndUndone);
  AddObservableMember(mAutoSeek, LUMBO_MEMBER_ELEMENT_NAME(mAutoSeek), kSavedAndUndone);
  AddObservableMember(mAutoFade, LUMBO_MEMBER_ELEMENT_NAME(mAutoFade), kSavedAndUndone);
  AddObservableMember(mLoopMode, LUMBO_MEMBER_ELEMENT_NAME(mLoopMode), kSavedAndUndone);
  AddObservableMember(mLoopRelease, LUMBO_MEMBER_ELEMENT_NAME(mLoopRelease), kSavedAndUndone);
  AddObservableMember(mLoopStart, LUMBO_MEMBER_ELEMENT_NAME(mLoopStart), kSavedAndUndone);
  AddObservableMember(mLoopEnd, LUMBO_MEMBER_ELEMENT_NAME(mLoopEnd), kSavedAndUndone);
  AddNodeMember(mpSliceMarkers.Get(), LUMBO_MEMBER_ELEMENT_NAME(mpSliceMarkers), kSavedAndUndone);
  AddObservableMember(mSingleSliceTriggerEnabled, LUMBO_MEMBER_ELEMENT_NAME(mSingleSliceTriggerEnabled),
                      kSavedAndUndone);
  AddObservableMember(mIsAlias, LUMBO_MEMBER_ELEMENT_NAME(mIsAlias), kSavedAndUndone);
  AddObservableMember(mMuteGroupIndex, LUMBO_MEMBER_ELEMENT_NAME(mMuteGroupIndex), kSavedAndUndone);
  AddObservableMember(mModulationSetIndex, LUMBO_MEMBER_ELEMENT_NAME(mModulationSetIndex), kSavedAndUndone);
  AddObservableMember(mDeviceChainIndex, LUMBO_MEMBER_ELEMENT_NAME(mDeviceChainIndex), kSavedAndUndone);
  AddNodeMember(mpMapping.Get(), LUMBO_MEMBER_ELEMENT_NAME(mpMapping), kSavedAndUndone);
  // The display, selection and zoom members are saved with the sample but lack kUndoable, unlike
  // the members above.
  AddObservableMember(mDisplayStart, LUMBO_MEMBER_ELEMENT_NAME(mDisplayStart), kXmlReadWrite);
  AddObservableMember(mDisplayLength, LUMBO_MEMBER_ELEMENT_NAME(mDisplayLength), kXmlReadWrite);
  AddObservableMember(mSelectionRangeStart, LUMBO_MEMBER_ELEMENT_NAME(mSelectionRangeStart), kXmlReadWrite);
  AddObservableMember(mSelectionRangeEnd, LUMBO_MEMBER_ELEMENT_NAME(mSelectionRangeEnd), kXmlReadWrite);
  AddObservableMember(mSelectedChannel, LUMBO_MEMBER_ELEMENT_NAME(mSelectedChannel), kXmlReadWrite);
  AddObservableMember(mVZoomFactor, LUMBO_MEMBER_ELEMENT_NAME(mVZoomFactor), kXmlReadWrite);
  // Read but not written: the element is accepted from documents that have it and does not appear
  // in newly saved ones.
  AddObservableMember(mLegacyBaseNote, TString(u"BaseNote"), kXmlRead);
  InitTypeName();
  // Both notifiers are attached after the members are registered, and the destructor has to remove
  // them again.
  mIsAlias.AddDidChangeNotifier<&TSample::FollowIsAlias>(this);
  mFileName.AddNotifier(this, &TSample::OnFileNameChanged);
}

// Takes back the notifiers the constructor added, and those an alias holds on its master, so that
// none of them calls into a destroyed sample.
TSample::~TSample() {
  mFileName.RemoveNotifier(this, &TSample::OnFileNameChanged);
  DetachAliasNotifiers();
  mIsAlias.RemoveDidChangeNotifier<&TSample::FollowIsAlias>(this);
}

bool TSample::IsSliced() const { return mpSliceMarkers->Count() > 0; }

// Asks the buffer each time. For an alias the answer follows the slice markers: it is false while
// the end marker lies before the start marker.
bool TSample::HasSampleData() const { return mpBuffer->NumberOfFrames() != 0; }

// Copies the playback settings only: the name, the file reference, the slice markers, the mapping
// and the data stay as they are. Values that make sense only for the same length or the same
// parent are copied under that condition.
void TSample::CopyPropertiesFrom(TSample& other) {
  if (&other == this) {
    return;
  }
  SetManeuverName(ExpandProductPlaceholders(TString(u"Copy Sample Properties")), 0.0f);
  mOneShotTrigger = other.mOneShotTrigger.Value();
  mNewNoteAction.SetValue(other.mNewNoteAction.Value());
  mOversample = other.mOversample.Value();
  mInterpolationMode.SetValue(other.mInterpolationMode.Value());
  mVolume = other.mVolume.Value();
  mPanning = other.mPanning.Value();
  mTranspose = other.mTranspose.Value();
  mFinetune = other.mFinetune.Value();
  mAutoSeek = other.mAutoSeek.Value();
  mAutoFade = other.mAutoFade.Value();
  // Loop points are frame positions, so they carry over only between samples of equal length: a
  // loop end of 1000 would lie outside a sample of 600 frames. The beat-sync settings and the loop
  // mode are held to the same condition.
  if (mpBuffer->NumberOfFrames() == other.mpBuffer->NumberOfFrames()) {
    mBeatSyncIsActive = other.mBeatSyncIsActive.Value();
    mBeatSyncLines = other.mBeatSyncLines.Value();
    mBeatSyncMode.SetValue(other.mBeatSyncMode.Value());
    mLoopMode.SetValue(other.mLoopMode.Value());
    mLoopRelease = other.mLoopRelease.Value();
    mLoopStart = other.mLoopStart.Value();
    mLoopEnd = other.mLoopEnd.Value();
  }
  mMuteGroupIndex = other.mMuteGroupIndex.Value();
  // Both indices point into lists outside the sample, so they keep their meaning only under the
  // same parent. Two samples without a parent do not count as sharing one.
  if (Parent() && Parent() == other.Parent()) {
    mModulationSetIndex = other.mModulationSetIndex.Value();
    mDeviceChainIndex = other.mDeviceChainIndex.Value();
  }
}

// ---- the buffer

void TSample::Clear() {
  // A load still running is stopped before the buffer is emptied. Prehearing and normal loading
  // are aborted by separate calls, chosen by the instrument the sample sits in.
  if (TFileHandlerHook* files = TFileHandlerHook::Instance()) {
    if (IsInPrehearInstrument()) {
      files->AbortSamplePrehearing();
    } else {
      files->AbortSampleLoading();
    }
  }
  // With no frames the depth and rate given here are not used: the result is an empty master
  // buffer without a format.
  CreateSampleBuffer(0, 0, 16, 44100);
}

// Makes a zero-filled buffer and installs it. A refused size, a third channel or a failed buffer
// allocation returns false with the sample untouched; a failure inside InstallSampleBuffer also
// returns false, but leaves the sample empty.
bool TSample::CreateSampleBuffer(unsigned frames, unsigned channels, int bits, int rate) {
  const TQueueFlushHold hold(CurrentThreadRole());
  if (frames > kMaximumFrameCount) {
    return false;
  }
  TPtr<TBuffer> buffer;
  // Frames without channels would be data nobody can read: they make an empty buffer.
  if (frames > 0 && channels > 0) {
    // Checked before allocating, because a master buffer holds at most two channels.
    if (channels > 2) {
      return false;
    }
    try {
      buffer = TPtr<TBuffer>(new TMasterBuffer(frames, channels, bits, rate));
    } catch (const TReadableException&) {
      return false;
    } catch (const std::bad_alloc&) {
      return false;
    }
    for (unsigned channel = 0; channel < channels; ++channel) {
      if (!buffer->ChannelData(channel)) {
        return false;
      }
    }
  } else {
    buffer = TPtr<TBuffer>(new TMasterBuffer());
  }
  return InstallSampleBuffer(buffer, channels);
}

// Makes `buffer` the sample's data and announces it. The overviews come out sized but all zero, so
// a caller whose buffer already has content must fill them afterwards, as RebuildOverview and
// TakeDecodedOverview do. `channels` says how many overviews to size.
bool TSample::InstallSampleBuffer(const TPtr<TBuffer>& buffer, unsigned channels) {
  const TQueueFlushHold hold(CurrentThreadRole());
  const unsigned frames = buffer->NumberOfFrames();
  try {
    // The allocations that can fail come first, before the alias flag or the buffer changes.
    for (unsigned channel = 0; channel < std::min(channels, 2u); ++channel) {
      for (std::vector<int16_t>* overview : {&mOverviewMax[channel], &mOverviewMin[channel]}) {
        if (frames > 0) {
          overview->assign(SampleOverviewEntries(frames), 0);
          // Asks the vector to give back the memory of a longer sample that was there before.
          overview->shrink_to_fit();
        } else {
          overview->clear();
          overview->shrink_to_fit();
        }
      }
    }
  } catch (const std::bad_alloc&) {
    // Some overviews may already have the new size, so the old data cannot simply be kept: the
    // sample ends up empty, and listeners are told so before the failure is returned.
    mpBuffer = TPtr<TBuffer>(new TMasterBuffer());
    for (unsigned channel = 0; channel < std::min(channels, 2u); ++channel) {
      mOverviewMax[channel].clear();
      mOverviewMin[channel].clear();
    }
    ResetDisplayAndSelection();
    NotifyBufferChanged();
    return false;
  }
  // A change of this flag runs FollowIsAlias, so it is cleared before the new buffer goes in and
  // not after.
  mIsAlias = false;
  mpBuffer = buffer;
  // The loop and display are adjusted once the new buffer is in place, and listeners are told
  // last, so that they meet buffer, loop and display in agreement. The overview they could read at
  // this point still holds zeros.
  ClampLoopRange();
  ResetDisplayAndSelection();
  NotifyBufferChanged();
  // A sample outside an instrument has no tab to switch. This also runs for an empty buffer;
  // ClearSampleData updates the tab again afterwards.
  if (TKorvaneInstrument* instrument = GetInstrument()) {
    instrument->mActiveGeneratorTab.SetEnumValue(TKorvaneInstrument::kActiveGeneratorSamples);
  }
  return true;
}

// Listeners register on the lasting observable, but each change is sent through a fresh event that
// carries the buffer and the sample. The event takes over the registered notifiers just before it
// fires, and without listeners none is built.
void TSample::NotifyBufferChanged() {
  if (!mpBufferChangedObservable->HasNotifiers()) {
    return;
  }
  const TPtr<TSampleBufferChangedObservable> event(new TSampleBufferChangedObservable(mpBuffer, this));
  event->CopyNotifiersFrom(*mpBufferChangedObservable);
  event->Notify(TObservable::kDidChange);
}

// To be called after frames start to start + length were edited. Off the GUI thread the update is
// posted, so it measures the data as it is when the posted function runs, not as it was at the
// call. Without a communicator nothing is posted.
void TSample::NotifyRegionChanged(int64_t start, int64_t length) {
  if (CurrentThreadRole() == kThreadRoleGui) {
    UpdateOverview(start, length);
    return;
  }
  // The overview belongs to the GUI; the sample stays alive until the update ran.
  if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
    const TPtr<TSample> self(this);
    communicator->PostFunction(kThreadRoleGui, [self, start, length] { self->UpdateOverview(start, length); });
  }
}

// Sizes the overviews for the current buffer and measures all of it. UpdateOverview alone is not
// enough when the sizes do not fit, because blocks past the end of the vectors are skipped.
void TSample::RebuildOverview() {
  const unsigned frames = mpBuffer->NumberOfFrames();
  for (unsigned channel = 0; channel < std::min(mpBuffer->NumberOfChannels(), 2u); ++channel) {
    for (std::vector<int16_t>* overview : {&mOverviewMax[channel], &mOverviewMin[channel]}) {
      overview->assign(SampleOverviewEntries(frames), 0);
      overview->shrink_to_fit();
    }
  }
  UpdateOverview(0, frames);
}

// Measures again the blocks the frames touch, both ends included. An end that falls exactly on a
// block boundary takes in the following block as well: two full blocks from frame 0 give blocks 0
// to 2. A length beyond the sample's end is harmless to the measuring, which skips what does not
// exist.
void TSample::UpdateOverview(int64_t start, int64_t length) {
  const int64_t first = start / kOverviewBlockSize;
  const int64_t last = (start + length) / kOverviewBlockSize;
  MeasureSampleOverviewBlocks(*mpBuffer, mOverviewMax.data(), mOverviewMin.data(), first, last);
  NotifyOverviewBlocks(first, last);
}

void TSample::NotifyOverviewBlocks(int64_t first, int64_t last) {
  if (mpOverviewChangedObservable->HasNotifiers()) {
    // Signed, so that an empty buffer gives a last frame of -1 instead of wrapping to a huge
    // number.
    const int64_t frames = mpBuffer->NumberOfFrames();
    // Listeners get frames, not blocks: blocks 2 to 3 are announced as the frames from 2 *
    // kOverviewBlockSize up to 4 * kOverviewBlockSize, cut to the sample's final frame.
    const int64_t lastFrame = std::min((last + 1) * kOverviewBlockSize, frames - 1);
    const TPtr<TOverviewBufferChangedObservable> event(
        new TOverviewBufferChangedObservable(first * kOverviewBlockSize, lastFrame, this));
    event->CopyNotifiersFrom(*mpOverviewChangedObservable);
    event->Notify(TObservable::kDidChange);
  }
}

// Sizes for the buffer's capacity at the time of the call; DecodeOpenedFile resizes the overviews
// whenever it resizes the buffer. Like MeasureDecodedOverview, it touches only `decoded` and none
// of the sample's own data.
void TSample::SizeDecodedOverview(TDecodedFile& decoded) {
  const TBuffer& buffer = *decoded.mBuffer;
  const unsigned frames = buffer.NumberOfFrames();
  for (unsigned channel = 0; channel < std::min(buffer.NumberOfChannels(), 2u); ++channel) {
    decoded.mOverviewMax[channel].assign(SampleOverviewEntries(frames), 0);
    decoded.mOverviewMin[channel].assign(SampleOverviewEntries(frames), 0);
  }
}

void TSample::MeasureDecodedOverview(TDecodedFile& decoded, int64_t first, int64_t last) {
  MeasureSampleOverviewBlocks(*decoded.mBuffer, decoded.mOverviewMax, decoded.mOverviewMin, first, last);
}

// Call it after InstallSampleBuffer has taken the decoded buffer: the channel and frame counts
// come from mpBuffer, and the measured vectors replace the zeros put there. `decoded` loses those
// overviews.
void TSample::TakeDecodedOverview(TDecodedFile& decoded) {
  const unsigned frames = mpBuffer->NumberOfFrames();
  for (unsigned channel = 0; channel < std::min(mpBuffer->NumberOfChannels(), 2u); ++channel) {
    mOverviewMax[channel] = std::move(decoded.mOverviewMax[channel]);
    mOverviewMin[channel] = std::move(decoded.mOverviewMin[channel]);
  }
  NotifyOverviewBlocks(0, frames / kOverviewBlockSize);
}

// Finds the extremes of a span on the 16-bit scale, from the frames themselves when the span is
// short and from the overview when it is long, which is accurate only to whole blocks. Both
// results stay 0 for an empty sample, a channel other than 0 or 1, or a negative start or count.
void TSample::GetMinMax(short& minimum, short& maximum, int channel, int start, int count) const {
  minimum = 0;
  maximum = 0;
  const int64_t frames = mpBuffer->NumberOfFrames();
  if (frames == 0 || channel < 0 || channel > 1 || start < 0 || count < 0) {
    return;
  }
  if (count < 2 * kOverviewBlockSize) {
    // The cast selects the const overload. The pointer is null for a channel the buffer lacks,
    // such as channel 1 of a mono sample.
    const float* data = static_cast<const TBuffer&>(*mpBuffer).ChannelData(static_cast<unsigned>(channel));
    if (!data) {
      return;
    }
    int64_t first = start;
    int64_t length = count;
    // A start past the end reads the final frame instead. The early return for empty samples keeps
    // frames - 1 from becoming -1 here.
    if (first >= frames) {
      first = frames - 1;
    }
    if (first + length >= frames) {
      length = std::max<int64_t>(0, frames - first - 1);
    }
    // The frame at first + length is included, so the range holds at least one frame and both
    // iterators can be read. With 100 frames, start 10 and count 5 read frames 10 to 15; start 95
    // and count 10 shorten the length to 4 and read 95 to 99.
    const auto [low, high] = std::minmax_element(data + first, data + first + length + 1);
    minimum = SampleOverviewPeak(*low);
    maximum = SampleOverviewPeak(*high);
    return;
  }
  // Long spans read the overview: an alias reads its master's, shifted by its start.
  const TSample* owner = this;
  int64_t shift = 0;
  if (mpBuffer->IsAlias()) {
    owner = AliasMaster();
    if (!owner) {
      return;
    }
    // The cast holds because only TAliasBuffer answers true to IsAlias. The position comes from
    // the start marker at each call, so a moved marker needs no new overview.
    shift = static_cast<const TAliasBuffer&>(*mpBuffer).StartPosition();
  }
  const std::vector<int16_t>& minima = owner->mOverviewMin[channel];
  const std::vector<int16_t>& maxima = owner->mOverviewMax[channel];
  // The smaller of the two sizes bounds both reads below.
  const int64_t entries = static_cast<int64_t>(std::min(minima.size(), maxima.size()));
  // The shift is added before the division, so the block is the master's block that contains the
  // alias frame, wherever the alias begins within it.
  const int64_t firstBlock = (start + shift) / kOverviewBlockSize;
  // Blocks past the vector (an alias near its master's end) are not read.
  const int64_t endBlock = std::min(firstBlock + (static_cast<int64_t>(count) + 255) / kOverviewBlockSize, entries);
  // No block to read, because the start lies past the overview or the channel has none: the
  // results stay 0, and the iterators below are never taken from an empty range.
  if (firstBlock >= endBlock) {
    return;
  }
  minimum = *std::min_element(minima.begin() + firstBlock, minima.begin() + endBlock);
  maximum = *std::max_element(maxima.begin() + firstBlock, maxima.begin() + endBlock);
}
