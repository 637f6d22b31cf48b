#include "model/instrument/SampleSliceMarkerList.h"

#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/Sample.h"

void TSampleSliceMarkerList::DeleteAllMarkers(bool notifyRemoval) {
  if (Count() == 0) {
    return;
  }
  auto* sample = dynamic_cast<TSample*>(GetParentNode());
  TInstrumentSampleGenerator* generator = sample ? sample->GetSampleGenerator() : nullptr;
  if (generator && generator->GetSampleCount() > 0 && generator->GetSample(0) == sample) {
    for (int i = generator->GetSampleCount() - 1; i >= 1; --i) {
      if (generator->GetSample(i)->IsAlias()) {
        generator->DeleteSample(i, notifyRemoval, false);
      }
    }
  }
  while (Count() > 0) {
    RemoveAt(Count() - 1);
  }
}
