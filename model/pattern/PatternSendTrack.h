#pragma once

// TPatternSendTrack: the slot of a send track: no note columns, one to eight effect columns.
// The master and group slots share these limits.

#include "model/pattern/PatternTrack.h"

class TPatternSendTrack : public TPatternTrack {
public:
  TPatternSendTrack() : TPatternTrack(kColumnsWithoutNotes) { InitTypeName(); }
};
