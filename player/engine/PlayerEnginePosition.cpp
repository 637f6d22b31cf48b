// The engine's musical clock on the audio thread: the line start of the event pass and the
// stepping of lines, the line events (tracks and metronome), tempo, line timing and signature,
// the sequence position and the line, the position bookkeeping over the song time, and the
// position queries.

#include "player/engine/PlayerEngine.h"

#include "base/core/AssignIfChanged.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "model/hooks/AudioAndMidiDevicesHook.h"
#include "model/pattern/PatternPool.h"
#include "model/pattern/PatternSequence.h"
#include "model/pattern/PatternSequenceEntry.h"
#include "model/pattern/PatternSequenceSelection.h"
#include "model/GlobalSongData.h"
#include "model/song/KorvaneSong.h"
#include "model/song/SongTime.h"
#include "player/common/TickTimeCounter.h"
#include "player/engine/PlayerEngineAutoseek.h"
#include "player/engine/PlayerEngineCommands.h"
#include "player/engine/PlayerEnginePdc.h"
#include "player/engine/PlayerEngineRequests.h"
#include "player/live/NoteOnOffInputHandler.h"
#include "player/song/PlayerGlobalSongData.h"
#include "player/song/PlayerPatternSequence.h"
#include "player/song/PlayerPatternTrack.h"
#include "player/song/PlayerRecordManager.h"
#include "player/song/PlayerSong.h"
#include "player/song/PlayerTrack.h"

#include <alloca.h>

#include <algorithm>
#include <cmath>

namespace {

// Keeps the playing position as a sequence index, a line and a tick counter, and derives sample
// and beat positions from them through the song time. The event pass calls RunLineStart and then
// RunTickStart when the counter stands at a line or tick start; playing, a line start repeats the
// line, moves to the next one, or plays a line that was just set. Jumps leave flags for the next
// line start: mFreshLine, mPositionChanged and mRechaseRequested. Tempo and line timing changes
// reconfigure the counter first, then update the two time records, either at once or through a
// command scheduled at the change's sample.
constexpr float kLowestRequestedTempo = 20.0f;
constexpr float kHighestRequestedTempo = 999.0f;
// The metronome plays sample 0 of the preview instrument on this note column of the master.
constexpr int kMetronomeInstrument = -2;
constexpr int kMetronomeColumn = 9;
constexpr int kMetronomeAccentNote = 60;
constexpr int kMetronomeNote = 48;
// The lines-per-beat change keeps the beats into the line just inside the new line.
constexpr double kLinesPerBeatChangeMargin = 1.0 / 1024.0;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Lines

void TPlayerEngine::RunLineStart() {
  // The chase may switch the shuffle and with it the length of a tick, so the sample position is
  // computed again after it.
  if (mRechaseRequested) {
    ChaseSongParameters(true, -2, -2);
    RecomputeSamplePosition();
  }
  RefreshStaleSongTimeCaches();
  mLineCommands.RunAll();
  if (mPlaying) {
    // A fresh line has been set but its events have not run yet. It is played as it stands;
    // advancing here would skip it.
    if (mFreshLine) {
      mFreshLine = false;
      RunLineEvents();
    } else if (mPatternDelayCounter < mPatternDelayLines) {
      // With a delay of 2 the counter goes 0 to 1 and 1 to 2 on two line starts that hold the line
      // without its events; the third line start finds 2 < 2 false, clears the delay and advances.
      ++mPatternDelayCounter;
      RepeatLine();
    } else {
      mPatternDelayLines = 0;
      mPatternDelayCounter = 0;
      AdvanceLine();
      RunLineEvents();
    }
  } else {
    if (mPositionChanged) {
      mPositionChanged = false;
      RecomputeSamplePosition();
      RecomputeBeatPositions();
    }
    if (!mFreshLine) {
      ++mStoppedLines;
    }
    mFreshLine = false;
    mpAutoseek->ClearRequest();
  }
  if (mAutomationStateUpdateRequested) {
    mAutomationStateUpdateRequested = false;
    ProcessLineGlobals(mSequencePosition, mLine);
  }
  if (TNoteOnOffInputHandler* input = TNoteOnOffInputHandler::Instance()) {
    input->ProcessLine(mLine, mPlaying);
  }
  mpPlayerSong->RecordManager().OnLine();
  mpPlayerSong->OnLine();
  // The pointer goes out once this line's position is settled, and before RunTickStart, which
  // follows on the same line start and sends the MIDI clocks.
  if (mSongPositionPointerDue) {
    mSongPositionPointerDue = false;
    SendSongPositionPointer();
    ResetMidiClock();
  }
}

int TPlayerEngine::LinesPerBar() const {
  // A signature without a denominator (a damaged host record) counts in quarter notes.
  const int denominator = mSignatureDenominator > 0 ? mSignatureDenominator : 4;
  // With 4 lines per beat, 3/4 gives 4 * 3 * 4 / 4 = 12 lines and 7/16 gives 4 * 7 * 4 / 16 = 7.
  // At 1 line per beat 1/16 divides down to 0, so the result is held at 1; SamplesUntilNext uses
  // it as a divisor.
  return std::max(mLinesPerBeat * mSignatureNumerator * 4 / denominator, 1);
}

void TPlayerEngine::AdvanceLine() {
  // A pending break replaces the normal step, and RunLineStart gets here after a pattern delay has
  // run out, so the delayed line is held to its end before the break is taken.
  if (mPatternBreakPending) {
    TakePatternBreak();
    return;
  }
  TTickTimeCounter& counter = *mpTickTimeCounter;
  // Read before SetLine moves the counter on, because the beats added below are the length of the
  // line that has just ended, not of the one beginning.
  const double lineShuffle = counter.ShuffleFactor();
  ++mLine;
  bool wrapped = false;
  if (mLine >= LinesPerBar()) {
    // The host's bar: the beat positions start again at the pattern start.
    mLine = 0;
    wrapped = true;
    RecomputeSamplePosition();
    RecomputeBeatPositions();
  }
  counter.SetLine(mLine);
  // The wrap has already computed the positions from the song time, so a pending change has
  // nothing left to do.
  if (wrapped) {
    mPositionChanged = false;
  } else if (mPositionChanged) {
    mPositionChanged = false;
    RecomputeSamplePosition();
    RecomputeBeatPositions();
  } else if (mPlaying) {
    // Without a jump the positions are carried on by one line. At 4 lines per beat and a shuffle
    // factor of 1.2 the unshuffled start grows by 0.25 beats and the shuffled one by 0.3.
    const double linesPerBeat = LinesPerBeat();
    mUnshuffledLineStartBeats += 1.0 / linesPerBeat;
    mLineStartBeats += lineShuffle / linesPerBeat;
  }
}

void TPlayerEngine::TakePatternBreak() {
  mPatternBreakPending = false;
  // While the pattern loops (always in the plug-in) the next pattern is the same one again.
  if (mPlayMode != 1) {
    const int count = mpSongDocument->PatternSequence().EntryCount();
    // The loop takes effect on its last entry alone. With the range 2 to 5, position 5 goes back
    // to 2, while position 7 lies outside and goes on to 8, or to 0 after the last entry.
    if (mSequenceLoopRange[0] >= 0 && mSequencePosition == mSequenceLoopRange[1]) {
      mSequencePosition = mSequenceLoopRange[0];
    } else {
      mSequencePosition = mSequencePosition + 1 < count ? mSequencePosition + 1 : 0;
    }
    // The next pattern may be shorter or longer, so the block loop is fitted to it after the
    // position has changed.
    ClampBlockLoop();
  }
  mLine = 0;
  mPositionChanged = false;
  RecomputeSamplePosition();
  RecomputeBeatPositions();
  mpTickTimeCounter->SetLine(mLine);
}

// Holds the line number but lets the beats run on by one line, as time passes while the line is
// delayed. The shuffle factor is read before SetLine for the same reason as in AdvanceLine.
void TPlayerEngine::RepeatLine() {
  TTickTimeCounter& counter = *mpTickTimeCounter;
  const double lineShuffle = counter.ShuffleFactor();
  counter.SetLine(mLine);
  if (mPositionChanged) {
    mPositionChanged = false;
    RecomputeSamplePosition();
    RecomputeBeatPositions();
  } else {
    const double linesPerBeat = LinesPerBeat();
    mUnshuffledLineStartBeats += 1.0 / linesPerBeat;
    mLineStartBeats += lineShuffle / linesPerBeat;
  }
}

// Sets the flag and nothing else; the jump happens in AdvanceLine, so the current line plays to
// its end.
void TPlayerEngine::BreakPattern() { mPatternBreakPending = true; }

void TPlayerEngine::SetPatternDelay(int lines) {
  mPatternDelayLines = std::max(lines, 0);
  mPatternDelayCounter = 0;
}

void TPlayerEngine::ClearPatternBreakAndDelay() {
  mPatternBreakPending = false;
  mPatternDelayLines = 0;
  mPatternDelayCounter = 0;
}

void TPlayerEngine::RunLineEvents() {
  mpAutoseek->RunAtLine(mSequencePosition, mLine);
  mpPlayerSong->ProcessTrackLines();
  if (mMetronomeIsOn) {
    PlayMetronomeClick();
  }
}

void TPlayerEngine::PlayMetronomeClick() {
  // Metronome settings of 0 or less fall back to the song's lines per beat and the signature's
  // numerator.
  const int linesPerClick = mMetronomeLinesPerBeat > 0 ? mMetronomeLinesPerBeat : LinesPerBeat();
  const int clicksPerBar = mMetronomeBeatsPerBar > 0 ? mMetronomeBeatsPerBar : mSignatureNumerator;
  if (linesPerClick <= 0 || mLine % linesPerClick != 0) {
    return;
  }
  const bool accent = clicksPerBar > 0 && (mLine / linesPerClick) % clicksPerBar == 0;
  TPlayerSong::TDirectSampleTrigger click;
  click.mInstrument = kMetronomeInstrument;
  click.mSample = 0;
  click.mTrack = mpPlayerSong->MasterTrackIndex();
  click.mColumn = kMetronomeColumn;
  click.mNote = accent ? kMetronomeAccentNote : kMetronomeNote;
  click.mVolume = accent ? mMetronomeVolume : mMetronomeVolume * 0.5f;
  click.mPanning = 0.5f;
  mpPlayerSong->TriggerDirectSample(click);
}

void TPlayerEngine::RunTickStart() {
  if (mPlaying) {
    mpPlayerSong->ProcessTrackTicks();
  }
  if (TNoteOnOffInputHandler* input = TNoteOnOffInputHandler::Instance()) {
    input->ProcessMonophonicGlide(mpTickTimeCounter->mTick);
  }
  mpPlayerSong->OnTick();
  SendMidiClocks();
}

// ---------------------------------------------------------------------------------------------
// Tempo, line timing and signature

void TPlayerEngine::RequestTempo(float nominalBpm, float effectiveBpm) {
  // Out of range requests are moved to the nearest limit: 5 becomes 20 and 1200 becomes 999.
  const float nominal = std::clamp(nominalBpm, kLowestRequestedTempo, kHighestRequestedTempo);
  const float effective = std::clamp(effectiveBpm, kLowestRequestedTempo, kHighestRequestedTempo);
  // Set at once, while the change itself is left to the posted request; until SetTempo resets it,
  // OnSongTempoChanged ignores a notification that carries this same tempo.
  mPendingBpm = nominal;
  mPendingEffectiveBpm = effective;
  PostRequest(new TSetBeatsBerMinRequest(nominal, effective), mPlaying);
}

void TPlayerEngine::SetTempo(float nominalBpm, float effectiveBpm, bool postEvent) {
  // The pending tempo tells the song's tempo observer that this change is the engine's own.
  mPendingBpm = nominalBpm;
  mpSongDocument->GlobalSongData().mBeatsPerMin.SetValue(nominalBpm);
  mPendingBpm = -1.0f;
  mPendingEffectiveBpm = -1.0f;
  // A call that arrives while a tempo or line timing change is being applied has still written its
  // value to the song, but it does not start a second reconfiguration inside the first.
  if (mTempoChangeGuard) {
    return;
  }
  mTempoChangeGuard = true;
  if (nominalBpm != mNominalBpm || effectiveBpm != mEffectiveBpm) {
    mNominalBpm = nominalBpm;
    mEffectiveBpm = effectiveBpm;
    ApplyTempoChange(postEvent);
  }
  mTempoChangeGuard = false;
}

void TPlayerEngine::ApplyTempoChange(bool postEvent) {
  TTickTimeCounter& counter = *mpTickTimeCounter;
  // During a replay the counter and the records follow the tempo, but the player song is not
  // notified and no command is scheduled.
  if (mpAutoseek->IsReplaying()) {
    ConfigureTickCounter();
    ApplyTempoToRecords(mNominalBpm, mEffectiveBpm, mTicksPerLine, counter.mUnshuffledSamplesPerLine);
    return;
  }
  if (postEvent) {
    // The position inside the tick stays, in samples.
    ConfigureTickCounter();
    mpPlayerSong->OnBeatsPerMinuteChanged(mEffectiveBpm);
    // The event pass runs ahead of the mixing pass that advances the records, so they take the new
    // tempo through a command at the sample reached here. The command carries the values of this
    // moment, since a later change in the same block may replace the members. Outside the event
    // pass the sample count can be -1, hence the lower limit of 0.
    ScheduleAutomationCommand(new TPlayerEngineCommands::TApplyBpmAutomationAudioTimeEvent(
                                  this, mNominalBpm, mEffectiveBpm, mTicksPerLine, counter.mUnshuffledSamplesPerLine),
                              std::max(mSamplesDoneInBlock, 0));
    return;
  }
  // Read before ConfigureTickCounter changes the length of a line, so that the musical position
  // survives. At 48000 Hz and 4 lines per beat, 0.125 beats are 3000 samples at 120 BPM and 6000
  // at 60 BPM without shuffle.
  const double beatsIntoLine = !counter.IsAtLineStart() ? counter.BeatsIntoLine() : 0.0;
  ConfigureTickCounter();
  counter.SetBeatsIntoLine(beatsIntoLine);
  mpPlayerSong->OnBeatsPerMinuteChanged(mEffectiveBpm);
  ApplyTempoToRecords(mNominalBpm, mEffectiveBpm, mTicksPerLine, counter.mUnshuffledSamplesPerLine);
}

void TPlayerEngine::ApplyTempoToRecords(float nominalBpm, float effectiveBpm, int ticksPerLine,
                                        double samplesPerLine) {
  const float tempo = RealBpm(nominalBpm, ticksPerLine);
  for (THostTimeInfo* record : {&mTimeInfo, &mCompensatedTimeInfo}) {
    record->mTempo = tempo;
    record->mSamplesPerLine = samplesPerLine;
  }
}

void TPlayerEngine::SetLinesPerBeat(int linesPerBeat, bool postEvent) {
  SetLineTimingValue(linesPerBeat, postEvent, false);
}

void TPlayerEngine::SetTicksPerLine(int ticksPerLine, bool postEvent) { SetLineTimingValue(ticksPerLine, postEvent, true); }

// Shared by lines per beat and ticks per line; the flag selects the member, its pending value and
// the song's value together. Values below 1 become 1, as the lines per beat are divided by.
void TPlayerEngine::SetLineTimingValue(int newValue, bool postEvent, bool ticks) {
  const int value = std::max(newValue, 1);
  int& pending = ticks ? mPendingTicksPerLine : mPendingLinesPerBeat;
  int& current = ticks ? mTicksPerLine : mLinesPerBeat;
  TGlobalSongData& data = mpSongDocument->GlobalSongData();
  // The pending value stands while SetValue runs, so that the song's notification is recognised as
  // the engine's own; -1 afterwards matches no value set here.
  pending = value;
  (ticks ? data.mTicksPerLine : data.mLinesPerBeat).SetValue(value);
  pending = -1;
  if (mTempoChangeGuard) {
    return;
  }
  mTempoChangeGuard = true;
  if (AssignIfChanged(current, value)) {
    ApplyLineTimingChange(postEvent, ticks);
  }
  mTempoChangeGuard = false;
}

void TPlayerEngine::ApplyLineTimingChange(bool postEvent, bool ticksChanged) {
  TTickTimeCounter& counter = *mpTickTimeCounter;
  if (mpAutoseek->IsReplaying()) {
    ConfigureTickCounter();
    ApplyLineTimingToRecords(mNominalBpm, mEffectiveBpm, LinesPerBeat(), mTicksPerLine,
                             counter.mUnshuffledSamplesPerLine);
    return;
  }
  if (ticksChanged) {
    // More or fewer ticks divide the line anew, so the place in the line is kept in samples. It
    // has to be taken with the old tick length, before ConfigureTickCounter replaces it.
    const double samplesIntoLine = counter.mTick * counter.mSamplesPerTick + counter.mPositionInTick;
    ConfigureTickCounter();
    counter.SetSamplesIntoLine(samplesIntoLine);
  } else {
    const double beatsIntoLine = counter.BeatsIntoLine();
    ConfigureTickCounter();
    // A line gets shorter when the lines per beat rise. Going from 4 to 8, a position 0.2 beats
    // into the line would lie beyond the new line of 0.125 beats and is held at about 0.124.
    counter.SetBeatsIntoLine(std::clamp(beatsIntoLine, 0.0, 1.0 / mLinesPerBeat - kLinesPerBeatChangeMargin));
  }
  // The count is -1 from the end of the event pass until mixing is over; a change in that stretch
  // does not notify the player song.
  if (mSamplesDoneInBlock != -1) {
    mpPlayerSong->OnLinesPerBeatOrTicksPerLineChanged(LinesPerBeat(), mTicksPerLine);
  }
  if (postEvent) {
    ScheduleAutomationCommand(new TPlayerEngineCommands::TApplyTickTimeAutomationAudioTimeEvent(
                                  this, mNominalBpm, mEffectiveBpm, LinesPerBeat(), mTicksPerLine,
                                  counter.mUnshuffledSamplesPerLine),
                              std::max(mSamplesDoneInBlock, 0));
    return;
  }
  ApplyLineTimingToRecords(mNominalBpm, mEffectiveBpm, LinesPerBeat(), mTicksPerLine,
                           counter.mUnshuffledSamplesPerLine);
  // Ticks per line change the beats only where they choose the lines per beat.
  if (!ticksChanged || (mPlaybackEngineVersion < 3 && mAdjustVstTempoWithTPL)) {
    RecomputeBeatPositions();
    RecomputeLoopRangeAndSongLength();
  }
}

void TPlayerEngine::ApplyLineTimingToRecords(float nominalBpm, float effectiveBpm, int linesPerBeat,
                                             int ticksPerLine, double samplesPerLine) {
  const float tempo = RealBpm(nominalBpm, ticksPerLine);
  for (THostTimeInfo* record : {&mTimeInfo, &mCompensatedTimeInfo}) {
    record->mTempo = tempo;
    record->mLinesPerBeat = linesPerBeat;
    record->mTicksPerLine = ticksPerLine;
    record->mSamplesPerLine = samplesPerLine;
  }
}

void TPlayerEngine::SetSignature(int numerator, int denominator) {
  if (numerator == mSignatureNumerator && denominator == mSignatureDenominator) {
    return;
  }
  const auto beatsPerBar = &TPlayerSong::ScriptBeatsPerBar;
  const int before = beatsPerBar(mSignatureNumerator, mSignatureDenominator);
  mSignatureNumerator = numerator;
  mSignatureDenominator = denominator;
  TGlobalSongData& data = mpSongDocument->GlobalSongData();
  data.mSignatureNumerator.SetValue(numerator);
  data.mSignatureDenominator.SetValue(denominator);
  const int after = beatsPerBar(numerator, denominator);
  // Both signature values are stored in any case, but the player song hears of the change when the
  // beats per bar computed from them differ.
  if (after != before) {
    mpPlayerSong->OnSignatureChanged();
  }
}

void TPlayerEngine::SetShuffleActive(int value) {
  mpSongDocument->GlobalSongData().mShuffleIsActive.SetValue(value > 0);
  // Selecting the same line again makes the counter take up the changed shuffle for it.
  mpTickTimeCounter->SetLine(mLine);
}

// ---------------------------------------------------------------------------------------------
// Sequence position and line

int TPlayerEngine::PatternLineCount(int sequencePosition) const {
  const TPatternSequence& sequence = mpSongDocument->PatternSequence();
  const TPatternSequenceEntry* entry = sequence.EntryAt(sequencePosition);
  // A position without an entry counts as pattern 0. The result is at least 1, so callers can
  // clamp a line to count - 1 and use the count as a divisor.
  const int pattern = entry ? entry->mPattern.Value() : 0;
  return std::max(mpSongDocument->PatternPool().NumberOfLinesInPattern(pattern), 1);
}

void TPlayerEngine::ClampBlockLoop() {
  const int lines = PatternLineCount(mSequencePosition);
  mBlockLoopLength = std::max(mLoopCoeff > 0 ? lines / mLoopCoeff : 1, 1);
  mBlockLoopStart = std::clamp(mBlockLoopStart, 0, std::max(lines - mBlockLoopLength, 0));
}

void TPlayerEngine::SetSequencePosition(int position) {
  // Both flags are set before the early return, so setting the same position again still makes the
  // next line start compute the positions from the song time.
  mPositionChanged = true;
  mTimeInfoRelocated = true;
  const int count = mpSongDocument->PatternSequence().EntryCount();
  const int clamped = std::clamp(position, 0, std::max(count - 1, 0));
  if (clamped == mSequencePosition) {
    return;
  }
  mLine = std::clamp(mLine, 0, PatternLineCount(clamped) - 1);
  mSequencePosition = clamped;
  ClearPatternBreakAndDelay();
  ClampBlockLoop();
  RecomputeSamplePosition();
  RecomputeBeatPositions();
  // The loop range depends on the sequence position in this mode alone, where the pattern itself
  // is the loop.
  if (mPlayMode == 1) {
    RecomputeLoopRangeAndSongLength();
  }
  mpPlayerSong->OnPlaybackPositionJump(mLineStartBeats);
  mRechaseRequested = true;
  mpAutoseek->RequestSeek();
}

void TPlayerEngine::SetLine(int line) {
  mPositionChanged = true;
  mTimeInfoRelocated = true;
  const int clamped = std::clamp(line, 0, PatternLineCount(mSequencePosition) - 1);
  if (!AssignIfChanged(mLine, clamped)) {
    return;
  }
  ClearPatternBreakAndDelay();
  // At a line start the new line has not sounded yet, so it is marked fresh and the coming line
  // start plays it. Inside a line the rest of that line runs out first, and playing then goes on
  // from the line after the new one.
  if (mpTickTimeCounter->IsAtLineStart()) {
    mFreshLine = true;
  }
  RecomputeSamplePosition();
  RecomputeBeatPositions();
  mRechaseRequested = true;
  mpAutoseek->RequestSeek();
}

void TPlayerEngine::RelocateToBeat(double beats) {
  double wrapped = beats;
  if (mSongLengthBeats > 0.0) {
    // The floor also brings positions before the start into the song: with a length of 16 beats,
    // 18.5 becomes 2.5 and -1 becomes 15. With no song length the beat is used as it is.
    wrapped = beats - mSongLengthBeats * std::floor(beats / mSongLengthBeats);
  }
  const TSongPosition at = mpSongDocument->SongTime().PositionAtBeats(wrapped, true);
  const bool changed = at.mSequenceIndex != mSequencePosition || at.mLine != mLine;
  mSequencePosition = at.mSequenceIndex;
  mLine = at.mLine;
  if (changed) {
    ClearPatternBreakAndDelay();
    // Chased before the counter is placed, as a groove found here can change the shuffle and so
    // the line length used below.
    ChaseSongParameters(true, -2, -2);
    mpAutoseek->RequestSeek();
  }
  TTickTimeCounter& counter = *mpTickTimeCounter;
  // The line comes first because its shuffle decides mSamplesPerLine; a fraction of 0.5 in a line
  // of 6000 samples then lands on sample 3000.
  counter.SetLine(mLine);
  counter.SetSamplesIntoLine(at.mFraction * counter.mSamplesPerLine);
  if (counter.IsAtLineStart()) {
    mFreshLine = true;
  }
  mPositionChanged = true;
  ClampBlockLoop();
  RecomputeSamplePosition();
  RecomputeBeatPositions();
  if (mPlayMode == 1) {
    RecomputeLoopRangeAndSongLength();
  }
  mpPlayerSong->OnPlaybackPositionJump(wrapped);
}

// A sequence position or line of -2 stands for the current one. The request flag is cleared here,
// so a direct chase also settles a pending one.
void TPlayerEngine::ChaseSongParameters(bool chaseTracks, int sequencePosition, int line) {
  // Tempo, line timing and signature follow the host; they are not chased.
  mRechaseRequested = false;
  ChaseLineState(chaseTracks, sequencePosition == -2 ? mSequencePosition : sequencePosition,
                 line == -2 ? mLine : line);
}

void TPlayerEngine::ProcessLineGlobals(int sequencePosition, int line) {
  ChaseLineState(true, sequencePosition, line);
}

void TPlayerEngine::ChaseLineState(bool chaseTracks, int sequencePosition, int line) {
  if (!HasPlayerSong()) {
    return;
  }
  TPlayerSong& song = *mpPlayerSong;
  const int positions = song.PatternSequence().PositionCount();
  if (positions <= 0) {
    return;
  }
  const int current = std::clamp(sequencePosition, 0, positions - 1);
  // The slots searched: from the position back to the song start, then from it forward to
  // the end, in stack memory.
  const int count = positions + 1;
  // The current position is entered twice, once for each direction, hence one slot more than there
  // are positions: 4 positions with 1 current give 1, 0 backward and 1, 2, 3 forward. The memory
  // ends with this call, so the tracks must not keep the pointer.
  auto* slots = static_cast<TPlayerTrack::TChaseSlot*>(alloca(sizeof(TPlayerTrack::TChaseSlot) * count));
  int filled = 0;
  for (int position = current; position >= 0; --position) {
    slots[filled++] = {position, true};
  }
  for (int position = current; position < positions; ++position) {
    slots[filled++] = {position, false};
  }
  // The groove: the first slot with a "ZG" in any track decides; inside a slot the latest
  // line (backward) or the earliest (forward) counts, limited by the line in the current one.
  constexpr TCharacterPair kGroove = MakeCharacterPair('Z', 'G');
  for (int index = 0; index < filled; ++index) {
    const TPlayerTrack::TChaseSlot& slot = slots[index];
    // The line limits the search in the current position alone; the other slots pass -1 for no
    // line limit.
    const int limit = slot.mSequencePosition == current ? std::max(line, 0) : -1;
    int foundLine = -1;
    int value = 0;
    for (int track = 0; track < song.TrackCount(); ++track) {
      const TPlayerPatternTrack* patternTrack = song.Track(track)->PatternTrackAt(slot.mSequencePosition);
      if (!patternTrack) {
        continue;
      }
      const int columns =
          std::clamp(patternTrack->NumberOfVisibleEffectColumns(), 0, TPatternTrackAutomationCache::kNumberOfColumns);
      const TPatternTrackAutomationCache& cache = patternTrack->AutomationCache();
      const TPatternTrackAutomationCache::TEffectEvent event =
          slot.mBackward ? cache.FindPreviousEvent(columns, kGroove, limit) : cache.FindNextEvent(columns, kGroove, limit);
      // On equal lines the comparison settles which track counts: backward the last track with the
      // event wins, forward the first.
      if (event.IsEvent() &&
          (foundLine < 0 || (slot.mBackward ? event.mLine >= foundLine : event.mLine < foundLine))) {
        foundLine = event.mLine;
        value = event.mValue;
      }
    }
    if (foundLine >= 0) {
      SetShuffleActive(value);
      break;
    }
  }
  // The tracks search the same slots in the same order, so their automation is chased over the
  // same stretch of the sequence as the groove.
  if (chaseTracks && song.GlobalSongData().mFollowAutomations && song.TrackCount() > 0) {
    for (int track = 0; track < song.TrackCount(); ++track) {
      song.Track(track)->ChaseAutomation(current, line, slots, filled);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Position bookkeeping over the song time. The song document's song time stands in for the
// playing song's until the sequence is mirrored on the audio side.

void TPlayerEngine::RecomputeSamplePosition() {
  // Adds the samples already played inside the line to the start of the line, so the counter's
  // tick length must be current when this runs.
  TTickTimeCounter& counter = *mpTickTimeCounter;
  const int64_t lineStart = mpSongDocument->SongTime().SamplesBetween({0, 0, 0.0}, {mSequencePosition, mLine, 0.0});
  counter.mSamplePosition =
      lineStart + static_cast<int64_t>(counter.mTick * counter.mSamplesPerTick + counter.mPositionInTick);
}

void TPlayerEngine::RecomputeBeatPositions() {
  TSongTime& songTime = mpSongDocument->SongTime();
  // The pattern start is measured with shuffle for both line positions; they differ in the lines
  // inside the pattern alone.
  mPatternStartBeats = songTime.BeatsBetween({0, 0, 0.0}, {mSequencePosition, 0, 0.0}, true);
  mUnshuffledLineStartBeats =
      mPatternStartBeats + songTime.BeatsBetween({mSequencePosition, 0, 0.0}, {mSequencePosition, mLine, 0.0}, false);
  mLineStartBeats =
      mPatternStartBeats + songTime.BeatsBetween({mSequencePosition, 0, 0.0}, {mSequencePosition, mLine, 0.0}, true);
}

// A looping pattern takes precedence over a sequence loop, and without either the whole song is
// the range. A line equal to the pattern's line count marks the pattern's end, one past its last
// line.
void TPlayerEngine::RecomputeLoopRangeAndSongLength() {
  TSongTime& songTime = mpSongDocument->SongTime();
  mSongLengthBeats = songTime.BeatsBetween({0, 0, 0.0}, songTime.EndPosition(), true);
  if (mPlayMode == 1) {
    const double patternStart = songTime.BeatsBetween({0, 0, 0.0}, {mSequencePosition, 0, 0.0}, true);
    mLoopStartBeats = patternStart;
    mLoopEndBeats = patternStart + songTime.BeatsBetween({mSequencePosition, 0, 0.0},
                                                         {mSequencePosition, PatternLineCount(mSequencePosition), 0.0},
                                                         true);
  } else if (mSequenceLoopRange[0] >= 0) {
    const int last = mSequenceLoopRange[1];
    mLoopStartBeats = songTime.BeatsBetween({0, 0, 0.0}, {mSequenceLoopRange[0], 0, 0.0}, true);
    mLoopEndBeats = songTime.BeatsBetween({0, 0, 0.0}, {last, PatternLineCount(last), 0.0}, true);
  } else {
    mLoopStartBeats = 0.0;
    mLoopEndBeats = mSongLengthBeats;
  }
}

// ---------------------------------------------------------------------------------------------
// Position queries

double TPlayerEngine::PlayingSamplePosition() const {
  double samples = mTimeInfo.mSamplePosition;
  // The record holds the block's start during the event pass, so the samples done are added. While
  // mixing, the count is -1 and the record itself is moved on piece by piece.
  if (mPlaying && mSamplesDoneInBlock > 0) {
    samples += mSamplesDoneInBlock;
  }
  return samples;
}

double TPlayerEngine::PlayingBeatPosition() const {
  return mLineStartBeats + (mPlaying ? mpTickTimeCounter->BeatsIntoLine() : 0.0);
}

double TPlayerEngine::CurrentBeatPosition() const {
  const TTickTimeCounter& counter = *mpTickTimeCounter;
  double beats = mLineStartBeats + counter.BeatsIntoLine();
  // Here the line has run out but the next line start has not been processed, so mLineStartBeats
  // still belongs to the finished line. At 4 lines per beat without shuffle, a line start of 2.0
  // gives 2.25.
  if (counter.mTick == 0 && counter.mPositionInTick == 0.0 && !mFreshLine) {
    beats += counter.ShuffleFactor() / LinesPerBeat();
  }
  // The line start is tested rather than the beat itself, so a position that has just reached the
  // loop's end still counts as inside. With a loop from 4 to 8, beat 8 then wraps to 4.
  const bool inLoop = mLineStartBeats >= mLoopStartBeats && mLineStartBeats < mLoopEndBeats;
  const double start = inLoop ? mLoopStartBeats : 0.0;
  const double length = inLoop ? mLoopEndBeats - mLoopStartBeats : mSongLengthBeats;
  if (length > 0.0 && (beats < start || beats >= start + length)) {
    beats = start + (beats - start) - length * std::floor((beats - start) / length);
  }
  return beats;
}

int TPlayerEngine::SamplesUntilNext(int kind) const {
  if (kind != kUntilNextBeat && kind != kUntilNextBar) {
    return 0;
  }
  const TTickTimeCounter& counter = *mpTickTimeCounter;
  // A stopped engine has no moving line, so the grid of lines counted since the last restart takes
  // its place.
  int count = mPlaying ? mLine : mStoppedLines;
  // Inside a fresh line at its start, the line now beginning is the one meant; else the next.
  if (!(mRunningIntake && mFreshLine && counter.IsAtLineStart())) {
    ++count;
  }
  const int span = kind == kUntilNextBeat ? mLinesPerBeat : LinesPerBar();
  const int rest = count % span;
  const int lines = rest != 0 ? span - rest : 0;
  // The lines ahead are stepped through on a copy, as shuffle can give each its own length and the
  // running clock must not move.
  TTickTimeCounter copy = counter;
  double samples = 0.0;
  if (!counter.IsAtLineStart()) {
    copy.SetLine(count - 1);
    samples = (copy.mTicksPerLine - copy.mTick) * copy.mSamplesPerTick - copy.mPositionInTick;
  }
  const int patternLines = PatternLineCount(mSequencePosition);
  for (int line = 0; line < lines; ++line) {
    copy.SetLine((count + line) % patternLines);
    samples += copy.mSamplesPerLine;
  }
  return static_cast<int>(samples);
}

int TPlayerEngine::SamplesUntilQuantizationPoint(int quantize) const {
  if (quantize == kUntilNextBeat || quantize == kUntilNextBar) {
    return SamplesUntilNext(quantize);
  }
  const TTickTimeCounter& counter = *mpTickTimeCounter;
  if (quantize != 1 || counter.IsAtLineStart()) {
    return 0;
  }
  // The samples left in the line: with 12 ticks of 500 samples, at tick 10 and 100 samples into
  // it, 2 * 500 - 100 = 900.
  return static_cast<int>((counter.mTicksPerLine - counter.mTick) * counter.mSamplesPerTick - counter.mPositionInTick);
}

void TPlayerEngine::RestartStoppedLineGrid() {
  mpTickTimeCounter->RestartLine();
  mStoppedLines = 0;
  if (!mRunningIntake) {
    mFreshLine = true;
  }
}

float TPlayerEngine::DelayCompensationMs() const {
  return mSampleRate > 0 ? static_cast<float>(mpPdc->LatencyInSamples() * 1000.0 / mSampleRate) : 0.0f;
}

double TPlayerEngine::DelayCompensationBeats() const {
  if (mSampleRate <= 0 || mNominalBpm <= 0.0f) {
    return 0.0;
  }
  // Samples divided by samples per beat, at the nominal tempo: 480 samples at 48000 Hz and 120 BPM
  // are 480 / 24000 = 0.02 beats.
  return mpPdc->LatencyInSamples() / (mSampleRate / (mNominalBpm / 60.0));
}

int TPlayerEngine::OutputLatencySamples() const {
  const TAudioAndMidiDevicesHook& devices = Devices();
  if (!devices.IsAudioDeviceRunning()) {
    return 0;
  }
  return static_cast<int>(std::lround(devices.AudioOutputLatencyMilliseconds() * mSampleRate / 1000.0));
}

// ---------------------------------------------------------------------------------------------
// The song document's timing values. Notifications reach the engine on the audio thread; the
// pending values tell the engine's own changes apart, so that they do not come back as new
// settings.

void TPlayerEngine::OnSongTempoChanged(TObservable* sender, int code) {
  const float tempo = mpSongDocument->GlobalSongData().mBeatsPerMin.Value();
  // A tempo set in the song serves as nominal and effective tempo alike, and is applied to the
  // records without a scheduled command.
  if (code == TObservable::kDidChange && tempo != mPendingBpm) {
    SetTempo(tempo, tempo, false);
  }
}

void TPlayerEngine::OnSongLinesPerBeatChanged(TObservable* sender, int code) {
  const int value = mpSongDocument->GlobalSongData().mLinesPerBeat.Value();
  if (code == TObservable::kDidChange && value != mPendingLinesPerBeat) {
    SetLinesPerBeat(value, false);
  }
}

void TPlayerEngine::OnSongTicksPerLineChanged(TObservable* sender, int code) {
  const int value = mpSongDocument->GlobalSongData().mTicksPerLine.Value();
  if (code == TObservable::kDidChange && value != mPendingTicksPerLine) {
    SetTicksPerLine(value, false);
  }
}

void TPlayerEngine::ReconfigureTiming() {
  // The counter goes first, since the sample position is computed from its tick length.
  ConfigureTickCounter();
  RecomputeSamplePosition();
  RecomputeBeatPositions();
  RecomputeLoopRangeAndSongLength();
}

void TPlayerEngine::ApplyPlaybackEngineVersion() {
  // The version takes part in choosing the lines per beat, so the counter and the records are
  // renewed at once, while the chase waits for the next line start.
  mRechaseRequested = true;
  ConfigureTickCounter();
  ApplyLineTimingToRecords(mNominalBpm, mEffectiveBpm, LinesPerBeat(), mTicksPerLine,
                           mpTickTimeCounter->mUnshuffledSamplesPerLine);
}

void TPlayerEngine::RequestRechase() { mRechaseRequested = true; }

void TPlayerEngine::OnPatternLineChanged(void* engine, TPattern* pattern, TPatternTrack* track, int row,
                                         const TPatternLine& oldLine, const TPatternLine& newLine) {
  // The old line counts as well as the new one, because removing a timing command changes the song
  // time just as adding one does.
  if (!TSongTimeAlgorithm::LineHasTimingCommand(oldLine) && !TSongTimeAlgorithm::LineHasTimingCommand(newLine)) {
    return;
  }
  TPlayerEngine& self = *static_cast<TPlayerEngine*>(engine);
  if (CurrentThreadRole() == kThreadRoleAudio) {
    self.RequestSongTimeRecalculation();
    return;
  }
  // Other threads leave the recalculation to the audio thread, which uses the song time while it
  // plays.
  self.mpThreadCommunicator->PostCommand(kThreadRoleAudio, new TPlayerEngineCommands::TRecalcSongTimeCaches(&self));
}
