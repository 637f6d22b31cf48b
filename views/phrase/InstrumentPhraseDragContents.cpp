#include "views/phrase/InstrumentPhraseDragContents.h"

#include "gui/core/GuiEventTarget.h"
#include "model/phrase/InstrumentPhrase.h"

const char16_t* const TInstrumentPhraseColumnDragContent::kContentType = u"InstrumentPhraseColumn";
const char16_t* const TInstrumentPhraseSelectionDragContent::kContentType = u"InstrumentPhraseSelection";

TInstrumentPhraseColumnDragContent::TInstrumentPhraseColumnDragContent(TGuiEventTarget* source,
                                                                       TInstrumentPhrase* phrase,
                                                                       int columnIndex, int isNoteColumn)
    : TDragContent(source, TString(kContentType), {}),
      mPhrase(phrase),
      mIsNoteColumn(isNoteColumn),
      mColumnIndex(columnIndex) {}

TInstrumentPhraseColumnDragContent::~TInstrumentPhraseColumnDragContent() = default;

TInstrumentPhraseSelectionDragContent::TInstrumentPhraseSelectionDragContent(
    TGuiEventTarget* source, TInstrumentPhrase* sourcePhrase, TPatternClipboard::TBlockBuffer* block,
    bool wholeWidth, int grabX, int grabY)
    : TDragContent(source, TString(kContentType), {}),
      mBlock(block),
      mSourcePhrase(sourcePhrase),
      mWholeWidth(wholeWidth),
      mGrabX(grabX),
      mGrabY(grabY) {}

TInstrumentPhraseSelectionDragContent::~TInstrumentPhraseSelectionDragContent() = default;
