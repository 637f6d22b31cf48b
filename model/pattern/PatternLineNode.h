#pragma once

// TPatternLineNode: the node form of a pattern line, through which a line is written to and
// read from XML: its index and its two column lists, bound to XML (not undone).

#include "base/core/Ptr.h"
#include "document/DocumentList.h"
#include "document/DocumentNode.h"
#include "document/ObservableValue.h"
#include "model/pattern/PatternLineEffectColumnNode.h"
#include "model/pattern/PatternLineNoteColumnNode.h"

class TPatternLineNode : public TDocumentNode {
public:
  TPatternLineNode();

  TDocumentList<TPatternLineNoteColumnNode>& NoteColumns() const { return *mpNoteColumns; }
  TDocumentList<TPatternLineEffectColumnNode>& EffectColumns() const { return *mpEffectColumns; }

  TObservableBaseType<int> mIndex{-1};

private:
  TPtr<TDocumentList<TPatternLineNoteColumnNode>> mpNoteColumns;
  TPtr<TDocumentList<TPatternLineEffectColumnNode>> mpEffectColumns;
};
