#pragma once

// TPatternLineContainer: the rows of one strip of note data, the base of every pattern track
// and of the instrument phrase. It stores up to 512 rows of pattern lines sparsely (only rows
// that are not empty, each carrying its row as its index, in ascending row order) in `mLines`,
// its one registered member (saved and undone), keeps a row table for constant-time access,
// and tells who registered which row changed from what to what. How many rows are used and
// which columns are shown is the subclass's.
//
// Every path that changes rows (SetLine, the row operations, reading `mLines` from XML, undo
// of `mLines`) ends in the list's notifications and the stored lines' own, which keep the row
// table, the line-change callbacks and the content flag in step. The container follows them
// directly on whatever thread changes the rows, so that its table is right at once.
//
//   container.SetLine(4, line, true);                 // stored; callbacks: (4, old, line)
//   const TPatternLine& stored = container.GetLine(4);
//   TPatternLine copy = stored;                       // edit copies, store them back
//   copy.SetNoteColumnVolume(0, MakeCharacterPair('4', '0'));
//   container.SetLine(4, copy, true);
//
// Rows outside 0..511 read as the shared empty line; writing one is a fault of the caller,
// asserted in debug builds and ignored otherwise. Stored lines whose index from a file lies
// outside 0..511 stay in `mLines` but take no place in the row table.
//
// Threads: rows change on the GUI thread or on a file thread while a document is read. The
// line-change callbacks run synchronously on the thread that changes the row, under the
// container's recursive lock; adding and removing a callback takes the same lock, so receivers
// may register from any thread, but a callback must not add or remove callbacks (asserted).
// The set-line listeners are not locked and belong to the GUI thread.

#include "base/core/CriticalSection.h"
#include "document/ObservableList.h"
#include "document/ObservableValue.h"
#include "model/devices/PresetDocumentNode.h"
#include "model/pattern/PatternLine.h"

#include <vector>

class TPatternLineContainer : public TPresetDocumentNode {
public:
  static constexpr int kNumberOfRows = 512;
  // The cursor positions of one effect column: two digits of the command, two of the amount.
  static constexpr int kEffectColumnPositions = 4;

  // Parts of a note column, by which editors address its characters.
  enum TNoteColumnPart : int {
    kPartNote = 0,
    kPartInstrument = 1,
    kPartVolume = 2,
    kPartPanning = 3,
    kPartDelay = 4,
    kPartEffectNumber = 5,
    kPartEffectValue = 6,
  };

  // What FindNoteEvent met.
  enum TNoteEvent : int {
    kNoteEventEnd = -1,
    kNoteEventNote = 0,
    kNoteEventNoteOff = 1,
    kNoteEventVolumeCut = 2,
    kNoteEventPanningCut = 3,
  };

  using TLineChangeFunction = void (*)(void* receiver, TPatternLineContainer* container, int row,
                                       const TPatternLine& oldLine, const TPatternLine& newLine);
  using TSetLineFunction = void (*)(void* receiver, TPatternLineContainer* container, int row);

  TPatternLineContainer();
  ~TPatternLineContainer() override;

  // The line every empty row reads as: no columns, index -1. It lives while any container
  // does.
  static const TPatternLine& SharedEmptyLine();

  // The content flag follows the stored lines after loading.
  void OnAfterLoading(bool succeeded) override;

  // ---- what the subclass answers
  virtual int NumberOfLines() const = 0;
  virtual void SetNumberOfLines(int count) = 0;
  virtual int MinNoteColumns() const = 0;
  virtual int MaxNoteColumns() const = 0;
  virtual int VisibleNoteColumns() const = 0;
  virtual void SetVisibleNoteColumns(int count) = 0;
  virtual int MinEffectColumns() const = 0;
  virtual int MaxEffectColumns() const = 0;
  virtual int VisibleEffectColumns() const = 0;
  virtual void SetVisibleEffectColumns(int count) = 0;
  virtual bool InstrumentColumnIsVisible() const = 0;
  virtual void SetInstrumentColumnIsVisible(bool visible) = 0;
  virtual bool VolumeColumnIsVisible() const = 0;
  virtual void SetVolumeColumnIsVisible(bool visible) = 0;
  virtual bool PanningColumnIsVisible() const = 0;
  virtual void SetPanningColumnIsVisible(bool visible) = 0;
  virtual bool DelayColumnIsVisible() const = 0;
  virtual void SetDelayColumnIsVisible(bool visible) = 0;
  virtual bool SampleEffectsColumnIsVisible() const = 0;
  virtual void SetSampleEffectsColumnIsVisible(bool visible) = 0;
  // May the effect number stand in an effect column, or as a note column's sample effect.
  virtual bool IsValidEffectColumnCommand(TCharacterPair number) const = 0;
  virtual bool IsValidSampleEffectCommand(TCharacterPair number) const = 0;

  // ---- rows
  // Some stored row is not empty.
  virtual bool HasContent() const;
  virtual TObservableList<TPatternLine>& Lines() { return mLines; }
  virtual bool IsLineEmpty(int row) const;
  // The stored line of the row or the shared empty line; owned by the container.
  virtual const TPatternLine& GetLine(int row) const;
  // Stores the columns of the line at the row (an empty line removes the row), naming the
  // document's undo step "Change Patternline"; with `notify` the set-line listeners hear of it,
  // also when nothing changed.
  virtual void SetLine(int row, const TPatternLine& line, bool notify);
  // Back to a fresh state: no stored row.
  virtual void Reset();
  // Row r of the other container for every row; its used rows from the first row on.
  virtual void CopyAllLinesFrom(const TPatternLineContainer& other);
  virtual void CopyLinesFrom(const TPatternLineContainer& other, int firstRow);
  // Removes stored lines from the end until none is left.
  virtual void ClearLines();
  // Exchanges two columns in every stored row.
  virtual void SwapNoteColumns(int first, int second);
  virtual void SwapEffectColumns(int first, int second);
  // Calls the line-change callbacks in registration order; nothing for row -1.
  virtual void OnLineChanged(int row, const TPatternLine& oldLine, const TPatternLine& newLine);

  // The rows after the row move one down (row 511 is lost), or one up (row 511 empties).
  void InsertLine(int row);
  void DeleteLine(int row);

  // ---- who hears of changes
  void AddLineChangeCallback(void* receiver, TLineChangeFunction function);
  void RemoveLineChangeCallback(void* receiver, TLineChangeFunction function);
  void AddSetLineListener(void* receiver, TSetLineFunction function);
  void RemoveSetLineListener(void* receiver, TSetLineFunction function);
  // True when some stored row is not empty; left alone while the document is read.
  TObservableBaseType<bool>& ContentFlag() { return mHasContent; }
  // The row table's length: 1 + the highest stored row.
  int LineTableLength() const { return static_cast<int>(mLineTable.size()); }

  // ---- editing by cursor position: a note column takes 1 position for the note, 2 for each
  // visible part among instrument, volume, panning and delay, and 4 for the sample effect when
  // visible; an effect column takes 4.
  int NoteColumnWidth() const;
  int LineWidth() const;
  // The first position of the part; -1 for no part.
  int NoteColumnPartStart(int part) const;
  // The visible part at the position inside a note column; -1 for none.
  int GetNoteColumnPartAt(int position) const;
  // Types a digit (a base-36 value; -1 clears the part) at the position and stores the row.
  void SetNoteColumnDigit(int row, int noteColumn, int position, int digit);
  void SetEffectColumnDigit(int row, int effectColumn, int position, int digit);

  // ---- note events
  // From the start row on, one row per step, the first note, note-off or cut in the column;
  // the row reached in `foundRow`.
  TNoteEvent FindNoteEvent(int noteColumn, int startRow, int& foundRow, bool backwards) const;
  // Removes the note-offs and cuts after (before) the row up to the next (previous) note, and
  // answers what ended the search.
  TNoteEvent RemoveNoteOffsAfter(int noteColumn, int row);
  TNoteEvent RemoveNoteOffsBefore(int noteColumn, int row);

  // ---- MIDI commands: a panning of "M0".."M3" in the last visible note column makes the
  // row send a MIDI command whose data stand in effect column 0.
  bool IsMidiCommandLine(const TPatternLine& line, int effectColumn) const;
  // Moves the MIDI commands of every stored row from one note column to another (the old and
  // new last visible column), with their instrument and delay.
  void MoveMidiCommandColumn(int sourceColumn, int targetColumn);

  // A copy of every stored row (of this container itself, not of what it forwards to) with
  // its row, for operations that store rows while they walk.
  std::vector<TPatternLine> StoredLinesSnapshot() const;

private:
  struct TLineChangeCallback {
    void* mReceiver;
    TLineChangeFunction mFunction;
  };
  struct TSetLineListener {
    void* mReceiver;
    TSetLineFunction mFunction;
  };

  TPatternLine* StoredLine(int row) const;
  void InsertStoredLine(int row, const TPatternLine& line);
  void RebuildLineTable();
  // The table follows one added or removed line at once; the whole table is built anew when
  // the line has no row yet or shares its row with another.
  void PlaceStoredLine(TPatternLine* line);
  void UnplaceStoredLine(const TPatternLine* line);
  void UpdateContentFlag();
  TNoteEvent RemoveNoteOffs(int noteColumn, int startRow, bool backwards);

  void OnLineAdded(TObservable* sender, int code);
  // What a line's insertion does here: the row table, the callbacks, the content flag.
  void OnLineInserted(TPatternLine* line);
  void OnLineRemoved(TObservable* sender, int code);
  void OnStoredLineChanged(TObservable* sender, int code);

  mutable TCriticalSection mLineChangeLock;
  std::vector<TLineChangeCallback> mLineChangeCallbacks;
  // Set while the callbacks run (under the lock).
  bool mCallingLineChangeCallbacks = false;
  std::vector<TSetLineListener> mSetLineListeners;
  TObservableBaseType<bool> mHasContent{false};
  TObservableList<TPatternLine> mLines;
  std::vector<TPatternLine*> mLineTable;
  // The columns a stored row had before its current change; its index stays -1.
  TPatternLine mPreviousLine;
};
