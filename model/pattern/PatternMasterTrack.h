#pragma once

// TPatternMasterTrack: the slot of the master track: no note columns, one to eight effect
// columns.

#include "model/pattern/PatternTrack.h"

class TPatternMasterTrack : public TPatternTrack {
public:
  TPatternMasterTrack() : TPatternTrack(kColumnsWithoutNotes) { InitTypeName(); }
};
