#pragma once

// TSongTime: the song time of the song document, for the GUI role: the views and the engine's
// GUI-side conversions use it. It answers the data source from the song, keeps its caches on
// the heap, and follows the sequence, the pool, the song's tracks and every line change; a line
// edited on another role marks the caches dirty through a posted command.

#include "model/song/SongTimeAlgorithm.h"

class TPattern;
class TPatternTrack;
class TSequencerTrack;

class TSongTime : public TSongTimeAlgorithm {
public:
  TSongTime(TSongPartsContext* song, EThreadRole role);
  ~TSongTime() override;

  bool IsTickBasedTiming() const override;
  double LinesPerBeatForTicks(int ticks) const override;
  bool DefaultGrooveActive() const override { return false; }
  double GrooveFactor(int line, int speed) const override { return 1.0; }
  int SequenceLength() const override;
  int HighestPatternIndex() const override;
  const std::vector<int>& UsedPatternIndices() const override;
  int PatternAtSequencePos(int sequenceIndex) const override;
  int TrackCount(int pattern) const override;
  const TPatternTrackAutomationCache* AutomationCache(int pattern, int track) const override;
  int NumberOfLines(int pattern) const override;
  int VisibleEffectColumns(int track) const override;
  TCharacterPair EffectNumberAt(int pattern, int track, int line, int column) const override;
  uint8_t EffectAmountAt(int pattern, int track, int line, int column) const override;
  TFilterDevice* GlobalParameterDevice() const override;
  int MasterTrackIndex() const override;

  // The last entry at the end of its played lines.
  TSongPosition EndPosition();

private:
  static void OnLineChanged(void* songTime, TPattern* pattern, TPatternTrack* track, int row,
                            const TPatternLine& oldLine, const TPatternLine& newLine);
  void OnAutomationChange(TObservable* sender, int code);
  void OnTracksChanged(TObservable* sender, int code);
  void WatchTrack(TSequencerTrack& track, bool watch);

  std::vector<int> mNoPatterns;
};
