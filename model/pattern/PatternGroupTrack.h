#pragma once

// TPatternGroupTrack: the slot of a group track, with the limits of a send slot.

#include "model/pattern/PatternSendTrack.h"

class TPatternGroupTrack : public TPatternSendTrack {
public:
  TPatternGroupTrack() { InitTypeName(); }
};
