#pragma once

// Which note columns a rewrite of one instrument's sample commands ("0S" slice numbers, "0Z"
// phrase numbers) may touch. The plain filter takes the columns that play the instrument or
// no instrument at all; the slice filter further takes only columns whose note and velocity
// select nothing but the given sample in the instrument's keyzones (or select nothing), which it
// reads through the song. A filter lives for one rewrite.
//
// GUI thread.

class TPatternLine;
class TPatternSongContext;
struct TPatternLineNoteColumn;

class TInstrumentCommandOperationFilter {
public:
  // The instrument by its index in the song.
  explicit TInstrumentCommandOperationFilter(int instrumentIndex);
  virtual ~TInstrumentCommandOperationFilter();

  // Every stored note column of the line is accepted; true for a line without note columns.
  virtual bool AcceptsNoteColumns(const TPatternLine& line) const;
  // The column names no instrument, or this instrument by its index in the song.
  virtual bool AcceptsNoteColumn(const TPatternLineNoteColumn& column) const;

protected:
  int InstrumentIndex() const { return mInstrumentIndex; }

private:
  int mInstrumentIndex;
};

class T0SInstrumentCommandOperationFilter : public TInstrumentCommandOperationFilter {
public:
  T0SInstrumentCommandOperationFilter(const TPatternSongContext& song, int instrumentIndex, int sampleIndex);

  // The base test, then the keyzones: the column's volume read as a hex velocity (at most
  // 127) and its note select the filter's sample alone, or no sample.
  bool AcceptsNoteColumn(const TPatternLineNoteColumn& column) const override;

private:
  const TPatternSongContext& mSong;
  int mSampleIndex;
};
