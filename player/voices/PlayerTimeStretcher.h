#pragma once

// TPlayerTimeStretcher: what a time-stretched sample voice holds while it plays a note: its
// RubberBand stretcher and its stretched read state (read state B, PlayerSampleChannel.h),
// which follows the stretched position through the sample. The song's pool
// (player/song/PlayerTimeStretcherPool.h) makes them only where a sample stretches and hands
// them out on the audio thread, so the second read state sits with the few voices that
// stretch instead of inline in every voice of the song.
//
// Thread: made and destroyed off the audio thread; used by the voice that took it.

#include "dsp/resampler/ResamplerState.h"

#include <memory>

namespace RubberBand {
class RubberBandStretcher;
}

class TPlayerTimeStretcher {
public:
  // Two channels at the rate, with the options (time ratio and pitch scale 1); the read state
  // as Reset leaves it.
  TPlayerTimeStretcher(int sampleRate, int options);
  ~TPlayerTimeStretcher();
  TPlayerTimeStretcher(const TPlayerTimeStretcher&) = delete;
  TPlayerTimeStretcher& operator=(const TPlayerTimeStretcher&) = delete;

  RubberBand::RubberBandStretcher& Stretcher() const { return *mpStretcher; }
  TResamplerState& StretchedState() { return mStretchedState; }
  const TResamplerState& StretchedState() const { return mStretchedState; }

private:
  std::unique_ptr<RubberBand::RubberBandStretcher> mpStretcher;
  TResamplerState mStretchedState;
};
