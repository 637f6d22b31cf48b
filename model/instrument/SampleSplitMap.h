#pragma once

// TSampleSplitMap: the keyzones of all samples of one sample generator seen as a whole. This
// form answers which samples a note and velocity select; it reads the samples' keyzones at
// each query.
//
// GUI thread.

#include "base/core/WeakPtr.h"

#include <vector>

class TInstrumentSampleGenerator;

class TSampleSplitMap {
public:
  explicit TSampleSplitMap(TInstrumentSampleGenerator* generator);
  ~TSampleSplitMap();

  // The indices of the samples whose note-on keyzone holds the note between its key bounds
  // and the velocity between its velocity bounds (either bound may be the larger), in sample
  // order; empty when none does.
  std::vector<int> GetNoteOnSampleIndices(int note, int velocity) const;

private:
  TWeakPtr<TInstrumentSampleGenerator> mGenerator;
};
