#include "player/song/PlayerTrack.h"

#include "model/tracks/SequencerTrack.h"
#include "player/chains/PlayerDspDeviceChain.h"

TPlayerTrack::TPlayerTrack(TPlayerSong* song, TSequencerTrack* track)
    : mpSong(song),
      mIsMasterTrack(track->TrackKind() == TSequencerTrack::kTrackKindMaster),
      mTrackKind(track->TrackKind()),
      mTrackRouting(this, &track->mTrackRouting),
      mState(this, const_cast<TObservableEnum<TSequencerTrackTypes::TTrackState>*>(&track->EffectiveState())) {}

TPlayerTrack::~TPlayerTrack() = default;

void TPlayerTrack::SetDeviceChain(TPlayerDspDeviceChain* chain) { mpDeviceChain = chain; }
