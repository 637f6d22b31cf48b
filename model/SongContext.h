#pragma once

// TSongContext: what the song's parts below it ask of the song that holds them: the selected
// instrument and track, the song-wide settings, forgetting the MIDI mappings of a device that goes
// away, the song's pattern pool, its instruments, the names and effect devices of its tracks, and
// the temporary files that back samples edited in memory. The song (TKorvaneSong) implements it; a part finds it through its document root, so
// the phrases, samples, device chains and devices read and steer the song's selection without
// depending on the song's folder.
//
// TSongInstrumentSelectionScope selects an instrument for the duration of a preset load or save
// (the file handlers act on the selected instrument) and selects the previous one again after.
//
// Everything here runs on the GUI thread.
//
//   if (TSongContext* song = OwningSongContext(*this)) {
//     const TSongInstrumentSelectionScope selection(*song, InstrumentIndex());
//     ...
//   }

#include "base/text/String.h"

class TDocumentNode;
class TFilterDevice;
class TGlobalSongData;
class TKorvaneInstrument;
class TPatternPool;

class TSongContext {
public:
  // The same index changes nothing; see TKorvaneSong for what a change notifies.
  virtual int SelectedInstrumentIndex() const = 0;
  virtual void SetSelectedInstrumentIndex(int index) = 0;
  virtual int SelectedTrackIndex() const = 0;
  virtual void SetSelectedTrackIndex(int index) = 0;
  virtual TGlobalSongData& GlobalSongData() const = 0;
  // Drops the MIDI mappings whose targets are the device's parameters.
  virtual void ForgetMidiMappingsOf(TFilterDevice& device) const = 0;
  // The song's patterns, for the parts above the pattern folder that edit their references;
  // null while the song is being torn down.
  virtual TPatternPool* FindPatternPool() const = 0;

  // The song's instruments, for the parts that reach a sibling instrument (a plug-in alias, a
  // device that plays or automates another instrument).
  virtual int InstrumentCount() const = 0;
  virtual TKorvaneInstrument* InstrumentAt(int index) const = 0;

  // The sequencer tracks (without the send and master tracks) and every track's name.
  virtual int GetSequencerTrackCount() const = 0;
  virtual TString TrackName(int trackIndex) const = 0;
  // The device at the index in the track's effect chain (any track, send and master tracks
  // included); null where either index is out of range.
  virtual TFilterDevice* TrackDeviceAt(int trackIndex, int deviceIndex) const = 0;
  // Whether a sample effects chain routes to the song's tracks rather than to the audio device's
  // outputs.
  virtual bool RoutesSampleChainsToTracks() const = 0;

  // A new file beside the song that backs a sample edited in memory (the suffix picks its
  // format), and giving one back once no sample refers to it.
  virtual TString NewTempSampleRefPath(const TString& suffix) = 0;
  virtual void ReleaseTempSampleRef(const TString& path) = 0;

protected:
  TSongContext() = default;
  virtual ~TSongContext() = default;
  TSongContext(const TSongContext&) = delete;
  TSongContext& operator=(const TSongContext&) = delete;
};

// The song the node hangs from; null for a node outside a song (a clipboard copy, a preset
// document).
TSongContext* OwningSongContext(const TDocumentNode& node);

class TSongInstrumentSelectionScope {
public:
  TSongInstrumentSelectionScope(TSongContext& song, int instrumentIndex)
      : mSong(song), mPreviousInstrument(song.SelectedInstrumentIndex()) {
    song.SetSelectedInstrumentIndex(instrumentIndex);
  }
  ~TSongInstrumentSelectionScope() { mSong.SetSelectedInstrumentIndex(mPreviousInstrument); }
  TSongInstrumentSelectionScope(const TSongInstrumentSelectionScope&) = delete;
  TSongInstrumentSelectionScope& operator=(const TSongInstrumentSelectionScope&) = delete;

private:
  TSongContext& mSong;
  int mPreviousInstrument;
};
