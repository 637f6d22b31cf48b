/*
 * Keeps a fixed set of buffers, each claimed for one receiver by Open and freed by TakeInto, with
 * a null receiver marking a free entry.
 */
#include "player/chains/PlayerRoutedContributions.h"

#include "dsp/audio/BufferArithmetic.h"

#include <algorithm>

void TPlayerRoutedContributions::SetMaxBlockSize(int frames) {
  for (TEntry& entry : mEntries) {
    entry.mBuffer.SetNumFrames(frames);
  }
  Clear();
}

void TPlayerRoutedContributions::Clear() {
  for (TEntry& entry : mEntries) {
    entry.mBuffer.Clear();
    entry.mReceiver.store(nullptr, std::memory_order_release);
  }
}

TStereoBuffer* TPlayerRoutedContributions::Open(const void* receiver) {
  TEntry* free = nullptr;
  for (TEntry& entry : mEntries) {
    const void* holder = entry.mReceiver.load(std::memory_order_acquire);
    if (holder == receiver) {
      return &entry.mBuffer;
    }
    // The search goes on after a free entry, as a later one may already hold this receiver; a
    // second share would split its sum.
    if (!holder && !free) {
      free = &entry;
    }
  }
  if (!free) {
    return nullptr;
  }
  free->mBuffer.Clear();
  // Published after clearing, so whoever acquires this receiver sees the zeroed buffer.
  free->mReceiver.store(receiver, std::memory_order_release);
  return &free->mBuffer;
}

bool TPlayerRoutedContributions::TakeInto(const void* receiver, float* left, float* right, int frames) {
  for (TEntry& entry : mEntries) {
    if (entry.mReceiver.load(std::memory_order_acquire) != receiver) {
      continue;
    }
    TStereoBuffer& share = entry.mBuffer;
    MixStereoBuffers(share.Left(), share.Right(), left, right, std::min(frames, share.NumFrames()), 1.0f);
    // Freed after the last read of the buffer.
    entry.mReceiver.store(nullptr, std::memory_order_release);
    return true;
  }
  return false;
}
