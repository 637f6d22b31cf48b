#pragma once

// TPlayerTimeStretcherPool: the time stretchers that beat-synchronised sample voices take on the
// audio thread without allocating. The playing song owns one.
//
// Stretchers are RubberBand's, made for a sample rate with two channels in real-time mode,
// without threads and with the short window, at time ratio and pitch scale 1. The pool starts
// with kInitialStretchers for the engine's rate; a voice asking for a rate without a free one
// gets a new stretcher made on the spot (logged as an emergency). A stretcher given back is
// reset to ratio 1 and the default options.
//
// This form has no refill from the GUI role yet.
//
// Take and give back on the audio thread (or any thread: the entries are guarded by the pool's
// lock, which nothing holds for long); construction and destruction on the GUI role.

#include "base/core/CriticalSection.h"
#include "dsp/audio/AudioObject.h"

#include <memory>
#include <vector>

namespace RubberBand {
class RubberBandStretcher;
}

class TPlayerSong;

class TPlayerTimeStretcherPool : public TAudioObject {
public:
  static constexpr int kInitialStretchers = 6;
  // Emergency stretchers beyond this many entries make the entry list grow.
  static constexpr std::size_t kEntryRoom = 64;
  // Real-time processing, no threading, the short window.
  static constexpr int kStretcherOptions = 0x110001;

  explicit TPlayerTimeStretcherPool(TPlayerSong* song);
  ~TPlayerTimeStretcherPool() override;

  // A free stretcher made for the rate; never null.
  RubberBand::RubberBandStretcher* TakeStretcher(int sampleRate);
  // Marks it free and resets it. Unknown stretchers are ignored.
  void ReturnStretcher(RubberBand::RubberBandStretcher* stretcher);

  int FreeStretchers(int sampleRate) const;

private:
  struct TEntry {
    int mSampleRate = 0;
    bool mInUse = false;
    std::unique_ptr<RubberBand::RubberBandStretcher> mpStretcher;
  };
  static std::unique_ptr<RubberBand::RubberBandStretcher> MakeStretcher(int sampleRate);

  mutable TCriticalSection mLock;
  std::vector<TEntry> mEntries;
  TPlayerSong* mpSong;
};
