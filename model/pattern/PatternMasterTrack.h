#pragma once

// TPatternMasterTrack: the slot of the master track: no note columns, one to eight effect
// columns.

#include "model/pattern/PatternTrack.h"

class TPatternMasterTrack : public TPatternTrack {
public:
  TPatternMasterTrack() { InitTypeName(); }

  int MinNoteColumns() const override { return 0; }
  int MaxNoteColumns() const override { return 0; }
  int MinEffectColumns() const override { return 1; }
};
