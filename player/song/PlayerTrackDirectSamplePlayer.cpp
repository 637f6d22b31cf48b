#include "player/song/PlayerTrackDirectSamplePlayer.h"

#include "player/song/PlayerTrack.h"

#include <algorithm>

TPlayerTrackDirectSamplePlayer::TPlayerTrackDirectSamplePlayer(TPlayerSong* song, TPlayerTrack* track)
    : mpSong(song), mpTrack(track) {
  StopAll();
}

TPlayerTrackDirectSamplePlayer::~TPlayerTrackDirectSamplePlayer() = default;

int TPlayerTrackDirectSamplePlayer::TriggerNoteOn(int instrument, int note) {
  int chosen = -1;
  for (int column = 0; column < kColumns && chosen < 0; ++column) {
    if (mColumnInstruments[column] == instrument && mColumnNotes[column] == note) {
      chosen = column;
    }
  }
  for (int column = 0; column < kColumns && chosen < 0; ++column) {
    if (mColumnInstruments[column] < 0) {
      chosen = column;
    }
  }
  chosen = std::max(chosen, 0);
  mColumnInstruments[chosen] = instrument;
  mColumnNotes[chosen] = note;
  mpTrack->mHasActiveVoices = true;
  return chosen;
}

bool TPlayerTrackDirectSamplePlayer::IsActive() const {
  return std::any_of(std::begin(mColumnInstruments), std::end(mColumnInstruments),
                     [](int instrument) { return instrument >= 0; });
}

void TPlayerTrackDirectSamplePlayer::StopAll() {
  std::fill(std::begin(mColumnInstruments), std::end(mColumnInstruments), -1);
  std::fill(std::begin(mColumnNotes), std::end(mColumnNotes), -1);
  // The column players of this form sound nothing, so the track falls silent with it.
  if (mpTrack && mpTrack->DirectSamplePlayer() == this) {
    mpTrack->mHasActiveVoices = false;
  }
}

void TPlayerTrackDirectSamplePlayer::OnInstrumentRemoved(int index) {
  for (int column = 0; column < kColumns; ++column) {
    if (mColumnInstruments[column] == index) {
      mColumnInstruments[column] = -1;
      mColumnNotes[column] = -1;
    }
  }
}

void TPlayerTrackDirectSamplePlayer::OnInstrumentMoved(int from, int to) {
  std::replace(std::begin(mColumnInstruments), std::end(mColumnInstruments), from, to);
}

void TPlayerTrackDirectSamplePlayer::OnInstrumentsSwapped(int first, int second) {
  for (int& instrument : mColumnInstruments) {
    if (instrument == first) {
      instrument = second;
    } else if (instrument == second) {
      instrument = first;
    }
  }
}
