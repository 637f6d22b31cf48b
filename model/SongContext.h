#pragma once

// TSongContext: what the song's parts below it ask of the song that holds them: the selected
// instrument and track, the song-wide settings, forgetting the MIDI mappings of a device that goes
// away, and the song's pattern pool. The song (TKorvaneSong) implements it; a part finds it through its document root, so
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

class TDocumentNode;
class TFilterDevice;
class TGlobalSongData;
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
