#include "model/pattern/InstrumentCommandOperationFilter.h"

#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/SampleSplitMap.h"
#include "model/pattern/PatternLine.h"
#include "model/pattern/PatternLineCommands.h"

#include <algorithm>

TInstrumentCommandOperationFilter::TInstrumentCommandOperationFilter(TKorvaneInstrument* instrument)
    : mpInstrument(instrument) {}

TInstrumentCommandOperationFilter::~TInstrumentCommandOperationFilter() = default;

bool TInstrumentCommandOperationFilter::AcceptsNoteColumns(const TPatternLine& line) const {
  for (int i = 0; i < line.NoteColumnCount(); ++i) {
    if (!AcceptsNoteColumn(line.NoteColumn(i))) {
      return false;
    }
  }
  return true;
}

bool TInstrumentCommandOperationFilter::AcceptsNoteColumn(const TPatternLineNoteColumn& column) const {
  return column.mInstrument == TPatternLineNoteColumn::kEmptyInstrument ||
         column.mInstrument == mpInstrument->InstrumentIndex();
}

T0SInstrumentCommandOperationFilter::T0SInstrumentCommandOperationFilter(TKorvaneInstrument* instrument,
                                                                         int sampleIndex)
    : TInstrumentCommandOperationFilter(instrument), mSampleIndex(sampleIndex) {}

bool T0SInstrumentCommandOperationFilter::AcceptsNoteColumn(const TPatternLineNoteColumn& column) const {
  if (!TInstrumentCommandOperationFilter::AcceptsNoteColumn(column)) {
    return false;
  }
  constexpr int kMaxVelocity = 0x7F;
  const int velocity = std::min<int>(ParseHexByteMnemonic(column.mVolume), kMaxVelocity);
  const std::vector<int> samples =
      Instrument().SampleGenerator().SplitMap().GetNoteOnSampleIndices(column.mNote, velocity);
  return std::all_of(samples.begin(), samples.end(), [this](int sample) { return sample == mSampleIndex; });
}
