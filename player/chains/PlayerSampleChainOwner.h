#pragma once

// TPlayerSampleChainOwner: what an instrument's sample effect chain asks of the sample generator
// that owns it (TPlayerInstrumentSampleGenerator, in the instrument's layer above): the
// instrument it belongs to, the instrument's delay compensation and latency room, the output
// routing its chains decide together, and the track the instrument outputs on. The chain holds
// this interface instead of the generator's header.
//
//   TPlayerSampleDspDeviceChain chain(song, generator, document, index);   // in the generator
//   ...
//   mpOwner->ChainLatenciesChanged();                                      // in the chain
//
// Audio role, as the chain (a chain built off it calls the room reservations there). None of
// it is called per sample: a chain asks when its devices or routing change, and once per block
// for its output track.

class TPlayerInstrument;
class TPlayerTrack;

class TPlayerSampleChainOwner {
public:
  // The instrument whose sample chains these are.
  virtual TPlayerInstrument* ChainInstrument() const = 0;
  // A chain's devices or their latencies changed: the instrument's delay compensation measures
  // its chains anew.
  virtual void ChainLatenciesChanged() = 0;
  // A device of that latency bound (samples) joins or leaves a chain: the delay lines keep room
  // for it.
  virtual void ReserveChainLatencyRoom(int samples) = 0;
  virtual void ReleaseChainLatencyRoom(int samples) = 0;
  // A chain's routing changed: the instrument's output routing follows.
  virtual void ChainRoutingChanged() = 0;
  // The track the instrument's output plays on; null for none.
  virtual TPlayerTrack* ChainOutputTrack() const = 0;

protected:
  TPlayerSampleChainOwner() = default;
  TPlayerSampleChainOwner(const TPlayerSampleChainOwner&) = default;
  TPlayerSampleChainOwner& operator=(const TPlayerSampleChainOwner&) = default;
  // Never deleted through the interface.
  ~TPlayerSampleChainOwner() = default;
};
