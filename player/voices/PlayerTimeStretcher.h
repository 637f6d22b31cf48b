#pragma once

// TPlayerTimeStretcher: what a time-stretched sample voice holds while it plays a note: its
// RubberBand stretcher and its stretched read state (read state B, PlayerSampleChannel.h),
// which follows the stretched position through the sample. The song's pool
// (player/song/PlayerTimeStretcherPool.h) makes them only where a sample stretches and hands
// them out on the audio thread, so the second read state sits with the few voices that
// stretch instead of inline in every voice of the song.
//
// Reset brings it back to the state it was made in, so that a note renders the same samples
// on any stretcher of the pool as on a new one. The stretcher's own reset clears its buffers
// but leaves its phase vocoder's phases as the last note left them, and a note with smooth
// transients never resets them: it would start from them. Reset therefore runs a stretch of
// silence through the stretcher at its made settings (time ratio and pitch scale 1, the made
// options), after which the stretcher holds the phases of silence, as a new one does, and
// then resets it. It allocates, locks and writes nothing, at a cost of a few hundred
// microseconds at 44.1 kHz (the stretch of a few thousand frames, about one stretched block of
// a voice), so the pool runs it on the GUI role for the stretchers that come back to it.
//
// Made warm: the stretcher sizes its output buffer for the greatest time ratio it has been set
// to (about 2 × 1024 × 16 frames per unit of ratio per channel at 44.1 kHz) and resizes it when a
// note's ratio needs more, which the first stretched note on a new stretcher would do on the
// audio thread. The constructor therefore sets kWarmedTimeRatio and then 1 again, with no frame
// through it, so that notes up to four times their length resize nothing. Not the greatest
// ratio a voice asks for (64): the output cycles through the whole buffer, so that a stretcher
// warmed for 64 would hold about 16.5 MB more resident after a minute of notes, against 1.7 MB
// for 4 (at 44.1 kHz); a note stretched beyond 4 still resizes the buffer once, on the first
// note that needs it.
//
// Thread: made and destroyed off the audio thread; used by the voice that took it; reset by
// whichever thread the pool lets hold it (the GUI role's cleaning, or the audio thread when it
// finds no clean one).

#include "dsp/resampler/ResamplerState.h"

#include <memory>

namespace RubberBand {
class RubberBandStretcher;
}

class TPlayerTimeStretcher {
public:
  // The greatest time ratio a voice sets (PlayerSampleChannel.h).
  static constexpr double kGreatestTimeRatio = 64.0;
  // The time ratio the made stretcher is warmed for.
  static constexpr double kWarmedTimeRatio = 4.0;

  // Two channels at the rate, with the options (time ratio and pitch scale 1); the read state
  // as Reset leaves it.
  TPlayerTimeStretcher(int sampleRate, int options);
  ~TPlayerTimeStretcher();
  TPlayerTimeStretcher(const TPlayerTimeStretcher&) = delete;
  TPlayerTimeStretcher& operator=(const TPlayerTimeStretcher&) = delete;

  // Back to the state it was made in (see above), the read state too.
  void Reset();
  // The silence that Reset runs through the stretcher.
  int ClearingFrames() const { return mClearingFrames; }

  RubberBand::RubberBandStretcher& Stretcher() const { return *mpStretcher; }
  TResamplerState& StretchedState() { return mStretchedState; }
  const TResamplerState& StretchedState() const { return mStretchedState; }

private:
  std::unique_ptr<RubberBand::RubberBandStretcher> mpStretcher;
  TResamplerState mStretchedState;
  int mOptions;
  int mClearingFrames;
};
