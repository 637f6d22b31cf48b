#pragma once

// TPlayerNoteColumn: one note column of sample voices: the notes that reach it from a pattern
// line, a phrase, live input or the host decide which voices sound. Columns are made twelve at
// a time in blocks of the song's note column pool and bound to their owner when first used.
//
// This form keeps the note state a column's owner asks about: whether it is active (a note
// started and not stopped), the current note and instrument, the engine clock at the last
// note-on and the values of the last trigger; it starts no voices and renders nothing, so it
// has no play positions. A note-off, stop, cut or kill ends the note at once and is counted.
// Audio thread; the playing-state queries of other threads read activity, note, instrument,
// velocity and the sample played directly, which are therefore relaxed atomics.

#include "player/engine/RelaxedAtomic.h"

#include <cstdint>
#include <vector>

class TPlayerSong;
class TPlayerTrack;
class TPlayerTrackDirectSamplePlayer;
class TResampler;

class TPlayerNoteColumn {
public:
  struct TPlayPosition {
    double mPosition = 0.0;
    float mBalance = 0.0f;
  };

  TPlayerNoteColumn() = default;
  virtual ~TPlayerNoteColumn() = default;
  TPlayerNoteColumn(const TPlayerNoteColumn&) = delete;
  TPlayerNoteColumn& operator=(const TPlayerNoteColumn&) = delete;

  // A direct sample player's column: its owner and its index; no phrase player.
  void BindToDirectSamplePlayer(TPlayerSong* song, TPlayerTrack* track, TPlayerTrackDirectSamplePlayer* owner,
                                int column);
  int ColumnIndex() const { return mColumnIndex; }
  TPlayerTrackDirectSamplePlayer* DirectSamplePlayer() const { return mpDirectSamplePlayer; }

  // A note on the instrument's samples (the sample selector -1: the keyzones decide). `stamp`
  // is the engine's sample clock, kept as the last trigger time.
  void TriggerSampleNote(int note, int instrument, int sampleSelector, float velocity, uint16_t volumeCharacters,
                         float panning, uint16_t panningCharacters, int sampleOffset, bool glide, bool compensate,
                         int64_t stamp);
  // One sample of the instrument played directly, whatever the keyzones say (previews).
  void TriggerSamplePreview(int note, int instrument, int sample, float velocity, float panning, int sampleStart,
                            bool firstFlag, bool secondFlag, int delay, bool compensate, int64_t stamp);
  // Stops the notes (note -1: all) at once; StopAll also drops what is scheduled.
  void NoteStop(int note, int delay, bool compensate);
  void StopAll();
  // Releases the notes (note -1: all); CutNotes fades them out quickly, KillNotes frees them.
  void ReleaseNotes(int note, int delay, bool compensate);
  void CutNotes(int note, int delay, bool compensate);
  void KillNotes(int note, int delay, bool compensate);

  bool IsActive() const { return mActive; }
  int CurrentNote() const { return mCurrentNote; }
  int CurrentInstrument() const { return mCurrentInstrument; }
  int64_t LastTriggerTime() const { return mLastTriggerTime; }
  // What the last trigger asked for.
  int LastSampleSelector() const { return mLastSampleSelector; }
  float LastVelocity() const { return mLastVelocity; }
  uint16_t LastVolumeCharacters() const { return mLastVolumeCharacters; }
  float LastPanning() const { return mLastPanning; }
  uint16_t LastPanningCharacters() const { return mLastPanningCharacters; }
  int StopCount() const { return mStopCount; }
  int ReleaseCount() const { return mReleaseCount; }
  int CutCount() const { return mCutCount; }
  int KillCount() const { return mKillCount; }
  // A voice sounds or work is pending.
  bool HasActiveVoice() const { return mActive; }
  // Whether a voice sounds the instrument.
  bool PlaysInstrument(int instrument) const { return mActive && mCurrentInstrument == instrument; }
  // Whether a voice sounds the sample of the instrument: in this form only a sample played
  // directly (by selector or preview) is known.
  bool PlaysSample(int instrument, int sample) const {
    return PlaysInstrument(instrument) && sample >= 0 && mLastSampleSelector == sample;
  }
  // Appends the play positions of the voices of the instrument's sample.
  void CollectPlayPositions(std::vector<TPlayPosition>& positions, int instrument, int sample, bool mapToSliced) const {}
  bool Render(TResampler& resampler, float* left, float* right, int frames, int frameOffset, float* voiceBuffer,
              float* scratchBuffer) {
    return false;
  }

  // A voice started, stopped or changed between having and not having pending commands: the
  // column recomputes whether it is active.
  virtual void UpdateActivity() {}

  void OnInstrumentRemoved(int index);
  void OnInstrumentMoved(int from, int to);
  void OnInstrumentsSwapped(int first, int second);

private:
  void SetActive(bool active);

  TPlayerSong* mpSong = nullptr;
  TPlayerTrack* mpTrack = nullptr;
  TPlayerTrackDirectSamplePlayer* mpDirectSamplePlayer = nullptr;
  int mColumnIndex = 0;
  TRelaxedAtomic<bool> mActive{false};
  TRelaxedAtomic<int> mCurrentNote{48};
  TRelaxedAtomic<int> mCurrentInstrument{-1};
  int64_t mLastTriggerTime = 0;
  TRelaxedAtomic<int> mLastSampleSelector{-1};
  TRelaxedAtomic<float> mLastVelocity{0.0f};
  uint16_t mLastVolumeCharacters = 0;
  float mLastPanning = 0.0f;
  uint16_t mLastPanningCharacters = 0;
  int mStopCount = 0;
  int mReleaseCount = 0;
  int mCutCount = 0;
  int mKillCount = 0;
};
