#include "player/instrument/PlayerInstrumentPluginGenerator.h"

#include "model/instrument/InstrumentPluginGenerator.h"
#include "player/plugins/AudioPluginDspDevice.h"

TPlayerInstrumentPluginGenerator::TPlayerInstrumentPluginGenerator(TPlayerSong* song, TPlayerInstrument* instrument,
                                                                   TInstrumentPluginGenerator* generator)
    : mpSong(song), mpInstrument(instrument), mpDocument(generator) {}

bool TPlayerInstrumentPluginGenerator::IsAlias() const {
  return mpDocument && (mpDocument->mAliasInstrumentIndex.Value() >= 0 || mpDocument->mAliasFxIndices.Value().IsSet());
}

TAudioPlugin* TPlayerInstrumentPluginGenerator::PluginInstance() const {
  const auto* device = dynamic_cast<const TAudioPluginDspDevice*>(ResolvedPluginDevice());
  return device ? device->Plugin() : nullptr;
}

TPlayerInstrumentPluginGenerator::~TPlayerInstrumentPluginGenerator() = default;

void TPlayerInstrumentPluginGenerator::SetTrackIndex(int index, bool notify) {
  if (mRoutingTrackIndex != -1) {
    mTrackIndex = index;
    return;
  }
  if (index == mTrackIndex) {
    return;
  }
  mTrackIndex = index;
  ResetActivityIndicator();
  mRoutingChanged.Notify(TObservable::kDidChange);
}
