/*
 * Packs what a phrase editor drag carries, with a content type string per kind that a drop target
 * can tell them apart by. Phrases are kept through weak pointers, so a reader must expect null or
 * a shorter list, while the selection block and the mappings are kept through owning pointers and
 * last as long as the drag content.
 */
#include "views/phrase/InstrumentPhraseDragContents.h"

#include "base/threads/ThreadManager.h"
#include "gui/core/GuiEventTarget.h"
#include "model/phrase/InstrumentPhrase.h"
#include "model/phrase/InstrumentPhraseMapping.h"

#include <utility>

const char16_t* const TInstrumentPhraseColumnDragContent::kContentType = u"InstrumentPhraseColumn";
const char16_t* const TInstrumentPhraseSelectionDragContent::kContentType = u"InstrumentPhraseSelection";

TInstrumentPhraseColumnDragContent::TInstrumentPhraseColumnDragContent(TGuiEventTarget* source,
                                                                       TInstrumentPhrase* phrase,
                                                                       int columnIndex, int isNoteColumn)
    : TDragContent(source, TString(kContentType), {}),
      mPhrase(phrase),
      mIsNoteColumn(isNoteColumn),
      mColumnIndex(columnIndex) {}

// The block is owned here, so its lines stay available for the drop even when the source phrase
// has been deleted meanwhile.
TInstrumentPhraseSelectionDragContent::TInstrumentPhraseSelectionDragContent(
    TGuiEventTarget* source, TInstrumentPhrase* sourcePhrase, TPatternClipboard::TBlockBuffer* block,
    bool wholeWidth, int grabX, int grabY)
    : TDragContent(source, TString(kContentType), {}),
      mBlock(block),
      mSourcePhrase(sourcePhrase),
      mWholeWidth(wholeWidth),
      mGrabX(grabX),
      mGrabY(grabY) {}

const char16_t* const TInstrumentPhraseDragContent::kContentType = u"InstrumentPhrase";

TInstrumentPhraseDragContent::TInstrumentPhraseDragContent(TGuiEventTarget* source, TInstrumentPhrase* phrase,
                                                           std::vector<TDragImage> images)
    : TDragContent(source, TString(kContentType), std::move(images)) {
  mPhrases.emplace_back(phrase);
}

std::vector<TInstrumentPhrase*> TInstrumentPhraseDragContent::Phrases() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  std::vector<TInstrumentPhrase*> alive;
  // Deleted phrases are left out, so the result can be shorter than PhraseCount and its indexes
  // need not match mPhrases. With three phrases held and the second deleted, the third comes back
  // at index 1.
  for (const TWeakPtr<TInstrumentPhrase>& phrase : mPhrases) {
    if (TInstrumentPhrase* held = phrase.Get()) {
      alive.push_back(held);
    }
  }
  return alive;
}

const char16_t* const TInstrumentPhraseMapDragContent::kContentType = u"InstrumentPhraseMapping";

// The images are copied to the base class, not moved, because the body still reads their hot spots
// afterwards.
TInstrumentPhraseMapDragContent::TInstrumentPhraseMapDragContent(TGuiEventTarget* source,
                                                                 std::vector<TInstrumentPhraseMapping*> mappings,
                                                                 std::vector<TDragImage> images)
    : TDragContent(source, TString(kContentType), images) {
  for (TInstrumentPhraseMapping* mapping : mappings) {
    mMappings.emplace_back(mapping);
  }
  // One offset is stored per image, in image order; an index past the end reads as a zero point in
  // GrabOffset.
  for (const TDragImage& image : images) {
    mGrabOffsets.push_back(image.mHotSpot);
  }
}
