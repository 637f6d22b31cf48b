#pragma once

// TPlayerSongTime: the song time of the playing song, for the Audio role: it answers the song
// time algorithm's questions from the audio-side objects (global song data, sequence, pattern
// pool, tracks and the engine's tick time counter), so that the engine converts positions from
// exactly the data it plays. The playing song makes and owns one. It keeps nothing of its own:
// every answer is read when asked. The algorithm's caches take their memory from the heap.
//
// Audio thread (or while the audio thread is known not to change the audio-side objects).

#include "model/song/SongTimeAlgorithm.h"

class TPlayerSong;

class TPlayerSongTime : public TSongTimeAlgorithm {
public:
  explicit TPlayerSongTime(TPlayerSong* song);
  ~TPlayerSongTime() override;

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
  TPlayerSong* mpPlayerSong;
};
