#pragma once

// TPlayerInstrumentSampleGenerator: the audio side of an instrument's sample generator: its
// samples, modulation sets, sample effect chains, split map, delay compensation and the mix
// buffer of the voices' direct output.
//
// This form holds the chains' delay compensation and takes the chains' routing changes; it
// owns nothing else yet. Audio role.

#include "player/voices/PlayerSampleDspPdcEngine.h"

class TPlayerInstrument;

class TPlayerInstrumentSampleGenerator {
public:
  explicit TPlayerInstrumentSampleGenerator(TPlayerInstrument* instrument) : mpInstrument(instrument) {}
  TPlayerInstrumentSampleGenerator(const TPlayerInstrumentSampleGenerator&) = delete;
  TPlayerInstrumentSampleGenerator& operator=(const TPlayerInstrumentSampleGenerator&) = delete;

  TPlayerInstrument* Instrument() const { return mpInstrument; }
  TPlayerSampleDspPdcEngine& PdcEngine() { return mPdcEngine; }
  // The smallest output routing of the chains becomes the generator's chain routing.
  void UpdateChainOutputRouting() {}

private:
  TPlayerInstrument* mpInstrument;
  TPlayerSampleDspPdcEngine mPdcEngine;
};
