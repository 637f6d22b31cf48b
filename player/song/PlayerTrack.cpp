#include "player/song/PlayerTrack.h"

#include "player/chains/PlayerDspDeviceChain.h"
#include "player/song/PlayerTrackMidiDevicePlayer.h"
#include "player/song/PlayerTrackPluginDevicePlayer.h"

TPlayerTrack::TPlayerTrack(TPlayerSong* song, TSequencerTrack* track, int index)
    : mpSong(song),
      mpDocument(track),
      mIndex(index),
      mKind(track->TrackKind()),
      mTrackRouting(this, &track->mTrackRouting),
      mGroupNestingLevel(this, &track->mGroupNestingLevel),
      mNumberOfVisibleEffectColumns(this, &track->mNumberOfVisibleEffectColumns),
      mpDeviceChain(std::make_unique<TPlayerDspDeviceChain>(song, this, nullptr, &track->FilterDevices())) {
  if (!IsSendTrack()) {
    mpMidiDevicePlayer = new TPlayerTrackMidiDevicePlayer(song, this);
    mpPluginDevicePlayer = new TPlayerTrackPluginDevicePlayer(song, this);
  }
}

TPlayerTrack::~TPlayerTrack() = default;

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
  mpDeviceChain->SetSampleRate(rate);
}

void TPlayerTrack::SetMaxBlockSize(int frames) {
  if (frames == mMaxBlockSize) {
    return;
  }
  mMaxBlockSize = frames;
  mpDeviceChain->SetBlockSize(frames);
}
