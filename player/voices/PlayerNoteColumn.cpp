#include "player/voices/PlayerNoteColumn.h"

#include "player/song/PlayerTrackDirectSamplePlayer.h"

void TPlayerNoteColumn::BindToDirectSamplePlayer(TPlayerSong* song, TPlayerTrack* track,
                                                 TPlayerTrackDirectSamplePlayer* owner, int column) {
  mpSong = song;
  mpTrack = track;
  mpDirectSamplePlayer = owner;
  mColumnIndex = column;
}

void TPlayerNoteColumn::SetActive(bool active) {
  if (active == mActive) {
    return;
  }
  mActive = active;
  if (mpDirectSamplePlayer) {
    mpDirectSamplePlayer->UpdateActivity(*this);
  }
}

void TPlayerNoteColumn::TriggerSampleNote(int note, int instrument, int sampleSelector, float velocity,
                                          uint16_t volumeCharacters, float panning, uint16_t panningCharacters,
                                          int sampleOffset, bool glide, bool compensate, int64_t stamp) {
  mCurrentNote = note;
  mCurrentInstrument = instrument;
  mLastTriggerTime = stamp;
  mLastSampleSelector = sampleSelector;
  mLastVelocity = velocity;
  mLastVolumeCharacters = volumeCharacters;
  mLastPanning = panning;
  mLastPanningCharacters = panningCharacters;
  SetActive(true);
}

void TPlayerNoteColumn::NoteStop(int note, int delay, bool compensate) {
  if (note == -1 || note == mCurrentNote) {
    ++mStopCount;
    SetActive(false);
  }
}

void TPlayerNoteColumn::TriggerSamplePreview(int note, int instrument, int sample, float velocity, float panning,
                                             int sampleStart, bool firstFlag, bool secondFlag, int delay,
                                             bool compensate, int64_t stamp) {
  mCurrentNote = note;
  mCurrentInstrument = instrument;
  mLastTriggerTime = stamp;
  mLastSampleSelector = sample;
  mLastVelocity = velocity;
  mLastPanning = panning;
  SetActive(true);
}

void TPlayerNoteColumn::StopAll() { SetActive(false); }

void TPlayerNoteColumn::ReleaseNotes(int note, int delay, bool compensate) {
  if (note == -1 || note == mCurrentNote) {
    ++mReleaseCount;
    SetActive(false);
  }
}

void TPlayerNoteColumn::CutNotes(int note, int delay, bool compensate) {
  if (note == -1 || note == mCurrentNote) {
    ++mCutCount;
    SetActive(false);
  }
}

void TPlayerNoteColumn::KillNotes(int note, int delay, bool compensate) {
  if (note == -1 || note == mCurrentNote) {
    ++mKillCount;
    SetActive(false);
  }
}

void TPlayerNoteColumn::OnInstrumentRemoved(int index) {
  if (mCurrentInstrument == index) {
    mCurrentInstrument = -1;
    SetActive(false);
  }
}

void TPlayerNoteColumn::OnInstrumentMoved(int from, int to) {
  if (mCurrentInstrument == from) {
    mCurrentInstrument = to;
  }
}

void TPlayerNoteColumn::OnInstrumentsSwapped(int first, int second) {
  if (mCurrentInstrument == first) {
    mCurrentInstrument = second;
  } else if (mCurrentInstrument == second) {
    mCurrentInstrument = first;
  }
}
