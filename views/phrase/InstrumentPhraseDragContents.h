#pragma once

// What the phrase editor drags: a tile of the phrase grid ("InstrumentPhrase", see below), a column title box of the header ("InstrumentPhraseColumn",
// dropped on the editor to move the column) and a block of the line grid
// ("InstrumentPhraseSelection", moved or copied within or between phrases). Neither carries a
// drag image. The phrases are held weakly: a phrase deleted during the drag reads as null.
//
// GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/values/Point.h"
#include "gui/core/DragContent.h"
#include "model/pattern/PatternClipboard.h"

#include <cstddef>
#include <deque>
#include <vector>

class TInstrumentPhrase;
class TInstrumentPhraseMapping;

class TInstrumentPhraseColumnDragContent : public TDragContent {
public:
  static const char16_t* const kContentType;

  TInstrumentPhraseColumnDragContent(TGuiEventTarget* source, TInstrumentPhrase* phrase, int columnIndex,
                                     int isNoteColumn);

  bool AllowsCopy() const override { return false; }

  TInstrumentPhrase* Phrase() const { return mPhrase.Get(); }
  int ColumnIndex() const { return mColumnIndex; }
  int IsNoteColumn() const { return mIsNoteColumn; }

private:
  TWeakPtr<TInstrumentPhrase> mPhrase;
  int mIsNoteColumn = 1;
  int mColumnIndex = 0;
};

class TInstrumentPhraseSelectionDragContent : public TDragContent {
public:
  static const char16_t* const kContentType;

  TInstrumentPhraseSelectionDragContent(TGuiEventTarget* source, TInstrumentPhrase* sourcePhrase,
                                        TPatternClipboard::TBlockBuffer* block, bool wholeWidth, int grabX,
                                        int grabY);

  TPatternClipboard::TBlockBuffer& Block() const { return *mBlock; }
  TInstrumentPhrase* SourcePhrase() const { return mSourcePhrase.Get(); }
  bool IsWholeWidth() const { return mWholeWidth; }
  int GrabX() const { return mGrabX; }
  int GrabY() const { return mGrabY; }

private:
  TPtr<TPatternClipboard::TBlockBuffer> mBlock;
  TWeakPtr<TInstrumentPhrase> mSourcePhrase;
  bool mWholeWidth = false;
  int mGrabX = 0;
  int mGrabY = 0;
};

// What a tile drags: its phrase ("InstrumentPhrase"), dropped on the grid to move or copy it,
// or on the phrase key map. The phrases are held weakly: one deleted during the drag reads as
// null.
class TInstrumentPhraseDragContent : public TDragContent {
public:
  static const char16_t* const kContentType;

  TInstrumentPhraseDragContent(TGuiEventTarget* source, TInstrumentPhrase* phrase, std::vector<TDragImage> images);

  // The phrases still alive.
  std::vector<TInstrumentPhrase*> Phrases() const;
  size_t PhraseCount() const { return mPhrases.size(); }

private:
  std::deque<TWeakPtr<TInstrumentPhrase>> mPhrases;
};

// What the phrase key map strip drags: its selected mappings ("InstrumentPhraseMapping"), one
// picture per box, moved or (Control) copied along the keys. The drag never leaves the strip:
// the strip is its only target wherever the pointer goes. The mappings are held strongly, in
// index order; each picture's grab offset (where the press sat in its box) is kept apart from
// its hot spot, which the strip moves to keep the pictures inside its bounds.
class TInstrumentPhraseMapDragContent : public TDragContent {
public:
  static const char16_t* const kContentType;

  TInstrumentPhraseMapDragContent(TGuiEventTarget* source, std::vector<TInstrumentPhraseMapping*> mappings,
                                  std::vector<TDragImage> images);

  bool AllowsCopy() const override { return true; }
  bool IsLocalDrag() const override { return true; }

  const std::vector<TPtr<TInstrumentPhraseMapping>>& Mappings() const { return mMappings; }
  TPointT<int> GrabOffset(size_t index) const { return index < mGrabOffsets.size() ? mGrabOffsets[index] : TPointT<int>(); }

private:
  std::vector<TPtr<TInstrumentPhraseMapping>> mMappings;
  std::vector<TPointT<int>> mGrabOffsets;
};
