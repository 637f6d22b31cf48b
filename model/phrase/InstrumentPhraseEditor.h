#pragma once

// TInstrumentPhraseEditor: edits the lines of an instrument's phrases with the block
// operations of the line editor, inside the undo steps of the song that holds them.
//
// GUI thread only.

#include "model/phrase/PatternLineEditor.h"

class TInstrumentPhraseEditor : public TPatternLineEditor {
public:
  explicit TInstrumentPhraseEditor(TDocumentRoot* root) : TPatternLineEditor(root) {}
};
