#pragma once

// TPlayerInstrumentSongContext: what an instrument and its generators read of the playing song,
// which lives in the layer above them: besides the phrases' and the chains' view (and through it
// the voices'), the song's instruments (an alias plug-in reaches another instrument's generator),
// its tracks' device chains, the track an instrument outputs on, and what the song does for an
// instrument across its tracks: the tracks' plug-in device players and phrase players follow the
// instrument, the voices take its settings, a track stops. The playing song implements it
// (TPlayerSong derives from it), so the instrument holds a context pointer instead of the song's
// or a track's header; the song's players stay in the song.
//
//   TPlayerInstrumentSongContext& song = instrument.Song();
//   song.AddPluginDeviceEntries(instrument.Index(), device);   // every track can play it now
//   song.ShiftPhrasePlayers(instrument.Index(), at, 1);        // a phrase inserted at `at`
//
// Threads: Audio role, except where a call says otherwise (the plug-in device entries are set
// under the song's tracks lock from any thread). None of it is called per sample.

#include "player/phrases/PlayerPhraseSongContext.h"

class TAudioPluginInstrumentDspDevice;
class TCommand;
class TPlayerDspDeviceChain;
class TPlayerInstrumentParts;
class TPlayerTrack;

class TPlayerInstrumentSongContext : public TPlayerPhraseSongContext {
public:
  // The two internal instruments: the preview instrument -2 and the prehear instrument -1.
  static constexpr int kInternalInstrumentCount = 2;

  // ---- the song's instruments and tracks
  // The instruments in the song's list (the internal ones not counted).
  virtual int PlayerInstrumentCount() const = 0;
  // The player instrument of an index (-1 and -2 the internal ones) as its generators see it;
  // null outside the list. The song answers the instrument itself.
  virtual TPlayerInstrumentParts* ResolveInstrument(int instrument) const = 0;
  // The tracks in the song's list.
  virtual int PlayerTrackCount() const = 0;
  // The master track's index; -1 without one.
  virtual int MasterTrackIndex() const = 0;
  // The device chain of a track; null outside the list or before the track has one.
  virtual TPlayerDspDeviceChain* TrackDeviceChain(int track) const = 0;
  // The track an instrument's output routing (-1: none, else a track index among the sequencer
  // and group tracks) plays on: that track, else the master track (null without one).
  virtual TPlayerTrack* InstrumentOutputTrack(int routing) const = 0;
  // The command runs at the frame offset in the track's own scheduler.
  virtual void ScheduleOnTrack(TPlayerTrack& track, TCommand* command, int frames) = 0;
  // Returns once no track is inside its processing (the song's tracks lock taken and released).
  virtual void AwaitTrackProcessing() = 0;

  // ---- the tracks' plug-in device players (any thread, under the song's tracks lock)
  // Every track's player can play the instrument's plug-in device, or the alias device it
  // reaches; or forgets the instrument.
  virtual void AddPluginDeviceEntries(int instrument, TAudioPluginInstrumentDspDevice* device) = 0;
  virtual void AddPluginAliasEntries(int instrument) = 0;
  virtual void RemovePluginDeviceEntries(int instrument) = 0;

  // ---- the phrase players of the tracks' note columns that play a phrase of the instrument,
  // while its phrase list changes
  // Those playing the phrase fall silent.
  virtual void StopPhrasePlayers(int instrument, int phrase) = 0;
  // Those playing a phrase at `from` or later play it at its index moved by `delta`.
  virtual void ShiftPhrasePlayers(int instrument, int from, int delta) = 0;
  // Those playing one of the two phrases play the other's index.
  virtual void SwapPhrasePlayers(int instrument, int first, int second) = 0;

  // ---- what an instrument's generators ask of the song
  // The voices of the instrument take its current settings; with `pitchChanged` they also
  // recompute pitch and loop.
  virtual void RefreshInstrumentVoices(int instrument, bool pitchChanged) = 0;
  // The track's phrases, MIDI and plug-in notes and voices stop (the delay in 1/256 line;
  // `compensate` adds the latency compensation).
  virtual void StopTrack(int track, int delay, bool compensate) = 0;
  // Every track's MIDI device player releases all notes; or rebuilds its entries.
  virtual void ReleaseAllMidiGeneratorNotes() = 0;
  virtual void RebuildMidiDevicePlayers() = 0;

protected:
  TPlayerInstrumentSongContext() = default;
  TPlayerInstrumentSongContext(const TPlayerInstrumentSongContext&) = default;
  TPlayerInstrumentSongContext& operator=(const TPlayerInstrumentSongContext&) = default;
  // Never deleted through the context: its implementer owns itself.
  ~TPlayerInstrumentSongContext() = default;
};
