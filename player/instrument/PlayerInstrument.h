#pragma once

// TPlayerInstrument: the audio side of one document instrument, with its generators and its
// sample effect chains. The playing song keeps one per document instrument and one for each
// of the two internal instruments (-1 and -2).
//
// This form holds the audio copies of the sample effect chains' output routings and the rate
// and block size the engine told it last. Audio thread, except construction.

#include "dsp/audio/AudioObject.h"

#include <memory>
#include <vector>

class TKorvaneInstrument;
class TPlayerSong;
template <class T>
class TAudioValue;

class TPlayerInstrument : public TAudioObject {
public:
  TPlayerInstrument(TPlayerSong* song, TKorvaneInstrument* instrument, int index);
  ~TPlayerInstrument() override;

  int Index() const { return mIndex; }

  int SampleEffectChainCount() const { return static_cast<int>(mSampleChainRoutings.size()); }
  // The zero-based output pair the chain plays to; -1 for none.
  int SampleEffectChainRouting(int chain) const;

  void SetSampleRate(int rate) { mSampleRate = rate; }
  void SetMaxBlockSize(int frames) { mMaxBlockSize = frames; }
  int SampleRate() const { return mSampleRate; }
  int MaxBlockSize() const { return mMaxBlockSize; }

private:
  TPlayerSong* mpSong;
  int mIndex;
  std::vector<std::unique_ptr<TAudioValue<int>>> mSampleChainRoutings;
  int mSampleRate = 0;
  int mMaxBlockSize = 0;
};
