#pragma once

// TPlayerMasterTrack: the player of a master track. It shares TPlayerTrack's layout; what the
// kind does differently is decided by the track's kind where it matters.

#include "player/song/PlayerTrack.h"

class TPlayerMasterTrack : public TPlayerTrack {
public:
  using TPlayerTrack::TPlayerTrack;
};
