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
class TDspDevice;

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
  // The tracks' line and tick processing while playing.
  void ProcessTrackLines() {}
  void ProcessTrackTicks() {}

  // What the song's players learn of the engine's clock.
  void SetEffectiveTempo(float bpm) {}
  void SetLinesPerBeatAndTicksPerLine(int linesPerBeat, int ticksPerLine) {}
  void SetBeatsPerBar(int beatsPerBar) {}
  void StartPlayback(double beats) {}
  void OnPositionJumped(double beats) {}
  void OnPlaybackStopped() {}

  // A sample played directly on a track's note column: the metronome's click. This form only
  // keeps the last one and counts them.
  struct TDirectSampleTrigger {
    int mInstrument = 0;
    int mSample = 0;
    int mTrack = -1;
    int mColumn = 0;
    int mNote = 0;
    float mVolume = 0.0f;
    float mPanning = 0.0f;
  };
  void TriggerDirectSample(const TDirectSampleTrigger& trigger) {
    mLastDirectSampleTrigger = trigger;
    ++mDirectSampleTriggerCount;
  }
  const TDirectSampleTrigger& LastDirectSampleTrigger() const { return mLastDirectSampleTrigger; }
  int DirectSampleTriggerCount() const { return mDirectSampleTriggerCount; }
  // The master track's index; -1 without one.
  int MasterTrackIndex() const;

  // What a track's device chain tells the song of a device it took in or let go: the song
  // watches the device's send-targets, modulation-targets and latency observables for the
  // engine. This form watches nothing yet.
  void AttachDeviceNotifiers(TDspDevice* device) {}
  void DetachDeviceNotifiers(TDspDevice* device) {}
  // The track's automation envelopes in every pattern follow the devices of its chain: those
  // addressing a device at `first` or later move by `delta`; a swap exchanges the two indices.
  // This form holds no audio-side automation yet.
  void MoveTrackAutomationDeviceIndices(TPlayerTrack* track, int first, int delta) {}
  void SwapTrackAutomationDeviceIndices(TPlayerTrack* track, int first, int second) {}

private:
  TPlayerEngine* mpEngine;
  TPtr<TKorvaneSong> mpSongDocument;
  TPtr<TPlayerGlobalSongData> mpGlobalSongData;
  std::vector<TPtr<TPlayerInstrument>> mInstruments;
  TPtr<TPlayerInstrument> mInternalInstruments[kInternalInstrumentCount];
  std::vector<TPtr<TPlayerTrack>> mTracks;
  TPtr<TPlayerRecordManager> mpRecordManager;
  TDirectSampleTrigger mLastDirectSampleTrigger;
  int mDirectSampleTriggerCount = 0;
};
