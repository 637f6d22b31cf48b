// The song's operations over several tracks. Solo and mute across tracks and the clamp of
// output routings to the audio device's pairs come with the track operations; until then a
// song changes no other track when one is soloed. The clamp to a given pair count is the one
// the player engine applies when its output pairs change.

#include "model/song/KorvaneSong.h"

#include "base/text/NumberFormatting.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/pattern/PatternPool.h"
#include "model/tracks/SequencerTrack.h"

#include <algorithm>

void TKorvaneSong::SetNumberOfTracks(int sequencerTracks, int tracksBehind) {
  (void)tracksBehind;
  const TManeuverScope step(this);
  SetManeuverName(TString(u"Change Number of Tracks"), false, 2000.0f);
  while (GetSequencerTrackCount() < sequencerTracks) {
    const int index = GetSequencerTrackCount();
    const TPtr<TSequencerTrack> track(new TSequencerTrack());
    track->mName = TString(u"Track ") + IntToString(index + 1, TString(u"%.2d"));
    mpPatternPool->InsertTrack(track.Get(), index);
    mpTracks->InsertNode(track.Get(), index);
  }
  while (GetSequencerTrackCount() > std::max(sequencerTracks, 0)) {
    const int index = GetSequencerTrackCount() - 1;
    mpPatternPool->DeleteTrack(index);
    mpTracks->RemoveAt(index);
  }
}

void TKorvaneSong::SetTrackSoloed(int index, bool soloed) {
  (void)index;
  (void)soloed;
}

void TKorvaneSong::UnsoloAllTracks() {}

void TKorvaneSong::UnmuteAllTracks() {}

void TKorvaneSong::ClampTrackOutputRoutings() {}

void TKorvaneSong::ClampTrackOutputRoutings(int pairCount) {
  for (int index = 0; index < mpTracks->Count(); ++index) {
    TSequencerTrack& track = *mpTracks->At(index);
    const int routing = track.mTrackRouting.Value();
    if (track.TrackKind() == TSequencerTrack::kTrackKindMaster) {
      if (routing >= pairCount) {
        track.mTrackRouting.SetValue(std::max(pairCount - 1, 0));
      }
    } else if (routing > pairCount) {
      track.mTrackRouting.SetValue(pairCount);
    }
  }
  if ((mSongFlags & kSongFlagNoSampleChainOutputCheck) != 0) {
    return;
  }
  for (int index = 0; index < mpInstruments->Count(); ++index) {
    TDocumentList<TSampleFilterDeviceChain>& chains = mpInstruments->At(index)->SampleGenerator().DeviceChains();
    for (int chain = 0; chain < chains.Count(); ++chain) {
      if (chains.At(chain)->mRoutingIndex.Value() >= pairCount) {
        chains.At(chain)->mRoutingIndex.SetValue(-1);
      }
    }
  }
}
