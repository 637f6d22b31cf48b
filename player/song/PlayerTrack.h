#pragma once

// TPlayerTrack: the audio side of one document track: its note column players, device players
// and device chain, its routing and its state. The playing song keeps one per document track,
// in document order.
//
// This form holds the track's kind, the audio copy of its routing and the rate and block size
// the engine told it last. Audio thread, except construction.

#include "base/core/Ptr.h"
#include "dsp/audio/AudioObject.h"
#include "dsp/audio/AudioValue.h"

class TPlayerDspDeviceChain;
class TPlayerSong;
class TSequencerTrack;

class TPlayerTrack : public TAudioObject {
public:
  TPlayerTrack(TPlayerSong* song, TSequencerTrack* track);
  ~TPlayerTrack() override;

  bool IsMasterTrack() const { return mIsMasterTrack; }
  // TSequencerTrack::TTrackKind: 0 sequencer, 1 master, 2 send, 3 group.
  int TrackKind() const { return mTrackKind; }
  // The state playback follows (TSequencerTrackTypes::TTrackState: 0 active, 1 off, 2 mute).
  int State() const { return mState; }
  // The track's device chain, whose first device is its mixer; null until the track has one.
  TPlayerDspDeviceChain* DeviceChain() const { return mpDeviceChain.Get(); }
  void SetDeviceChain(TPlayerDspDeviceChain* chain);
  // The master's zero-based output pair; for the other kinds k >= 1 output pair k, 0 the
  // master, -k the k-th enclosing group.
  int TrackRouting() const { return mTrackRouting; }

  void SetSampleRate(int rate) { mSampleRate = rate; }
  void SetMaxBlockSize(int frames) { mMaxBlockSize = frames; }
  int SampleRate() const { return mSampleRate; }
  int MaxBlockSize() const { return mMaxBlockSize; }

private:
  TPlayerSong* mpSong;
  bool mIsMasterTrack;
  int mTrackKind;
  TAudioValue<int> mTrackRouting;
  TAudioValue<int> mState;
  TPtr<TPlayerDspDeviceChain> mpDeviceChain;
  int mSampleRate = 0;
  int mMaxBlockSize = 0;
};
