#pragma once

// TPlayerRoutedContributions: what one track adds into other tracks' mixer inputs during a
// block (its sends, its instruments' effect chains routed to a track, its plug-in's routed
// outputs), each receiver's share kept in a buffer of the track's own until that receiver
// takes it. A receiver adds the shares of every track in track order, so its input is the same
// sum whichever threads ran the sources and in whatever order they finished.
//
// The source writes on the thread that runs it; the receiver takes later in the sub-block, on
// its own thread or after the mixing threads finished (the engine orders sources before their
// receivers). A receiver looks at every track's entries, also of tracks running on another
// thread at that moment, so an entry's receiver is an atomic word: set by the source when the
// share opens, cleared by the receiver when it took the share. The buffers are sized by
// SetMaxBlockSize; nothing else allocates.

#include "dsp/audio/StereoBuffer.h"

#include <array>
#include <atomic>

class TPlayerRoutedContributions {
public:
  // Receivers one track can hold shares for at once; a source with more pending ones adds the
  // rest into the receiver's per-thread slots (summed after the shares, in thread order).
  static constexpr int kEntryCount = 8;

  // Allocates (the track's block-size change).
  void SetMaxBlockSize(int frames);
  // Every share dropped (a reset of the track).
  void Clear();

  // The buffer that collects what this track adds into `receiver` (a receiver's input set): the
  // share already open for it, else a free one, zeroed and opened; null when all hold other
  // receivers' shares. The source's thread.
  TStereoBuffer* Open(const void* receiver);
  // Adds the share open for `receiver` into the buffers and frees it; true when there was one.
  // The receiver's thread.
  bool TakeInto(const void* receiver, float* left, float* right, int frames);

private:
  struct TEntry {
    std::atomic<const void*> mReceiver{nullptr};
    TStereoBuffer mBuffer;
  };
  std::array<TEntry, kEntryCount> mEntries;
};
