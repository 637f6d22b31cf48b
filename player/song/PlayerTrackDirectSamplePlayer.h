#pragma once

// TPlayerTrackDirectSamplePlayer: plays the notes that reach a track without a pattern line
// (live and host input, the keyboards, remote control) on twelve note columns of its own,
// taken as one block from the song's note column pool on the first note.
//
// A note takes the active column holding the same instrument and note (the last such), else
// an inactive column (searched from the column used last), else the column whose note started
// earliest; a column still sounding stops first. Velocity and panning also travel as two hex
// characters: round(v × 127) up to 0x7F, round(p × 128) up to 0x80.
//
// Audio thread, except construction and destruction.

#include "base/core/Ptr.h"
#include "base/core/ReferenceCountable.h"
#include "player/common/RelaxedAtomic.h"
#include "player/voices/PlayerNoteColumn.h"
#include "player/voices/PlayerNoteColumnOwner.h"

#include <atomic>
#include <vector>

class TPlayerColumnPlayerTrack;
class TPlayerNoteColumnContext;
class TPlayerNoteColumnPool;
class TResampler;

class TPlayerTrackDirectSamplePlayer : public TReferenceCountable, public TPlayerNoteColumnOwner {
public:
  static constexpr int kColumns = 12;

  TPlayerTrackDirectSamplePlayer(TPlayerNoteColumnContext* song, TPlayerColumnPlayerTrack* track);
  ~TPlayerTrackDirectSamplePlayer() override;

  // Notes 0..119 (others are ignored); returns the column used, -1 for none.
  int TriggerNote(int note, int instrument, float velocity, float panning, bool glide, bool compensate);
  int TriggerNoteOnChannel(int note, int instrument, int sampleSelector, float velocity, float panning, bool glide,
                           bool compensate);
  void StopAll();
  bool IsPlayingInstrument(int instrument) const;
  std::vector<TPlayerNoteColumn::TPlayPosition> PlayPositions(int instrument, int sample, bool mapToSliced) const;
  // A column started or stopped sounding.
  void UpdateActivity(const TPlayerNoteColumn& column) override;

  bool IsActive() const { return mIsActive; }
  bool HasColumns() const { return mpColumns.LoadAcquire() != nullptr; }
  // Null before the first note.
  TPlayerNoteColumn* Column(int column) const {
    TPlayerNoteColumn* columns = mpColumns.LoadAcquire();
    return columns ? &columns[column] : nullptr;
  }
  // The instrument an active column sounds; -1 for an inactive one.
  int ColumnInstrument(int column) const;
  int LastColumn() const { return mLastColumn; }
  // Renders the active columns into the outputs (added); true when any produced sound.
  bool Render(TResampler& resampler, float* left, float* right, int frames, int frameOffset, float* voiceLeft,
              float* voiceRight, float* stretchLeft, float* stretchRight);
  void SetSampleRate(int rate) {}

  void OnInstrumentRemoved(int index);
  void OnInstrumentMoved(int from, int to);
  void OnInstrumentsSwapped(int first, int second);

private:
  void EnsureColumns();
  int ChooseColumn(int note, int instrument);

  bool mIsActive = false;
  int mLastColumn = 0;
  // Published once bound, for the playing-state queries of other threads.
  TRelaxedAtomic<TPlayerNoteColumn*> mpColumns{nullptr};
  // The pool the columns came from.
  TPtr<TPlayerNoteColumnPool> mpColumnPool;
  TPlayerNoteColumnContext* mpSong;
  TPlayerColumnPlayerTrack* mpTrack;
};
