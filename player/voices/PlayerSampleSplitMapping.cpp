/*
 * Links three values of a sample's mapping document to the generator, so that a change to one of
 * them ends in a single LayoutValuesChanged call.
 */
#include "player/voices/PlayerSampleSplitMapping.h"

#include "model/instrument/SampleSplitMapping.h"
#include "player/voices/PlayerVoiceInstrument.h"

#include <initializer_list>

TPlayerSampleSplitMapping::TPlayerSampleSplitMapping(TPlayerSample* sample, TPlayerVoiceInstrument* generator,
                                                     TSampleSplitMapping* mapping)
    : mpSample(sample), mpGenerator(generator), mpDocument(mapping) {
  for (TObservable* value :
       std::initializer_list<TObservable*>{&mapping->mBaseNote, &mapping->mMapKeyToPitch, &mapping->mMapVelocityToVolume}) {
    // The values share one handler, since the generator is told only that something changed, not
    // which.
    value->AddDidChangeNotifier<&TPlayerSampleSplitMapping::ReportLayoutValuesChanged>(
        this, TObservable::kDeliverDirect);
  }
}

void TPlayerSampleSplitMapping::ReportLayoutValuesChanged() { mpGenerator->LayoutValuesChanged(); }
