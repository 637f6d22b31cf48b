#pragma once

// TPlayerEngineMixer: renders and mixes the playing song's tracks once per engine sub-block,
// on the audio thread and on its slave mixing threads, and writes the master into the
// engine's outputs. The engine owns one, builds it after the playing song and the delay
// compensation, and drives it once per block (the instrument and track sets, then a replan
// or the periodic rebalance) and once per automation sub-block (Process).
//
// This form keeps the engine's side of the contract: the flags and counters the engine steps,
// the slave threads' running state and the value they are started with, the block size. It
// renders nothing, so the outputs keep the silence the engine cleared them to.
//
// Audio thread, except construction, destruction and the slave threads' start and stop, which
// run on the thread that builds or replaces the engine.

#include "dsp/audio/AudioObject.h"

class TPlayerEngine;
class TPlayerSong;

class TPlayerEngineMixer : public TAudioObject {
public:
  TPlayerEngineMixer(TPlayerEngine* engine, TPlayerSong* song);
  ~TPlayerEngineMixer() override;

  void StartSlaveThreads();
  void StopSlaveThreads();
  bool AreSlaveThreadsRunning() const { return mSlaveThreadsRunning; }

  // The opaque value the slave threads are started with (the audio device's context).
  void* SlaveThreadValue() const { return mSlaveThreadValue; }
  void SetSlaveThreadValue(void* value) { mSlaveThreadValue = value; }

  void SetBlockSize(int frames);
  int BlockSize() const { return mBlockSize; }

  void UpdateInstrumentTrackSets();
  // A full replan, or with rebalanceOnly a rebalance of the current plans.
  void Replan(bool rebalanceOnly);
  // Renders and mixes `frames` samples into the engine's current output pointers.
  void Process(int frames);

  // Set by anyone who changes what joins tracks: the next block replans fully.
  bool mNeedsReplan = true;
  // Samples counted towards the next periodic rebalance.
  int mSamplesSinceRebalance = 0;

private:
  TPlayerEngine* mpEngine;
  TPlayerSong* mpSong;
  void* mSlaveThreadValue = nullptr;
  bool mSlaveThreadsRunning = false;
  int mBlockSize = 0;
};
