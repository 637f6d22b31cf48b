#include "player/song/PlayerTrack.h"

#include "model/tracks/SequencerTrack.h"

TPlayerTrack::TPlayerTrack(TPlayerSong* song, TSequencerTrack* track)
    : mpSong(song),
      mIsMasterTrack(track->TrackKind() == TSequencerTrack::kTrackKindMaster),
      mTrackRouting(this, &track->mTrackRouting) {}

TPlayerTrack::~TPlayerTrack() = default;
