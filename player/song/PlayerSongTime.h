#pragma once

// TPlayerSongTime: the song time of the playing song, for the Audio role: it answers the song
// time algorithm's questions from the audio-side objects (global song data, sequence, pattern
// pool, tracks and the engine's tick time counter), so that the engine converts positions from
// exactly the data it plays. The playing song makes and owns one, and answers what it reads of
// the song through TPlayerSongTimeContext. It keeps nothing of its own: every answer is read when
// asked. The algorithm's caches take their memory from the heap.
//
// Audio thread (or while the audio thread is known not to change the audio-side objects).

#include "model/song/SongTimeAlgorithm.h"
#include "player/song/PlayerPatternSongContext.h"

class TFilterDevice;
class TKorvaneSong;
class TPlayerGlobalSongData;
class TPlayerPatternPool;
class TPlayerPatternSequence;

// What the song time reads of the playing song: its engine, tracks and their columns (as the
// pattern side reads them), the audio copies of the global song data, the pattern pool and
// sequence, and the device that carries the song's global parameters. The playing song
// implements it, so that the song time holds no song or track header.
class TPlayerSongTimeContext {
public:
  virtual TPlayerSongEngine& SongEngine() const = 0;
  virtual int PlayerTrackCount() const = 0;
  // -1 without a master track.
  virtual int MasterTrackIndex() const = 0;
  virtual TPlayerTrackColumnLayout TrackColumnLayout(int track) const = 0;
  virtual const TPlayerGlobalSongData& TimingSongData() const = 0;
  virtual const TPlayerPatternPool& TimingPatternPool() const = 0;
  virtual const TPlayerPatternSequence& TimingPatternSequence() const = 0;
  // The master track's first device: its chain's, or before the master has its chain the mixer
  // its document holds; null without a master track.
  virtual TFilterDevice* MasterParameterDevice() const = 0;

protected:
  TPlayerSongTimeContext() = default;
  TPlayerSongTimeContext(const TPlayerSongTimeContext&) = default;
  TPlayerSongTimeContext& operator=(const TPlayerSongTimeContext&) = default;
  // Never deleted through the context: its implementer owns itself.
  ~TPlayerSongTimeContext() = default;
};

class TPlayerSongTime : public TSongTimeAlgorithm {
public:
  TPlayerSongTime(TPlayerSongTimeContext* song, TKorvaneSong* document);

  bool IsTickBasedTiming() const override;
  double LinesPerBeatForTicks(int ticks) const override;
  bool DefaultGrooveActive() const override;
  double GrooveFactor(int line, int linesPerBeat) const override;
  int SequenceLength() const override;
  // 0 for an empty sequence.
  int HighestPatternIndex() const override;
  const std::vector<int>& UsedPatternIndices() const override;
  int PatternAtSequencePos(int sequenceIndex) const override;
  // The song's track count for a pattern outside the pool.
  int TrackCount(int pattern) const override;
  const TPatternTrackAutomationCache* AutomationCache(int pattern, int track) const override;
  // 64 for a pattern outside the pool.
  int NumberOfLines(int pattern) const override;
  int VisibleEffectColumns(int track) const override;
  TCharacterPair EffectNumberAt(int pattern, int track, int line, int column) const override;
  uint8_t EffectAmountAt(int pattern, int track, int line, int column) const override;
  TFilterDevice* GlobalParameterDevice() const override;
  int MasterTrackIndex() const override;

private:
  TPlayerSongTimeContext* mpPlayerSong;
};
