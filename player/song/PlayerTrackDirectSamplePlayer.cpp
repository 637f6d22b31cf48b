/*
 * Each trigger checks the note range, makes sure the column block exists, picks a column, silences
 * it if it still sounds and starts the note there. The block is taken and bound on the first valid
 * trigger, so queries, rendering and instrument renumbering treat a null block as nothing playing.
 * UpdateActivity keeps the cached activity flag here and the track's voice state in step with the
 * columns.
 */
#include "player/song/PlayerTrackDirectSamplePlayer.h"

#include "player/PlayerSongEngine.h"
#include "player/song/PlayerNoteColumnPool.h"
#include "player/song/PlayerColumnPlayerTrack.h"

#include <algorithm>
#include <cmath>

TPlayerTrackDirectSamplePlayer::TPlayerTrackDirectSamplePlayer(TPlayerNoteColumnContext* song,
                                                               TPlayerColumnPlayerTrack* track)
    : mpSong(song), mpTrack(track) {}

TPlayerTrackDirectSamplePlayer::~TPlayerTrackDirectSamplePlayer() {
  // The pool takes the block back from any thread; the player's reference keeps it alive.
  if (mpColumns) {
    mpColumnPool->ReturnColumns(mpColumns);
  }
}

void TPlayerTrackDirectSamplePlayer::EnsureColumns() {
  if (mpColumns) {
    return;
  }
  mpColumnPool = &mpTrack->ColumnPool();
  TPlayerNoteColumn* columns = mpColumnPool->TakeColumns();
  for (int column = 0; column < kColumns; ++column) {
    columns[column].BindToDirectSamplePlayer(mpSong, mpTrack, this, column);
  }
  // Stored only after the loop: the release pairs with the acquiring loads in HasColumns() and
  // Column(), so a thread that sees the pointer also sees twelve bound columns.
  mpColumns.StoreRelease(columns);
}

int TPlayerTrackDirectSamplePlayer::ChooseColumn(int note, int instrument) {
  int chosen = -1;
  for (int column = 0; column < kColumns; ++column) {
    const TPlayerNoteColumn& candidate = mpColumns[column];
    // There is no break on a match, so the highest matching index wins. Only active columns count;
    // a silent one that last held this note is left to the search below.
    if (candidate.IsActive() && candidate.CurrentInstrument() == instrument && candidate.CurrentNote() == note) {
      chosen = column;
    }
  }
  if (chosen < 0) {
    // The first inactive column from the one used last on.
    for (int step = 0; step < kColumns && chosen < 0; ++step) {
      // With mLastColumn at 10 the search visits 10, 11, 0, 1 and so on. It starts at the last
      // used column itself, which is taken again if it has gone silent.
      const int column = (mLastColumn + step) % kColumns;
      if (!mpColumns[column].IsActive()) {
        chosen = column;
      }
    }
  }
  if (chosen < 0) {
    chosen = 0;
    for (int column = 1; column < kColumns; ++column) {
      // All twelve columns are active here. The strict comparison keeps the lower index when two
      // trigger times are equal.
      if (mpColumns[column].LastTriggerTime() < mpColumns[chosen].LastTriggerTime()) {
        chosen = column;
      }
    }
  }
  mLastColumn = chosen;
  return chosen;
}

int TPlayerTrackDirectSamplePlayer::TriggerNoteOnChannel(int note, int instrument, int sampleSelector, float velocity,
                                                         float panning, bool glide, bool compensate) {
  // Tested before EnsureColumns, so an out-of-range note never takes a block from the pool.
  if (note < 0 || note > 119) {
    return -1;
  }
  EnsureColumns();
  const int chosen = ChooseColumn(note, instrument);
  TPlayerNoteColumn& column = mpColumns[chosen];
  if (column.IsActive()) {
    column.StopNotes(-1, 0, compensate);
  }
  column.TriggerSampleNote(note, instrument, sampleSelector, velocity, panning, -1, glide, compensate);
  return chosen;
}

int TPlayerTrackDirectSamplePlayer::TriggerNote(int note, int instrument, float velocity, float panning, bool glide,
                                                bool compensate) {
  return TriggerNoteOnChannel(note, instrument, -1, velocity, panning, glide, compensate);
}

void TPlayerTrackDirectSamplePlayer::StopAll() {
  if (!mpColumns) {
    return;
  }
  for (int column = 0; column < kColumns; ++column) {
    mpColumns[column].StopAll();
  }
}

bool TPlayerTrackDirectSamplePlayer::IsPlayingInstrument(int instrument) const {
  if (!mpColumns) {
    return false;
  }
  for (int column = 0; column < kColumns; ++column) {
    if (mpColumns[column].PlaysInstrument(instrument)) {
      return true;
    }
  }
  return false;
}

std::vector<TPlayerNoteColumn::TPlayPosition> TPlayerTrackDirectSamplePlayer::PlayPositions(int instrument, int sample,
                                                                                           bool mapToSliced) const {
  std::vector<TPlayerNoteColumn::TPlayPosition> positions;
  for (int column = 0; mpColumns && column < kColumns; ++column) {
    mpColumns[column].CollectPlayPositions(positions, instrument, sample, mapToSliced);
  }
  return positions;
}

int TPlayerTrackDirectSamplePlayer::ColumnInstrument(int column) const {
  return mpColumns && mpColumns[column].IsActive() ? mpColumns[column].CurrentInstrument() : -1;
}

void TPlayerTrackDirectSamplePlayer::UpdateActivity(const TPlayerNoteColumn& column) {
  // A column that agrees with the flag changes nothing. Otherwise all columns are scanned, because
  // one stopping does not silence the rest: with 2 and 5 active, the end of 2 leaves the flag true
  // through 5.
  if (column.IsActive() != mIsActive) {
    mIsActive = false;
    for (int index = 0; mpColumns && index < kColumns; ++index) {
      mIsActive = mIsActive || mpColumns[index].IsActive();
    }
  }
  // Compared on every call, even when the flag above kept its value, so a track whose own state
  // differs is recounted too.
  if (mpTrack->HasActiveVoices() != mIsActive) {
    mpTrack->RecountActiveVoices();
  }
}

bool TPlayerTrackDirectSamplePlayer::Render(TResampler& resampler, float* left, float* right, int frames,
                                            int frameOffset, float* voiceLeft, float* voiceRight,
                                            float* stretchLeft, float* stretchRight) {
  bool sound = false;
  for (int column = 0; mpColumns && column < kColumns; ++column) {
    if (mpColumns[column].IsActive()) {
      // Render stands left of the || so that it runs for each active column. With the operands
      // swapped, the first column to sound would keep the later ones from being rendered.
      sound = mpColumns[column].Render(resampler, left, right, frames, frameOffset, voiceLeft, voiceRight, stretchLeft,
                                       stretchRight) ||
              sound;
    }
  }
  return sound;
}

void TPlayerTrackDirectSamplePlayer::OnInstrumentRemoved(int index) {
  // Unlike Render, this does not test IsActive, so silent columns hear of the change too.
  for (int column = 0; mpColumns && column < kColumns; ++column) {
    mpColumns[column].OnInstrumentRemoved(index);
  }
}

void TPlayerTrackDirectSamplePlayer::OnInstrumentMoved(int from, int to) {
  for (int column = 0; mpColumns && column < kColumns; ++column) {
    mpColumns[column].OnInstrumentMoved(from, to);
  }
}

void TPlayerTrackDirectSamplePlayer::OnInstrumentsSwapped(int first, int second) {
  for (int column = 0; mpColumns && column < kColumns; ++column) {
    mpColumns[column].OnInstrumentsSwapped(first, second);
  }
}
