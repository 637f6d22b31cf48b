#include "player/instrument/PlayerInstrumentPluginGenerator.h"

TPlayerInstrumentPluginGenerator::TPlayerInstrumentPluginGenerator(TPlayerInstrument* instrument,
                                                                   TInstrumentPluginGenerator* generator)
    : mpInstrument(instrument) {}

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
