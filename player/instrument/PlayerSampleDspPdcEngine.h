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
// One update takes time linear in the chains, their devices and their sends (each chain's
// latency is measured once, the largest once). Audio role, between blocks; allocates nothing
// (the per-call memo of chain latencies lives on the stack).

#include "base/core/Ptr.h"
#include "dsp/audio/AudioObject.h"

#include <vector>

class TDspDevice;
class TObservable;
class TPlayerVoiceContext;
class TPlayerSampleDspDeviceChain;
class TStereoSampleDelayLine;

class TPlayerSampleDspPdcEngine : public TAudioObject {
public:
  // Chains beyond this count are neither measured nor delayed (an instrument holds far fewer).
  static constexpr int kMaxChains = 256;

  // Follows the preference while it lives. The sample generator owns the engine and hands it what
  // it measures and delays: its chains in chain order, the direct path's delay line and its flag
  // of chains being built (while it is raised nothing is measured).
  TPlayerSampleDspPdcEngine(TPlayerVoiceContext* context,
                            const std::vector<TPtr<TPlayerSampleDspDeviceChain>>& chains,
                            TStereoSampleDelayLine& directPath, const bool& buildingChains);

  // Recomputes L, every chain's input and output delay, the send, side-chain and input-device
  // delays and the devices' latency offsets; a changed L marks the engine's compensation for
  // a new measurement.
  void UpdateLatencies();
  // How many updates measured the chains since the engine was made.
  int UpdateCount() const { return mUpdateCount; }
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
  void UpdateChainSendDelays(TMemo& memo, int chain);
  void UpdateDeviceLatencyOffsets(int chain);
  void ClearChainDelays(int chain);
  // The index of the chain holding `device`; -1 for none of the chains.
  int ChainIndexOf(const TDspDevice* device) const;
  int ChainCount() const;
  TPlayerSampleDspDeviceChain* Chain(int index) const {
    return mChains[static_cast<std::size_t>(index)].Get();
  }
  void OnCompensationChanged(TObservable* sender, int code);

  TPlayerVoiceContext* mpContext;
  const std::vector<TPtr<TPlayerSampleDspDeviceChain>>& mChains;
  TStereoSampleDelayLine& mDirectPath;
  const bool& mBuildingChains;
  int mLatencyOffset = 0;
  bool mCompensationIsOn = true;
  int mLargestChainLatency = 0;
  int mUpdateCount = 0;
};
