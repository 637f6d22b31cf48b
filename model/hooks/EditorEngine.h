#pragma once

// The player engine as the editors see it: seven narrow interfaces, one per thing the views and
// the file handler use it for. The engine (player/engine/PlayerEngine.h) implements them all;
// an editor part is handed a door (model/hooks/Door.h) to the one it uses, which the shell
// opens to the engine registered in the song model's engine slot (TPlayerEngineHook), and
// never while that engine is being set up.
//
//   TEngineTiming            the timing the editors draw, snap and guess with; the tempo box
//   TEnginePlayPositions     where the playing song plays what an editor shows
//   TEnginePreviewNotes      the browser's prehear and the sample editor's preview notes
//   TEnginePhrasePreview     the phrase editor's audition
//   TEngineModulationCurves  the modulation page's curve preview
//   TEngineLoad              the processing load meter
//   TEngineTuning            the keys the connected microtuning master maps
//
// Every call happens on the GUI thread, except where a group names the Audio role. The answers
// named "without a playing song" are the engine's while it has none; without an engine the door
// opens to nothing and the editor acts on its own.

#include "base/core/Ptr.h"
#include "base/threads/Command.h"

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class TDspLoadMeter;
class TSampleModulationDevice;
class TInstrumentPhrasePreviewStartCounter;

// A question the Audio role answers later, on the GUI role, through the completion it was made
// with. Cancelling stops it at its next run, and a cancelled query completes never; one the
// Audio role cannot run completes as dropped. The player's query commands implement it.
class TPlayerQuery : public TCommand {
public:
  // Any thread.
  virtual void Cancel() = 0;
  virtual bool IsCancelled() const = 0;
};

// The engine's timing: its sample rate, the tempo and lines per beat it plays at, the block loop
// the phrase editor's block follows, and the tempo an editor asks for (any thread).
class TEngineTiming {
public:
  virtual ~TEngineTiming() = default;

  virtual double SampleRate() const = 0;
  virtual float CurrentTempo() const = 0;
  virtual int CurrentLinesPerBeat() const = 0;
  // The looped block spans the pattern's lines divided by this, at least one line.
  virtual int BlockLoopCoefficient() const = 0;
  // The timing the editors draw and snap with: lines per beat and tempo of the engine, and
  // while a song plays its samples per line and the player's sample rate.
  struct TEditorTiming {
    int mLinesPerBeat = 4;
    float mBeatsPerMinute = 120.0f;
    bool mHasPlayingSong = false;
    double mSamplesPerLine = 0.0;
    int mSampleRate = 0;
  };
  virtual TEditorTiming EditorTiming() const { return {}; }
  // The tempo asked for by an editor (the phrase map's tempo box), applied by the Audio role.
  virtual void RequestTempo(float nominalBpm, float effectiveBpm) {}
};

// What the editors' views read of the playing song (empty, false or nothing without a playing
// song). They never hold the player's objects: what they show comes from these answers, taken
// once per update pass or timer tick.
class TEnginePlayPositions {
public:
  virtual ~TEnginePlayPositions() = default;

  struct TPlayingNote {
    int mNote = -1;
    int mVelocity = -1;
    bool operator==(const TPlayingNote&) const = default;
  };
  // Per column of every track: the column's note, its voices' note, then its plug-in and MIDI
  // slot, each with note and velocity.
  virtual void PlayingNotesOfInstrument(int instrument, std::vector<TPlayingNote>& notes) const {
    notes.clear();
  }
  // Which of the instrument's samples sound (the list kept at its size); false without a song.
  virtual bool PlayingSamplesOfInstrument(int instrument, std::vector<bool>& sounding) const { return false; }
  // The lines at which the phrase plays, on every track that plays phrases.
  virtual void PhrasePlayPositions(int instrument, int phrase, std::vector<int32_t>& lines) const {
    lines.clear();
  }
  // The sample positions into the phrase's script at which the phrase plays as a script, on
  // every track that plays phrases.
  virtual void PhraseScriptPlayPositions(int instrument, int phrase, std::vector<int64_t>& positions) const {
    positions.clear();
  }
  // (phrase index, line) of every note column that plays one of the instrument's phrases.
  virtual void InstrumentPhrasePlayPositions(int instrument,
                                             std::vector<std::pair<int, int32_t>>& positions) const {
    positions.clear();
  }
  // The sample's voices as (frame, channel): channel 0 for a voice that plays only the left
  // channel, 1 only the right, anything else both.
  struct TSamplePlayPosition {
    int32_t mFrame = 0;
    float mChannel = 0.5f;
    bool operator==(const TSamplePlayPosition&) const = default;
  };
  virtual void SamplePlayPositions(int instrument, int sample,
                                   std::vector<TSamplePlayPosition>& positions) const {
    positions.clear();
  }
  // The play positions of the track's held and released voices of those samples of the
  // instrument (the modulation preview follows the samples of one set).
  struct TModulationGraphPositions {
    std::vector<double> mHeld;
    std::vector<double> mReleased;
  };
  virtual TModulationGraphPositions ModulationGraphPlayPositions(int track, int instrument,
                                                                 const std::vector<int>& samples) const {
    return {};
  }
  // The positions of the envelope device in every voice that runs it, on any track, in the
  // envelope's time units. Read without a lock: the voices show their positions on a board that
  // they rewrite every modulation tick.
  virtual void EnvelopePlayPositions(const TSampleModulationDevice* device,
                                     std::vector<float>& positions) const {
    positions.clear();
  }
};

// The notes the editors play on the playing song's note columns: the file handler's prehear and
// instrument preview notes and the sample editor's preview, from the commands these editors post
// to the Audio role (an engine without a playing song plays no such note). The track counts, the
// selected track and IsNotePlaying answer on any thread.
class TEnginePreviewNotes {
public:
  virtual ~TEnginePreviewNotes() = default;

  virtual bool IsPlaying() const = 0;
  virtual double SampleRate() const = 0;
  // The sample offset of the next beat (quantisation 2) or bar (3) from the current block; 0
  // or less when there is none.
  virtual int64_t QuantisedStartOffset(int quantisation) const { return 0; }
  // Queues the command in the engine's scheduler at the sample offset from the current block;
  // the engine holds a reference until it ran it or let it go.
  virtual void SubmitCommandAtOffset(TCommand* command, int64_t sampleOffset) {}
  // The playing song's tracks: the sequencer tracks (before the master) and all of them, the
  // selected one, and the note column that live input plays on a track.
  virtual int PlayingSequencerTrackCount() const { return 0; }
  virtual int PlayingTrackCount() const { return 0; }
  virtual int PlayingSelectedTrackIndex() const { return 0; }
  virtual int LiveInputNoteColumn(int trackIndex) const { return 0; }
  // Starts a note on the track's note column: of one sample of the instrument, or (sample
  // index -1) of the whole instrument; volume 0..1, panning 0..1 with 0.5 the centre.
  virtual void TriggerSampleNote(int instrumentIndex, int sampleIndex, int trackIndex, int noteColumn,
                                 int note, float volume, float panning) {}
  // Stops the note on the track's note column.
  virtual void StopNote(int trackIndex, int noteColumn) {}
  // Whether a note still sounds on the track's note column.
  virtual bool IsNotePlaying(int trackIndex, int noteColumn) const { return false; }

  // ---- the sample editor's preview
  // What timing a sample of the playing song has.
  struct TPlayingSampleInfo {
    int64_t mFrames = 0;
    bool mLooped = false;
    bool mBeatSynced = false;
    int mBeatSyncLines = 0;
    int mFinetune = 0;
    int mTranspose = 0;
    double mSampleRate = 44100.0;
  };
  // False when the playing song has no such instrument (-2 and -1: its two internal ones) or
  // sample.
  virtual bool PlayingSampleInfo(int instrumentIndex, int sampleIndex, TPlayingSampleInfo& info) const {
    return false;
  }
  // The engine samples one pattern line lasts now.
  virtual double PlayingSamplesPerLine() const { return 0.0; }
  // The note column that holds the pattern editor's cursor on the track.
  virtual int PatternEditCursorColumn(int trackIndex) const { return 0; }
  // Plays one sample from the start frame on the track's note column, at once or queued when
  // the column's engine offset for the note is positive.
  virtual void TriggerSamplePreview(int instrumentIndex, int sampleIndex, int trackIndex, int noteColumn,
                                    int note, float volume, float panning, int startFrame, bool noLoop,
                                    bool raw) {}
  // The note column's notes fade out (cut) or end at once (kill).
  virtual void CutNotes(int trackIndex, int noteColumn) {}
  virtual void KillNotes(int trackIndex, int noteColumn) {}
};

// The phrase editor's audition (posted to the Audio role, which plays the phrase on the playing
// song's selected sequencer track as if a note had triggered it there). A start line of 0 or
// less plays from the phrase's own start; a quantisation (1 line, 2 beat, 3 bar) waits for that
// point while the song plays.
class TEnginePhrasePreview {
public:
  virtual ~TEnginePhrasePreview() = default;

  // Plays the phrase, or stops the preview while it plays.
  virtual void PlayStopPhrasePreview(int instrument, int phrase, int note, int startLine, int quantisation) {}
  // (Re)starts the phrase; the counter counts the start from now until it ran or was dropped.
  virtual void StartPhrasePreview(const TPtr<TInstrumentPhrasePreviewStartCounter>& pending, int instrument,
                                  int phrase, int note, int startLine, int quantisation) {}
  virtual void StopPhrasePreview() {}
  // Whether the preview plays now.
  virtual bool IsPhrasePreviewPlaying() const { return false; }
};

// The modulation page's curve preview: the selected set's curve, computed by the Audio role in
// portions and completed on the GUI role. Null without a playing song (nothing is posted then).
class TEngineModulationCurves {
public:
  virtual ~TEngineModulationCurves() = default;

  struct TModulationCurve {
    // As many as were asked for; with a long axis only the first tenth is the curve.
    std::vector<float> mValues;
    bool mLongAxis = false;
    // The start failed (no such instrument or set): the values are all 0.
    bool mFailed = false;
    // The Audio role could not run the query; the values are as made.
    bool mDropped = false;
  };
  using TModulationCurveCompletion = std::function<void(const TModulationCurve& curve)>;
  virtual TPtr<TPlayerQuery> PostModulationCurveQuery(int instrument, int set, int target, int points,
                                                      TModulationCurveCompletion completion) {
    return nullptr;
  }
};

class TEngineLoad {
public:
  virtual ~TEngineLoad() = default;

  // The engine's processing load history, which the audio side writes as relaxed atomics.
  virtual const TDspLoadMeter* LoadMeter() const { return nullptr; }
};

class TEngineTuning {
public:
  virtual ~TEngineTuning() = default;

  // The keys from first to last that the connected microtuning master maps, all of them when it
  // leaves none out; false, and no keys, while no master is connected (the player loads the
  // client library).
  virtual bool TuningMasterMappedKeys(int first, int last, std::vector<int>& keys) const {
    keys.clear();
    return false;
  }
};

// All seven at once: what an engine derives from that serves every editor (the player's, a test's
// stand-in for it). The doors still open one interface each.
class TEditorEngine : public TEngineTiming,
                      public TEnginePlayPositions,
                      public TEnginePreviewNotes,
                      public TEnginePhrasePreview,
                      public TEngineModulationCurves,
                      public TEngineLoad,
                      public TEngineTuning {};
