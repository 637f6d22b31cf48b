/*
 * Keeps stretchers in a list, each with its sample rate and an in-use flag. Taking one looks for a
 * free entry of the same rate and makes a new one if there is none. Giving one back finds its
 * entry by pointer, clears the flag and restores the neutral settings. One lock covers these steps
 * and the count of free entries.
 */
#include "player/engine/PlayerTimeStretcherPool.h"

#include "base/log/LogEntry.h"
#include "base/text/String.h"
#include "player/engine/PlayerEngine.h"
#include "player/song/PlayerSong.h"

#include <rubberband/RubberBandStretcher.h>

namespace {

// The rate a stretcher is made for when the engine has none yet.
constexpr int kFallbackSampleRate = 44100;

}  // namespace

TPlayerTimeStretcherPool::TPlayerTimeStretcherPool(TPlayerSong* song) : mpSong(song) {
  // A missing song counts as rate 0, which selects the fallback just like an engine without a
  // rate.
  const int engineRate = song ? song->Engine().PlayerSampleRate() : 0;
  const int rate = engineRate > 0 ? engineRate : kFallbackSampleRate;
  mEntries.reserve(kEntryRoom);
  for (int index = 0; index < kInitialStretchers; ++index) {
    mEntries.push_back(TEntry{rate, false, MakeStretcher(rate)});
  }
}

TPlayerTimeStretcherPool::~TPlayerTimeStretcherPool() = default;

std::unique_ptr<RubberBand::RubberBandStretcher> TPlayerTimeStretcherPool::MakeStretcher(int sampleRate) {
  return std::make_unique<RubberBand::RubberBandStretcher>(static_cast<std::size_t>(sampleRate), 2,
                                                           kStretcherOptions, 1.0, 1.0);
}

RubberBand::RubberBandStretcher* TPlayerTimeStretcherPool::TakeStretcher(int sampleRate) {
  const TCriticalSection::TScopedLock lock(mLock);
  for (TEntry& entry : mEntries) {
    // The rate must match exactly, since a stretcher's rate is fixed when it is made: a free one
    // for 44100 does not serve 48000.
    if (!entry.mInUse && entry.mSampleRate == sampleRate) {
      entry.mInUse = true;
      return entry.mpStretcher.get();
    }
  }
  WriteLogEntry(TString(u"Player"),
                TString(u"Running out of preallocated time stretchers. Doing a forced emergency alloc..."));
  // Enters the list already in use and stays for later voices. The list may move its entries as it
  // grows, but the stretchers stay where they are, so pointers handed out remain valid.
  mEntries.push_back(TEntry{sampleRate, true, MakeStretcher(sampleRate)});
  return mEntries.back().mpStretcher.get();
}

void TPlayerTimeStretcherPool::ReturnStretcher(RubberBand::RubberBandStretcher* stretcher) {
  if (!stretcher) {
    return;
  }
  const TCriticalSection::TScopedLock lock(mLock);
  for (TEntry& entry : mEntries) {
    if (entry.mpStretcher.get() == stretcher) {
      entry.mInUse = false;
      // Clears the buffered audio but keeps the ratios, so those are set back separately. The lock
      // is still held, so nobody can take the stretcher half reset.
      stretcher->reset();
      stretcher->setTimeRatio(1.0);
      stretcher->setPitchScale(1.0);
      stretcher->setTransientsOption(0);
      stretcher->setDetectorOption(0);
      stretcher->setPhaseOption(0);
      stretcher->setFormantOption(0);
      stretcher->setPitchOption(0);
      return;
    }
  }
}

// A snapshot: the number may change as soon as the lock is released.
int TPlayerTimeStretcherPool::FreeStretchers(int sampleRate) const {
  const TCriticalSection::TScopedLock lock(mLock);
  int free = 0;
  for (const TEntry& entry : mEntries) {
    free += !entry.mInUse && entry.mSampleRate == sampleRate ? 1 : 0;
  }
  return free;
}
