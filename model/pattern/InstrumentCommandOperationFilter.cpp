/*
 * Decides which note columns a command rewrite may touch. The line test calls the virtual column
 * test for each column, so a filter that overrides only the column test narrows whole lines too.
 */
#include "model/pattern/InstrumentCommandOperationFilter.h"

#include "model/pattern/PatternLine.h"
#include "model/pattern/PatternLineCommands.h"
#include "model/pattern/PatternSongContext.h"

#include <algorithm>

TInstrumentCommandOperationFilter::TInstrumentCommandOperationFilter(int instrumentIndex)
    : mInstrumentIndex(instrumentIndex) {}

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
         column.mInstrument == mInstrumentIndex;
}

// The song is kept by reference and must outlive the filter.
T0SInstrumentCommandOperationFilter::T0SInstrumentCommandOperationFilter(const TPatternSongContext& song,
                                                                         int instrumentIndex, int sampleIndex)
    : TInstrumentCommandOperationFilter(instrumentIndex), mSong(song), mSampleIndex(sampleIndex) {}

bool T0SInstrumentCommandOperationFilter::AcceptsNoteColumn(const TPatternLineNoteColumn& column) const {
  if (!TInstrumentCommandOperationFilter::AcceptsNoteColumn(column)) {
    return false;
  }
  constexpr int kMaxVelocity = 0x7F;
  // Volumes above a velocity's range are looked up as the loudest one: "C0" reads as 192 and
  // becomes 127, while "40" stays 64.
  const int velocity = std::min<int>(ParseHexByteMnemonic(column.mVolume), kMaxVelocity);
  const std::vector<int> samples = mSong.NoteOnSampleIndices(InstrumentIndex(), column.mNote, velocity);
  // An empty list passes all_of, so a note that selects no sample is accepted; the filter's sample
  // together with another one is refused.
  return std::all_of(samples.begin(), samples.end(), [this](int sample) { return sample == mSampleIndex; });
}
