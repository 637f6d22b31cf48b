#include "views/phrase/InstrumentPhraseEditorHeaderView.h"

#include "model/song/KorvaneSong.h"

TInstrumentPhraseEditorHeaderView::TInstrumentPhraseEditorHeaderView(TInstrumentPhraseEditorView* editor,
                                                                     TKorvaneSong* song)
    : mSong(song) {
  SetSize(0, kHeight);
}

TInstrumentPhraseEditorHeaderView::~TInstrumentPhraseEditorHeaderView() = default;

void TInstrumentPhraseEditorHeaderView::UpdateVisibleWindow() { ++mVisibleWindowUpdates; }

// The header's least form has no name field yet: nothing to edit.
bool TInstrumentPhraseEditorHeaderView::BeginNameEditing() { return false; }
