#include "player/song/PlayerTrack.h"

#include "player/chains/PlayerDspDeviceChain.h"
#include "player/song/PlayerSong.h"
#include "player/song/PlayerTrackMidiDevicePlayer.h"
#include "player/song/PlayerTrackPluginDevicePlayer.h"

TPlayerTrack::TPlayerTrack(TPlayerSong* song, TSequencerTrack* track, int index)
    : mpSong(song),
      mpDocument(track),
      mIndex(index),
      mKind(track->TrackKind()),
      mTrackRouting(this, &track->mTrackRouting),
      mState(this, const_cast<TObservableEnum<TSequencerTrackTypes::TTrackState>*>(&track->EffectiveState())),
      mGroupNestingLevel(this, &track->mGroupNestingLevel),
      mNumberOfVisibleEffectColumns(this, &track->mNumberOfVisibleEffectColumns),
      mNumberOfVisibleNoteColumns(this, &track->mNumberOfVisibleNoteColumns),
      mVolumeColumnIsVisible(this, &track->mVolumeColumnIsVisible),
      mPanningColumnIsVisible(this, &track->mPanningColumnIsVisible),
      mDelayColumnIsVisible(this, &track->mDelayColumnIsVisible),
      mSampleEffectColumnIsVisible(this, &track->mSampleEffectColumnIsVisible) {
  if (!IsSendTrack()) {
    mpMidiDevicePlayer = new TPlayerTrackMidiDevicePlayer(song, this);
    mpPluginDevicePlayer = new TPlayerTrackPluginDevicePlayer(song, this);
  }
}

TPlayerTrack::~TPlayerTrack() = default;

void TPlayerTrack::SetDeviceChain(TPlayerDspDeviceChain* chain) { mpDeviceChain = chain; }

void TPlayerTrack::OnInstrumentMoved(int from, int to) {
  if (mpMidiDevicePlayer) {
    mpMidiDevicePlayer->OnInstrumentMoved(from, to);
  }
}

void TPlayerTrack::OnInstrumentRemoved(int index) {
  if (mpMidiDevicePlayer) {
    mpMidiDevicePlayer->OnInstrumentRemoved(index);
  }
}

void TPlayerTrack::OnInstrumentsSwapped(int first, int second) {
  if (mpMidiDevicePlayer) {
    mpMidiDevicePlayer->OnInstrumentsSwapped(first, second);
  }
}

void TPlayerTrack::SetSampleRate(int rate) {
  if (rate == mSampleRate) {
    return;
  }
  mSampleRate = rate;
  if (mpDeviceChain) {
    mpDeviceChain->SetSampleRate(rate);
  }
}

void TPlayerTrack::SetMaxBlockSize(int frames) {
  if (frames == mMaxBlockSize) {
    return;
  }
  mMaxBlockSize = frames;
  if (mpDeviceChain) {
    mpDeviceChain->SetMaxBlockSize(frames);
  }
}

TPlayerTrack* TPlayerTrack::ParentGroup() const {
  const int level = mGroupNestingLevel;
  if (level <= 0) {
    return nullptr;
  }
  for (int index = mIndex + 1; index < mpSong->TrackCount(); ++index) {
    TPlayerTrack* track = mpSong->Track(index);
    if (track->IsGroupTrack() && track->GroupNestingLevel() == level - 1) {
      return track;
    }
  }
  return nullptr;
}
