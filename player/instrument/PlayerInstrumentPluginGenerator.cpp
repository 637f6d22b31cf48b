#include "player/instrument/PlayerInstrumentPluginGenerator.h"

#include "model/instrument/InstrumentPluginGenerator.h"

TPlayerInstrumentPluginGenerator::TPlayerInstrumentPluginGenerator(TPlayerInstrument* instrument,
                                                                   TInstrumentPluginGenerator* generator)
    : mpInstrument(instrument), mpDocument(generator) {}

bool TPlayerInstrumentPluginGenerator::IsAlias() const {
  return mpDocument && (mpDocument->mAliasInstrumentIndex.Value() >= 0 || mpDocument->mAliasFxIndices.Value().IsSet());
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
