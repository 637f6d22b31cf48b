#pragma once

// TPlayerEnginePdc: the engine's delay compensation. Devices (hosted plug-ins, look-ahead
// devices) and instruments add latency, and tracks carry a user delay that may be negative;
// this object measures, for every track, the latency of the longest path from its input to the
// engine's output and sets the tracks' delay lines, the send slots' and side-chain devices'
// delay lines and the instruments' compensation so that every path takes as long as the
// longest. The engine reports the resulting latency to the host.
//
// A path's latency: the track's chain (its devices' latencies; send and side-chain devices
// also branch into their target tracks' paths) plus the path of the track it routes into (the
// master, a group; an output pair ends the path). Send and side-chain devices on the master
// neither add latency nor branch. A loop read from a song (two send tracks sending to each
// other) ends the walk: a track met again while its own path is being measured counts 0.
//
// Compensation follows the player preference mPluginDelayCompensationIsOn; the track delays
// apply either way. All tracks are delayed by the most negative track delay more than their
// own setting, so that it becomes 0; Latency(true) counts that extra delay in.
//
//   engine.Pdc().mNeedsLatencyUpdate = true;   // a device's latency changed (Audio role)
//   ... the engine runs UpdateLatencies, then UpdateDelays, before the next mixing pass
//   const int latency = engine.Pdc().Latency(true);
//
// Threads: the flags may be raised from the Audio role's notifiers; every computation runs on
// the audio thread at block starts (or in Latency when asked there). The walks keep their
// per-track memo on the stack: nothing allocates, apart from a delay line that needs a larger
// ring than it has.

#include "dsp/audio/AudioObject.h"
#include "dsp/audio/AudioValue.h"

class TObservable;
class TPlayerEngine;

class TPlayerEnginePdc : public TAudioObject {
public:
  explicit TPlayerEnginePdc(TPlayerEngine* engine);

  // The compensated latency in samples (0 with compensation off), plus the extra delay of the
  // negative track delays with withNegativeDelay. On the audio thread pending updates run
  // first; other threads read the last result.
  int Latency(bool withNegativeDelay);
  // The compensated latency of the last update, without running pending ones (any thread).
  int LatencyInSamples() const { return mPdcIsOn ? mTotalLatency : 0; }
  int TotalLatency() const { return mTotalLatency; }
  int NegativeDelayLatency() const { return mNegativeDelayLatency; }
  // The largest instrument latency of the last update.
  int LargestInstrumentLatency() const { return mLargestInstrumentLatency; }
  bool IsCompensating() const { return mPdcIsOn; }

  // Audio thread. The latencies: instrument compensation, track input compensation, the
  // chains' send, side-chain and post-chain delays and the devices' latency offsets.
  void UpdateLatencies();
  // Audio thread. The track delays in samples (moved up by the most negative one), the input
  // delay lines and the devices' latency offsets.
  void UpdateDelays();

  // The walks, each with a fresh memo (audio thread, or while nothing plays).
  int PathLatency(int track) const;
  int MaxPathLatency() const;
  int OwnCompensation(int track) const;
  int MaxInstrumentLatency() const;

  bool mNeedsLatencyUpdate = true;
  bool mNeedsDelayUpdate = true;
  // The longest path's latency plus the largest instrument latency, as the last update found
  // them.
  int mTotalLatency = 0;

private:
  void OnCompensationSwitched(TObservable* sender, int code);
  // Every track's devices get the latency ahead of them (compensation, delay, base and, while
  // compensating, the devices before).
  void UpdateLatencyOffsets(int base);

  TPlayerEngine* mpEngine;
  TAudioValue<bool> mPdcIsOn;
  int mNegativeDelayLatency = 0;
  int mLargestInstrumentLatency = 0;
};
