#include "player/voices/PlayerTrackNoteColumnPlayer.h"

#include <algorithm>
#include <cmath>

TPlayerTrackNoteColumnPlayer::TPlayerTrackNoteColumnPlayer(TPlayerSong* song, TPlayerTrack* track, int columnIndex)
    : TPlayerPatternLineProcessor(song), mpTrack(track), mColumnIndex(columnIndex) {}

TPlayerTrackNoteColumnPlayer::~TPlayerTrackNoteColumnPlayer() = default;

void TPlayerTrackNoteColumnPlayer::TriggerNoteOn(int note, int instrument, float volume,
                                                 TCharacterPair volumeCharacters, float panning,
                                                 TCharacterPair panningCharacters, int sampleOffset,
                                                 int phraseTrigger, bool glide, bool backwards, int delay,
                                                 bool retrigger) {
  mCurrentNote = note;
  mCurrentInstrument = instrument;
  mCurrentVelocity = std::min(127, static_cast<int>(std::lround(volume * 127.0f)));
  if (!glide) {
    mBaseNote = mCurrentNote;
    mBaseInstrument = mCurrentInstrument;
    mBaseVelocity = mCurrentVelocity;
  }
}

void TPlayerTrackNoteColumnPlayer::OnInstrumentRemoved(int index) {
  if (mPhraseInstrument == index || mCurrentInstrument == index) {
    StopPhrase();
  }
}

void TPlayerTrackNoteColumnPlayer::OnInstrumentMoved(int from, int to) {
  for (int* instrument : {&mPhraseInstrument, &mCurrentInstrument, &mBaseInstrument}) {
    if (*instrument == from) {
      *instrument = to;
    }
  }
}

void TPlayerTrackNoteColumnPlayer::OnInstrumentsSwapped(int first, int second) {
  for (int* instrument : {&mPhraseInstrument, &mCurrentInstrument, &mBaseInstrument}) {
    if (*instrument == first) {
      *instrument = second;
    } else if (*instrument == second) {
      *instrument = first;
    }
  }
}
