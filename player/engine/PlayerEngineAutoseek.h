#pragma once

// TPlayerEngineAutoseek: after playback starts or jumps inside a song, makes the notes that
// would still be sounding at the new position sound as if playback had run all along, when
// their samples (or phrases) have autoseek on. For each track it searches backwards for those
// notes, replays the lines from there up to the target in a silent fast-forward (the track
// plays the lines' notes, the voices advance without output by the samples of each line, at
// the song's tempo and shuffle), so that they continue at the right offset when real playback
// begins. Only songs with lines-per-beat timing are sought; speed-timed songs never are.
//
// The search of one note column ends at a note-off, at a note that does not seek (no autoseek,
// no sample data, an instrument outside the song) and at a note that does; a glide note ("0G")
// leaves the column open so that the note it glides from is found. The search of a track ends
// at a sequence slot in which the track is muted. A note on the target line itself is played
// by the engine, not sought. When a pattern of the song holds timing content on the master
// side, the replay follows it: in a pattern whose master track automates the tempo, lines per
// beat or ticks per line, the envelopes' values at each line reach the engine and the replay's
// timing; in others breaks ("ZB") and line delays ("ZD") of any track move the replay as they
// move playback. Afterwards the engine's timing returns to what it was. A flagged automation
// state is applied (the engine's line-global processing) before anything is sought.
//
// Threads: requests come from the engine on the audio thread; a seek runs wholly inside one
// call on the audio thread with mSeeking raised, and allocates nothing.

#include "dsp/audio/AudioObject.h"

#include <cstdint>

class TPlayerEngine;
class TPlayerPatternLine;
class TPlayerPatternTrack;
class TPlayerSong;
class TPlayerTrack;
class TPlayerTrackNoteColumnPlayer;
class TTickTimeCounter;

class TPlayerEngineAutoseek : public TAudioObject {
public:
  explicit TPlayerEngineAutoseek(TPlayerEngine* engine) : mpEngine(engine) {}

  // The song position moved: seek at the next line start.
  void RequestSeek() {
    mPending = true;
    mOnlySilentColumns = false;
  }
  // A track's state changed: seek at the next line start, skipping the columns that sound
  // now, unless a full seek is already pending.
  void RequestSeekOfSilentColumns() {
    if (!mPending) {
      mOnlySilentColumns = true;
    }
    mPending = true;
  }
  void ClearRequest() {
    mPending = false;
    mOnlySilentColumns = false;
  }
  bool IsRequested() const { return mPending; }
  bool SeeksOnlySilentColumns() const { return mOnlySilentColumns; }
  // True while a seek replays the lines before its target.
  bool IsReplaying() const { return mSeeking; }
  // The track being sought; null outside a seek.
  TPlayerTrack* CurrentTrack() const { return mpCurrentTrack; }

  // At every line start while playing: the pending seek towards (sequencePosition, line).
  void AutoseekSong(int sequencePosition, int line);
  void RunAtLine(int sequencePosition, int line) { AutoseekSong(sequencePosition, line); }

  // Where the seek of one track starts: the earliest and the latest note found, as sequence
  // position and line; found false when nothing is to be sought.
  struct TSeekStart {
    bool mFound = false;
    int mEarliestPosition = 0;
    int mEarliestLine = 0;
    int mLatestPosition = 0;
    int mLatestLine = 0;
  };
  TSeekStart FindSeekStart(const TPlayerTrack& track, int sequencePosition, int line, bool onlySilentColumns) const;

  // A phrase that starts at `line`, not its first in its direction, sounds as if it had
  // played from its first line: the notes before it that would still sound (autoseek samples
  // of the phrase's instrument) are found walking back from the line before, replayed through
  // the player's line and tick processing at the phrase's lines per beat (no shuffle), and
  // their voices advance without output by those lines and then by `samples` more. Only under
  // lines-per-beat timing; raises the replaying flag for the duration.
  void AutoseekPhrase(TPlayerTrackNoteColumnPlayer& player, int line, double samples, bool backwards);

private:
  // What times the replay in the pattern of a sequence position: nothing, the master's
  // envelopes of the timing parameters, or breaks and delays in the effect columns.
  enum class TMasterTiming { kNone, kAutomation, kCommands };
  TMasterTiming MasterTimingAt(int sequencePosition) const;
  bool SongHasMasterTiming() const;
  // The master's timing envelopes at the line reach the engine (pending samples flushed first);
  // the counter then takes the engine's timing.
  void ApplyMasterAutomation(TPlayerTrack& track, int sequencePosition, int line, TTickTimeCounter& counter);
  // Replays the track from its seek start up to the target; with masterTiming the patterns'
  // timing content moves the replay.
  void ReplayTrack(TPlayerTrack& track, const TSeekStart& start, int sequencePosition, int line,
                   TTickTimeCounter& counter, bool masterTiming);
  // The voices of the track advance by `samples` without output; true while any still plays.
  bool AdvanceTrackVoices(TPlayerTrack& track, int64_t samples);
  void FlushPendingSamples(TPlayerTrack& track);
  bool IsNoteAutoseekable(const TPlayerPatternTrack& source, int line, int column) const;
  // A note of a phrase line (as the player hands it) plays an autoseek sample of the phrase's
  // instrument.
  bool IsPhraseNoteAutoseekable(const TPlayerTrackNoteColumnPlayer& player, const TPlayerPatternLine& line,
                                int column) const;

  bool mPending = false;
  bool mOnlySilentColumns = false;
  bool mSeeking = false;
  int64_t mPendingSamples = 0;
  TPlayerTrack* mpCurrentTrack = nullptr;
  TPlayerEngine* mpEngine;
};
