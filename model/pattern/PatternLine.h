#pragma once

// TPatternLine: one row of note data, an ordered run of note columns and one of effect
// columns, and the row's index in the pattern track or phrase that holds it (-1 for a line of
// no row). Editors, the clipboard and the line operations change copies and store them back
// through their container, which notifies; lines are small and copied freely.
//
// The setters keep two invariants: column i exists only when every column before it exists
// (missing ones are padded with empty columns), and the last column of each run is never
// empty (storing an empty column trims the empty columns at the end, silently). A column
// past the end of a run reads as the empty column. Lines read from XML may end in empty
// columns; they behave like the same line without them. A line shows and compares at most
// 12 note and 8 effect columns; the record itself holds more when given more.
//
// Text forms: ToString gives the empty text for an empty line, else the XML text of the line's
// node form (TPatternLineNode), rooted at the element name the line is bound under, or at
// "PatternLineNode". FromString reads that, the empty text (clears the line), or the compact
// form "index:column,column,..." with 9-character note columns (note, instrument, volume,
// panning) and 4-character effect columns (number, value).
//
// Conversions go through one node per thread, shared by every line of that thread, so that
// writing thousands of lines makes no node per line; the nodes live while any line does.
//
// Lines are document data, changed on the GUI thread; lines of different threads may be
// converted at the same time.

#include "base/text/String.h"
#include "document/SerializableProxy.h"
#include "model/pattern/PatternLineEffectColumn.h"
#include "model/pattern/PatternLineNode.h"
#include "model/pattern/PatternLineNoteColumn.h"

#include <cstdint>
#include <vector>

class TPatternLine : public TSerializableProxy<TPatternLineNode> {
public:
  // The columns a line shows and compares.
  static constexpr int kMaxNoteColumns = 12;
  static constexpr int kMaxEffectColumns = 8;

  // No columns, index -1.
  TPatternLine();
  // Both column runs and the index.
  TPatternLine(const TPatternLine& other);
  // Both column runs of the other line, and the given index.
  TPatternLine(const TPatternLine& other, int lineIndex);
  ~TPatternLine() override;

  // Copies both column runs only: the target keeps its index. With observers the copy is
  // bracketed by 2 and 3; nothing for the line itself.
  TPatternLine& operator=(const TPatternLine& other);
  // Note columns 0..11 and effect columns 0..7, missing ones read as empty.
  bool operator==(const TPatternLine& other) const;

  bool IsEmpty() const;
  int LineIndex() const { return mLineIndex; }
  void SetLineIndex(int lineIndex) { mLineIndex = lineIndex; }

  int NoteColumnCount() const { return static_cast<int>(mNoteColumns.size()); }
  int EffectColumnCount() const { return static_cast<int>(mEffectColumns.size()); }
  // The column, or the shared empty one past the end.
  const TPatternLineNoteColumn& NoteColumn(int index) const;
  const TPatternLineEffectColumn& EffectColumn(int index) const;

  // Storing an empty column trims silently, whatever `notify` says; any other column pads up
  // to its index and, with `notify`, is bracketed by 2 and 3.
  void SetNoteColumn(int index, const TPatternLineNoteColumn& column, bool notify);
  void SetEffectColumn(int index, const TPatternLineEffectColumn& column, bool notify);
  void ClearNoteColumn(int index);
  // Removes every column; with observers bracketed by 2 and 3, unless the line is empty.
  void Clear();

  // Each reads the column, does nothing when the field holds the value already, else stores
  // a copy with the field replaced (notified unless it leaves the column empty).
  void SetNoteColumnNote(int index, uint8_t note);
  void SetNoteColumnInstrument(int index, uint8_t instrument);
  void SetNoteColumnVolume(int index, TCharacterPair volume);
  void SetNoteColumnPanning(int index, TCharacterPair panning);
  void SetNoteColumnDelay(int index, uint8_t delay);
  void SetNoteColumnEffectNumber(int index, TCharacterPair number);
  void SetNoteColumnEffectValue(int index, uint8_t value);
  void SetEffectColumnNumber(int index, TCharacterPair number);
  void SetEffectColumnValue(int index, uint8_t value);

  TString ToString() const override;
  // An XML text the reader refuses throws its TReadableException; the line stays as it was.
  void FromString(const TString& text) override;

  // The conversions between a line and its node form. Resetting empties every field of the
  // node's columns and keeps their number; writing makes the node hold this line (column
  // nodes added or removed at the end, only changed fields set); reading takes the node's
  // index and columns as they are, without trimming and without notifying.
  static void ResetNode(TPatternLineNode& node);
  void WriteToNode(TPatternLineNode& node) const;
  void ReadFromNode(const TPatternLineNode& node);

protected:
  void OnBeforeReadingOrWriting() const override;
  void OnBeforeWriting() const override;
  void OnAfterReading() override;
  TDocumentNode* ProxiedNode() const override;

private:
  void ReadCompactText(const TString& text);

  std::vector<TPatternLineNoteColumn> mNoteColumns;
  std::vector<TPatternLineEffectColumn> mEffectColumns;
  int mLineIndex = -1;
};
