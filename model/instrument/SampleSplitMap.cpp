#include "model/instrument/SampleSplitMap.h"

#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/SampleSplitMapping.h"

#include <algorithm>

namespace {

bool SplitMapBoundsHold(int first, int second, int value) {
  return value >= std::min(first, second) && value <= std::max(first, second);
}

}  // namespace

TSampleSplitMap::TSampleSplitMap(TInstrumentSampleGenerator* generator) : mGenerator(generator) {}

TSampleSplitMap::~TSampleSplitMap() = default;

std::vector<int> TSampleSplitMap::GetNoteOnSampleIndices(int note, int velocity) const {
  std::vector<int> indices;
  const TInstrumentSampleGenerator* generator = mGenerator.Get();
  if (!generator) {
    return indices;
  }
  for (int i = 0; i < generator->Samples().Count(); ++i) {
    const TSampleSplitMapping& zone = generator->Samples().At(i)->Mapping();
    if (zone.mLayer.Value() == TInstrumentTypes::kSampleSplitNoteOnLayer &&
        SplitMapBoundsHold(zone.mNoteStart.Value(), zone.mNoteEnd.Value(), note) &&
        SplitMapBoundsHold(zone.mVelocityStart.Value(), zone.mVelocityEnd.Value(), velocity)) {
      indices.push_back(i);
    }
  }
  return indices;
}
