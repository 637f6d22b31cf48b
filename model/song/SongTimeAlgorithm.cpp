/*
 * Turns song positions into beats and samples and back by walking the sequence line by line,
 * carrying the tempo, speed and groove in effect from one line to the next. RecalcCaches first
 * reduces each used pattern to its played length, the tracks that can set each value and its held
 * lines; the walks read only these lists and skip the lookups a pattern cannot need. TempoAt,
 * SpeedAt and GrooveActiveAt search the whole song for the starting value, while the AtLine
 * variants look in one pattern only and otherwise keep the value handed in. That makes order
 * matter: caches before parameters, and lines visited in ascending order.
 */
#include "model/song/SongTimeAlgorithm.h"

#include "base/threads/ThreadManager.h"
#include "model/devices/FilterDevice.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/hooks/PlayerEngineHook.h"
#include "model/pattern/PatternLine.h"
#include "model/GlobalSongData.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Valid speed indices are 0 to 256; LinesPerBeatOf answers 0 for others.
constexpr int kSpeedTableSize = 257;
// In tick-based timing only speeds 1 to 31 have lines per beat; the rest of the table stays 0.
constexpr int kTickBasedSpeeds = 31;
constexpr int kLastSongTimeLine = 511;
constexpr int kSongTimeEffectColumns = 8;

// LineLength returns infinity for a line that never ends, so a finite test finds it.
bool IsEndlessLine(double length) { return !std::isfinite(length); }

// Rounds to the nearest whole speed, halves away from zero: 3.5 becomes 4 and 4.4 stays 4.
int RoundedSpeed(float value) { return static_cast<int>(std::lround(value)); }

// One command found in a pattern: its line and amount.
struct TFoundTimingSetting {
  // The line and value count only while this is true.
  bool mFound = false;
  int mLine = -1;
  float mValue = 0.0f;
};

}  // namespace

// The resource is not owned and must outlive the instance. It is also kept in mMemory because each
// TPatternTiming needs it passed by hand for its inner lists.
TSongTimeAlgorithm::TSongTimeAlgorithm(EThreadRole role, TSongPartsContext* song, std::pmr::memory_resource* memory)
    : TObserver(role), mSong(song), mMemory(memory), mTimings(memory), mNoTracks(memory) {}

TSongTimeAlgorithm::~TSongTimeAlgorithm() = default;

// Columns past the eighth are ignored, so a timing command there does not count.
bool TSongTimeAlgorithm::LineHasTimingCommand(const TPatternLine& line) {
  for (int column = 0; column < std::min(line.EffectColumnCount(), kSongTimeEffectColumns); ++column) {
    switch (line.EffectColumn(column).mNumber) {
      case kTempoCommand:
      case kSpeedCommand:
      case kTicksCommand:
      case kGrooveCommand:
      case kBreakCommand:
      case kHoldCommand:
        return true;
      default:
        break;
    }
  }
  return false;
}

const TFilterDeviceParameter* TSongTimeAlgorithm::GlobalParameter(TTrackCacheKind kind) const {
  // Groove has no automation parameter, and its kind, 3, would index past the three stored
  // parameters.
  return kind == kGrooveTracks ? nullptr : mGlobalParameters[kind].Get();
}

// ---- caches

void TSongTimeAlgorithm::RecalcCaches() {
  // Makes the call cheap, so each query can start with it and callers need not track whether a
  // rebuild is due.
  if (!mDirty) {
    return;
  }
  // A rebuild drops all entries, so references from CachedTracks do not survive a change to the
  // song followed by the next query.
  mTimings.clear();
  // The order must match the first three values of TTrackCacheKind, as GlobalParameter indexes by
  // kind.
  static constexpr const char16_t* kGlobalParameterNames[] = {u"BPM", u"LPB", u"TPL"};
  const TFilterDevice* device = GlobalParameterDevice();
  for (int kind = 0; kind < 3; ++kind) {
    // The parameters are found before the pattern loop because ComputeTrackCache asks for them to
    // decide whether the master track is listed.
    mGlobalParameters[kind] = device ? device->FindParameterByName(TString(kGlobalParameterNames[kind])) : nullptr;
  }
  for (const int pattern : UsedPatternIndices()) {
    // Keeps mTimings strictly ascending, which the binary search in Timing relies on. With indices
    // 0, 2, 2, 5 the second 2 is skipped.
    if (!mTimings.empty() && mTimings.back().mPattern >= pattern) {
      continue;
    }
    // The reference holds only until the next emplace_back, which may move the entries.
    TPatternTiming& timing = mTimings.emplace_back(mMemory);
    timing.mPattern = pattern;
    // The length must come first: ComputeHolds sizes its list by it.
    ComputeEffectiveLength(timing);
    for (const TTrackCacheKind kind : {kTempoTracks, kSpeedTracks, kTicksTracks, kGrooveTracks}) {
      ComputeTrackCache(timing, kind);
    }
    ComputeHolds(timing);
  }
  // Cleared last, so the steps above must not call anything that starts with RecalcCaches, such as
  // CachedTracks: the flag is still set and the call would recurse.
  mDirty = false;
}

void TSongTimeAlgorithm::ComputeEffectiveLength(TPatternTiming& timing) const {
  int first = -1;
  for (int track = 0; track < TrackCount(timing.mPattern); ++track) {
    const TPatternTrackAutomationCache* cache = AutomationCache(timing.mPattern, track);
    if (!cache) {
      continue;
    }
    const auto event = cache->FindNextEvent(VisibleEffectColumns(track), kBreakCommand, 0);
    if (event.IsEvent() && (first < 0 || event.mLine < first)) {
      first = event.mLine;
    }
  }
  timing.mEffectiveLength = first >= 0 ? first + 1 : NumberOfLines(timing.mPattern);
}

void TSongTimeAlgorithm::ComputeTrackCache(TPatternTiming& timing, TTrackCacheKind kind) const {
  // Indexed by TTrackCacheKind, so the order must follow that enum.
  static constexpr TCharacterPair kCommands[] = {kTempoCommand, kSpeedCommand, kTicksCommand, kGrooveCommand};
  const TCharacterPair command = kCommands[kind];
  const TFilterDeviceParameter* parameter = GlobalParameter(kind);
  const int master = MasterTrackIndex();
  for (int track = 0; track < TrackCount(timing.mPattern); ++track) {
    const TPatternTrackAutomationCache* cache = AutomationCache(timing.mPattern, track);
    if (!cache) {
      continue;
    }
    // A track is listed if a visible column holds the command. The master track also qualifies
    // through an envelope alone, since automation can set the value without any command in the
    // pattern.
    if (cache->HasEventsInColumns(VisibleEffectColumns(track), command) ||
        (track == master && parameter && cache->HasEnvelopeData(parameter))) {
      timing.mTracks[kind].push_back(track);
    }
  }
}

// Stores for each played line how many extra line lengths it lasts. One hold counts per line: the
// search runs from the last track to the first and from the right column to the left, and the
// first hit wins, even with an amount of 0.
void TSongTimeAlgorithm::ComputeHolds(TPatternTiming& timing) const {
  const int pattern = timing.mPattern;
  const int tracks = TrackCount(pattern);
  bool hasHolds = false;
  for (int track = 0; track < tracks && !hasHolds; ++track) {
    const TPatternTrackAutomationCache* cache = AutomationCache(pattern, track);
    hasHolds = cache && cache->HasEventsInColumns(VisibleEffectColumns(track), kHoldCommand);
  }
  // A pattern without holds keeps an empty list, which HoldAt reads as 0 for each line.
  if (!hasHolds) {
    return;
  }
  timing.mHolds.assign(static_cast<std::size_t>(std::max(timing.mEffectiveLength, 0)), 0);
  for (int line = 0; line < timing.mEffectiveLength; ++line) {
    bool found = false;
    for (int track = tracks - 1; track >= 0 && !found; --track) {
      for (int column = std::min(VisibleEffectColumns(track), kSongTimeEffectColumns) - 1; column >= 0; --column) {
        if (EffectNumberAt(pattern, track, line, column) == kHoldCommand) {
          timing.mHolds[static_cast<std::size_t>(line)] = EffectAmountAt(pattern, track, line, column);
          found = true;
          break;
        }
      }
    }
  }
}

const TSongTimeAlgorithm::TPatternTiming* TSongTimeAlgorithm::Timing(int pattern) const {
  // The entries are sorted by pattern, so the first one not below the key is either the match or
  // proof that the pattern is not in use.
  const auto found = std::lower_bound(mTimings.begin(), mTimings.end(), pattern,
                                      [](const TPatternTiming& timing, int key) { return timing.mPattern < key; });
  return found != mTimings.end() && found->mPattern == pattern ? &*found : nullptr;
}

const std::pmr::vector<int>& TSongTimeAlgorithm::CachedTracks(int pattern, TTrackCacheKind cache) {
  RecalcCaches();
  const TPatternTiming* timing = Timing(pattern);
  // An unused pattern gets the shared empty list, so the caller always receives a valid reference.
  return timing ? timing->mTracks[cache] : mNoTracks;
}

// Does not rebuild the caches, so callers run RecalcCaches first. Lines outside the list count as
// not held.
int TSongTimeAlgorithm::HoldAt(int pattern, int line) const {
  const TPatternTiming* timing = Timing(pattern);
  if (!timing || line < 0 || line >= static_cast<int>(timing->mHolds.size())) {
    return 0;
  }
  return timing->mHolds[static_cast<std::size_t>(line)];
}

// Returns 0 for a pattern that is not in use, so the walks pass over it without counting a line.
int TSongTimeAlgorithm::EffectiveNumberOfLines(int pattern) {
  RecalcCaches();
  const TPatternTiming* timing = Timing(pattern);
  return timing ? timing->mEffectiveLength : 0;
}

// ---- speed and line lengths

void TSongTimeAlgorithm::FillSpeedTable(double* table) const {
  table[0] = 0.0;
  const bool ticks = IsTickBasedTiming();
  for (int i = 1; i < kSpeedTableSize; ++i) {
    table[i] = ticks ? (i <= kTickBasedSpeeds ? LinesPerBeatForTicks(i) : 0.0) : static_cast<double>(i);
  }
}

double TSongTimeAlgorithm::LinesPerBeatOf(const double* table, int speed) const {
  return speed >= 0 && speed < kSpeedTableSize ? table[speed] : 0.0;
}

// Gives the samples of one line before holds and groove. At 44100 Hz, tempo 120 and speed 4 give
// 60 * 44100 / 120 / 4 = 5512.5. In tick-based timing, tempo 125 and speed 6 give 0.02 * 44100 * 6
// = 5292, so there a higher speed makes lines longer, not shorter.
double TSongTimeAlgorithm::LineLength(float tempo, int speed) const {
  if (tempo <= 0.0f || speed <= 0) {
    // Infinity marks an endless line and also avoids a division by zero below.
    return std::numeric_limits<double>::infinity();
  }
  const TPlayerEngineHook* engine = TPlayerEngineHook::Instance();
  const double rate = engine ? engine->SampleRate() : 44100.0;
  if (IsTickBasedTiming()) {
    return 125.0 / (static_cast<double>(tempo) * 50.0) * rate * speed;
  }
  return 60.0 * rate / tempo / speed;
}

// ---- values

bool TSongTimeAlgorithm::FindPatternSetting(int pattern, const std::pmr::vector<int>& tracks,
                                            const TFilterDeviceParameter* parameter, TCharacterPair command,
                                            int limit, bool backward, float& value) const {
  // On success the value is written and true returned; on failure the value is left untouched,
  // which GlobalValueAtLine needs to keep its current value.
  const int master = MasterTrackIndex();
  TFoundTimingSetting automation;
  if (parameter && std::find(tracks.begin(), tracks.end(), master) != tracks.end()) {
    if (const TPatternTrackAutomationCache* masterCache = AutomationCache(pattern, master)) {
      const auto found = backward ? masterCache->EnvelopeValueAtLine(parameter, limit)
                                  : masterCache->EnvelopeEventAtLine(parameter, limit);
      if (found.IsValue()) {
        // An interpolating envelope decides alone.
        if (found.mPlayMode != 0) {
          value = parameter->NormalizedToValue(found.mValue);
          return true;
        }
        automation = {true, found.mLine, parameter->NormalizedToValue(found.mValue)};
      }
    }
  }
  TFoundTimingSetting listed;
  for (const int track : tracks) {
    const TPatternTrackAutomationCache* trackCache = AutomationCache(pattern, track);
    if (!trackCache) {
      continue;
    }
    const int columns = VisibleEffectColumns(track);
    const auto event = backward ? trackCache->FindPreviousEvent(columns, command, limit)
                                : trackCache->FindNextEvent(columns, command, limit);
    // Equal lines: the later-listed track.
    if (event.IsEvent() &&
        (!listed.mFound || (backward ? event.mLine >= listed.mLine : event.mLine <= listed.mLine))) {
      listed = {true, event.mLine, static_cast<float>(event.mValue)};
    }
  }
  if (!automation.mFound && !listed.mFound) {
    return false;
  }
  if (automation.mFound && listed.mFound) {
    const bool automationWins = backward ? automation.mLine >= listed.mLine : automation.mLine <= listed.mLine;
    value = automationWins ? automation.mValue : listed.mValue;
  } else {
    value = automation.mFound ? automation.mValue : listed.mValue;
  }
  return true;
}

float TSongTimeAlgorithm::GlobalValueAt(int sequenceIndex, int line, const TFilterDeviceParameter* parameter,
                                        TCharacterPair command, TTrackCacheKind cache) {
  RecalcCaches();
  const int count = SequenceLength();
  if (count <= 0) {
    // -1 stands for no setting; TempoAt, SpeedAt and GrooveActiveAt test for it and then use their
    // own defaults.
    return -1.0f;
  }
  const int start = std::clamp(sequenceIndex, 0, count - 1);
  // Backward from the position to the song start, then forward to the end: the last setting
  // at or before the position, else the first one after it.
  for (int pass = 0; pass < 2; ++pass) {
    const bool backward = pass == 0;
    for (int entry = start; backward ? entry >= 0 : entry < count; entry += backward ? -1 : 1) {
      const int pattern = PatternAtSequencePos(entry);
      // Only the starting entry is searched from a given line; other entries pass -1 for the whole
      // pattern. A negative line becomes 0 so that it is not mistaken for that.
      const int limit = entry == start ? std::max(line, 0) : -1;
      float value = -1.0f;
      if (FindPatternSetting(pattern, CachedTracks(pattern, cache), parameter, command, limit, backward, value)) {
        return value;
      }
    }
  }
  return -1.0f;
}

// Looks only in this entry's pattern, at or before the line, and returns the current value if
// nothing is there. A caller must therefore bring along the value from the entries before.
float TSongTimeAlgorithm::GlobalValueAtLine(int sequenceIndex, int line, const TFilterDeviceParameter* parameter,
                                            TCharacterPair command, TTrackCacheKind cache, float current) {
  RecalcCaches();
  if (sequenceIndex < 0 || sequenceIndex >= SequenceLength()) {
    return current;
  }
  const int pattern = PatternAtSequencePos(sequenceIndex);
  float value = current;
  FindPatternSetting(pattern, CachedTracks(pattern, cache), parameter, command,
                     std::clamp(line, 0, kLastSongTimeLine), true, value);
  return value;
}

float TSongTimeAlgorithm::TempoAt(int sequenceIndex, int line) {
  const TPlayerEngineHook* engine = TPlayerEngineHook::Instance();
  // An external tempo overrides whatever the song sets, so the search is skipped.
  if (engine && engine->IsTempoControlledExternally()) {
    return engine->CurrentTempo();
  }
  // Needed before the next call: its GlobalParameter argument is read before GlobalValueAt could
  // rebuild, and would otherwise come from the old caches.
  RecalcCaches();
  const float value = GlobalValueAt(sequenceIndex, line, GlobalParameter(kTempoTracks), kTempoCommand, kTempoTracks);
  if (value != -1.0f) {
    return value;
  }
  // Without a setting in the song the engine's tempo applies, then the song's own value, and 120
  // if there is neither.
  if (engine) {
    return engine->CurrentTempo();
  }
  const TSongPartsContext* song = Song();
  return song ? song->GlobalSongData().mBeatsPerMin.Value() : 120.0f;
}

int TSongTimeAlgorithm::SpeedAt(int sequenceIndex, int line) {
  const TPlayerEngineHook* engine = TPlayerEngineHook::Instance();
  if (engine && engine->IsSyncedToHostTransport()) {
    return engine->CurrentLinesPerBeat();
  }
  RecalcCaches();
  const float value = GlobalValueAt(sequenceIndex, line, GlobalParameter(kSpeedTracks), kSpeedCommand, kSpeedTracks);
  if (value != -1.0f) {
    return RoundedSpeed(value);
  }
  const bool ticks = IsTickBasedTiming();
  const TSongPartsContext* song = Song();
  // The GUI role prefers the song document even while an engine exists; other roles read it only
  // without an engine. The last resort is 4.
  if ((Role() == kThreadRoleGui || !engine) && song) {
    const TGlobalSongData& data = song->GlobalSongData();
    return ticks ? data.mTicksPerLine.Value() : data.mLinesPerBeat.Value();
  }
  return engine ? (ticks ? engine->CurrentTicksPerLine() : engine->CurrentLinesPerBeat()) : 4;
}

bool TSongTimeAlgorithm::GrooveActiveAt(int sequenceIndex, int line) {
  const float value = GlobalValueAt(sequenceIndex, line, nullptr, kGrooveCommand, kGrooveTracks);
  // An amount of 0 is a setting too and turns the groove off; only a song with no groove command
  // falls back to the default.
  return value == -1.0f ? DefaultGrooveActive() : value > 0.0f;
}

float TSongTimeAlgorithm::TempoAtLine(int sequenceIndex, int line, float current) {
  // As in TempoAt, the rebuild must come before GlobalParameter is evaluated.
  RecalcCaches();
  return GlobalValueAtLine(sequenceIndex, line, GlobalParameter(kTempoTracks), kTempoCommand, kTempoTracks, current);
}

int TSongTimeAlgorithm::SpeedAtLine(int sequenceIndex, int line, int current) {
  RecalcCaches();
  return RoundedSpeed(GlobalValueAtLine(sequenceIndex, line, GlobalParameter(kSpeedTracks), kSpeedCommand, kSpeedTracks,
                                        static_cast<float>(current)));
}

bool TSongTimeAlgorithm::GrooveActiveAtLine(int sequenceIndex, int line, bool current) {
  // The flag travels as 1 or 0 through the shared lookup, so with no command found the current
  // state comes back unchanged.
  return GlobalValueAtLine(sequenceIndex, line, nullptr, kGrooveCommand, kGrooveTracks, current ? 1.0f : 0.0f) > 0.0f;
}

bool TSongTimeAlgorithm::HasTempoChanges(int sequenceIndex) {
  const TPlayerEngineHook* engine = TPlayerEngineHook::Instance();
  // Reporting no changes keeps the conversions from replacing the external tempo with the
  // pattern's own settings.
  if (engine && engine->IsTempoControlledExternally()) {
    return false;
  }
  return !CachedTracks(PatternAtSequencePos(sequenceIndex), kTempoTracks).empty();
}

bool TSongTimeAlgorithm::HasSpeedChanges(int sequenceIndex) {
  return !CachedTracks(PatternAtSequencePos(sequenceIndex), kSpeedTracks).empty();
}

bool TSongTimeAlgorithm::HasGrooveChanges(int sequenceIndex) {
  return !CachedTracks(PatternAtSequencePos(sequenceIndex), kGrooveTracks).empty();
}

// ---- conversions

double TSongTimeAlgorithm::BeatsBetween(const TSongPosition& from, const TSongPosition& to, bool withGroove) {
  RecalcCaches();
  const int count = SequenceLength();
  if (to.mSequenceIndex < from.mSequenceIndex || count <= 0) {
    return 0.0;
  }
  // Table and lambda work together: linesPerBeat is captured by reference, so beatsOf follows each
  // speed change made in the loops.
  double table[kSpeedTableSize];
  FillSpeedTable(table);
  int speed = SpeedAt(from.mSequenceIndex, from.mLine);
  double linesPerBeat = LinesPerBeatOf(table, speed);
  bool groove = withGroove && GrooveActiveAt(from.mSequenceIndex, from.mLine);
  const auto beatsOf = [&](double lines, double factor) {
    return linesPerBeat > 0.0 ? lines / linesPerBeat * factor : 0.0;
  };
  double beats = 0.0;
  // A target past the sequence is cut to the last entry. That entry then counts with its full
  // played length and no end fraction is added.
  const int last = std::min(to.mSequenceIndex, count - 1);
  for (int entry = std::max(from.mSequenceIndex, 0); entry <= last; ++entry) {
    const int pattern = PatternAtSequencePos(entry);
    // A groove left on by an earlier entry still matters in a pattern without groove commands of
    // its own.
    const bool grooved = withGroove && (groove || HasGrooveChanges(entry));
    const int first = entry == from.mSequenceIndex ? from.mLine : 0;
    const int end = entry == to.mSequenceIndex ? to.mLine : EffectiveNumberOfLines(pattern);
    if (entry == from.mSequenceIndex) {
      // The start line is counted whole below, so the part already passed is taken off here at the
      // starting speed.
      beats -= beatsOf(from.mFraction, 1.0);
    }
    const bool speedChanges = HasSpeedChanges(entry);
    // With one speed and no groove the lines can be summed and divided once. At 4 lines per beat,
    // 16 lines plus an end fraction of 0.5 give 4.125 beats; a hold of 2 on one line makes it
    // 4.625.
    if (!speedChanges && !grooved) {
      double lines = 0.0;
      for (int line = first; line < end; ++line) {
        lines += 1.0 + HoldAt(pattern, line);
      }
      beats += beatsOf(lines, 1.0);
    } else {
      for (int line = first; line < end; ++line) {
        if (speedChanges) {
          // The new speed must be in place before the line is weighed, as a command takes effect
          // on its own line.
          speed = SpeedAtLine(entry, line, speed);
          linesPerBeat = LinesPerBeatOf(table, speed);
        }
        double factor = 1.0;
        if (grooved) {
          groove = GrooveActiveAtLine(entry, line, groove);
          factor = groove ? GrooveFactor(line, speed) : 1.0;
        } else {
          groove = false;
        }
        beats += beatsOf(1.0 + HoldAt(pattern, line), factor);
      }
    }
    if (entry == to.mSequenceIndex) {
      beats += beatsOf(to.mFraction, 1.0);
    }
  }
  return beats;
}

TSongPosition TSongTimeAlgorithm::PositionAtBeats(double target, bool withGroove) {
  RecalcCaches();
  const int count = SequenceLength();
  if (target < 0.0 || count <= 0) {
    return {};
  }
  double table[kSpeedTableSize];
  FillSpeedTable(table);
  int speed = SpeedAt(0, 0);
  double linesPerBeat = LinesPerBeatOf(table, speed);
  bool groove = withGroove && GrooveActiveAt(0, 0);
  double beats = 0.0;
  for (int entry = 0; entry < count; ++entry) {
    const int pattern = PatternAtSequencePos(entry);
    const bool grooved = withGroove && (groove || HasGrooveChanges(entry));
    const bool speedChanges = HasSpeedChanges(entry);
    const int lines = EffectiveNumberOfLines(pattern);
    for (int line = 0; line < lines; ++line) {
      if (speedChanges) {
        speed = SpeedAtLine(entry, line, speed);
        linesPerBeat = LinesPerBeatOf(table, speed);
      }
      double factor = 1.0;
      if (grooved) {
        groove = GrooveActiveAtLine(entry, line, groove);
        factor = groove ? GrooveFactor(line, speed) : 1.0;
      }
      const double weight = linesPerBeat > 0.0 ? (1.0 + HoldAt(pattern, line)) / linesPerBeat * factor : 0.0;
      // Lines of no weight can never hold the target; skipping them also keeps the division below
      // away from zero lines per beat.
      if (weight > 0.0 && target < beats + weight) {
        // The fraction is measured in single line lengths, without the hold, so inside a held line
        // it can exceed 1.
        return {entry, line, (target - beats) / (factor / linesPerBeat)};
      }
      beats += weight;
    }
  }
  return {count - 1, NumberOfLines(PatternAtSequencePos(count - 1)), 0.0};
}

// Walks in samples and counts beats alongside. At 44100 Hz, tempo 120 and speed 4, a line lasts
// 5512.5 samples, so 11025 samples are two lines, or 0.5 beats.
double TSongTimeAlgorithm::BeatsAtSamples(double samples) {
  RecalcCaches();
  if (samples < 0.0) {
    return 0.0;
  }
  double table[kSpeedTableSize];
  FillSpeedTable(table);
  float tempo = TempoAt(0, 0);
  int speed = SpeedAt(0, 0);
  double linesPerBeat = LinesPerBeatOf(table, speed);
  const auto beatsOf = [&](double lines) { return linesPerBeat > 0.0 ? lines / linesPerBeat : 0.0; };
  double position = 0.0;
  double beats = 0.0;
  const int count = SequenceLength();
  for (int entry = 0; entry < count; ++entry) {
    const int pattern = PatternAtSequencePos(entry);
    const bool tempoChanges = HasTempoChanges(entry);
    const bool speedChanges = HasSpeedChanges(entry);
    const int lines = EffectiveNumberOfLines(pattern);
    for (int line = 0; line < lines; ++line) {
      if (tempoChanges) {
        tempo = TempoAtLine(entry, line, tempo);
      }
      if (speedChanges) {
        speed = SpeedAtLine(entry, line, speed);
        linesPerBeat = LinesPerBeatOf(table, speed);
      }
      const double length = LineLength(tempo, speed);
      // Time never gets past an endless line, so the beats reached before it are the answer.
      if (IsEndlessLine(length)) {
        return beats;
      }
      // A held line lasts its own length plus the held ones: a hold of 3 makes 4 units, in samples
      // and in beats alike.
      const double units = 1.0 + HoldAt(pattern, line);
      if (samples < position + units * length) {
        return beats + beatsOf((samples - position) / length);
      }
      position += units * length;
      beats += beatsOf(units);
    }
  }
  // Past the song's end lines go on at the last tempo and speed.
  const double length = LineLength(tempo, speed);
  // Stops before dividing by a length of zero or infinity. An empty song also arrives here, with
  // the starting tempo and speed.
  if (IsEndlessLine(length) || length <= 0.0) {
    return beats;
  }
  const double wholeLines = std::floor((samples - position) / length);
  position += wholeLines * length;
  beats += beatsOf(wholeLines);
  return beats + beatsOf((samples - position) / length);
}

int64_t TSongTimeAlgorithm::SamplesBetween(const TSongPosition& from, const TSongPosition& to) {
  RecalcCaches();
  const int count = SequenceLength();
  if (to.mSequenceIndex < from.mSequenceIndex || count <= 0) {
    return 0;
  }
  float tempo = TempoAt(from.mSequenceIndex, from.mLine);
  int speed = SpeedAt(from.mSequenceIndex, from.mLine);
  bool groove = GrooveActiveAt(from.mSequenceIndex, from.mLine);
  double samples = 0.0;
  // The part of the start line already passed, at the start line's length.
  if (from.mFraction != 0.0) {
    samples -= LineLength(tempo, speed) * from.mFraction;
  }
  const int last = std::min(to.mSequenceIndex, count - 1);
  for (int entry = std::max(from.mSequenceIndex, 0); entry <= last; ++entry) {
    const int pattern = PatternAtSequencePos(entry);
    // Groove is part of playing time, so unlike in BeatsBetween it is not optional here.
    const bool grooved = groove || HasGrooveChanges(entry);
    const bool tempoChanges = HasTempoChanges(entry);
    const bool speedChanges = HasSpeedChanges(entry);
    const int first = entry == from.mSequenceIndex ? from.mLine : 0;
    const int end = entry == to.mSequenceIndex ? to.mLine : EffectiveNumberOfLines(pattern);
    for (int line = first; line < end; ++line) {
      if (tempoChanges) {
        tempo = TempoAtLine(entry, line, tempo);
      }
      if (speedChanges) {
        speed = SpeedAtLine(entry, line, speed);
      }
      double factor = 1.0;
      if (grooved) {
        groove = GrooveActiveAtLine(entry, line, groove);
        factor = groove ? GrooveFactor(line, speed) : 1.0;
      }
      // The hold, the line length and the groove factor multiply, so a groove stretches or shrinks
      // the held part as well.
      samples += (1.0 + HoldAt(pattern, line)) * LineLength(tempo, speed) * factor;
    }
    // The loop stops before the end line, so settings on that line have not been applied yet and
    // are read here before its fraction is added.
    if (entry == to.mSequenceIndex && to.mFraction != 0.0) {
      if (tempoChanges) {
        tempo = TempoAtLine(entry, to.mLine, tempo);
      }
      if (speedChanges) {
        speed = SpeedAtLine(entry, to.mLine, speed);
      }
      samples += LineLength(tempo, speed) * to.mFraction;
    }
  }
  // Endless lines can leave infinity, or NaN when a passed fraction of one was subtracted first;
  // both saturate. The limit rounds up to 2^63 as a double, which no longer fits, hence the
  // comparison includes equality.
  if (std::isnan(samples) || samples >= static_cast<double>(std::numeric_limits<int64_t>::max())) {
    return std::numeric_limits<int64_t>::max();
  }
  // Rounds up to a whole sample, 5512.5 to 5513, and never returns a negative count.
  return samples <= 0.0 ? 0 : static_cast<int64_t>(std::ceil(samples));
}

TTimeSignature TSongTimeAlgorithm::SignatureAt(const TSongPosition& position) {
  if (const TPlayerEngineHook* engine = TPlayerEngineHook::Instance(); engine && engine->IsSyncedToHostTransport()) {
    TTimeSignature signature;
    engine->HostSignature(signature.mNumerator, signature.mDenominator);
    return signature;
  }
  const int count = SequenceLength();
  // Steps back to earlier entries until a pattern divides into whole beats: 63 lines at speed 4
  // are passed over, 64 give 16 beats. An empty song skips the loop and gets 4/4.
  for (int entry = std::min(position.mSequenceIndex, count - 1); entry >= 0; --entry) {
    const int lines = NumberOfLines(PatternAtSequencePos(entry));
    const int speed = SpeedAt(entry, 0);
    if (speed <= 0 || lines % speed != 0) {
      continue;
    }
    const int beats = lines / speed;
    static constexpr int kNumerators[] = {4, 3, 5, 7};
    // First looks for a length of whole groups of four bars, in the order 4, 3, 5, 7. 12 beats are
    // four bars of 3, so they give 3/4, though they would also divide by 4.
    for (const int numerator : kNumerators) {
      if (beats % (numerator * 4) == 0) {
        return {numerator, 4};
      }
    }
    // Then settles for whole bars: 6 beats fail the first round and give 3/4 here, while 11 beats
    // fit nothing and end as 4/4.
    for (const int numerator : kNumerators) {
      if (beats % numerator == 0) {
        return {numerator, 4};
      }
    }
    return {4, 4};
  }
  return {4, 4};
}
