/*
 * Keeps the audio copy of one pattern track's lines and searches them for effect commands, reading
 * through to another pattern's track when this one is an alias. The constructor copies the
 * document's lines and, unless the track is an alias, builds the automation cache from them;
 * later, UpdateCacheColumns passes on the effect columns of a changed line. The cache in the
 * second half owns no lines: it calls back into the track for effect events and envelopes, and
 * takes its table memory from a shared pool that can be grown ahead of need.
 */
#include "player/song/PlayerPatternTrack.h"

#include "base/memory/PreallocatedMemoryPool.h"
#include "base/text/String.h"
#include "model/pattern/PatternLine.h"
#include "model/pattern/PatternTrack.h"
#include "model/tracks/SequencerTrack.h"
#include "player/common/PlayerPatternLine.h"
#include "player/song/PlayerPatternTrackAutomation.h"
#include "player/song/PlayerPatternTrackAutomationCache.h"
#include "player/song/PlayerPatternTrackEnvelope.h"

#include <algorithm>

namespace {

constexpr TCharacterPair kPatternTempoCommand = MakeCharacterPair('Z', 'T');
constexpr TCharacterPair kPatternSpeedCommand = MakeCharacterPair('Z', 'L');
constexpr TCharacterPair kPatternTicksCommand = MakeCharacterPair('Z', 'K');
// From this engine version on, ZL loses its upper limit and ZK gains a range.
constexpr int kFirstLinesPerBeatPatternEngine = 3;
constexpr int kLowestTempoCommandValue = 0x14;
constexpr int kMaxSpeedTimingLinesValue = 31;
constexpr int kMaxTicksCommandValue = 16;

}  // namespace

TPlayerPatternTrack::TPlayerPatternTrack(TPlayerPatternSongContext* song, TPlayerPatternPool* pool,
                                         TPatternTrack* track, int trackIndex, int patternIndex,
                                         int aliasPatternIndex, int numberOfLines)
    : mpSong(song),
      mTrackIndex(trackIndex),
      mPatternIndex(patternIndex),
      mNumberOfLines(numberOfLines),
      mpPatternTrack(track),
      mpAutomation(new TPlayerPatternTrackAutomation(song, &track->Automation(), trackIndex)),
      mpAutomationCache(new TPlayerPatternTrackAutomationCache(this, &song->PatternAutomationCacheMemory())),
      mAliasPatternIndex(aliasPatternIndex),
      mpPool(pool) {
  // The slot's own lines (the container's, not forwarded to an alias target).
  for (int row = 0; row < kReservedLines; ++row) {
    const TPatternLine& stored = track->TPatternLineContainer::GetLine(row);
    // Empty lines are not stored. The searches skip rows whose StoredLine is null, so a sparse
    // track costs them little.
    if (!stored.IsEmpty()) {
      TPlayerPatternLineContainer::SetLine(row, TPlayerPatternLine(stored), false);
    }
  }
  // An alias keeps its own cache unbuilt, and mAutomationCacheBuilt is not set for it here.
  if (mAliasPatternIndex == -1) {
    RebuildAutomationCache();
    mAutomationCacheBuilt = true;
  }
  // Cleared only after the cache is built: until then the column settings and the engine version
  // come from the document, and the event lookups behind the cache ask for both.
  mReadsDocument = false;
}

// The table is handed back explicitly here, while the track and its cache are still whole; the
// cache's own destructor does not mention it.
TPlayerPatternTrack::~TPlayerPatternTrack() { mpAutomationCache->ReleaseTable(); }

// ---- the song track's column settings: the audio copies, except while the track is made on
// the editing thread, where the audio side may be changing them; it reads the document then.

TPlayerPatternTrack::TColumnSettings TPlayerPatternTrack::ColumnSettings() const {
  if (mReadsDocument) {
    const TSequencerTrack* track = mpPatternTrack->GetSequencerTrack();
    // Without a song track the layout's defaults apply: one note column, one effect column and
    // none of the others.
    if (!track) {
      return {};
    }
    // The values are matched to the fields by position, so the order must follow the layout. Two
    // swapped flags would still compile.
    return {track->mNumberOfVisibleNoteColumns.Value(), track->mNumberOfVisibleEffectColumns.Value(),
            track->mVolumeColumnIsVisible.Value(),      track->mPanningColumnIsVisible.Value(),
            track->mDelayColumnIsVisible.Value(),       track->mSampleEffectColumnIsVisible.Value()};
  }
  // The index is checked on each call because the context answers only for tracks in its list;
  // outside it the defaults apply.
  if (mTrackIndex < 0 || mTrackIndex >= Song()->PlayerTrackCount()) {
    return {};
  }
  return Song()->TrackColumnLayout(mTrackIndex);
}

int TPlayerPatternTrack::NumberOfVisibleNoteColumns() const { return ColumnSettings().mNoteColumns; }
int TPlayerPatternTrack::NumberOfVisibleEffectColumns() const { return ColumnSettings().mEffectColumns; }
bool TPlayerPatternTrack::VolumeColumnIsVisible() const { return ColumnSettings().mVolume; }
bool TPlayerPatternTrack::PanningColumnIsVisible() const { return ColumnSettings().mPanning; }
bool TPlayerPatternTrack::DelayColumnIsVisible() const { return ColumnSettings().mDelay; }
bool TPlayerPatternTrack::SampleEffectColumnIsVisible() const { return ColumnSettings().mSampleEffect; }

// Tells whether effect column 0 belongs to a MIDI command instead of being an effect of its own.
// The last visible note column decides: it needs an instrument, and a visible panning value of M0
// to M3. With two note columns shown, M2 in the second one gives true for column 0, while M4 gives
// false. Other effect columns give false whatever the line holds.
bool TPlayerPatternTrack::IsMidiCommandLine(const TPlayerPatternLine& line, int column) const {
  const int notes = NumberOfVisibleNoteColumns();
  if (notes <= 0 || column != 0) {
    return false;
  }
  const TPatternLineNoteColumn& last = line.NoteColumn(std::min(notes, TPlayerPatternLine::kNoteColumns) - 1);
  if (last.mInstrument == TPatternLineNoteColumn::kEmptyInstrument || !PanningColumnIsVisible()) {
    return false;
  }
  const int first = FirstCharacter(last.mPanning);
  const int second = SecondCharacter(last.mPanning);
  return first == 'M' && second >= '0' && second <= '3';
}

// ---- lines, through the alias

const TPlayerPatternTrack* TPlayerPatternTrack::LineSource() const {
  // Null when the alias target is not found, so callers must check it before use.
  return mAliasPatternIndex < 0 ? this : AliasTarget();
}

const TPlayerPatternLine& TPlayerPatternTrack::Line(int index) const {
  const TPlayerPatternTrack* source = LineSource();
  // The container's Line is named explicitly, as the plain call would go through the target's own
  // alias lookup again. A missing target reads as empty lines.
  return source ? source->TPlayerPatternLineContainer::Line(index) : TPlayerPatternLine::SharedEmptyLine();
}

void TPlayerPatternTrack::SetLine(int index, const TPlayerPatternLine& line, bool notify,
                                  TPtr<TPlayerPatternLine>* spare) {
  if (mAliasPatternIndex < 0) {
    TPlayerPatternLineContainer::SetLine(index, line, notify, spare);
  } else if (TPlayerPatternTrack* target = AliasTarget()) {
    target->SetLine(index, line, notify, spare);
  }
}

// Reports each column as the cache should see it, with a MIDI command's column 0 taken as empty.
// If an edit only adds M1 to the panning, the effect column's text is unchanged, yet the cache is
// told that the effect went away.
void TPlayerPatternTrack::UpdateCacheColumns(const TPlayerPatternLine& oldLine, const TPlayerPatternLine& newLine) {
  for (int column = 0; column < TPatternTrackAutomationCache::kNumberOfColumns; ++column) {
    const TPatternLineEffectColumn& oldColumn =
        IsMidiCommandLine(oldLine, column) ? TPatternLineEffectColumn::Empty() : oldLine.EffectColumn(column);
    const TPatternLineEffectColumn& newColumn =
        IsMidiCommandLine(newLine, column) ? TPatternLineEffectColumn::Empty() : newLine.EffectColumn(column);
    mpAutomationCache->OnEffectColumnChanged(column, oldColumn, newColumn);
  }
}

// The automation holds its own copy of the index, so both must change together.
void TPlayerPatternTrack::SetTrackIndex(int index) {
  mTrackIndex = index;
  mpAutomation->SetTrackIndex(index);
}

bool TPlayerPatternTrack::HasLines() const {
  const TPlayerPatternTrack* source = LineSource();
  return source && source->HasStoredLines();
}

// Gives the lowest and highest effect number in the stored lines, or the empty number twice if
// there are none. Hidden columns and invalid values count too, so the range can be wider than what
// FindEvent would find. Numbers 7, 5 and 9 give {5, 9}.
std::pair<TCharacterPair, TCharacterPair> TPlayerPatternTrack::EffectNumberRange() const {
  constexpr TCharacterPair kNone = TPatternLineEffectColumn::kEmptyNumber;
  TCharacterPair lowest = kNone;
  TCharacterPair highest = kNone;
  const TPlayerPatternTrack* source = LineSource();
  for (int row = 0; source && row < source->StorageSize(); ++row) {
    const TPlayerPatternLine* line = source->StoredLine(row);
    for (int column = 0; line && column < TPlayerPatternLine::kUsedEffectColumns; ++column) {
      const TCharacterPair number = line->EffectColumn(column).mNumber;
      // The empty number also marks "nothing found yet" below, so it must not enter the
      // comparison.
      if (number == kNone) {
        continue;
      }
      lowest = lowest == kNone ? number : std::min(lowest, number);
      highest = highest == kNone ? number : std::max(highest, number);
    }
  }
  return {lowest, highest};
}

// Decides whether a command counts at all; the searches pass over a rejected one and go on. ZT
// needs at least 0x14, so 0x13 is ignored. ZL 40 holds from engine version 3 on but not before,
// where 31 is the most, and ZL 0 holds in neither. ZK must be 1 to 16 from version 3 on, and takes
// any value before. Other numbers pass.
bool TPlayerPatternTrack::IsValidGlobalCommandValue(TCharacterPair number, uint8_t value) const {
  const int engineVersion = mReadsDocument ? Song()->DocumentPlaybackEngineVersion() : Song()->PlaybackEngineVersion();
  const bool linesPerBeatTiming = engineVersion >= kFirstLinesPerBeatPatternEngine;
  if (number == kPatternTempoCommand) {
    return value >= kLowestTempoCommandValue;
  }
  if (number == kPatternSpeedCommand) {
    return linesPerBeatTiming ? value >= 1 : value >= 1 && value <= kMaxSpeedTimingLinesValue;
  }
  if (number == kPatternTicksCommand) {
    return !linesPerBeatTiming || (value >= 1 && value <= kMaxTicksCommandValue);
  }
  return true;
}

TPlayerPatternTrack::TEvent TPlayerPatternTrack::FindEventInColumns(TCharacterPair number, const int* columns,
                                                                    int columnCount, int start, int stop,
                                                                    bool reverse) const {
  const TPlayerPatternTrack* source = LineSource();
  if (!source) {
    return {};
  }
  const int size = source->StorageSize();
  // The line comes from the alias target, but visibility and validity are judged by this track's
  // settings. Within a row the order of `columns` decides, in both search directions.
  const auto visit = [&](int row) -> TEvent {
    const TPlayerPatternLine* line = source->StoredLine(row);
    for (int at = 0; line && at < columnCount; ++at) {
      const TPatternLineEffectColumn& column = line->EffectColumn(columns[at]);
      if (column.mNumber == number && IsValidGlobalCommandValue(number, column.mValue) &&
          !IsMidiCommandLine(*line, columns[at])) {
        return {row, column.mValue};
      }
    }
    return {};
  };
  if (!reverse) {
    // Forward, `stop` is left out: start 4 and stop 8 visit rows 4 to 7.
    for (int row = std::max(start, 0); row < std::min(stop, size); ++row) {
      if (const TEvent event = visit(row); event.mLine >= 0) {
        return event;
      }
    }
  } else {
    // Backwards, `stop` is included: start 8 and stop 4 visit rows 8 down to 4. A start past the
    // storage begins at the last stored row.
    for (int row = std::min(start, size - 1); row >= std::max(stop, 0); --row) {
      if (const TEvent event = visit(row); event.mLine >= 0) {
        return event;
      }
    }
  }
  return {};
}

TPlayerPatternTrack::TEvent TPlayerPatternTrack::FindEvent(TCharacterPair number, int start, int stop,
                                                          bool reverse) const {
  int columns[TPlayerPatternLine::kUsedEffectColumns];
  const int count = std::clamp(NumberOfVisibleEffectColumns(), 0, TPlayerPatternLine::kUsedEffectColumns);
  for (int at = 0; at < count; ++at) {
    // Lists the visible columns from right to left, 2, 1, 0 for three, so the rightmost match in a
    // row wins.
    columns[at] = count - 1 - at;
  }
  return FindEventInColumns(number, columns, count, start, stop, reverse);
}

// Looks at the given column even if it is hidden, unlike FindEvent.
TPlayerPatternTrack::TEvent TPlayerPatternTrack::FindEventInColumn(TCharacterPair number, int column, int start,
                                                                  int stop, bool reverse) const {
  if (column < 0 || column >= TPlayerPatternLine::kUsedEffectColumns) {
    return {};
  }
  return FindEventInColumns(number, &column, 1, start, stop, reverse);
}

bool TPlayerPatternTrack::DiffersFrom(const TPlayerPatternTrack& other) const {
  // A track and its direct alias share their lines, so there is nothing to compare.
  if (&other == this || mAliasPatternIndex == other.mPatternIndex || other.mAliasPatternIndex == mPatternIndex) {
    return false;
  }
  if (mNumberOfLines != other.mNumberOfLines) {
    return true;
  }
  const TPlayerPatternTrack* mine = LineSource();
  const TPlayerPatternTrack* theirs = other.LineSource();
  for (int row = 0; row < mNumberOfLines; ++row) {
    // Rows past the storage count as not stored, which lets tracks with different storage sizes be
    // equal.
    const TPlayerPatternLine* a = mine && row < mine->StorageSize() ? mine->StoredLine(row) : nullptr;
    const TPlayerPatternLine* b = theirs && row < theirs->StorageSize() ? theirs->StoredLine(row) : nullptr;
    // One stored and one missing line differ without a look at the content. The first test also
    // ensures that b is not null when a is not.
    if ((a == nullptr) != (b == nullptr) || (a && a->Differs(*b))) {
      return true;
    }
  }
  return false;
}

void TPlayerPatternTrack::RebuildAutomationCache() { mpAutomationCache->Rebuild(); }

// ---------------------------------------------------------------------------------------------
// The automation cache

TPlayerPatternTrackAutomationCache::~TPlayerPatternTrackAutomationCache() = default;

int TPlayerPatternTrackAutomationCache::NumberOfLines() const { return mpTrack->NumberOfLines(); }

std::pair<TCharacterPair, TCharacterPair> TPlayerPatternTrackAutomationCache::EffectNumberRange() const {
  return mpTrack->EffectNumberRange();
}

TPatternTrackAutomationCache::TEffectEvent TPlayerPatternTrackAutomationCache::FindEffectEvent(TCharacterPair number,
                                                                                               int start, int end,
                                                                                               bool backwards) const {
  const TPlayerPatternTrack::TEvent event = mpTrack->FindEvent(number, start, end, backwards);
  // The line is narrowed to 16 bits; a miss keeps its negative line number.
  return {static_cast<int16_t>(event.mLine), event.mValue};
}

TPatternTrackAutomationCache::TEffectEvent TPlayerPatternTrackAutomationCache::FindEffectEventInColumn(
    TCharacterPair number, int column, int start, int end, bool backwards) const {
  const TPlayerPatternTrack::TEvent event = mpTrack->FindEventInColumn(number, column, start, end, backwards);
  return {static_cast<int16_t>(event.mLine), event.mValue};
}

// Visits rows and columns in ascending order under the same validity and MIDI tests as
// FindEventInColumns, so the cache and the direct searches agree on what an event is.
void TPlayerPatternTrackAutomationCache::VisitEffectEvents(TEffectEventVisitor& visitor) const {
  const TPlayerPatternTrack* source = mpTrack->LineSource();
  // Lines can stay stored beyond the pattern's length. With 128 stored rows and a length of 64,
  // only rows 0 to 63 are visited.
  const int rows = source ? std::min(source->StorageSize(), mpTrack->NumberOfLines()) : 0;
  for (int row = 0; row < rows; ++row) {
    const TPlayerPatternLine* line = source->StoredLine(row);
    for (int column = 0; line && column < kNumberOfColumns; ++column) {
      const TPatternLineEffectColumn& effect = line->EffectColumn(column);
      if (effect.mNumber != TPatternLineEffectColumn::kEmptyNumber &&
          mpTrack->IsValidGlobalCommandValue(effect.mNumber, effect.mValue) &&
          !mpTrack->IsMidiCommandLine(*line, column)) {
        visitor.Visit(row, column, effect.mNumber, effect.mValue);
      }
    }
  }
}

// An envelope that exists but has no points counts as no data, as in EnvelopeValueAt.
bool TPlayerPatternTrackAutomationCache::HasEnvelopeData(const TFilterDeviceParameter* parameter) const {
  const TPlayerPatternTrackEnvelope* envelope = mpTrack->Automation().FindEnvelope(parameter);
  return envelope && envelope->HasPoints();
}

TPatternTrackAutomationCache::TEnvelopeValue TPlayerPatternTrackAutomationCache::EnvelopeValueAt(
    int time, const TFilterDeviceParameter* parameter) const {
  constexpr int kPointsMode = 0;
  constexpr int kLineUnits = 256;
  const TPlayerPatternTrackEnvelope* envelope = mpTrack->Automation().FindEnvelope(parameter);
  if (!envelope || !envelope->HasPoints()) {
    return {};
  }
  if (envelope->PlayMode() != kPointsMode) {
    const float value = envelope->Evaluate(time, 0.0f);
    return value != -1.0f ? TEnvelopeValue{envelope->PlayMode(), value, time / kLineUnits} : TEnvelopeValue{};
  }
  int pointTime = -1;
  const float value = envelope->PointValueAt(time, &pointTime);
  return value != -1.0f ? TEnvelopeValue{kPointsMode, value, pointTime / kLineUnits} : TEnvelopeValue{};
}

void* TPlayerPatternTrackAutomationCache::AllocateTableMemory(std::size_t size) { return mpMemory->Allocate(size); }

void TPlayerPatternTrackAutomationCache::FreeTableMemory(void* memory) { mpMemory->Free(memory); }

TPlayerPatternTrackAutomationCache::TMemory::TMemory()
    : mPool(kName, kRegionSize),
      mLogCategory(u"Player"),
      mLogText(u"Running out of automation cache memory. Doing a forced emergency alloc...") {}

TPlayerPatternTrackAutomationCache::TMemory::~TMemory() = default;

void* TPlayerPatternTrackAutomationCache::TMemory::Allocate(std::size_t size) {
  return mPool.AllocateOrGrow(size, alignof(std::max_align_t), kRegionSize, mLogCategory, mLogText);
}

void TPlayerPatternTrackAutomationCache::TMemory::Grow() {
  // The lock covers the check and the growth together, so the totals cannot change between them.
  const TCriticalSection::TScopedLock lock(mPool.Lock());
  // The min keeps the free amount at 0 should Used exceed Total, instead of letting the
  // subtraction go below it.
  if (mPool.Total() - std::min(mPool.Used(), mPool.Total()) < kReserve) {
    mPool.AddPool(kRegionSize);
  }
}
