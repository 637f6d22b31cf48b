#pragma once

// Which note columns a rewrite of one instrument's sample commands ("0S" slice numbers, "0Z"
// phrase numbers) may touch. The plain filter takes the columns that play the instrument or
// no instrument at all; the slice filter further takes only columns whose note and velocity
// select nothing but the given sample in the instrument's keyzones (or select nothing). A
// filter lives for one rewrite and holds its instrument for that time.
//
// GUI thread.

#include "base/core/Ptr.h"

class TKorvaneInstrument;
class TPatternLine;
struct TPatternLineNoteColumn;

class TInstrumentCommandOperationFilter {
public:
  explicit TInstrumentCommandOperationFilter(TKorvaneInstrument* instrument);
  virtual ~TInstrumentCommandOperationFilter();

  // Every stored note column of the line is accepted; true for a line without note columns.
  virtual bool AcceptsNoteColumns(const TPatternLine& line) const;
  // The column names no instrument, or this instrument by its index in the song.
  virtual bool AcceptsNoteColumn(const TPatternLineNoteColumn& column) const;

protected:
  TKorvaneInstrument& Instrument() const { return *mpInstrument; }

private:
  TPtr<TKorvaneInstrument> mpInstrument;
};

class T0SInstrumentCommandOperationFilter : public TInstrumentCommandOperationFilter {
public:
  T0SInstrumentCommandOperationFilter(TKorvaneInstrument* instrument, int sampleIndex);

  // The base test, then the keyzones: the column's volume read as a hex velocity (at most
  // 127) and its note select the filter's sample alone, or no sample.
  bool AcceptsNoteColumn(const TPatternLineNoteColumn& column) const override;

private:
  int mSampleIndex;
};
