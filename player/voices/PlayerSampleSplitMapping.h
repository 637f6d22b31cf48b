#pragma once

// TPlayerSampleSplitMapping follows one sample's keyzone document for its generator: a change
// of its base note or mapping flags (direct, on the editing thread) asks the generator for a new
// table of the split map (PlayerSampleSplitMap.h); the layer and ranges reach the generator
// through the split map's own notice. The sample owns it.

#include "base/core/Ptr.h"
#include "dsp/audio/AudioObject.h"

class TObservable;
class TPlayerSample;
class TPlayerVoiceInstrument;
class TSampleSplitMapping;

class TPlayerSampleSplitMapping : public TAudioObject {
public:
  // The generator is the sample's (TPlayerSample::Generator), which it asks for a new table.
  TPlayerSampleSplitMapping(TPlayerSample* sample, TPlayerVoiceInstrument* generator, TSampleSplitMapping* mapping);

  TPlayerSample& Sample() const { return *mpSample; }
  TSampleSplitMapping& Document() const { return *mpDocument; }

private:
  void ReportLayoutValuesChanged();

  // Not counted: the sample owns its mapping, and its generator the sample.
  TPlayerSample* mpSample;
  TPlayerVoiceInstrument* mpGenerator;
  TPtr<TSampleSplitMapping> mpDocument;
};
