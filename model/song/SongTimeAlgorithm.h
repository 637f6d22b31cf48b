#pragma once

// TSongTimeAlgorithm: converts between song positions, beats and samples for a song whose
// timing changes along the way: tempo ("ZT"), lines per beat ("ZL", in tick-based timing the
// ticks), ticks per line ("ZK"), groove ("ZG"), held lines ("ZD") and pattern breaks ("ZB"),
// and the master mixer's "BPM", "LPB" and "TPL" automation. It reads the song through the
// sixteen data-source operations: TSongTime answers them from the document on the GUI role,
// the player's copy from the playing song on the Audio role.
//
//   const double beats = songTime.BeatsBetween({0, 0, 0}, {2, 16, 0.5}, true);
//   const TSongPosition at = songTime.PositionAtBeats(beats, true);
//
// What follows from the song (which tracks of a pattern set the tempo, speed, ticks or
// groove, held lines, played lengths) lives in caches rebuilt at the next query after a change
// marked them dirty; they take their memory from the resource given at construction and are
// kept per used pattern. With clean caches the queries allocate nothing.
//
// Conversions stay finite: a speed without lines per beat counts its lines as 0 beats, a
// tempo of 0 or below makes a line endless (BeatsAtSamples stops there, SamplesBetween
// saturates), and every table index stays inside its table.
//
// An instance belongs to one thread role; queries and rebuilds run only there.

#include "base/core/WeakPtr.h"
#include "document/Observer.h"
#include "model/pattern/CharacterPair.h"
#include "model/pattern/PatternTrackAutomationCache.h"
#include "model/song/SongPartsContext.h"
#include "model/song/SongPosition.h"

#include <cstdint>
#include <memory_resource>
#include <vector>

class TFilterDevice;
class TFilterDeviceParameter;
class TPatternLine;

class TSongTimeAlgorithm : public TObserver {
public:
  // The timing commands.
  static constexpr TCharacterPair kTempoCommand = MakeCharacterPair('Z', 'T');
  static constexpr TCharacterPair kSpeedCommand = MakeCharacterPair('Z', 'L');
  static constexpr TCharacterPair kTicksCommand = MakeCharacterPair('Z', 'K');
  static constexpr TCharacterPair kGrooveCommand = MakeCharacterPair('Z', 'G');
  static constexpr TCharacterPair kHoldCommand = MakeCharacterPair('Z', 'D');
  static constexpr TCharacterPair kBreakCommand = MakeCharacterPair('Z', 'B');

  // Which tracks of a pattern can set one global value.
  enum TTrackCacheKind : int { kTempoTracks, kSpeedTracks, kTicksTracks, kGrooveTracks };

  TSongTimeAlgorithm(EThreadRole role, TSongPartsContext* song, std::pmr::memory_resource* memory);
  ~TSongTimeAlgorithm() override;

  // ---- the data source
  virtual bool IsTickBasedTiming() const = 0;
  virtual double LinesPerBeatForTicks(int ticks) const = 0;
  virtual bool DefaultGrooveActive() const = 0;
  virtual double GrooveFactor(int line, int speed) const = 0;
  virtual int SequenceLength() const = 0;
  virtual int HighestPatternIndex() const = 0;
  virtual const std::vector<int>& UsedPatternIndices() const = 0;
  virtual int PatternAtSequencePos(int sequenceIndex) const = 0;
  virtual int TrackCount(int pattern) const = 0;
  // Null when the pattern has no such slot.
  virtual const TPatternTrackAutomationCache* AutomationCache(int pattern, int track) const = 0;
  virtual int NumberOfLines(int pattern) const = 0;
  virtual int VisibleEffectColumns(int track) const = 0;
  virtual TCharacterPair EffectNumberAt(int pattern, int track, int line, int column) const = 0;
  virtual uint8_t EffectAmountAt(int pattern, int track, int line, int column) const = 0;
  // The master track's first device, which holds "BPM", "LPB" and "TPL"; null without one.
  virtual TFilterDevice* GlobalParameterDevice() const = 0;
  virtual int MasterTrackIndex() const = 0;

  // ---- caches
  void MarkDirty() { mDirty = true; }
  bool IsDirty() const { return mDirty; }
  void RecalcCaches();
  // Any of the timing commands in the line's first 8 effect columns.
  static bool LineHasTimingCommand(const TPatternLine& line);

  // ---- conversions
  double BeatsBetween(const TSongPosition& from, const TSongPosition& to, bool withGroove);
  TSongPosition PositionAtBeats(double beats, bool withGroove);
  double BeatsAtSamples(double samples);
  int64_t SamplesBetween(const TSongPosition& from, const TSongPosition& to);
  TTimeSignature SignatureAt(const TSongPosition& position);

  // ---- values in effect
  float TempoAt(int sequenceIndex, int line);
  int SpeedAt(int sequenceIndex, int line);
  bool GrooveActiveAt(int sequenceIndex, int line);
  // The last setting at or before the position by command or master automation, else the
  // first after it; -1 when the song has none.
  float GlobalValueAt(int sequenceIndex, int line, const TFilterDeviceParameter* parameter, TCharacterPair command,
                      TTrackCacheKind cache);
  float TempoAtLine(int sequenceIndex, int line, float current);
  int SpeedAtLine(int sequenceIndex, int line, int current);
  bool GrooveActiveAtLine(int sequenceIndex, int line, bool current);
  bool HasTempoChanges(int sequenceIndex);
  bool HasSpeedChanges(int sequenceIndex);
  bool HasGrooveChanges(int sequenceIndex);
  int EffectiveNumberOfLines(int pattern);

  // The tracks listed for the pattern in one cache, ascending.
  const std::pmr::vector<int>& CachedTracks(int pattern, TTrackCacheKind cache);

protected:
  TSongPartsContext* Song() const { return mSong.Get(); }
  // "BPM", "LPB" or "TPL" of the global parameter device (found at each rebuild); null
  // without one.
  const TFilterDeviceParameter* GlobalParameter(TTrackCacheKind kind) const;

private:
  struct TPatternTiming {
    explicit TPatternTiming(std::pmr::memory_resource* memory)
        : mTracks{std::pmr::vector<int>(memory), std::pmr::vector<int>(memory), std::pmr::vector<int>(memory),
                  std::pmr::vector<int>(memory)},
          mHolds(memory) {}
    int mPattern = 0;
    std::pmr::vector<int> mTracks[4];
    std::pmr::vector<int> mHolds;
    int mEffectiveLength = 0;
  };

  // The pattern's timing; null for a pattern that is not in use.
  const TPatternTiming* Timing(int pattern) const;
  int HoldAt(int pattern, int line) const;
  // The setting of one pattern: the master automation and the commands of the listed tracks
  // at or before the limit (backward) or at or after it (forward); -1 is the whole pattern.
  bool FindPatternSetting(int pattern, const std::pmr::vector<int>& tracks, const TFilterDeviceParameter* parameter,
                          TCharacterPair command, int limit, bool backward, float& value) const;
  float GlobalValueAtLine(int sequenceIndex, int line, const TFilterDeviceParameter* parameter,
                          TCharacterPair command, TTrackCacheKind cache, float current);
  // The lines per beat of a speed (0 when it has none).
  double LinesPerBeatOf(const double* table, int speed) const;
  void FillSpeedTable(double* table) const;
  // Samples of one line; 0 for a tempo of 0 or below (an endless line).
  double LineLength(float tempo, int speed) const;
  void ComputeEffectiveLength(TPatternTiming& timing) const;
  void ComputeTrackCache(TPatternTiming& timing, TTrackCacheKind cache) const;
  void ComputeHolds(TPatternTiming& timing) const;

  TSongPartsRef mSong;
  std::pmr::memory_resource* mMemory;
  std::pmr::vector<TPatternTiming> mTimings;
  std::pmr::vector<int> mNoTracks;
  TWeakPtr<TFilterDeviceParameter> mGlobalParameters[3];
  bool mDirty = true;
};
