#pragma once

// TPlayerSampleDspPdcEngine: the delay compensation of one instrument's sample effect chains.
// Everything the instrument produces leaves it equally late, by the largest chain latency L:
// the faster chains' inputs, the send paths between the chains, the side-chain sends and the
// generator's direct output (the voices of samples without a chain) are delayed to match.
// Every device also learns how much compensated delay lies in front of it (its latency
// offset): the chain's input delay, the engine's offset for the whole instrument and the
// latencies of the devices before it.
//
// A chain's latency is the sum of its devices' latencies, or more where a send or side-chain
// device feeds a later chain whose own latency then adds (sends only go forward, so the
// recursion ends). With the player preference "plug-in delay compensation" off nothing is
// delayed and the devices' offsets are the engine's offset alone.
//
// Audio role, between blocks; allocates nothing (the per-call memo of chain latencies lives on
// the stack).

#include "dsp/audio/AudioObject.h"

class TDspDevice;
class TObservable;
class TPlayerVoiceContext;
class TPlayerInstrumentSampleGenerator;

class TPlayerSampleDspPdcEngine : public TAudioObject {
public:
  // Chains beyond this count are neither measured nor delayed (an instrument holds far fewer).
  static constexpr int kMaxChains = 256;

  // Follows the preference while it lives; the generator owns the engine.
  TPlayerSampleDspPdcEngine(TPlayerVoiceContext* context, TPlayerInstrumentSampleGenerator* generator);
  ~TPlayerSampleDspPdcEngine() override;

  // Recomputes L, every chain's input and output delay, the send, side-chain and input-device
  // delays and the devices' latency offsets; a changed L marks the engine's compensation for
  // a new measurement.
  void UpdateLatencies();
  // The engine's compensated delay in front of the whole instrument; note triggers add it to
  // their sample offset.
  int LatencyOffset() const { return mLatencyOffset; }
  void SetLatencyOffset(int offset);
  // L, as of the last UpdateLatencies.
  int LargestChainLatency() const { return mLargestChainLatency; }
  bool CompensationIsOn() const { return mCompensationIsOn; }

private:
  struct TMemo;
  int ChainLatency(TMemo& memo, int chain) const;
  int MaxChainLatency(TMemo& memo) const;
  int ChainCompensation(TMemo& memo, int chain) const;
  void UpdateChainSendDelays(TMemo& memo, int chain);
  void UpdateDeviceLatencyOffsets(int chain);
  void ClearChainDelays(int chain);
  // The generator's index of the chain holding `device`; -1 for none of its chains.
  int ChainIndexOf(const TDspDevice* device) const;
  int ChainCount() const;
  void OnCompensationChanged(TObservable* sender, int code);

  TPlayerVoiceContext* mpContext;
  TPlayerInstrumentSampleGenerator* mpGenerator;
  int mLatencyOffset = 0;
  bool mCompensationIsOn = true;
  int mLargestChainLatency = 0;
};
