#pragma once

// TPatternSequence: the order in which the song plays its patterns.

#include "base/core/WeakPtr.h"
#include "document/DocumentNode.h"

class TKorvaneSong;

class TPatternSequence : public TDocumentNode {
public:
  explicit TPatternSequence(TKorvaneSong* song);
  ~TPatternSequence() override;

private:
  TWeakPtr<TKorvaneSong> mSong;
};
