#pragma once

// TPlayerPatternLineContainer: the audio side's sparse line store of a pattern track or an
// instrument phrase: one entry per line index, null for an empty line; absent and empty lines
// read as the shared empty line. The derived classes answer the column-visibility questions
// the line processing asks.
//
// Storing allocates nothing on the audio thread when the storage was reserved where the
// container was made (kReservedLines entries) and a line that needs a new row comes with a
// ready copy (the line commands bring one).
//
// Audio thread, except construction and destruction.

#include "base/core/Ptr.h"
#include "dsp/audio/AudioObject.h"

#include <vector>

class TPlayerPatternLine;

class TPlayerPatternLineContainer : public TAudioObject {
public:
  // The longest pattern or phrase: the storage made with this much room never grows.
  static constexpr int kReservedLines = 512;

  TPlayerPatternLineContainer();
  ~TPlayerPatternLineContainer() override;

  virtual int NumberOfVisibleNoteColumns() const = 0;
  virtual int NumberOfVisibleEffectColumns() const = 0;
  virtual bool InstrumentColumnIsVisible() const = 0;
  virtual bool VolumeColumnIsVisible() const = 0;
  virtual bool PanningColumnIsVisible() const = 0;
  virtual bool DelayColumnIsVisible() const = 0;
  virtual bool SampleEffectColumnIsVisible() const = 0;
  virtual int NumberOfLines() const = 0;
  // Whether effect column `column` of the line carries a MIDI command instead of an effect.
  virtual bool IsMidiCommandLine(const TPlayerPatternLine& line, int column) const = 0;

  // The stored line, or the shared empty line.
  virtual const TPlayerPatternLine& Line(int index) const;
  // An empty line drops the stored one; another line overwrites the stored one when it
  // differs, or takes a row: the ready copy `spare` when one comes (it is taken), else a new
  // one. With notify, OnLineChanged hears of a change with the old and the new line. A
  // negative index does nothing.
  virtual void SetLine(int index, const TPlayerPatternLine& line, bool notify, TPtr<TPlayerPatternLine>* spare = nullptr);
  virtual void OnLineChanged(int index, const TPlayerPatternLine& oldLine, const TPlayerPatternLine& newLine) {}

  // Drops the empty entries at the end.
  void TrimTrailingEmptyLines();
  // The number of entries (stored or empty) and of stored lines.
  int StorageSize() const { return static_cast<int>(mLines.size()); }
  int StorageCapacity() const { return static_cast<int>(mLines.capacity()); }
  bool HasStoredLines() const;
  // The stored line at an index inside the storage, or null.
  const TPlayerPatternLine* StoredLine(int index) const { return mLines[static_cast<std::size_t>(index)].Get(); }

private:
  std::vector<TPtr<TPlayerPatternLine>> mLines;
};
