#pragma once

// TPlayerRecordBufferPool: the stock of memory that the sample recorder's audio side makes its
// recorded blocks from, so that capturing a take allocates nothing on the recording thread
// (the audio thread, or a slave mixing the linked track). It holds channel arrays of
// kArrayFrames floats and the memory of TRecordManager::TRecordAudioBuffer objects, each in a
// fixed row of slots. A taker empties a slot; the GUI role fills the empty ones again, asked by
// the taker once a stock runs low (one refill in flight at a time). What is taken belongs to
// the block made of it: the GUI thread frees it with the block, the way the block frees memory
// of its own.
//
// Threads: taking on whichever one thread records at a time; filling on the GUI role (and at
// construction). Every slot is an atomic pointer: nothing locks.

#include "base/core/ReferenceCountable.h"

#include <atomic>
#include <cstddef>

class TPlayerRecordBufferPool : public TReferenceCountable {
public:
  static constexpr int kArrayFrames = 4096;
  static constexpr int kArraySlots = 64;
  static constexpr int kBufferSlots = 32;
  // A refill is asked for once fewer buffers than this are left.
  static constexpr int kRefillThreshold = 16;

  // Fills every slot.
  TPlayerRecordBufferPool();
  ~TPlayerRecordBufferPool() override;

  // An array of kArrayFrames floats; null when `frames` does not fit or the stock is empty.
  float* TakeArray(int frames);
  // Memory for one record buffer (made with its class's allocation); null when empty.
  void* TakeBufferMemory();
  // Asks the GUI role for a refill when a stock runs low and none is on its way.
  void RequestRefillIfLow();

  // GUI role: fills the empty slots. False when memory ran out on the way.
  bool Fill();
  int FreeArrays() const;
  int FreeBuffers() const;
  bool IsRefillPending() const { return mRefillPending.load(std::memory_order_acquire); }

private:
  class TRefillCommand;

  template <class T>
  static T* Take(std::atomic<T*>* slots, int count);
  template <class T>
  static int Count(const std::atomic<T*>* slots, int count);

  std::atomic<float*> mArrays[kArraySlots] = {};
  std::atomic<void*> mBuffers[kBufferSlots] = {};
  std::atomic<bool> mRefillPending{false};
};
