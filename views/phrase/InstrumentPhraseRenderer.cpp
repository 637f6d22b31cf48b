/*
 * Answers the line renderer's questions about the phrase grid by asking the owner, or the phrase
 * the owner shows, on each call. Owner() turns null once the owner's object has died, and the
 * answers then fall back to no focus, an empty selection, zero widths, no mutes and a highlight
 * step of 4. While a TFrame lives, mutes and highlight step come from a snapshot kept in the
 * renderer instead.
 */
#include "views/phrase/InstrumentPhraseRenderer.h"

#include "base/threads/ThreadManager.h"
#include "model/phrase/InstrumentPhrase.h"
#include "views/pattern/PatternFont.h"
#include "views/pattern/PatternMasterFont.h"

TInstrumentPhraseRenderer::TInstrumentPhraseRenderer(const TPtr<TPatternFont>& font,
                                                     TInstrumentPhraseRendererOwner* owner)
    : TPatternLineRenderer(font), mOwner(owner), mOwnerObject(owner ? owner->RendererOwnerObject() : nullptr) {}

TInstrumentPhrase* TInstrumentPhraseRenderer::Phrase() const {
  const TInstrumentPhraseRendererOwner* owner = Owner();
  return owner ? owner->ShownPhrase() : nullptr;
}

// Reads through the Read... methods, which bypass the snapshot, and sets mTaken last, once the
// values are complete. The renderer must outlive the frame, and frames must not be nested: the
// inner destructor would end the snapshot for the outer one too.
TInstrumentPhraseRenderer::TFrame::TFrame(TInstrumentPhraseRenderer& renderer) : mRenderer(renderer) {
  TSnapshot& snapshot = mRenderer.mSnapshot;
  snapshot.mHighlightStep = mRenderer.ReadHighlightStep();
  for (int column = 0; column < TInstrumentPhrase::kMaxNoteColumns; ++column) {
    snapshot.mMuted[static_cast<size_t>(column)] = mRenderer.ReadNoteColumnMuted(column);
  }
  snapshot.mTaken = true;
}

TInstrumentPhraseRenderer::TFrame::~TFrame() { mRenderer.mSnapshot.mTaken = false; }

// Any state other than active counts as muted. A missing phrase or a column out of range counts as
// not muted.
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
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mSnapshot.mTaken) {
    return ReadNoteColumnMuted(column);
  }
  // The range check comes first because the column indexes a fixed array here; the result matches
  // that of the live read.
  return column >= 0 && column < TInstrumentPhrase::kMaxNoteColumns && mSnapshot.mMuted[static_cast<size_t>(column)];
}

bool TInstrumentPhraseRenderer::HasFocus() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TInstrumentPhraseRendererOwner* owner = Owner();
  return owner && owner->IsRendererFocused();
}

int TInstrumentPhraseRenderer::HighlightStep() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mSnapshot.mTaken ? mSnapshot.mHighlightStep : ReadHighlightStep();
}

// Returned by value, so an empty selection can stand in when there is no owner to refer to.
TPatternSelection TInstrumentPhraseRenderer::Selection() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TInstrumentPhraseRendererOwner* owner = Owner();
  return owner ? owner->GetSelection() : TPatternSelection();
}

int TInstrumentPhraseRenderer::TotalWidth() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TInstrumentPhraseRendererOwner* owner = Owner();
  return owner ? owner->TotalWidth() : 0;
}

int TInstrumentPhraseRenderer::ColumnsWidth(int first, int end) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TInstrumentPhraseRendererOwner* owner = Owner();
  return owner ? owner->ColumnsWidth(first, end) : 0;
}

int TInstrumentPhraseRenderer::NoteColumnWidth() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TInstrumentPhraseRendererOwner* owner = Owner();
  return owner ? owner->NoteColumnWidth() : 0;
}

int TInstrumentPhraseRenderer::NotePartWidth() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TInstrumentPhraseRendererOwner* owner = Owner();
  return owner ? owner->NotePartWidth() : 0;
}

// This width and the two below depend on the font alone, so they hold without an owner. A cell
// advance of 8 gives 2 * 8 + 6 = 22.
int TInstrumentPhraseRenderer::ValuePartWidth() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return 2 * Font()->MasterFont()->CellAdvance() + 6;
}

int TInstrumentPhraseRenderer::SampleEffectPartWidth() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return 4 * Font()->MasterFont()->CellAdvance() + 8;
}

// Not exactly half of the part: with a cell advance of 8 it is 18 while the whole part is 40, so
// two halves leave 4 pixels over.
int TInstrumentPhraseRenderer::SampleEffectHalfWidth() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return 2 * Font()->MasterFont()->CellAdvance() + 2;
}
