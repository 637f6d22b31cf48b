#pragma once

// TPlayerGroupTrack: the player of a group track. It shares TPlayerTrack's layout; what the
// kind does differently is decided by the track's kind where it matters.

#include "player/song/PlayerTrack.h"

class TPlayerGroupTrack : public TPlayerTrack {
public:
  using TPlayerTrack::TPlayerTrack;
};
