#pragma once

// TPatternLineNoteColumnNode: the node form of one note column, seven mnemonic fields bound
// to XML (not undone), in the column's field order.

#include "document/DocumentNode.h"
#include "model/pattern/PatternLineNoteColumn.h"
#include "model/pattern/SerializableMnemonic.h"

class TPatternLineNoteColumnNode : public TDocumentNode {
public:
  TPatternLineNoteColumnNode();

  // Sets the fields that differ from the column's (each change notifies).
  void Assign(const TPatternLineNoteColumn& column);
  TPatternLineNoteColumn Column() const;

  TSerializableMnemonic<TPatternLineNote> mNote;
  TSerializableMnemonic<TPatternLineInstr> mInstrument;
  TSerializableMnemonic<TPatternLineVolPan> mVolume;
  TSerializableMnemonic<TPatternLineVolPan> mPanning;
  TSerializableMnemonic<TPatternLineDelay> mDelay;
  TSerializableMnemonic<TPatternLineEffectNumber> mEffectNumber;
  TSerializableMnemonic<TPatternLineEffectValue> mEffectValue;
};
