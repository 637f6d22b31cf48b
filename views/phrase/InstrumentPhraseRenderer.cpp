#include "views/phrase/InstrumentPhraseRenderer.h"

#include "model/phrase/InstrumentPhrase.h"
#include "views/pattern/PatternFont.h"
#include "views/pattern/PatternMasterFont.h"
#include "views/phrase/InstrumentPhraseEditorContentView.h"

TInstrumentPhraseRenderer::TInstrumentPhraseRenderer(const TPtr<TPatternFont>& font,
                                                     TInstrumentPhraseEditorContentView* owner)
    : TPatternLineRenderer(font), mOwner(owner) {}

TInstrumentPhraseRenderer::~TInstrumentPhraseRenderer() = default;

TInstrumentPhrase* TInstrumentPhraseRenderer::Phrase() const {
  const TInstrumentPhraseEditorContentView* owner = mOwner.Get();
  return owner ? owner->ShownPhrase() : nullptr;
}

TInstrumentPhraseRenderer::TFrame::TFrame(TInstrumentPhraseRenderer& renderer) : mRenderer(renderer) {
  TSnapshot& snapshot = mRenderer.mSnapshot;
  snapshot.mHighlightStep = mRenderer.ReadHighlightStep();
  for (int column = 0; column < TInstrumentPhrase::kMaxNoteColumns; ++column) {
    snapshot.mMuted[static_cast<size_t>(column)] = mRenderer.ReadNoteColumnMuted(column);
  }
  snapshot.mTaken = true;
}

TInstrumentPhraseRenderer::TFrame::~TFrame() { mRenderer.mSnapshot.mTaken = false; }

bool TInstrumentPhraseRenderer::ReadNoteColumnMuted(int column) const {
  const TInstrumentPhrase* phrase = Phrase();
  return phrase && column >= 0 && column < TInstrumentPhrase::kMaxNoteColumns &&
         phrase->NoteColumnState(column) != TSequencerTrackTypes::kTrackStateActive;
}

int TInstrumentPhraseRenderer::ReadHighlightStep() const {
  const TInstrumentPhrase* phrase = Phrase();
  return phrase ? phrase->mLinesPerBeat.Value() : 4;
}

bool TInstrumentPhraseRenderer::IsNoteColumnMuted(int column) const {
  if (!mSnapshot.mTaken) {
    return ReadNoteColumnMuted(column);
  }
  return column >= 0 && column < TInstrumentPhrase::kMaxNoteColumns && mSnapshot.mMuted[static_cast<size_t>(column)];
}

bool TInstrumentPhraseRenderer::HasFocus() const {
  const TInstrumentPhraseEditorContentView* owner = mOwner.Get();
  return owner && owner->IsInFocusChain();
}

int TInstrumentPhraseRenderer::HighlightStep() const {
  return mSnapshot.mTaken ? mSnapshot.mHighlightStep : ReadHighlightStep();
}

TPatternSelection TInstrumentPhraseRenderer::Selection() const {
  const TInstrumentPhraseEditorContentView* owner = mOwner.Get();
  return owner ? owner->GetSelection() : TPatternSelection();
}

int TInstrumentPhraseRenderer::TotalWidth() const {
  const TInstrumentPhraseEditorContentView* owner = mOwner.Get();
  return owner ? owner->TotalWidth() : 0;
}

int TInstrumentPhraseRenderer::ColumnsWidth(int first, int end) const {
  const TInstrumentPhraseEditorContentView* owner = mOwner.Get();
  return owner ? owner->ColumnsWidth(first, end) : 0;
}

int TInstrumentPhraseRenderer::NoteColumnWidth() const {
  const TInstrumentPhraseEditorContentView* owner = mOwner.Get();
  return owner ? owner->NoteColumnWidth() : 0;
}

int TInstrumentPhraseRenderer::NotePartWidth() const {
  const TInstrumentPhraseEditorContentView* owner = mOwner.Get();
  return owner ? owner->NotePartWidth() : 0;
}

int TInstrumentPhraseRenderer::ValuePartWidth() const { return 2 * Font()->MasterFont()->CellAdvance() + 6; }

int TInstrumentPhraseRenderer::SampleEffectPartWidth() const { return 4 * Font()->MasterFont()->CellAdvance() + 8; }

int TInstrumentPhraseRenderer::SampleEffectHalfWidth() const { return 2 * Font()->MasterFont()->CellAdvance() + 2; }
