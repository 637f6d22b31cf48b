// The sample generator as the voices see their instrument (TPlayerVoiceInstrument).

#include "player/chains/DspDevice.h"
#include "player/chains/PlayerSampleDspDeviceChain.h"
#include "player/instrument/PlayerInstrument.h"
#include "player/instrument/PlayerInstrumentGlobalProperties.h"
#include "player/instrument/PlayerInstrumentSampleGenerator.h"
#include "player/instrument/PlayerSampleDspPdcEngine.h"

int TPlayerInstrumentSampleGenerator::VoiceInstrumentIndex() const { return mpInstrument->Index(); }

TKorvaneInstrument& TPlayerInstrumentSampleGenerator::InstrumentDocument() const { return mpInstrument->Document(); }

float TPlayerInstrumentSampleGenerator::InstrumentVolume() const { return mpInstrument->GlobalProperties().mVolume; }

int TPlayerInstrumentSampleGenerator::InstrumentTranspose() const {
  return mpInstrument->GlobalProperties().mTranspose;
}

double TPlayerInstrumentSampleGenerator::FractionalRetuning(int note, double steps) const {
  return mpInstrument->GlobalProperties().FractionalRetuning(note, steps);
}

// Each device of each chain is told, not just the chain the sample plays into: with 2 chains of 3
// devices, one note makes 6 calls. The sample index goes along so that a device can tell the notes
// apart.
void TPlayerInstrumentSampleGenerator::TellChainsOfNoteOn(int sample, int note, int velocity, int delay) const {
  for (int chain = 0; chain < DeviceChainCount(); ++chain) {
    const TPlayerSampleDspDeviceChain* devices = DeviceChain(chain);
    // A null chain ends this loop before its first pass, and the walk goes on with the next chain.
    for (int device = 0; devices && device < devices->DeviceCount(); ++device) {
      devices->Device(device)->OnNoteOn(sample, note, velocity, delay);
    }
  }
}

// Walks the chains as note-on does, so the same devices hear both as long as the lists stay
// unchanged. No note number is passed here, only the sample and the release velocity.
void TPlayerInstrumentSampleGenerator::TellChainsOfNoteOff(int sample, int releaseVelocity, int delay) const {
  for (int chain = 0; chain < DeviceChainCount(); ++chain) {
    const TPlayerSampleDspDeviceChain* devices = DeviceChain(chain);
    for (int device = 0; devices && device < devices->DeviceCount(); ++device) {
      devices->Device(device)->OnNoteOff(sample, releaseVelocity, delay);
    }
  }
}

void TPlayerInstrumentSampleGenerator::TellChainsOfAftertouch(int sample, int pressure, int delay) const {
  for (int chain = 0; chain < DeviceChainCount(); ++chain) {
    const TPlayerSampleDspDeviceChain* devices = DeviceChain(chain);
    for (int device = 0; devices && device < devices->DeviceCount(); ++device) {
      devices->Device(device)->OnAftertouch(sample, pressure, delay);
    }
  }
}

// False means that nothing was mixed, because the index names no chain: with 2 chains, 0 and 1 are
// accepted, -1 and 2 are refused. The caller has to look at the result to know whether its output
// was taken.
bool TPlayerInstrumentSampleGenerator::MixIntoChainInput(int chain, const float* left, const float* right, int frames,
                                                         int offset) {
  TPlayerSampleDspDeviceChain* devices = DeviceChain(chain);
  if (!devices) {
    return false;
  }
  devices->MixIntoVoiceInput(left, right, frames, offset);
  return true;
}

// Read from the chains' delay compensation at each call; the generator's own mLatencyCompensation
// is not added here.
int TPlayerInstrumentSampleGenerator::LatencyOffset() const { return mpPdcEngine->LatencyOffset(); }
