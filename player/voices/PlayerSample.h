#pragma once

// TPlayerSample: the audio side of one sample of an instrument's sample generator. Voices never
// read the sample document while they play: they read this mirror of its playback values, its
// buffer and its slice markers, and its keyzone from the generator's split map (the sample's
// TPlayerSampleSplitMapping asks the generator for a new one when the keyzone changes).
//
// Every mirror follows its document value (TAudioValue<T>); the handlers turn a document change
// into an action on the voices that play the sample, through the playing song:
// - a new buffer stops those voices first, then the buffer and the alias flag are taken;
// - a change of one of the thirteen playback values makes them re-read the sample (pitch and
//   stretching too for transpose, finetune and the three beat sync values). The mirrors are
//   attached to the values before the handler, so it sees the new value.
// Other mirrored values (oversampling, auto seek, one-shot, ...) are read at the next note; a
// change of auto seek also asks the generator for a new layout, which tells the voices whether
// any sample auto-seeks.
// A sample that stretches (beat sync on, in a stretching mode) has its song make the time
// stretchers its notes will take off the audio thread: when it is built stretching, and when
// beat sync or its mode changes, directly on the changing thread, before the mirrors' update is
// posted (that notifier is attached before theirs), so the Audio role finds them in place.
//
// TPlayerSampleSliceMarker mirrors one slice marker's frame position; the markers keep the
// document list's order.
//
// Threads: built and destroyed off the audio thread; the handlers run in the Audio role,
// between blocks, so a voice never sees a half-updated sample.

#include "base/core/Ptr.h"
#include "dsp/audio/AudioObject.h"
#include "dsp/audio/AudioValue.h"
#include "model/instrument/Sample.h"

#include <cstdint>
#include <vector>

class TPlayerVoiceInstrument;
class TPlayerSampleSplitMapping;
class TPlayerVoiceContext;
class TSampleSliceMarker;

class TPlayerSampleSliceMarker : public TAudioObject {
public:
  explicit TPlayerSampleSliceMarker(TSampleSliceMarker* marker);

  // Frames.
  TAudioValue<uint32_t> mSamplePosition;

private:
  TPtr<TSampleSliceMarker> mpDocument;
};

class TPlayerSample : public TAudioObject {
  // First of the members: built before the mirrors, so its notifiers come before theirs.
  bool mWatchesStretching;

public:
  TPlayerSample(TPlayerVoiceContext* context, TPlayerVoiceInstrument* generator, int sampleIndex,
                TSample* sample);

  TSample& Document() const { return *mpDocument; }
  TPlayerVoiceInstrument& Generator() const { return *mpGenerator; }
  TPlayerSampleSplitMapping& Mapping() const { return *mpMapping; }
  // The current buffer; never null.
  TSample::TBuffer* Buffer() const { return mpBuffer.Get(); }
  bool IsAlias() const { return mIsAlias; }
  bool IsSliced() const { return !mSliceMarkers.empty(); }
  int SliceMarkerCount() const { return static_cast<int>(mSliceMarkers.size()); }
  const TPlayerSampleSliceMarker& SliceMarker(int index) const { return *mSliceMarkers[static_cast<std::size_t>(index)]; }

  // The position in the generator's sample list; the generator rewrites it when samples move.
  int mSampleIndex;

  TAudioValue<float> mVolume;
  TAudioValue<float> mPanning;
  TAudioValue<char> mTranspose;
  TAudioValue<char> mFinetune;
  TAudioValue<bool> mAutoSeek;
  TAudioValue<bool> mAutoFade;
  TAudioValue<bool> mOneShotTrigger;
  TAudioValue<int> mNewNoteAction;
  TAudioValue<bool> mOversample;
  TAudioValue<int> mInterpolationMode;
  TAudioValue<bool> mBeatSyncIsActive;
  TAudioValue<int> mBeatSyncMode;
  TAudioValue<short> mBeatSyncLines;
  TAudioValue<bool> mSingleSliceTriggerEnabled;
  TAudioValue<int> mLoopMode;
  TAudioValue<bool> mLoopRelease;
  TAudioValue<unsigned> mLoopStart;
  TAudioValue<unsigned> mLoopEnd;
  TAudioValue<int> mSelectionRangeStart;
  TAudioValue<int> mSelectionRangeEnd;
  TAudioValue<int> mSelectedChannel;
  TAudioValue<int> mDisplayStart;
  TAudioValue<int> mDisplayLength;
  TAudioValue<int> mMuteGroupIndex;
  TAudioValue<int> mModulationSetIndex;
  TAudioValue<int> mDeviceChainIndex;

private:
  int InstrumentIndex() const;
  void OnBufferChanged(TObservable* sender, int code);
  void OnPlaybackValueChanged(TObservable* sender, int code);
  void ReportLayoutValuesChanged();
  bool WatchStretching(TSample* sample);
  void OnStretchingChanged(TObservable* sender, int code);
  bool DocumentStretches() const;
  void OnSliceMarkerInserted(TObservable* sender, int code);
  void OnSliceMarkerRemoved(TObservable* sender, int code);

  TPlayerVoiceContext* mpContext;
  TPlayerVoiceInstrument* mpGenerator;
  TPtr<TSample> mpDocument;
  TPtr<TSample::TBuffer> mpBuffer;
  bool mIsAlias;
  TPtr<TPlayerSampleSplitMapping> mpMapping;
  std::vector<TPtr<TPlayerSampleSliceMarker>> mSliceMarkers;
};
