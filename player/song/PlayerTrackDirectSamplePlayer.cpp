#include "player/song/PlayerTrackDirectSamplePlayer.h"

#include "player/engine/PlayerEngine.h"
#include "player/engine/PlayerNoteColumnPool.h"
#include "player/song/PlayerSong.h"
#include "player/song/PlayerTrack.h"
#include "player/voices/PlayerTrackNoteColumnPlayer.h"

#include <algorithm>
#include <cmath>

TPlayerTrackDirectSamplePlayer::TPlayerTrackDirectSamplePlayer(TPlayerSong* song, TPlayerTrack* track)
    : mpSong(song), mpTrack(track) {}

TPlayerTrackDirectSamplePlayer::~TPlayerTrackDirectSamplePlayer() {
  // The player dies on the GUI role, where the pool's stock is not to be touched.
  TPlayerNoteColumnPool::DestroyBlock(Columns());
}

uint16_t TPlayerTrackDirectSamplePlayer::HexCharacters(int value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return static_cast<uint16_t>((kDigits[(value >> 4) & 0x0F] << 8) | kDigits[value & 0x0F]);
}

void TPlayerTrackDirectSamplePlayer::EnsureColumns() {
  if (Columns()) {
    return;
  }
  TPlayerNoteColumn* columns = mpSong->NoteColumnPool().TakeBlock();
  for (int column = 0; column < kColumns; ++column) {
    columns[column].BindToDirectSamplePlayer(mpSong, mpTrack, this, column);
  }
  mpColumns.store(columns, std::memory_order_release);
}

int TPlayerTrackDirectSamplePlayer::ChooseColumn(int note, int instrument) {
  int chosen = -1;
  for (int column = 0; column < kColumns; ++column) {
    const TPlayerNoteColumn& candidate = Columns()[column];
    if (candidate.IsActive() && candidate.CurrentInstrument() == instrument && candidate.CurrentNote() == note) {
      chosen = column;
    }
  }
  if (chosen < 0) {
    // The first inactive column from the one used last on.
    for (int step = 0; step < kColumns && chosen < 0; ++step) {
      const int column = (mLastColumn + step) % kColumns;
      if (!Columns()[column].IsActive()) {
        chosen = column;
      }
    }
  }
  if (chosen < 0) {
    chosen = 0;
    for (int column = 1; column < kColumns; ++column) {
      if (Columns()[column].LastTriggerTime() < Columns()[chosen].LastTriggerTime()) {
        chosen = column;
      }
    }
  }
  mLastColumn = chosen;
  return chosen;
}

int TPlayerTrackDirectSamplePlayer::TriggerNoteOnChannel(int note, int instrument, int sampleSelector, float velocity,
                                                         float panning, bool glide, bool compensate) {
  if (note < 0 || note > 119) {
    return -1;
  }
  EnsureColumns();
  const int chosen = ChooseColumn(note, instrument);
  TPlayerNoteColumn& column = Columns()[chosen];
  if (column.IsActive()) {
    column.NoteStop(-1, 0, compensate);
  }
  const int volume = std::min(static_cast<int>(std::lround(velocity * 127.0f)), 127);
  const int pan = std::min(static_cast<int>(std::lround(panning * 128.0f)), 128);
  const int64_t stamp = mpSong->Engine().CommandClock();
  column.TriggerSampleNote(note, instrument, sampleSelector, velocity, HexCharacters(std::max(volume, 0)), panning,
                           HexCharacters(std::max(pan, 0)), -1, glide, compensate, stamp);
  return chosen;
}

int TPlayerTrackDirectSamplePlayer::TriggerNote(int note, int instrument, float velocity, float panning, bool glide,
                                                bool compensate) {
  return TriggerNoteOnChannel(note, instrument, -1, velocity, panning, glide, compensate);
}

void TPlayerTrackDirectSamplePlayer::StopAll() {
  if (!Columns()) {
    return;
  }
  for (int column = 0; column < kColumns; ++column) {
    Columns()[column].StopAll();
  }
}

bool TPlayerTrackDirectSamplePlayer::IsPlayingInstrument(int instrument) const {
  if (!Columns()) {
    return false;
  }
  for (int column = 0; column < kColumns; ++column) {
    if (Columns()[column].PlaysInstrument(instrument)) {
      return true;
    }
  }
  return false;
}

std::vector<TPlayerNoteColumn::TPlayPosition> TPlayerTrackDirectSamplePlayer::PlayPositions(int instrument, int sample,
                                                                                           bool mapToSliced) const {
  std::vector<TPlayerNoteColumn::TPlayPosition> positions;
  for (int column = 0; Columns() && column < kColumns; ++column) {
    Columns()[column].CollectPlayPositions(positions, instrument, sample, mapToSliced);
  }
  return positions;
}

int TPlayerTrackDirectSamplePlayer::ColumnInstrument(int column) const {
  return Columns() && Columns()[column].IsActive() ? Columns()[column].CurrentInstrument() : -1;
}

void TPlayerTrackDirectSamplePlayer::UpdateActivity(const TPlayerNoteColumn& column) {
  if (column.IsActive() != mIsActive) {
    mIsActive = false;
    for (int index = 0; Columns() && index < kColumns; ++index) {
      mIsActive = mIsActive || Columns()[index].IsActive();
    }
  }
  if (mpTrack->mHasActiveVoices != mIsActive) {
    mpTrack->mHasActiveVoices = false;
    bool active = mIsActive;
    for (int index = 0; index < mpTrack->NumberOfColumnPlayers(); ++index) {
      const TPlayerTrackNoteColumnPlayer* player = mpTrack->ColumnPlayer(index);
      active = active || (player && player->IsSounding());
    }
    mpTrack->mHasActiveVoices = active;
  }
}

bool TPlayerTrackDirectSamplePlayer::Render(TResampler& resampler, float* left, float* right, int frames,
                                            int frameOffset, float* voiceBuffer, float* scratchBuffer) {
  bool sound = false;
  for (int column = 0; Columns() && column < kColumns; ++column) {
    if (Columns()[column].IsActive()) {
      sound = Columns()[column].Render(resampler, left, right, frames, frameOffset, voiceBuffer, scratchBuffer) || sound;
    }
  }
  return sound;
}

void TPlayerTrackDirectSamplePlayer::OnInstrumentRemoved(int index) {
  for (int column = 0; Columns() && column < kColumns; ++column) {
    Columns()[column].OnInstrumentRemoved(index);
  }
}

void TPlayerTrackDirectSamplePlayer::OnInstrumentMoved(int from, int to) {
  for (int column = 0; Columns() && column < kColumns; ++column) {
    Columns()[column].OnInstrumentMoved(from, to);
  }
}

void TPlayerTrackDirectSamplePlayer::OnInstrumentsSwapped(int first, int second) {
  for (int column = 0; Columns() && column < kColumns; ++column) {
    Columns()[column].OnInstrumentsSwapped(first, second);
  }
}
