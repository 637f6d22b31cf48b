/*
 * Turns a pending seek request into voices that already stand at the right offset when the target
 * line starts. AutoseekSong goes track by track: FindSeekStart walks back to the notes that
 * matter, ReplayTrack plays forward from the earliest of them, and the column players then finish
 * the seek. AutoseekPhrase does a similar search and replay inside one phrase, and can run within
 * a song replay. Both raise mSeeking, while mPendingSamples gathers the length of empty lines and
 * must be flushed before the next note or timing change. A song replay may alter the engine's
 * timing, so the old values return before mSeeking drops.
 */
#include "player/engine/PlayerEngineAutoseek.h"

#include "base/threads/ThreadManager.h"
#include "model/SequencerTrackTypes.h"
#include "model/devices/Envelope.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/instrument/Sample.h"
#include "model/pattern/PatternLineEffectColumn.h"
#include "model/pattern/PatternLineNoteColumn.h"
#include "player/chains/DspDevice.h"
#include "player/common/PlayerPatternLine.h"
#include "player/common/TickTimeCounter.h"
#include "player/engine/PlayerEngine.h"
#include "player/instrument/PlayerInstrument.h"
#include "player/instrument/PlayerInstrumentPhraseGenerator.h"
#include "player/instrument/PlayerInstrumentSampleGenerator.h"
#include "player/phrases/PlayerInstrumentPhrase.h"
#include "player/song/PlayerPattern.h"
#include "player/song/PlayerPatternLineProcessor.h"
#include "player/song/PlayerPatternPool.h"
#include "player/song/PlayerPatternSequence.h"
#include "player/song/PlayerPatternTrack.h"
#include "player/song/PlayerPatternTrackAutomation.h"
#include "player/song/PlayerPatternTrackAutomationCache.h"
#include "player/song/PlayerPatternTrackEnvelope.h"
#include "player/song/PlayerSong.h"
#include "player/song/PlayerTrack.h"
#include "player/song/PlayerTrackNoteColumnPlayer.h"
#include "player/voices/PlayerSample.h"
#include "player/voices/PlayerSampleSplitMap.h"

#include <algorithm>
#include <climits>

namespace {

constexpr TCharacterPair kSeekGlide = MakeCharacterPair('0', 'G');
constexpr TCharacterPair kSeekPhraseTrigger = MakeCharacterPair('0', 'Z');
constexpr TCharacterPair kSeekBreak = MakeCharacterPair('Z', 'B');
constexpr TCharacterPair kSeekLineDelay = MakeCharacterPair('Z', 'D');
// The effect commands that make a pattern's timing content on the master side.
constexpr TCharacterPair kSeekTimingCommands[] = {MakeCharacterPair('Z', 'T'), MakeCharacterPair('Z', 'L'),
                                                  MakeCharacterPair('Z', 'K'), kSeekBreak, kSeekLineDelay};
// Must stay below the bit width of unsigned, because both searches keep one bit per note column
// and shift 1u by this count to build the full mask.
constexpr int kSeekColumns = TPlayerPatternLine::kNoteColumns;

// Never returns less than 1, so callers can subtract one or compare a line without special cases.
// A position outside the sequence, a missing pattern and a pattern without lines all count as one
// line.
int SeekPatternLines(const TPlayerSong& song, int position) {
  const std::vector<int>& patterns = song.PatternSequence().PatternIndices();
  if (position < 0 || position >= static_cast<int>(patterns.size())) {
    return 1;
  }
  const TPlayerPattern* pattern = song.PatternPool().Pattern(patterns[static_cast<std::size_t>(position)]);
  return pattern ? std::max(pattern->NumberOfLines(), 1) : 1;
}

// Whether (p, l) lies at or after (q, m).
bool SeekAtOrAfter(int p, int l, int q, int m) { return p > q || (p == q && l >= m); }

// The value of the first effect with the number in the line's effect columns (and the note
// column's own effect of `column` when it is not negative); -1 without one.
int SeekEffectValue(const TPlayerPatternLine& line, TCharacterPair number, int column) {
  // The note column's own effect wins over the effect columns. Since 0 is a valid value, callers
  // that only need the command's presence must test for >= 0, not for > 0.
  if (column >= 0 && line.NoteColumn(column).mEffectNumber == number) {
    return line.NoteColumn(column).mEffectValue;
  }
  for (int effect = 0; effect < TPlayerPatternLine::kUsedEffectColumns; ++effect) {
    if (line.EffectColumn(effect).mNumber == number) {
      return line.EffectColumn(effect).mValue;
    }
  }
  return -1;
}

// A glide can stand as an effect or in the volume or panning column. For those two only the high
// byte is compared with 'G', so the low byte, the amount, does not matter.
bool SeekLineHasGlide(const TPlayerPatternLine& line, int column) {
  const TPatternLineNoteColumn& note = line.NoteColumn(column);
  const auto isGlideCommand = [](TCharacterPair pair) { return (pair >> 8) == 'G'; };
  return SeekEffectValue(line, kSeekGlide, column) >= 0 || isGlideCommand(note.mVolume) ||
         isGlideCommand(note.mPanning);
}

// One of the samples the instrument maps to the note at the velocity has data and autoseek.
bool SeekSplitMapAutoseeks(const TPlayerInstrument& instrument, int note, int velocity) {
  const TPlayerSampleSplitMap& map = instrument.SampleGenerator().SplitMap();
  // Several samples can answer to one note and velocity. The first match with data and autoseek
  // settles it, and no match at all gives false.
  const int matches = map.CountMatches(0, note, velocity);
  for (int match = 0; match < matches; ++match) {
    const TPlayerSample* sample = map.GetMatch(0, note, velocity, match);
    if (sample && sample->Document().HasSampleData() && sample->Document().mAutoSeek.Value()) {
      return true;
    }
  }
  return false;
}

// A volume column that holds a level gives the velocity, capped at 127; an empty column or one
// holding a command counts as full velocity, so the split map is asked with 127.
int SeekVelocity(TCharacterPair volume) {
  return TPlayerPatternLineProcessor::IsLevel(volume) ? std::min(TPlayerPatternLineProcessor::HexReading(volume), 127)
                                                      : 127;
}

// The counter set like the engine's, keeping its place in the line.
void SeekConfigureLike(TTickTimeCounter& counter, const TTickTimeCounter& timing) {
  counter.Configure(timing.mLpbTiming, timing.mTicksPerLine, timing.mLinesPerBeat, timing.mNominalBpm,
                    timing.mEffectiveBpm, timing.mAdjustVstTempoWithTPL, timing.mSampleRate, timing.mpShuffleIsActive,
                    timing.mpShuffleAmounts);
}

}  // namespace

// Automation is looked for first and wins: a pattern with both a timing envelope on the master and
// a break in some track reports kAutomation, and the replay then leaves the breaks and delays of
// that pattern alone.
TPlayerEngineAutoseek::TMasterTiming TPlayerEngineAutoseek::MasterTimingAt(int sequencePosition) const {
  const TPlayerSong& song = mpEngine->PlayerSong();
  if (const TPlayerTrack* master = song.MasterTrack()) {
    if (const TPlayerPatternTrack* source = master->PatternTrackAt(sequencePosition)) {
      const TPlayerPatternTrackAutomation& automation = source->Automation();
      for (int index = 0; index < automation.EnvelopeCount(); ++index) {
        const TFilterDeviceParameter* parameter = automation.Envelope(index)->Parameter();
        // Only envelopes of device 0 count, the same condition ApplyMasterAutomation uses. The two
        // tests must stay alike, or a pattern is classed as automated without any envelope being
        // applied.
        if (automation.Envelope(index)->DeviceIndex() == 0 && parameter && TPlayerTrack::IsTimingParameter(*parameter)) {
          return TMasterTiming::kAutomation;
        }
      }
    }
  }
  for (int index = 0; index < song.TrackCount(); ++index) {
    const TPlayerPatternTrack* source = song.Track(index)->PatternTrackAt(sequencePosition);
    if (!source) {
      continue;
    }
    // Commands in hidden effect columns do not count. The clamp keeps the visible count within
    // what the automation cache can be asked for.
    const int columns =
        std::clamp(source->NumberOfVisibleEffectColumns(), 0, TPatternTrackAutomationCache::kNumberOfColumns);
    for (const TCharacterPair number : kSeekTimingCommands) {
      if (source->AutomationCache().HasEventsInColumns(columns, number)) {
        return TMasterTiming::kCommands;
      }
    }
  }
  return TMasterTiming::kNone;
}

// Looks at the whole sequence, not just the stretch to be replayed, and stops at the first hit.
// When it is false, ReplayTrack skips the check of each position entirely.
bool TPlayerEngineAutoseek::SongHasMasterTiming() const {
  const int positions = mpEngine->PlayerSong().PatternSequence().PositionCount();
  for (int position = 0; position < positions; ++position) {
    if (MasterTimingAt(position) != TMasterTiming::kNone) {
      return true;
    }
  }
  return false;
}

void TPlayerEngineAutoseek::ApplyMasterAutomation(TPlayerTrack& track, int sequencePosition, int line,
                                                  TTickTimeCounter& counter) {
  const TPlayerTrack* master = mpEngine->PlayerSong().MasterTrack();
  const TPlayerPatternTrack* source = master ? master->PatternTrackAt(sequencePosition) : nullptr;
  if (!source) {
    return;
  }
  const TPlayerPatternTrackAutomation& automation = source->Automation();
  for (int index = 0; index < automation.EnvelopeCount(); ++index) {
    const TPlayerPatternTrackEnvelope& envelope = *automation.Envelope(index);
    TDspDevice* device = envelope.Device();
    const TFilterDeviceParameter* parameter = envelope.Parameter();
    if (envelope.DeviceIndex() != 0 || !device || !parameter || !TPlayerTrack::IsTimingParameter(*parameter)) {
      continue;
    }
    const std::vector<TEnvelopePoint>& points = envelope.Points();
    const int start = line * 256;
    auto point = std::lower_bound(points.begin(), points.end(), start,
                                  [](const TEnvelopePoint& each, int at) { return each.mTime < at; });
    const bool pointAtStart = point != points.end() && point->mTime == start;
    // Without a point exactly at the line start, the envelope is evaluated there, and -1 means
    // that it has no value to apply. With such a point, the loop below applies it, so the line's
    // start value is not set twice.
    if (!pointAtStart) {
      if (const float value = envelope.Evaluate(start, 0.0f); value != -1.0f) {
        // The gathered samples belong to lines before this one, so the voices must move through
        // them before the engine's timing changes.
        FlushPendingSamples(track);
        device->ApplyParameterNormalized(envelope.ParameterIndex(), value);
      }
    }
    for (; point != points.end() && point->mTime < start + 256; ++point) {
      FlushPendingSamples(track);
      device->ApplyParameterNormalized(envelope.ParameterIndex(), point->mValue);
    }
  }
  // Runs even when no envelope gave a value, which keeps the counter equal to the engine's timing
  // after the loop. Its place in the line is kept.
  SeekConfigureLike(counter, mpEngine->TickTimeCounter());
}

// The caller must have checked that the note's instrument lies inside the song, since it is looked
// up here without a test. FindSeekStart does so just before the call.
bool TPlayerEngineAutoseek::IsNoteAutoseekable(const TPlayerPatternTrack& source, int line, int column) const {
  const TPlayerSong& song = mpEngine->PlayerSong();
  const TPlayerPatternLine& patternLine = source.Line(line);
  const TPatternLineNoteColumn& note = patternLine.NoteColumn(column);
  TPlayerInstrument& instrument = *song.Instrument(note.mInstrument);
  const int phraseTrigger = SeekEffectValue(patternLine, kSeekPhraseTrigger, column);
  // When the note plays a phrase, the phrase's own autoseek setting decides alone and the
  // instrument's samples are not asked. The trigger value is -1 when the line has no such command.
  if (const TPlayerInstrumentPhrase* phrase = instrument.PhraseGenerator().PhraseFor(note.mNote, phraseTrigger)) {
    return phrase->Autoseek();
  }
  return SeekSplitMapAutoseeks(instrument, note.mNote, SeekVelocity(TPlayerPatternLineProcessor::VisibleVolume(source, note)));
}

bool TPlayerEngineAutoseek::IsPhraseNoteAutoseekable(const TPlayerTrackNoteColumnPlayer& player,
                                                     const TPlayerPatternLine& line, int column) const {
  const TPlayerSong& song = mpEngine->PlayerSong();
  const TPlayerInstrumentPhrase* phrase = player.CurrentPhrase();
  const int index = player.PhraseInstrument();
  // The player's phrase instrument can be out of range or the phrase gone. Such a note counts as
  // one that does not seek, which closes its column in the search.
  if (!phrase || index < 0 || index >= song.InstrumentCount()) {
    return false;
  }
  const TPlayerInstrument& instrument = *song.Instrument(index);
  const TPatternLineNoteColumn& note = line.NoteColumn(column);
  if (phrase->InstrumentColumnIsVisible()) {
    // The instrument column names a sample of the phrase's instrument.
    const TPlayerInstrumentSampleGenerator& samples = instrument.SampleGenerator();
    const TPlayerSample* sample = note.mInstrument < samples.SampleCount() ? samples.Sample(note.mInstrument) : nullptr;
    return sample && sample->Document().HasSampleData() && sample->Document().mAutoSeek.Value();
  }
  return SeekSplitMapAutoseeks(instrument, note.mNote, SeekVelocity(TPlayerPatternLineProcessor::VisibleVolume(*phrase, note)));
}

// Works in three steps: find the notes that could still sound, replay the lines from the earliest
// one, then add the samples already played of the target line. It returns without touching the
// player when the song is speed-timed, no phrase is current or no note is found.
void TPlayerEngineAutoseek::AutoseekPhrase(TPlayerTrackNoteColumnPlayer& player, int line, double samples,
                                           bool backwards) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleAudio);
  const TTickTimeCounter& timing = mpEngine->TickTimeCounter();
  const TPlayerInstrumentPhrase* phrase = player.CurrentPhrase();
  if (!timing.mLpbTiming || !phrase) {
    return;
  }
  const int lines = phrase->NumberOfLines();
  // The search walks against the playing direction, the replay with it.
  const int back = backwards ? 1 : -1;
  // One bit per column, set once the search of that column has ended; column 2 is the value 4.
  // Hidden and switched-off columns start out resolved so that they cannot keep the walk going.
  unsigned resolved = 0;
  for (int column = 0; column < kSeekColumns; ++column) {
    if (column >= phrase->NumberOfVisibleNoteColumns() ||
        phrase->NoteColumnState(column) == TSequencerTrackTypes::kTrackStateOff) {
      resolved |= 1u << column;
    }
  }
  constexpr unsigned kAllResolved = (1u << kSeekColumns) - 1;
  int earliest = -1;
  int latest = -1;
  for (int each = line + back; each >= 0 && each < lines && resolved != kAllResolved; each += back) {
    // The line as the player plays it: transposed, with the phrase's instrument written.
    const TPlayerPatternLine& phraseLine = player.Line(*phrase, each);
    for (int column = 0; column < kSeekColumns; ++column) {
      if (resolved & (1u << column)) {
        continue;
      }
      const TPatternLineNoteColumn& note = phraseLine.NoteColumn(column);
      if (note.mNote == TPatternLineNoteColumn::kNoteOff) {
        resolved |= 1u << column;
        continue;
      }
      // Lines without a playable note, or with a note that has no instrument, leave the column
      // open, so the search goes on to the note that started the sound.
      if (note.mNote >= TPatternLineNoteColumn::kNoteOff || note.mInstrument == TPatternLineNoteColumn::kEmptyInstrument) {
        continue;
      }
      if (!IsPhraseNoteAutoseekable(player, phraseLine, column)) {
        resolved |= 1u << column;
        continue;
      }
      if (SeekLineHasGlide(phraseLine, column)) {
        continue;
      }
      resolved |= 1u << column;
      if (latest < 0) {
        latest = each;
      }
      earliest = each;
    }
  }
  if (earliest < 0) {
    return;
  }
  // A song replay may already have raised the flag. The old value is kept and put back, so that an
  // inner phrase seek does not end the outer one.
  const bool wasSeeking = mSeeking;
  mSeeking = true;
  TTickTimeCounter counter;
  // The phrase's own lines per beat replace the song's, raised to 1 if lower, while tempo and
  // sample rate stay the engine's. The null pointers leave shuffle out.
  counter.Configure(true, timing.mTicksPerLine, std::max(phrase->LinesPerBeat(), 1), timing.mNominalBpm,
                    timing.mEffectiveBpm, timing.mAdjustVstTempoWithTPL, timing.mSampleRate, nullptr, nullptr);
  int64_t pending = 0;
  constexpr int kFlags = TPlayerPatternLineProcessor::kProcessNotes;
  for (int each = earliest; each != line; each -= back) {
    counter.RestartLine();
    if (phrase->Line(each).IsEmpty()) {
      // An empty line only adds its length. Runs of empty lines thus cost one advance of the
      // voices, made before the next line with content or at the end.
      pending += counter.AdvanceWithinLine(false, INT_MAX);
      continue;
    }
    if (pending > 0) {
      player.AdvancePhraseColumnsSilently(pending);
      pending = 0;
    }
    // The notes must be processed before the line-start effects, and both before the first tick.
    // The voices advance only after each tick's processing, as the tick may change how they move
    // on.
    player.ProcessLine(*phrase, 0, each, kFlags);
    player.ProcessLineStartEffects(*phrase, 0, each, kFlags);
    bool playing = false;
    do {
      player.ProcessTick(*phrase, 0, each, counter.mTick, kFlags);
      playing = player.AdvancePhraseColumnsSilently(counter.AdvanceToNextTick(false, INT_MAX));
    } while (!counter.IsAtLineStart());
    // Once the latest found note has been replayed and the last tick left nothing playing, later
    // lines cannot bring a voice back. The test is mirrored for backward playing. A pending of -1
    // marks this exit and skips the final advance.
    if (!playing && (backwards ? each <= latest : each >= latest)) {
      pending = -1;
      break;
    }
  }
  if (pending >= 0) {
    // Adds the offset into the target line to the length of trailing empty lines. The cast drops
    // the fraction, so 100.7 samples count as 100.
    player.AdvancePhraseColumnsSilently(pending + static_cast<int64_t>(samples));
  }
  // Inside a song seek the song's replay finishes the seek of every column player.
  if (!wasSeeking) {
    player.FinishAutoseek();
  }
  mSeeking = wasSeeking;
}

// Walks back over the sequence slots, each from its last line up, until every column is resolved
// or the song's start is reached. With notes found at (2, 60) and (1, 12) for the target (3, 0),
// latest is (2, 60) and earliest is (1, 12).
TPlayerEngineAutoseek::TSeekStart TPlayerEngineAutoseek::FindSeekStart(const TPlayerTrack& track, int sequencePosition,
                                                                        int line, bool onlySilentColumns) const {
  const TPlayerSong& song = mpEngine->PlayerSong();
  TSeekStart start;
  // Columns beyond the visible ones, and switched-off ones, count as resolved from the start.
  unsigned resolved = 0;
  for (int column = 0; column < kSeekColumns; ++column) {
    if (column >= track.NumberOfVisibleNoteColumns() ||
        track.NoteColumnState(column) == TSequencerTrackTypes::kTrackStateOff) {
      resolved |= 1u << column;
    }
  }
  constexpr unsigned kAllResolved = (1u << kSeekColumns) - 1;
  for (int position = sequencePosition; position >= 0 && resolved != kAllResolved; --position) {
    if (song.PatternSequence().IsTrackMutedAt(track.Index(), position)) {
      break;
    }
    const TPlayerPatternTrack* source = track.PatternTrackAt(position);
    if (!source || !source->HasLines()) {
      continue;
    }
    // The target's own line is included in the walk, although a note there is not sought. It has
    // to be seen, because it decides whether its column needs an older note.
    const int top = position == sequencePosition ? line : SeekPatternLines(song, position) - 1;
    for (int each = top; each >= 0 && resolved != kAllResolved; --each) {
      const TPlayerPatternLine& patternLine = source->Line(each);
      for (int column = 0; column < kSeekColumns; ++column) {
        if (resolved & (1u << column)) {
          continue;
        }
        const TPatternLineNoteColumn& note = patternLine.NoteColumn(column);
        if (note.mNote == TPatternLineNoteColumn::kNoteOff) {
          resolved |= 1u << column;
          continue;
        }
        if (note.mNote >= TPatternLineNoteColumn::kNoteOff || note.mInstrument == TPatternLineNoteColumn::kEmptyInstrument) {
          continue;
        }
        // The range check must come first, as IsNoteAutoseekable looks the instrument up
        // unchecked.
        if (note.mInstrument >= song.InstrumentCount() || !IsNoteAutoseekable(*source, each, column)) {
          resolved |= 1u << column;
          continue;
        }
        const TPlayerTrackNoteColumnPlayer* player = track.ColumnPlayer(column);
        // After a change of track state, a column that still sounds or runs a phrase needs no
        // seek. It is closed at its nearest seekable note without becoming a start.
        if (onlySilentColumns && player && (player->IsSounding() || player->IsPhraseActive())) {
          resolved |= 1u << column;
          continue;
        }
        if (SeekLineHasGlide(patternLine, column)) {
          continue;
        }
        resolved |= 1u << column;
        // A plain note on the target line ends the column's search, since it will start there by
        // itself. A glide on that line has already been passed over above, so the note it glides
        // from is still found.
        if (position == sequencePosition && each == line) {
          continue;
        }
        if (!start.mFound) {
          start.mFound = true;
          start.mLatestPosition = position;
          start.mLatestLine = each;
        }
        start.mEarliestPosition = position;
        start.mEarliestLine = each;
      }
    }
  }
  return start;
}

bool TPlayerEngineAutoseek::AdvanceTrackVoices(TPlayerTrack& track, int64_t samples) {
  bool playing = false;
  for (int column = 0; column < track.NumberOfColumnPlayers(); ++column) {
    TPlayerTrackNoteColumnPlayer* player = track.ColumnPlayer(column);
    if (player && (player->IsSounding() || player->IsPhraseActive())) {
      // The advance stands left of the ||, so it runs for each active player even when an earlier
      // one already reported a playing voice. Swapping the operands would leave later columns
      // behind.
      playing = player->AdvanceVoicesWithoutOutput(samples) || playing;
    }
  }
  return playing;
}

// Call it before a note is processed or the timing changes. Otherwise the voices would lag by the
// empty lines gathered so far, and a note would start while the older voices still stood too
// early.
void TPlayerEngineAutoseek::FlushPendingSamples(TPlayerTrack& track) {
  if (mPendingSamples > 0) {
    AdvanceTrackVoices(track, mPendingSamples);
  }
  mPendingSamples = 0;
}

// Replays up to, but not including, the target line. Samples of trailing empty lines can still be
// pending on return, so the caller must flush them before it finishes the players.
void TPlayerEngineAutoseek::ReplayTrack(TPlayerTrack& track, const TSeekStart& start, int sequencePosition,
                                        int line, TTickTimeCounter& counter, bool masterTiming) {
  const TPlayerSong& song = mpEngine->PlayerSong();
  const int positions = song.PatternSequence().PositionCount();
  int position = start.mEarliestPosition;
  int each = start.mEarliestLine;
  bool first = true;
  int delayRepeats = 0;
  bool breakPending = false;
  int breakPosition = 0;
  int breakLine = 0;
  int timedPosition = -1;
  TMasterTiming timing = TMasterTiming::kNone;
  counter.RestartLine();
  while (true) {
    if (!first) {
      if (breakPending) {
        position = breakPosition;
        each = breakLine;
        breakPending = false;
      } else {
        ++each;
        if (position < sequencePosition && each >= SeekPatternLines(song, position)) {
          ++position;
          each = 0;
        }
      }
    }
    first = false;
    if (position >= positions || SeekAtOrAfter(position, each, sequencePosition, line)) {
      break;
    }
    counter.SetLine(each);
    // The kind of timing is looked up once per sequence position, not per line. Without
    // masterTiming it stays kNone, which switches off both the automation and the scan for breaks
    // and delays.
    if (masterTiming && position != timedPosition) {
      timedPosition = position;
      timing = MasterTimingAt(position);
    }
    if (timing == TMasterTiming::kAutomation) {
      ApplyMasterAutomation(track, position, each, counter);
    }
    // The line delays and breaks of every track's effect columns move the replay as they
    // move playback.
    delayRepeats = 0;
    for (int index = 0; timing == TMasterTiming::kCommands && index < song.TrackCount(); ++index) {
      const TPlayerPatternTrack* source = song.Track(index)->PatternTrackAt(position);
      if (!source || !source->HasLines()) {
        continue;
      }
      const TPlayerPatternLine& any = source->Line(each);
      if (const int delay = SeekEffectValue(any, kSeekLineDelay, -1); delay > 0) {
        // The largest delay among the tracks counts, not their sum. Delays of 2 and 4 on one line
        // give 4 repeats, so the line's time passes five times.
        delayRepeats = std::max(delayRepeats, delay);
      }
      if (const int target = SeekEffectValue(any, kSeekBreak, -1); target >= 0 && !breakPending) {
        FlushPendingSamples(track);
        breakPending = true;
        breakPosition = position + 1;
        breakLine = target < SeekPatternLines(song, breakPosition) ? target : 0;
        // A break that would jump past the target is pulled back onto it, so the loop ends there.
        // For the target (3, 4), a break to (3, 16) becomes (3, 4).
        if (breakPosition > sequencePosition || (breakPosition == sequencePosition && breakLine > line)) {
          breakPosition = sequencePosition;
          breakLine = line;
        }
      }
    }
    const TPlayerPatternTrack* own = track.PatternTrackAt(position);
    // A track without a pattern here is treated as an empty line, so time still passes for voices
    // that started earlier.
    const TPlayerPatternLine& patternLine = own ? own->Line(each) : TPlayerPatternLine::SharedEmptyLine();
    if (patternLine.IsEmpty()) {
      for (int repeat = 0; repeat <= delayRepeats; ++repeat) {
        mPendingSamples += counter.AdvanceWithinLine(false, INT_MAX);
      }
      continue;
    }
    FlushPendingSamples(track);
    // The line's notes are processed once, while a delayed line repeats only its ticks. The do
    // loop must run at least once, because the counter stands at a line start when it begins.
    track.ProcessLineAt(position, each, TPlayerPatternLineProcessor::kProcessNotes);
    bool playing = false;
    for (int repeat = 0; repeat <= delayRepeats; ++repeat) {
      do {
        playing = AdvanceTrackVoices(track, counter.AdvanceToNextTick(false, INT_MAX));
      } while (!counter.IsAtLineStart());
    }
    // Ends early once no voice plays after the last tick and the latest start note has been
    // replayed. Before that point silence is no reason to stop, as another column's note may still
    // follow.
    if (!playing && SeekAtOrAfter(position, each, start.mLatestPosition, start.mLatestLine)) {
      break;
    }
  }
}

void TPlayerEngineAutoseek::AutoseekSong(int sequencePosition, int line) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleAudio);
  if (!mPending) {
    return;
  }
  // Read before ClearRequest, which resets it. The request is dropped even when the song turns out
  // to be speed-timed, so it does not stay pending.
  const bool onlySilentColumns = mOnlySilentColumns;
  ClearRequest();
  const TTickTimeCounter& timing = mpEngine->TickTimeCounter();
  // Speed-timed songs are never sought.
  if (!timing.mLpbTiming) {
    return;
  }
  TPlayerSong& song = mpEngine->PlayerSong();
  const int master = song.MasterTrackIndex();
  // Only the tracks before the master are sought; without a master, all of them are candidates.
  const int tracks = master >= 0 ? master : song.TrackCount();
  // Raised before any engine call, since the engine acts differently on timing changes while a
  // seek runs.
  mSeeking = true;
  if (mpEngine->IsAutomationStateUpdateRequested()) {
    // The flag stays: the line start applies it again after the seek.
    mpEngine->ProcessLineGlobals(sequencePosition, line);
  }
  // Taken after the flagged automation state was applied, so that the values restored at the end
  // include it.
  const int ticksPerLine = mpEngine->CurrentTicksPerLine();
  const int linesPerBeat = mpEngine->LinesPerBeat();
  const float nominalBpm = mpEngine->NominalBpm();
  const float effectiveBpm = mpEngine->EffectiveBpm();
  // Decided at the first track that has something to seek.
  int masterTiming = -1;
  for (int index = 0; index < tracks; ++index) {
    TPlayerTrack& track = *song.Track(index);
    if (track.IsSendTrack() || track.State() == TSequencerTrackTypes::kTrackStateOff ||
        track.IsMutedAt(sequencePosition)) {
      continue;
    }
    mpCurrentTrack = &track;
    const TSeekStart start = FindSeekStart(track, sequencePosition, line, onlySilentColumns);
    if (!start.mFound) {
      continue;
    }
    if (masterTiming < 0) {
      masterTiming = SongHasMasterTiming() ? 1 : 0;
      if (masterTiming == 1) {
        mpEngine->ProcessLineGlobals(start.mEarliestPosition, start.mEarliestLine - 1);
      }
    }
    // A counter of its own, set like the engine's; the engine's stays where it is.
    TTickTimeCounter counter;
    // Reads the engine's current timing through the reference, including what ProcessLineGlobals
    // has just set.
    SeekConfigureLike(counter, timing);
    mPendingSamples = 0;
    ReplayTrack(track, start, sequencePosition, line, counter, masterTiming == 1);
    FlushPendingSamples(track);
    // Every column player of a replayed track is finished, also those without a found note, since
    // the replay may have touched any of them.
    for (int column = 0; column < track.NumberOfColumnPlayers(); ++column) {
      if (TPlayerTrackNoteColumnPlayer* player = track.ColumnPlayer(column)) {
        player->FinishSeek();
      }
    }
  }
  // The timing the replay changed returns, while the seek still runs (the engine applies it
  // at once then).
  if (mpEngine->CurrentTicksPerLine() != ticksPerLine) {
    mpEngine->SetTicksPerLine(ticksPerLine, false);
  }
  if (mpEngine->LinesPerBeat() != linesPerBeat) {
    mpEngine->SetLinesPerBeat(linesPerBeat, false);
  }
  if (mpEngine->NominalBpm() != nominalBpm || mpEngine->EffectiveBpm() != effectiveBpm) {
    mpEngine->SetTempo(nominalBpm, effectiveBpm, false);
  }
  // Cleared only after the timing is back, so the current track is set and the flag raised for as
  // long as the engine can be called from here.
  mpCurrentTrack = nullptr;
  mSeeking = false;
}
