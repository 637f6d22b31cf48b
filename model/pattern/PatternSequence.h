#pragma once

// TPatternSequence: the order in which the song plays its patterns. This form holds the
// current position's pattern, the first one until the sequence's entries exist.

#include "base/core/WeakPtr.h"
#include "document/DocumentNode.h"

class TKorvaneSong;

class TPatternSequence : public TDocumentNode {
public:
  explicit TPatternSequence(TKorvaneSong* song);
  ~TPatternSequence() override;

  // The pattern of the current position.
  int GetCurrentPatternIndex() const { return 0; }

private:
  TWeakPtr<TKorvaneSong> mSong;
};
