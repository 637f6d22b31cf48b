#pragma once

// TPlayerTrack: the audio side of one document track: its note column players, device players
// and device chain, its routing and its state. The playing song keeps one per document track,
// in document order.
//
// This form holds the track's kind, the audio copy of its routing and the rate and block size
// the engine told it last. Audio thread, except construction.

#include "dsp/audio/AudioObject.h"
#include "dsp/audio/AudioValue.h"

class TPlayerSong;
class TSequencerTrack;

class TPlayerTrack : public TAudioObject {
public:
  TPlayerTrack(TPlayerSong* song, TSequencerTrack* track);
  ~TPlayerTrack() override;

  bool IsMasterTrack() const { return mIsMasterTrack; }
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
  TAudioValue<int> mTrackRouting;
  int mSampleRate = 0;
  int mMaxBlockSize = 0;
};
