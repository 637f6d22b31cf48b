#include "player/voices/PlayerSampleSplitMapping.h"

#include "model/instrument/SampleSplitMapping.h"
#include "player/voices/PlayerVoiceInstrument.h"

#include <initializer_list>

TPlayerSampleSplitMapping::TPlayerSampleSplitMapping(TPlayerSample* sample, TPlayerVoiceInstrument* generator,
                                                     TSampleSplitMapping* mapping)
    : mpSample(sample), mpGenerator(generator), mpDocument(mapping) {
  for (TObservable* value :
       std::initializer_list<TObservable*>{&mapping->mBaseNote, &mapping->mMapKeyToPitch, &mapping->mMapVelocityToVolume}) {
    value->AddNotifier(this, &TPlayerSampleSplitMapping::OnLookupValueChanged, TObservable::kDeliverDirect);
  }
}

TPlayerSampleSplitMapping::~TPlayerSampleSplitMapping() = default;

void TPlayerSampleSplitMapping::OnLookupValueChanged(TObservable*, int code) {
  if (code == TObservable::kDidChange) {
    mpGenerator->LayoutValuesChanged();
  }
}
