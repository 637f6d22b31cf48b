#pragma once

// TPatternSendTrack: the slot of a send track: no note columns, one to eight effect columns.
// The master and group slots share these limits.

#include "model/pattern/PatternTrack.h"

class TPatternSendTrack : public TPatternTrack {
public:
  TPatternSendTrack() { InitTypeName(); }

  int MinNoteColumns() const override { return 0; }
  int MaxNoteColumns() const override { return 0; }
  int MinEffectColumns() const override { return 1; }
};
