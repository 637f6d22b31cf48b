#pragma once

// What the modulation set and device tests share: an instrument whose modulation sets a test
// fills (each headed by its mixer) before the engine starts; the engine's song plays it.

#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/modulation/SampleModulationDevice.h"
#include "model/modulation/SampleModulationSet.h"
#include "player/instrument/PlayerInstrument.h"
#include "player/instrument/PlayerInstrumentSampleGenerator.h"
#include "player/modulation/PlayerSampleModulationSet.h"
#include "player/song/PlayerSong.h"
#include "tests/player/PlayerEngineTestSupport.h"

#include <vector>

// A document device of the kind at a target.
template <class TDevice>
TDevice* NewModulationDocumentDevice(int target) {
  auto* device = new TDevice();
  device->mTarget.SetValue(target);
  return device;
}

class PlayerModulationSetTest : public PlayerEngineTest {
protected:
  void SetUp() override {
    PlayerEngineTest::SetUp();
    mpInstrumentDocument = AppendInstrument(Song(), u"Modulated");
    mInstrument = Song().Instruments().Count() - 1;
  }

  // A set headed by its mixer (the generator puts it there), with the devices in order.
  TSampleModulationSet& AddSet(const std::vector<TSampleModulationDevice*>& devices) {
    TInstrumentSampleGenerator& generator = mpInstrumentDocument->SampleGenerator();
    TSampleModulationSet& set = *generator.InsertModulationSet(generator.ModulationSets().Count());
    for (TSampleModulationDevice* device : devices) {
      set.Devices().AppendNode(device);
    }
    return set;
  }
  void Start() {
    PumpUntilIdle();
    mpEngine = &MakeEngine();
    PumpUntilIdle();
  }
  TPlayerInstrumentSampleGenerator& Generator() const {
    return mpEngine->PlayerSong().Instrument(mInstrument)->SampleGenerator();
  }
  TPlayerSampleModulationSet& Set(int index) const { return *Generator().ModulationSet(index); }
  template <class TDevice>
  TDevice& Device(int set, int index) const {
    return static_cast<TDevice&>(*Set(set).Device(index));
  }

  TKorvaneInstrument* mpInstrumentDocument = nullptr;
  int mInstrument = -1;
  TPlayerEngine* mpEngine = nullptr;
};
