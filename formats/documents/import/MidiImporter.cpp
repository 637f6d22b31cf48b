/*
 * Turns a MIDI file into pattern notes, automation, tempo commands and instruments, placed behind
 * what the song already holds. ImportMidiFile loads the file and finds the free place, then
 * PrepareSong makes room and walks the MIDI tracks; each non-empty channel list fills one song
 * track. PlaceEvent turns an event's time into the current pattern, line and delay, which the
 * handlers then read, so it has to run before them. Sounding columns, controller slots and control
 * devices are reset for each channel, while the map of instruments already made lasts for the
 * whole import.
 */
#include "formats/documents/import/MidiImporter.h"

#include "base/desktop/StatusMessages.h"
#include "base/text/NumberFormatting.h"
#include "base/text/Placeholders.h"
#include "base/text/ReadableException.h"
#include "base/text/StringEncoding.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentRoot.h"
#include "formats/documents/DocumentFileNames.h"
#include "formats/documents/MidiImportPrefs.h"
#include "formats/documents/import/MidiImportUndo.h"
#include "model/devices/Envelope.h"
#include "model/devices/FilterDeviceFactory.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/meta/MidiControlDevice.h"
#include "model/instrument/InstrumentMidiGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/pattern/Pattern.h"
#include "model/pattern/PatternLine.h"
#include "model/pattern/PatternPool.h"
#include "model/pattern/PatternSequence.h"
#include "model/pattern/PatternTrack.h"
#include "model/pattern/PatternTrackAutomation.h"
#include "model/pattern/PatternTrackEnvelope.h"
#include "model/GlobalSongData.h"
#include "model/song/KorvaneSong.h"
#include "model/song/SongTime.h"
#include "model/tracks/SequencerTrack.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace {

// Positions count in 256ths of a line, so the remainder within a line is directly the cell's
// delay, 0 to 255, and fits its byte.
constexpr int kLineUnits = 256;
// Marks a column of mColumnNotes that is silent. The note handlers refuse keys from the pattern's
// note-off value up, so a played key cannot be mistaken for it.
constexpr uint8_t kNoSoundingNote = 120;
constexpr float kImportManeuverMergeMilliseconds = 2000.0f;
constexpr const char16_t* kControlDeviceName = u"*Instr. MIDI Control";
constexpr const char16_t* kNativeEffectsPath = u"Audio/Effects/Native";

// Status bytes by their high nibble.
constexpr int kNoteOff = 0x80;
constexpr int kNoteOn = 0x90;
constexpr int kKeyPressure = 0xA0;
constexpr int kControlChange = 0xB0;
constexpr int kProgramChange = 0xC0;
constexpr int kChannelPressure = 0xD0;
constexpr int kPitchBend = 0xE0;
constexpr int kMetaEvent = 0xFF;
// Meta types.
constexpr int kMetaNotice = 0x02;
constexpr int kMetaTrackName = 0x03;
constexpr int kMetaInstrumentName = 0x04;
constexpr int kMetaTempo = 0x51;
// The bank select controllers.
constexpr int kBankSelectCoarse = 0;
constexpr int kBankSelectFine = 32;
// The slots of a control device that pitch bend and channel pressure take.
constexpr int kPitchBendSlot = 0;
constexpr int kPressureSlot = 1;
// The highest value of a channel message's data byte.
constexpr int kHighestDataValue = 127;

// Tempos are clamped to this range before they are written; the upper end is also the most that
// the effect column's byte can hold.
constexpr int kMinimumTempo = 20;
constexpr int kMaximumTempo = 255;
constexpr TCharacterPair kTempoCommand = MakeCharacterPair('Z', 'T');
constexpr TCharacterPair kEmptyVolPan = TPatternLineNoteColumn::kEmptyVolPan;

struct TNamedController {
  int mNumber;
  const char16_t* mName;
};

// Numbers that are absent here get the general name that ControllerName falls back to.
constexpr TNamedController kControllerNames[] = {
    {0, u"Bank Select"},     {1, u"Modulation Wheel"}, {2, u"Breath Contoller"}, {4, u"Foot Controller"},
    {5, u"Portamento Time"}, {7, u"Volume"},           {8, u"Balance"},          {10, u"Pan"},
    {64, u"Sustain"},        {65, u"Portamento"},      {66, u"Sostenuto"},       {67, u"Soft Pedal"},
    {68, u"Legato Switch"},  {70, u"Variation"},       {71, u"Timbre"},          {72, u"Release"},
    {73, u"Attack"},         {74, u"Brightness"},      {91, u"Effects Depth"},   {92, u"Tremolo Depth"},
    {93, u"Chorus Depth"},   {94, u"Detune Depth"},    {95, u"Phaser Depth"},    {124, u"Omni Off"},
    {125, u"Omni On"},       {126, u"Poly Off"},       {127, u"Poly On"},
};

// The gap of a note-off after its note on the same line, as the second character of a "C"
// (cut) command: '1'..'9', then 'A'..'Z' up to 35; longer gaps cut at the latest tick there is.
char CutDigit(int gap) {
  // The lower bound matters as much as the upper one: a gap of 0 would give '0'. A gap of 9 gives
  // '9', 10 gives 'A', 35 and more give 'Z'.
  const int ticks = std::clamp(gap, 1, 35);
  return ticks <= 9 ? static_cast<char>('0' + ticks) : static_cast<char>('A' + ticks - 10);
}

// A channel message's value byte (velocity, pressure, controller value, program, pitch bend)
// carries 7 bits. One above 127, which only a damaged file holds where the reader took a data
// byte, counts as the highest value: written as two hex digits a velocity or pressure would
// otherwise be a volume-column command from 0x80 on (such as "CC", the cut), and a controller,
// pressure or pitch bend an envelope value above 1. The key and controller numbers are no
// values: their handlers refuse those above their ranges.
int HeldDataValue(uint8_t data) { return std::min<int>(data, kHighestDataValue); }

// Full velocity leaves the volume cell blank; the others become two hex digits, so 100 is written
// as "64".
TCharacterPair VolumeOfVelocity(int velocity) {
  return velocity == kHighestDataValue ? kEmptyVolPan : HexByteCharacterPair(velocity);
}

// The track takes no part in the song yet: a plain track with an empty chain that plays into
// the master and has no content in any pattern.
bool IsUnusedTrack(const TKorvaneSong& song, int index) {
  const TSequencerTrack& track = *song.Tracks().At(index);
  if (track.TrackKind() != TSequencerTrack::kTrackKindNormal || !track.FilterDevices().IsEmpty() ||
      track.mTrackRouting.Value() != 0) {
    return false;
  }
  const TPatternPool& pool = song.PatternPool();
  for (int p = 0; p < pool.NumberOfPatterns(); ++p) {
    // A pattern that has no slot for this track counts as having no content there.
    const TPatternTrack* slot = pool.PatternTrackAt(p, index);
    if (slot && slot->HasContent()) {
      return false;
    }
  }
  return true;
}

// After the last instrument that holds anything.
int FirstImportInstrument(const TKorvaneSong& song) {
  // Walks back from the end, so an empty instrument between used ones is not taken. With six
  // instruments of which the last two are empty the result is 4; with none empty it is the count
  // itself, and ResolveInstrument inserts the missing entry.
  int first = song.Instruments().Count();
  while (first > 0 && song.Instruments().At(first - 1)->IsEmpty()) {
    --first;
  }
  return first;
}

// After every used track, or the first track when no track is used; after the sequence, or
// its start when it plays nothing but an empty pattern 0.
TMidiImporter::TStart ImportStart(const TKorvaneSong& song) {
  TMidiImporter::TStart start;
  const int count = song.GetSequencerTrackCount();
  int used = count;
  while (used > 0 && IsUnusedTrack(song, used - 1)) {
    --used;
  }
  // Empty tracks behind the last used one are not filled: with 8 tracks of which the first 3 are
  // used, the import starts at index 8, not 3.
  start.mTrack = used > 0 ? count : 0;
  const TPatternSequence& sequence = song.PatternSequence();
  const TPattern* first = song.PatternPool().PatternAt(0);
  // Automation counts as content too, so a pattern 0 without notes but with an envelope is kept
  // and the import goes behind it. A pattern 0 that the pool does not return counts as empty.
  const bool emptyStart = sequence.EntryCount() == 1 && sequence.EntryAt(0)->PatternIndex() == 0 &&
                          (!first || (!first->HasContent() && !first->HasAutomation()));
  start.mSequence = emptyStart ? 0 : sequence.EntryCount();
  return start;
}

// The lines per beat that play after the song's last line.
int LinesPerBeatAtEnd(const TKorvaneSong& song) {
  TSongTime& time = song.SongTime();
  const TSongPosition end = time.EndPosition();
  // Under tick-based timing this is a tick count that still has to be converted; otherwise it
  // already is the number of lines per beat.
  const int speed = time.SpeedAt(end.mSequenceIndex, end.mLine);
  const int linesPerBeat =
      time.IsTickBasedTiming() ? static_cast<int>(std::lround(time.LinesPerBeatForTicks(speed))) : speed;
  return std::max(linesPerBeat, 1);
}

}  // namespace

TMidiImportPosition MidiImportPosition(uint32_t ticks, int division, int linesPerBeat, int linesPerPattern,
                                       int ticksPerLine) {
  // Bounded so that the product stays inside 64 bits for every 32-bit tick count.
  constexpr int kLargestFactor = 1 << 16;
  // A division of 0 or less would otherwise divide by zero or wrap to a huge unsigned number.
  const uint64_t quarter = static_cast<uint64_t>(std::max(division, 1));
  const uint64_t beat = static_cast<uint64_t>(std::clamp(linesPerBeat, 1, kLargestFactor));
  const uint64_t pattern = static_cast<uint64_t>(std::clamp(linesPerPattern, 1, kLargestFactor)) * kLineUnits;
  TMidiImportPosition position;
  // Adding half the divisor rounds to the nearest unit. This happens before the split into
  // pattern, line and delay, so a time just short of a line carries into the next one with delay 0
  // and never yields a delay of 256.
  position.mPosition = (static_cast<uint64_t>(ticks) * beat * kLineUnits + quarter / 2) / quarter;
  position.mPattern = position.mPosition / pattern;
  position.mLine = static_cast<int>((position.mPosition % pattern) / kLineUnits);
  position.mDelay = static_cast<int>(position.mPosition % kLineUnits);
  // Whole ticks, rounded down; a caller that needs no tick can pass 0 ticks per line.
  position.mTick = position.mDelay * std::max(ticksPerLine, 0) / kLineUnits;
  return position;
}

// Searches the table in order and stops at the first match.
TString ControllerName(int number) {
  for (const TNamedController& controller : kControllerNames) {
    if (controller.mNumber == number) {
      return TString(controller.mName);
    }
  }
  return ExpandProductPlaceholders(TString(u"CC From File"));
}

// The bytes are always read as CP1252, whatever encoding the file's writer used.
TString DecodeMetaText(const std::vector<uint8_t>& bytes) {
  return DecodeCharsetBytes(bytes.data(), bytes.size(), TString(u"CP1252"));
}

TMidiImporter::TMidiImporter(TKorvaneSong& song, const TMidiImportPrefs& preferences)
    : mSong(&song), mpPreferences(new TMidiImportPrefs()) {
  *mpPreferences = preferences;
  mColumnNotes.fill(kNoSoundingNote);
  // -1 stands for "never used" in both arrays; 0 cannot, since it is a valid start position and a
  // valid slot.
  mColumnStarts.fill(-1);
  mControllerSlots.fill(-1);
}

TMidiImportPosition TMidiImporter::PositionOf(uint32_t ticks) const {
  return MidiImportPosition(ticks, TicksPerQuarterNote(), mLinesPerBeat, mLinesPerPattern, mTicksPerLine);
}

// Moves the write position to an event's time. On false the caller has to skip the event, because
// the fields may still describe an earlier one.
bool TMidiImporter::PlaceEvent(uint32_t ticks) {
  const TMidiImportPosition position = PositionOf(ticks);
  // Events behind the patterns made for the import are dropped here, before any field changes.
  // This is what shortens a file that PrepareSong could not fit in whole.
  if (position.mPattern >= mPatternCount) {
    return false;
  }
  mPosition = position.mPosition;
  // Plain addition works only because PrepareSong gives the import consecutive pattern indices.
  mPattern = mStartPattern + static_cast<int>(position.mPattern);
  mLine = position.mLine;
  mDelay = position.mDelay;
  mTick = position.mTick;
  return mPattern < mSong->PatternPool().NumberOfPatterns();
}

// One song track per non-empty channel list: two MIDI tracks that both use channels 0 and 9 need
// four. ImportTrack advances mSongTrack by the same rule, and the two have to agree or it would
// run past the tracks made.
int TMidiImporter::SongTracksNeeded() const {
  int channels = 0;
  for (const TPtr<TMidiFileTrack>& track : Tracks()) {
    for (int channel = 0; track && channel < TMidiFileTrack::kChannelCount; ++channel) {
      channels += track->mEventLists[static_cast<std::size_t>(channel)].empty() ? 0 : 1;
    }
  }
  return channels;
}

// Looks only at the last event of each list, so it relies on the lists being in time order.
uint64_t TMidiImporter::PatternsNeeded(int linesPerBeat, int linesPerPattern) const {
  // Meta and system events do not count: the last event of any channel list.
  uint64_t patterns = 0;
  for (const TPtr<TMidiFileTrack>& track : Tracks()) {
    for (int channel = 0; track && channel < TMidiFileTrack::kChannelCount; ++channel) {
      const TEventList& events = track->mEventLists[static_cast<std::size_t>(channel)];
      if (!events.empty()) {
        const TMidiImportPosition last =
            MidiImportPosition(static_cast<uint32_t>(events.back()->mTime), TicksPerQuarterNote(),
                               linesPerBeat, linesPerPattern, 0);
        patterns = std::max(patterns, last.mPattern);
      }
    }
  }
  // The largest index found is zero-based: a last event in pattern 3 needs 4 patterns. A file
  // without channel events still gets 1.
  return patterns + 1;
}

// Makes tracks, sequence entries and patterns first and only then converts the events, since
// PlaceEvent and the line writers need the patterns to exist. The file has to be loaded before,
// because the sizes are taken from its event lists.
void TMidiImporter::PrepareSong(int firstInstrument, const TStart& start) {
  TKorvaneSong& song = *mSong;
  TPatternPool& pool = song.PatternPool();
  TPatternSequence& sequence = song.PatternSequence();
  // Read before the sequence is lengthened below, so that it is the timing at the end of the
  // existing song that the import continues.
  mLinesPerBeat = LinesPerBeatAtEnd(song);
  mLinesPerPattern = std::clamp(mpPreferences->mLinesPerPattern.Value(), 1, TPattern::kMaxNumberOfLines);
  mTicksPerLine = song.GlobalSongData().mTicksPerLine.Value();

  uint64_t patterns = PatternsNeeded(mLinesPerBeat, mLinesPerPattern);
  const int existing = pool.NumberOfPatterns();
  // Too many patterns do not stop the import: the count is cut to what the pool can still take and
  // the events behind it are skipped.
  if (patterns + static_cast<uint64_t>(existing) > kMaximumPatternCount) {
    ShowStatusMessage(
        ExpandProductPlaceholders(
            TString(u"The MIDI file is too big to be imported - some events will be skipped.\nPlease try to "
                    u"increase the pattern length in the Im/Export preferences and try again.")),
        1);
    patterns = static_cast<uint64_t>(std::max(kMaximumPatternCount - existing, 0));
  }
  // At least one pattern is made even when the pool is already at the limit, so that
  // start.mSequence names an entry that ImportTrack can read.
  patterns = std::max<uint64_t>(patterns, 1);
  mPatternCount = patterns;
  const int count = static_cast<int>(patterns);

  // The lines of the new patterns reach the caches and the engine once each, at the end, and the
  // parameters' automation states are refreshed once then instead of at every new entry.
  std::optional<TPatternPool::TLineWriteHold> hold(std::in_place, pool);
  // At least one track, so that a file holding nothing but meta events still has a place to begin.
  const int tracks = std::max(SongTracksNeeded(), 1);
  // The count never shrinks: 8 tracks with a start at 8 and 3 needed become 11, while a start at 0
  // keeps all 8. It has to be final before ReadMetaEvents runs, which finds the master track by
  // this count.
  song.SetNumberOfTracks(std::max(song.GetSequencerTrackCount(), start.mTrack + tracks),
                         song.GetMasterAndSendTrackCount());
  sequence.SetSongLength(start.mSequence + count);
  // The new patterns begin right behind this index. If it is 4 and 3 patterns are needed, they are
  // 5, 6 and 7, and the pool has to hold 8.
  const int lastWithContent = sequence.LastNonEmptyPatternIndex();
  // All new patterns at once: the sequence would otherwise grow the pool by one per entry.
  if (pool.NumberOfPatterns() < lastWithContent + 1 + count) {
    pool.SetNumberOfPatterns(lastWithContent + 1 + count);
  }
  for (int j = 0; j < count; ++j) {
    // The indices rise by one from entry to entry, which PlaceEvent depends on when it adds a
    // pattern number to mStartPattern.
    sequence.SetPatternAt(start.mSequence + j, lastWithContent + 1 + j);
    pool.SetNumberOfLinesInPattern(lastWithContent + 1 + j, mLinesPerPattern);
  }

  mInstrument = firstInstrument;
  // One below the first free instrument, because ResolveInstrument increments before it uses the
  // number.
  mInstrumentCounter = firstInstrument - 1;
  mSongTrack = start.mTrack;
  for (int t = start.mTrack; t < start.mTrack + tracks; ++t) {
    TSequencerTrack& track = *song.Tracks().At(t);
    track.SetVolumeColumnVisible(true);
    track.SetPanningColumnVisible(true);
    track.SetDelayColumnVisible(true);
  }
  for (int j = 0; j < static_cast<int>(Tracks().size()); ++j) {
    ImportTrack(j, start);
  }
  // Ended before ShowUsedColumns, so that the held lines have been passed on by the time the
  // tracks settle which columns to show.
  hold.reset();
  for (int t = start.mTrack; t < start.mTrack + tracks; ++t) {
    song.Tracks().At(t)->ShowUsedColumns();
  }
}

// Converts one MIDI track. Its channels share the names read from the meta events, but each
// non-empty one gets a song track of its own and starts with fresh note and controller state.
void TMidiImporter::ImportTrack(int midiTrackIndex, const TStart& start) {
  const TPtr<TMidiFileTrack>& track = Tracks()[static_cast<std::size_t>(midiTrackIndex)];
  if (!track) {
    return;
  }
  TKorvaneSong& song = *mSong;
  mMidiTrackIndex = midiTrackIndex;
  // The default name counts from 1 in two digits: a MIDI track whose first song track has index 0
  // is called "Track 01". A track name event replaces it.
  mTrackName = ExpandProductPlaceholders(TString(u"Track ")) + IntToString(mSongTrack + 1, TString(u"%.2d"));
  // With a MIDI device name in the preferences the instrument name stays empty unless the file
  // supplies one.
  mInstrumentName = mpPreferences->mMidiDeviceName.Value().IsEmpty() ? TString(u"MIDI Instr.") : TString();
  mNameCounter = 0;
  mInstrumentDirty = true;
  mProgram = -1;
  mBank = -1;
  // Has to run before the channels, which take over the track and instrument names it finds.
  ReadMetaEvents(midiTrackIndex, start);

  for (int channel = 0; channel < TMidiFileTrack::kChannelCount; ++channel) {
    const TEventList& events = track->mEventLists[static_cast<std::size_t>(channel)];
    if (events.empty()) {
      continue;
    }
    mChannel = channel;
    // The channel is part of the instrument key, so the instrument has to be looked up again even
    // if program and bank are the same.
    mInstrumentDirty = true;
    mControllerCount = 0;
    mControllerSlots.fill(-1);
    mPitchBendSeen = false;
    mPressureSeen = false;
    mControlDevices.clear();
    // Going through the sequence entry yields the first new pattern whatever number it was given;
    // every position of this channel is counted from it.
    mPattern = song.PatternSequence().EntryAt(start.mSequence)->PatternIndex();
    mStartPattern = mPattern;
    mColumnNotes.fill(kNoSoundingNote);
    mColumnStarts.fill(-1);
    mVisibleNoteColumns = 1;

    TSequencerTrack& songTrack = *song.Tracks().At(mSongTrack);
    songTrack.mName = mTrackName;
    if (songTrack.mState.Value() != TSequencerTrackTypes::kTrackStateActive) {
      // A toggle, so it may only be called on a track that is not active; on an active one it
      // would mute the track.
      song.ToggleMuteTrack(mSongTrack);
    }

    for (const TPtr<TMidiFileEvent>& event : events) {
      // Has to come before the dispatch: the handlers take no time and write at the position set
      // here.
      if (!PlaceEvent(static_cast<uint32_t>(event->mTime))) {
        continue;
      }
      const int number = event->mData1;
      const int value = HeldDataValue(event->mData2);
      // The low nibble is the channel, by which the lists are already split.
      switch (event->mStatus & 0xF0) {
        case kNoteOn:
          if (value != 0) {
            HandleNoteOn(number, value);
          } else {
            // MIDI lets a note-on with velocity 0 stand for a note-off.
            HandleNoteOff(number);
          }
          break;
        case kNoteOff:
          HandleNoteOff(number);
          break;
        case kKeyPressure:
          HandleKeyPressure(number, value);
          break;
        case kControlChange:
          HandleController(number, value);
          break;
        case kProgramChange:
          // Only notes the new program. The instrument is made when a note or a control device
          // needs one, so a program that is never played adds none.
          if (HeldDataValue(event->mData1) != mProgram) {
            mProgram = HeldDataValue(event->mData1);
            mInstrumentDirty = true;
          }
          break;
        case kChannelPressure:
          HandleChannelPressure(HeldDataValue(event->mData1));
          break;
        case kPitchBend:
          HandlePitchBend(HeldDataValue(event->mData1), value);
          break;
        default:
          break;
      }
    }
    songTrack.SetNumberOfVisibleNoteColumns(mVisibleNoteColumns);
    // Advances only past channels that had events, in step with SongTracksNeeded.
    ++mSongTrack;
  }
}

// Works through the track's system list. Names are kept in members for the channels that follow,
// while tempo changes go straight into the master track.
void TMidiImporter::ReadMetaEvents(int midiTrackIndex, const TStart& start) {
  TKorvaneSong& song = *mSong;
  // PlaceEvent counts from this, and the tempo events below use it before ImportTrack sets it for
  // the first channel.
  mStartPattern = song.PatternSequence().EntryAt(start.mSequence)->PatternIndex();
  const TEventList& events =
      Tracks()[static_cast<std::size_t>(midiTrackIndex)]->mEventLists[TMidiFileTrack::kSystemList];
  for (const TPtr<TMidiFileEvent>& event : events) {
    if (event->mStatus != kMetaEvent) {
      continue;
    }
    switch (event->mData1) {
      case kMetaNotice: {
        auto& comments = song.GlobalSongData().mSongComments;
        // Each notice replaces the song comments, so the last one read is the one that stays.
        comments.Clear();
        comments.Append(TString(u"Copyright by:"));
        comments.Append(DecodeMetaText(event->mData));
        break;
      }
      case kMetaTrackName:
        mTrackName = DecodeMetaText(event->mData);
        break;
      case kMetaInstrumentName:
        mInstrumentName = DecodeMetaText(event->mData);
        mNameCounter = 0;
        break;
      case kMetaTempo: {
        if (event->mData.size() < 3 || !PlaceEvent(static_cast<uint32_t>(event->mTime))) {
          break;
        }
        // Three bytes, highest first, giving microseconds per quarter note: 07 A1 20 is 500000,
        // which is 120 beats per minute.
        const uint32_t microseconds =
            (uint32_t{event->mData[0]} << 16) | (uint32_t{event->mData[1]} << 8) | uint32_t{event->mData[2]};
        // No tempo at all: nothing to write (and nothing to divide by).
        if (microseconds == 0) {
          break;
        }
        // Rounded, not cut: 508475 us (117.99 beats) is 118, so that the song keeps the file's
        // time against the host's over minutes.
        const double beats = 1000000.0 / static_cast<double>(microseconds) * 60.0;
        const int tempo =
            static_cast<int>(std::lround(std::clamp(beats, double{kMinimumTempo}, double{kMaximumTempo})));
        // The master's slot comes right after the sequencer tracks, so their count is its index.
        TPatternTrack* master = song.PatternPool().PatternTrackAt(mPattern, song.GetSequencerTrackCount());
        if (!master) {
          break;
        }
        TPatternLine line = master->GetLine(mLine);
        // The command takes effect by line: the delay within the line is not written, and of two
        // tempo events on one line the later overwrites the earlier.
        line.SetEffectColumnNumber(0, kTempoCommand);
        line.SetEffectColumnValue(0, static_cast<uint8_t>(tempo));
        WriteLine(*master, mLine, line);
        break;
      }
      default:
        break;
    }
  }
}

// Settles mInstrument for the current MIDI track, channel, bank and program. It does work only
// after one of these changed; the handlers just set the dirty flag, so several changes in a row
// make a single instrument.
void TMidiImporter::ResolveInstrument() {
  if (!mInstrumentDirty) {
    return;
  }
  TKorvaneSong& song = *mSong;
  const TInstrumentKey key{mMidiTrackIndex, mChannel, mBank, mProgram};
  // Returning to an earlier combination finds its instrument again: programs 5, 9, 5 on one
  // channel make two instruments, not three.
  if (const auto found = mInstruments.find(key); found != mInstruments.end()) {
    mInstrument = found->second;
    mInstrumentDirty = false;
    return;
  }
  // A full list has no room for another instrument, and a note cannot name one beyond it: the
  // key plays the last instrument made (or the list's last one), which stays as it is.
  if (mInstrumentCounter + 1 >= TKorvaneSong::kMaxInstrumentCount) {
    mInstrument = mLastMadeInstrument >= 0 ? mLastMadeInstrument : TKorvaneSong::kMaxInstrumentCount - 1;
    mInstruments[key] = mInstrument;
    mInstrumentDirty = false;
    return;
  }
  ++mInstrumentCounter;
  mInstrument = mInstrumentCounter;
  mInstruments[key] = mInstrument;
  // The number may be that of an existing empty instrument, which is then filled; the list grows
  // only when it is too short.
  while (song.Instruments().Count() <= mInstrument &&
         song.Instruments().Count() < TKorvaneSong::kMaxInstrumentCount) {
    song.InsertInstrument(song.Instruments().Count());
  }
  mLastMadeInstrument = mInstrument;
  TKorvaneInstrument& instrument = *song.Instruments().At(mInstrument);
  // The first instrument keeps the plain name and later ones of the same MIDI track are numbered,
  // as in "MIDI Instr." and "MIDI Instr. (2)".
  ++mNameCounter;
  TString name = mInstrumentName;
  if (mNameCounter > 1 && !name.IsEmpty()) {
    name += TString(u" (") + IntToString(mNameCounter, TString(u"%d")) + TString(u")");
  }
  instrument.mName = name;
  // Without this preference the instrument gets just its name, and notes still refer to it.
  if (mpPreferences->mCreateInstruments.Value()) {
    TInstrumentMidiGenerator& generator = instrument.MidiGenerator();
    generator.SetDeviceName(mpPreferences->mMidiDeviceName.Value());
    // Program and bank are still -1 here if the track has not selected any.
    generator.mChannel = mChannel;
    generator.mProgram = mProgram;
    generator.mBank = mBank;
  }
  mInstrumentDirty = false;
}

// Yields an empty line when the pattern has no slot for the track; StoreLine then drops the write,
// so the handlers need no check of their own.
TPatternLine TMidiImporter::CurrentLine() const {
  const TPatternTrack* slot = mSong->PatternPool().PatternTrackAt(mPattern, mSongTrack);
  return slot ? TPatternLine(slot->GetLine(mLine), mLine) : TPatternLine();
}

void TMidiImporter::StoreLine(const TPatternLine& line) const {
  if (TPatternTrack* slot = mSong->PatternPool().PatternTrackAt(mPattern, mSongTrack)) {
    WriteLine(*slot, mLine, line);
  }
}

void TMidiImporter::WriteLine(TPatternTrack& slot, int row, const TPatternLine& line) const {
  if (!mRecording) {
    slot.SetLine(row, line, true);
    return;
  }
  // The recording is told before the slot changes, as afterwards the old content would be gone.
  // The scope covers just the write itself, whose undo is left to the recording.
  mRecording->BeforeLineWrite(slot);
  const TInternalChangeScope unrecorded(mSong.Get());
  slot.SetLine(row, line, true);
}

// Picks a note column, writes the note there if the cell is free and remembers the key and its
// start, by which HandleNoteOff and HandleKeyPressure find the column again.
void TMidiImporter::HandleNoteOn(int key, int velocity) {
  ResolveInstrument();
  // The pattern's note-off value is itself stored in the note field, so keys from there up cannot
  // be written as notes.
  if (key >= TPatternLineNoteColumn::kNoteOff) {
    return;
  }
  TPatternLine line = CurrentLine();

  // The column whose note began longest ago (a never used one first), or earlier the first
  // silent column whose own cell on the line is free. A silent column may already hold a note
  // on this line (one that ended where it began): it is no place for another, which would be
  // dropped.
  int best = -1;
  uint64_t bestStart = std::numeric_limits<uint64_t>::max();
  int column = -1;
  for (int i = 0; i < kNoteColumnCount; ++i) {
    const auto at = static_cast<std::size_t>(i);
    const uint64_t start = static_cast<uint64_t>(mColumnStarts[at]);
    if (mColumnStarts[at] == -1 || start < bestStart) {
      best = i;
      bestStart = start;
    }
    if (mColumnNotes[at] != kNoSoundingNote || best == -1) {
      continue;
    }
    const TPatternLineNoteColumn& cell = line.NoteColumn(i);
    // A note-off at the very same delay may be overwritten, because the new note ends the old one
    // at that moment anyway. One at another delay has to stay: an off at 64 and a note at 128 go
    // to different columns.
    if (cell.mNote == TPatternLineNoteColumn::kEmptyNote ||
        (cell.mNote == TPatternLineNoteColumn::kNoteOff && cell.mDelay == mDelay)) {
      column = i;
      break;
    }
  }
  if (column < 0) {
    // No silent column is free, so one is taken over. Its old key is forgotten below, and that
    // key's later note-off does nothing unless the key also sounds in another column.
    column = best;
  }
  const TPatternLineNoteColumn& cell = line.NoteColumn(column);
  if (cell.mNote == TPatternLineNoteColumn::kEmptyNote || cell.mNote == TPatternLineNoteColumn::kNoteOff) {
    TPatternLineNoteColumn written = cell;
    written.mNote = static_cast<uint8_t>(key);
    written.mInstrument = static_cast<uint8_t>(mInstrument);
    written.mVolume = VolumeOfVelocity(velocity);
    if (mDelay > 0) {
      written.mDelay = static_cast<uint8_t>(mDelay);
    }
    line.SetNoteColumn(column, written, true);
    StoreLine(line);
  }
  const auto at = static_cast<std::size_t>(column);
  mColumnNotes[at] = static_cast<uint8_t>(key);
  mColumnStarts[at] = static_cast<int64_t>(mPosition);
  // The count only grows while a channel is read; ImportTrack applies it after the last event.
  if (column >= mVisibleNoteColumns) {
    mVisibleNoteColumns = column + 1;
  }
}

// Ends a key in one of two ways: with a note-off if the cell on this line is empty, or with a cut
// command if the note began on this line, since a cell cannot hold both a note and its note-off.
void TMidiImporter::HandleNoteOff(int key) {
  if (key >= TPatternLineNoteColumn::kNoteOff) {
    return;
  }
  int column = -1;
  // Searched from the last column down, so of two columns sounding the same key the higher one
  // ends first.
  for (int i = kNoteColumnCount - 1; i >= 0; --i) {
    if (mColumnNotes[static_cast<std::size_t>(i)] == key) {
      column = i;
      break;
    }
  }
  if (column < 0) {
    return;
  }
  TPatternLine line = CurrentLine();
  TPatternLineNoteColumn cell = line.NoteColumn(column);
  if (cell.mNote == TPatternLineNoteColumn::kEmptyNote) {
    cell.mNote = TPatternLineNoteColumn::kNoteOff;
    if (mDelay > 0) {
      cell.mDelay = static_cast<uint8_t>(mDelay);
    }
    line.SetNoteColumn(column, cell, true);
    StoreLine(line);
  } else if (cell.mNote < TPatternLineNoteColumn::kNoteOff) {
    // The note began on this very line: it is cut after the ticks it sounded.
    const int gap = std::max(mTick - cell.mDelay * mTicksPerLine / kLineUnits, 1);
    // With 12 ticks per line, a note at delay 64 begins at tick 3; an off at delay 192 falls on
    // tick 9, so the gap is 6 and the command "C6". A note shorter than a tick still gets a gap of
    // 1.
    const TCharacterPair cut = MakeCharacterPair('C', CutDigit(gap));
    // The panning cell is preferred, as the volume cell usually holds the velocity. If both are
    // taken, an existing cut is replaced. Imported velocities run from "00" to "7F", so a leading
    // C in the volume cell is not one of them.
    if (cell.mPanning == kEmptyVolPan) {
      cell.mPanning = cut;
    } else if (cell.mVolume == kEmptyVolPan || cell.mVolume == MakeCharacterPair('8', '0')) {
      cell.mVolume = cut;
    } else if (FirstCharacter(cell.mPanning) == 'C' || FirstCharacter(cell.mVolume) != 'C') {
      cell.mPanning = cut;
    } else {
      cell.mVolume = cut;
    }
    line.SetNoteColumn(column, cell, true);
    StoreLine(line);
  }
  // The column is released even if nothing was written, as when the cell already holds a note-off.
  mColumnNotes[static_cast<std::size_t>(column)] = kNoSoundingNote;
}

void TMidiImporter::HandleKeyPressure(int key, int pressure) {
  // No column plays a key above the notes (120 marks a silent column).
  if (key >= TPatternLineNoteColumn::kNoteOff) {
    return;
  }
  // Takes the first column that sounds the key and leaves others alone; pressure for a key that is
  // not sounding is ignored.
  for (int i = 0; i < kNoteColumnCount; ++i) {
    if (mColumnNotes[static_cast<std::size_t>(i)] != key) {
      continue;
    }
    TPatternLine line = CurrentLine();
    TPatternLineNoteColumn cell = line.NoteColumn(i);
    // Here 127 is written out as "7F", unlike a velocity, because an empty cell would not change
    // the volume.
    cell.mVolume = HexByteCharacterPair(pressure);
    if (mDelay > 0) {
      cell.mDelay = static_cast<uint8_t>(mDelay);
    }
    line.SetNoteColumn(i, cell, true);
    StoreLine(line);
    return;
  }
}

// Creates a control device at the end of the current song track's chain. The result is null if
// there is no factory or the created device is of another type.
TPtr<TMidiControlDevice> TMidiImporter::AppendControlDevice() {
  TFilterDeviceFactory* factory = TFilterDeviceFactory::Instance();
  TPtr<TFilterDevice> created =
      factory ? factory->CreateDevice(TString(kNativeEffectsPath), TString(kControlDeviceName), false)
              : nullptr;
  TPtr<TMidiControlDevice> device(dynamic_cast<TMidiControlDevice*>(created.Get()));
  if (device) {
    TTrackFilterDeviceChain& chain = mSong->Tracks().At(mSongTrack)->FilterDevices();
    chain.InsertDevice(device.Get(), chain.DeviceCount(), true);
  }
  // A failed attempt is stored as null too. HandleController finds a device by dividing the slot
  // number, so leaving the entry out would shift every later device.
  mControlDevices.push_back(device);
  return device;
}

TMidiControlDevice* TMidiImporter::FirstControlDevice() {
  // True only before the channel's first controller, pitch bend or pressure. Once one of them has
  // been seen the device exists or has failed, and it is not tried again.
  if (mControllerCount == 0 && !mPitchBendSeen && !mPressureSeen) {
    AppendControlDevice();
  }
  return mControlDevices.empty() ? nullptr : mControlDevices.front().Get();
}

void TMidiImporter::LinkToInstrument(TMidiControlDevice& device) {
  // A program or bank change may still be pending, so it is settled first; otherwise the device
  // would be linked to the previous instrument.
  ResolveInstrument();
  device.mLinkedInstrument = mInstrument;
}

// Adds one automation point for a device's slot in the current pattern. The envelope is made on
// first use, so patterns without such events get none.
void TMidiImporter::AddControllerPoint(TMidiControlDevice& device, int slot, float value) {
  const TFilterDeviceContainer* chain = TFilterDevice::GetOwningDeviceContainer(&device);
  TPatternTrack* patternTrack = mSong->PatternPool().PatternTrackAt(mPattern, mSongTrack);
  if (!chain || !patternTrack) {
    return;
  }
  const int deviceIndex = chain->IndexOfDevice(&device);
  // Parameter indices lie one above the controller slots, so slot 0 is parameter 1.
  const int parameterIndex = slot + 1;
  TPatternTrackAutomation& automation = patternTrack->Automation();
  TPatternTrackEnvelope* envelope = automation.FindEnvelope(deviceIndex, parameterIndex);
  if (!envelope) {
    const TFilterDeviceParameter& parameter = device.ControllerValue(slot);
    const TEnvelope::TPolarity polarity = parameter.Polarity() == TFilterDeviceParameterEnums::kBipolar
                                              ? TEnvelope::kBipolar
                                              : TEnvelope::kUnipolar;
    envelope = automation.CreateEnvelope(deviceIndex, parameterIndex, polarity,
                                         parameter.NormalizedValueQuantum(), 1, {});
  }
  // Points sit on the start of the line; the event's delay within the line is not used.
  envelope->Envelope().AddPoint(mLine * kLineUnits, value, 0.0f);
}

// Bank selects only change which instrument is used next. Other controllers become automation:
// each number gets a slot in order of first appearance, and the slot determines the device and the
// position in it.
void TMidiImporter::HandleController(int controller, int value) {
  if (controller == kBankSelectCoarse || controller == kBankSelectFine) {
    const int bank = controller == kBankSelectCoarse ? value * 128 + static_cast<uint8_t>(mBank)
                                                     : (mBank & 0x7F80) + value;
    if (bank != mBank) {
      mBank = bank;
      mInstrumentDirty = true;
    }
    return;
  }
  // A data byte above 127 names no controller.
  if (!mpPreferences->mCreateMidiCCDevices.Value() || controller < 0 ||
      controller >= static_cast<int>(mControllerSlots.size())) {
    return;
  }
  // A reference, so that the number assigned below is kept for the controller's later events.
  int& slot = mControllerSlots[static_cast<std::size_t>(controller)];
  const bool assigned = slot < 0;
  if (assigned) {
    // A device is added for the channel's first controller, unless pitch bend or pressure already
    // brought one, and again each time the existing ones are full.
    if ((mControllerCount == 0 && !mPitchBendSeen && !mPressureSeen) ||
        (mControllerCount >= kControllersPerDevice && mControllerCount % kControllersPerDevice == 0)) {
      AppendControlDevice();
    }
    // The slot is taken even if no device could be made, which keeps the numbering in step with
    // mControlDevices.
    slot = mControllerCount++;
  }
  const auto deviceNumber = static_cast<std::size_t>(slot / kControllersPerDevice);
  TMidiControlDevice* device =
      deviceNumber < mControlDevices.size() ? mControlDevices[deviceNumber].Get() : nullptr;
  if (!device) {
    return;
  }
  // The first two places of each device belong to pitch bend and channel pressure, so controllers
  // begin at 2.
  const int k = slot % kControllersPerDevice + 2;
  if (assigned) {
    const auto at = static_cast<std::size_t>(k);
    // Type, number, name and link are set once, when the controller first appears; later events
    // just add points.
    LinkToInstrument(*device);
    device->mControllerTypes[at].SetEnumValue(TMidiControlDevice::TControllerType::kControlChange);
    device->mControllerNumbers[at] = controller;
    device->mControllerNames[at] = ControllerName(controller);
    // Five places to a page: place 4 is still on the first, 5 needs the second and 10 the third.
    device->mVisiblePages = k < 5 ? 1 : (k < 10 ? 2 : 3);
  }
  AddControllerPoint(*device, k, static_cast<float>(value) / 127.0f);
}

// Shared by pitch bend and channel pressure, which use fixed places in the channel's first device
// and so never need a further one.
void TMidiImporter::HandleChannelMessage(int slot, float value) {
  if (!mpPreferences->mCreateMidiCCDevices.Value()) {
    return;
  }
  // Has to be fetched before the flag below is set, since FirstControlDevice makes the device only
  // while nothing has been seen.
  TMidiControlDevice* device = FirstControlDevice();
  (slot == kPitchBendSlot ? mPitchBendSeen : mPressureSeen) = true;
  if (!device) {
    return;
  }
  const auto at = static_cast<std::size_t>(slot);
  // Linked again at each message, so the device ends up with the instrument in use at the
  // channel's last pitch bend or pressure.
  LinkToInstrument(*device);
  device->mControllerTypes[at].SetEnumValue(slot == kPitchBendSlot
                                                ? TMidiControlDevice::TControllerType::kPitchBend
                                                : TMidiControlDevice::TControllerType::kChannelPressure);
  device->mControllerNumbers[at] = 0;
  AddControllerPoint(*device, slot, value);
}

// Joins the two 7-bit halves into a value below 16384. The centre, 64 and 0, is 8192 and gives
// exactly 0.5; the highest, 127 and 127, stays just under 1.
void TMidiImporter::HandlePitchBend(int leastSignificant, int mostSignificant) {
  HandleChannelMessage(kPitchBendSlot,
                       static_cast<float>(mostSignificant * 128 + leastSignificant) / 16384.0f);
}

void TMidiImporter::HandleChannelPressure(int pressure) {
  HandleChannelMessage(kPressureSlot, static_cast<float>(pressure) / 127.0f);
}

// Runs the whole import as one undo step and reports the outcome in the status line. Returns false
// without a song or after a readable error; other exceptions pass through to the caller.
bool ImportMidiFile(const TDirectory& folder, const TString& fileName, const TMidiImportPrefs& preferences) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TPtr<TKorvaneSong> song(TKorvaneSong::Instance());
  if (!song) {
    return false;
  }
  ShowStatusMessage(ExpandProductPlaceholders(TString(u"Importing a MIDI file...")), 0);
  RegisterMidiImportRestorableState();
  // Declared before the recording on purpose: locals go in reverse order, so the recording adds
  // its record while this step is still open.
  const TManeuverScope step(song.Get());
  // Every change below joins this step: the names inner operations give are ignored.
  song->SetManeuverName(ExpandProductPlaceholders(TString(u"Import MIDI file")), false,
                        kImportManeuverMergeMilliseconds);
  // The engine receives the whole import at once.
  const TQueueFlushHold hold(kThreadRoleGui);
  // The patterns' new lines join the step as one record at its end, when the recording goes
  // (also when the import fails halfway).
  TMidiImportRecording recording(*song);
  try {
    TMidiImporter importer(*song, preferences);
    importer.RecordContentsIn(&recording);
    // Comes before any change to tracks or patterns, so a file that fails to load leaves none of
    // them behind.
    importer.Load(JoinedDocumentPath(folder, fileName));
    // Both starting points are taken before PrepareSong, whose new tracks, patterns and
    // instruments would change what counts as used.
    const int firstInstrument = FirstImportInstrument(*song);
    const TMidiImporter::TStart start = ImportStart(*song);
    importer.PrepareSong(firstInstrument, start);
    // The selection and play position move to the start of the import only after PrepareSong has
    // made the instruments, tracks and entries they refer to.
    song->SetSelectedInstrumentIndex(firstInstrument);
    song->SetSelectedTrackIndex(start.mTrack);
    song->PatternPool().CurrentLine() = 0;
    song->PatternSequence().mCurrentPosition = start.mSequence;
    if (preferences.mCreateInstruments.Value()) {
      // Needed only when the generators were set up, since otherwise no program or bank was put
      // into the instruments.
      song->SendMidiGeneratorProgramChanges(false);
    }
  } catch (const TReadableException& exception) {
    ShowStatusMessage(exception.Message(), 2);
    return false;
  }
  ShowStatusMessage(ExpandProductPlaceholders(TString(u"MIDI file was successfully imported.")), 0);
  return true;
}
