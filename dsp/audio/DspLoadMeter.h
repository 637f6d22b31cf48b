#pragma once

// TDspLoadMeter: how much of the real time of each audio block was spent computing it, over
// the last 256 blocks. The owner calls Start before the measured work and Stop after it, on
// the thread doing the work (the audio thread or a mixing thread); 1.0 means the whole block
// duration was used, and loads above 4.0 (or not a number) are kept as 4.0.
//
// GetLoadPercent runs on the GUI thread for the display and on the audio thread for the
// engine's auto-panic, without a lock, while Stop may be writing: the ring's entries are
// relaxed atomic floats, so a read sees each entry old or new, never torn, without a data
// race. The ring is allocated once at construction; nothing else allocates or locks.

#include "base/system/Clock.h"
#include "base/vector/AlignedVector.h"

#include <atomic>
#include <cstdint>

class TDspLoadMeter {
public:
  static constexpr int kHistorySize = 256;

  // 256 zeros at position 0; the stopwatch is made (the first one of the process checks the
  // clock once).
  TDspLoadMeter();
  TDspLoadMeter(const TDspLoadMeter&) = delete;
  TDspLoadMeter& operator=(const TDspLoadMeter&) = delete;

  void Start();
  // Starts from the reading of a stopwatch the owner restarted at the same moment (one clock
  // read serves both).
  void StartFrom(const TStopwatch& started) { mStopwatch = started; }
  // Ends the measurement of a block of `frames` at `sampleRate`, adding time the owner
  // measured elsewhere for this block. Frames of 0 or less change nothing, not even the
  // position.
  void Stop(int frames, int sampleRate, float extraMilliseconds);
  // The average in percent, cut down to a multiple of `quantum` (callers pass 0.1), within
  // 0 .. 99.9.
  float GetLoadPercent(float quantum) const;
  // The mean load of the blocks that took at most four times the mean (a fraction, not capped):
  // what the work typically costs. A block whose thread was pre-empted (on a loaded machine
  // several milliseconds, kept as up to 4.0) would otherwise count as dozens of blocks' work.
  float TypicalLoad() const;
  // All entries 0; the position stays.
  void Reset();

  // The stored load of one entry and the next entry Stop writes (tests and diagnostics).
  float StoredLoad(int index) const { return mLoadHistory[index].load(std::memory_order_relaxed); }
  int WritePosition() const { return mWritePosition; }

private:
  TAlignedVector<std::atomic<float>> mLoadHistory;
  int32_t mWritePosition = 0;
  TStopwatch mStopwatch;
};
