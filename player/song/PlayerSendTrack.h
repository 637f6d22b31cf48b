#pragma once

// TPlayerSendTrack: the player of a send track. It shares TPlayerTrack's layout; what the
// kind does differently is decided by the track's kind where it matters.

#include "player/song/PlayerTrack.h"

class TPlayerSendTrack : public TPlayerTrack {
public:
  using TPlayerTrack::TPlayerTrack;
};
