#pragma once

// TPlayerSong: the playing song, the audio-side mirror of the song document that the engine
// plays: one player instrument per document instrument and two for the internal instruments,
// one player track per document track in document order, the audio copies of the global song
// data (TPlayerGlobalSongData), the record manager and the work the engine hands it per line, per tick and per piece
// of the event pass.
//
// This form mirrors the tracks and instruments the document has when it is built (it does not
// follow later list changes) and does nothing per line, tick or piece. Audio thread, except
// construction and destruction.

#include "base/core/Ptr.h"
#include "dsp/audio/AudioObject.h"

#include <vector>

class TKorvaneSong;
class TPlayerEngine;
class TPlayerGlobalSongData;
class TPlayerInstrument;
class TPlayerRecordManager;
class TPlayerTrack;

class TPlayerSong : public TAudioObject {
public:
  // The two internal instruments: the preview instrument -2 and the prehear instrument -1.
  static constexpr int kInternalInstrumentCount = 2;

  TPlayerSong(TPlayerEngine* engine, TKorvaneSong* song);
  ~TPlayerSong() override;

  TPlayerEngine& Engine() const { return *mpEngine; }
  TKorvaneSong& SongDocument() const { return *mpSongDocument; }
  TPlayerGlobalSongData& GlobalSongData() const { return *mpGlobalSongData; }

  int TrackCount() const { return static_cast<int>(mTracks.size()); }
  TPlayerTrack* Track(int index) const { return mTracks[index].Get(); }
  int InstrumentCount() const { return static_cast<int>(mInstruments.size()); }
  TPlayerInstrument* Instrument(int index) const { return mInstruments[index].Get(); }
  // Index 0 the preview instrument (-2), 1 the prehear instrument (-1).
  TPlayerInstrument* InternalInstrument(int index) const { return mInternalInstruments[index].Get(); }

  TPlayerRecordManager& RecordManager() const { return *mpRecordManager; }

  // The engine's per-line and per-tick work of the song, and its track device players over the
  // next `frames` samples of the event pass.
  void ProcessLine() {}
  void ProcessTick() {}
  void RunTrackDevicePlayers(int frames) {}

private:
  TPlayerEngine* mpEngine;
  TPtr<TKorvaneSong> mpSongDocument;
  TPtr<TPlayerGlobalSongData> mpGlobalSongData;
  std::vector<TPtr<TPlayerInstrument>> mInstruments;
  TPtr<TPlayerInstrument> mInternalInstruments[kInternalInstrumentCount];
  std::vector<TPtr<TPlayerTrack>> mTracks;
  TPtr<TPlayerRecordManager> mpRecordManager;
};
