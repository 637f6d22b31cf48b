/*
 * Makes the first pattern of the sequence state the values the song starts with, in two passes.
 * The command pass takes tempo, speed and master volume, looks through the sequence for the first
 * use of each command and, where that use differs from the song's value, writes the song's value
 * above it. It reaches the lines only through TInitialCommandLines, so the same search and write
 * serve the song's own patterns and lines kept elsewhere. The automation pass walks the tracks,
 * devices and parameters and adds the envelopes. Both leave the song unchanged when there is no
 * first pattern.
 */
#include "formats/documents/ConvertedSongFixups.h"

#include "model/devices/FilterDevice.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/pattern/Pattern.h"
#include "model/pattern/PatternLine.h"
#include "model/pattern/PatternLineCommands.h"
#include "model/pattern/PatternPool.h"
#include "model/pattern/PatternSequence.h"
#include "model/pattern/PatternTrack.h"
#include "model/pattern/PatternTrackAutomation.h"
#include "model/pattern/PatternTrackAutomationCacheImpl.h"
#include "model/GlobalSongData.h"
#include "model/song/KorvaneSong.h"
#include "model/tracks/SequencerTrack.h"
#include "model/tracks/TrackFilterDeviceChain.h"
#include "model/tracks/TrackMixerDevice.h"

#include <cmath>
#include <vector>

namespace {

struct TGlobalCommand {
  TCharacterPair mNumber;
  int mSongValue;
  int mFirstLineTried;
};

// The first use of a command in the sequence; mLine is -1 when it lies after the first entry.
struct TFirstUse {
  bool mFound = false;
  int mValue = 0;
  int mLine = -1;
};

TPattern* PatternOfEntry(const TKorvaneSong& song, int position) {
  const TPatternSequenceEntry* entry = song.PatternSequence().EntryAt(position);
  return entry ? song.PatternPool().PatternAt(entry->PatternIndex()) : nullptr;
}

TPattern* FirstPattern(const TKorvaneSong& song) {
  return song.PatternSequence().EntryCount() > 0 ? PatternOfEntry(song, 0) : nullptr;
}

// Walks the entries in sequence order and skips those without a pattern. Within a pattern the
// tracks are asked from the last to the first, and the first track that holds the number ends the
// search.
TFirstUse FindFirstUse(const TKorvaneSong& song, const TInitialCommandLines& lines, TCharacterPair number) {
  for (int position = 0; position < song.PatternSequence().EntryCount(); ++position) {
    const TPatternSequenceEntry* entry = song.PatternSequence().EntryAt(position);
    TPattern* pattern = entry ? song.PatternPool().PatternAt(entry->PatternIndex()) : nullptr;
    if (!pattern) {
      continue;
    }
    for (int t = pattern->Tracks().Count() - 1; t >= 0; --t) {
      const TPatternTrackAutomationCache::TEffectEvent event =
          lines.FirstEvent(entry->PatternIndex(), t, pattern->Track(t)->VisibleEffectColumns(), number);
      if (event.IsEvent()) {
        return {true, event.mValue, position == 0 ? event.mLine : -1};
      }
    }
  }
  return {};
}

// The master track first, then the send tracks behind it, then the sequencer tracks.
std::vector<int> TrackVisitingOrder(const TKorvaneSong& song, int trackCount) {
  const int master = song.GetSequencerTrackCount();
  std::vector<int> order;
  for (int i = 0; i < trackCount; ++i) {
    // The modulo wraps from the last track to track 0: with 8 sequencer tracks, a master and 2
    // sends (11 tracks) the order is 8, 9, 10, 0, 1 and so on to 7.
    order.push_back((master + i) % trackCount);
  }
  return order;
}

// Writes the command into the first empty effect column from the line on (and above the
// first use when there is one); false when no column is free.
bool WriteInitialCommand(const TKorvaneSong& song, TInitialCommandLines& lines, int patternIndex,
                         const TGlobalCommand& command, const TFirstUse& use) {
  TPattern& pattern = *song.PatternPool().PatternAt(patternIndex);
  const std::vector<int> order = TrackVisitingOrder(song, pattern.Tracks().Count());
  for (int line = command.mFirstLineTried; line < pattern.NumberOfLines(); ++line) {
    if (use.mLine >= 0 && line >= use.mLine) {
      return false;
    }
    // All tracks of a line are tried before the next line, so a free column in the last track
    // visited is preferred to one in the master track a line further down.
    for (const int t : order) {
      for (int k = 0; k < pattern.Track(t)->VisibleEffectColumns(); ++k) {
        if (!lines.IsEffectColumnEmpty(patternIndex, t, line, k)) {
          continue;
        }
        TPatternLineEffectColumn column;
        column.mNumber = command.mNumber;
        column.mValue = static_cast<uint8_t>(command.mSongValue & 0xFF);
        lines.SetEffectColumn(patternIndex, t, line, k, column);
        return true;
      }
    }
  }
  return false;
}

// The song's own lines, through the caches of their slots.
class TSongInitialCommandLines : public TInitialCommandLines {
public:
  explicit TSongInitialCommandLines(const TKorvaneSong& song) : mSong(song) {}

  TPatternTrackAutomationCache::TEffectEvent FirstEvent(int pattern, int track, int columns,
                                                        TCharacterPair number) const override {
    return Slot(pattern, track).AutomationCache().FindNextEvent(columns, number, 0);
  }
  bool IsEffectColumnEmpty(int pattern, int track, int line, int column) const override {
    return Slot(pattern, track).GetLine(line).EffectColumn(column).IsEmpty();
  }
  void SetEffectColumn(int pattern, int track, int line, int column, const TPatternLineEffectColumn& value) override {
    TPatternTrack& slot = Slot(pattern, track);
    // The line is changed as a copy and handed back with SetLine, so that the slot itself takes in
    // the change.
    TPatternLine changed = slot.GetLine(line);
    changed.SetEffectColumn(column, value, false);
    slot.SetLine(line, changed, true);
  }

private:
  // The lookup's result is dereferenced unchecked, so the pattern and the track must exist. The
  // insertion keeps to this by asking only for patterns it has found in the pool and tracks below
  // their track count.
  TPatternTrack& Slot(int pattern, int track) const { return *mSong.PatternPool().PatternTrackAt(pattern, track); }

  // Held by reference: the song must outlive this object.
  const TKorvaneSong& mSong;
};

// The master track's index equals the number of sequencer tracks, as it comes right behind them.
// The result is null when that track is absent, has no devices or does not start with a track
// mixer; the caller then leaves "FC" out.
TFilterDeviceParameter* MasterPostVolume(const TKorvaneSong& song) {
  const int master = song.GetSequencerTrackCount();
  if (master < 0 || master >= song.Tracks().Count()) {
    return nullptr;
  }
  TTrackFilterDeviceChain& chain = song.Tracks().At(master)->FilterDevices();
  auto* mixer = chain.DeviceCount() > 0 ? dynamic_cast<TTrackMixerDevice*>(chain.GetDevice(0)) : nullptr;
  return mixer ? &mixer->PostVolume() : nullptr;
}

}  // namespace

void InsertInitialGlobalCommands(TKorvaneSong& song) {
  TSongInitialCommandLines lines(song);
  InsertInitialGlobalCommands(song, lines);
}

void InsertInitialGlobalCommands(TKorvaneSong& song, TInitialCommandLines& lines) {
  const TPatternSequenceEntry* first =
      song.PatternSequence().EntryCount() > 0 ? song.PatternSequence().EntryAt(0) : nullptr;
  // WriteInitialCommand dereferences the first pattern without a check, so a missing one has to
  // end the work here.
  if (!first || !song.PatternPool().PatternAt(first->PatternIndex())) {
    return;
  }
  const TGlobalSongData& data = song.GlobalSongData();
  std::vector<TGlobalCommand> commands = {
      {MakeCharacterPair('F', '0'), static_cast<int>(std::lround(data.mBeatsPerMin.Value())), 0},
      {MakeCharacterPair('F', '1'), data.mTicksPerLine.Value(), 1},
  };
  if (const TFilterDeviceParameter* volume = MasterPostVolume(song)) {
    commands.push_back({MakeCharacterPair('F', 'C'),
                        static_cast<int>(volume->ValueToPatternValue(volume->mValue.Value())), 2});
  }
  for (const TGlobalCommand& command : commands) {
    const TFirstUse use = FindFirstUse(song, lines, command.mNumber);
    if (use.mFound && use.mValue != command.mSongValue && use.mLine != 0) {
      WriteInitialCommand(song, lines, first->PatternIndex(), command, use);
    }
  }
}

void CreateInitialParameterAutomation(TKorvaneSong& song) {
  TPattern* first = FirstPattern(song);
  if (!first) {
    return;
  }
  // The same index addresses the song's track and the pattern's track, so the loop stops at the
  // shorter of the two lists.
  for (int t = 0; t < song.Tracks().Count() && t < first->Tracks().Count(); ++t) {
    TPatternTrack& slot = *first->Track(t);
    const TTrackFilterDeviceChain& chain = song.Tracks().At(t)->FilterDevices();
    for (int g = 0; g < chain.DeviceCount(); ++g) {
      const TFilterDevice& device = *chain.GetDevice(g);
      for (int k = 1; k < device.ParameterCount(); ++k) {
        const TFilterDeviceParameter& parameter = *device.ParameterAt(k);
        if ((parameter.Flags() & TFilterDeviceParameter::kFlagUsesAutomationFlags) == 0 ||
            (!parameter.IsAutomatedByPattern() && !parameter.IsAutomatedByEnvelope())) {
          continue;
        }
        const TPatternTrackAutomationCache::TEffectEvent command = slot.AutomationCache().FindNextEvent(
            slot.VisibleEffectColumns(), MakeDeviceEffectNumber(g, parameter.AutomationSlot()), 0);
        if (slot.Automation().HasEnvelope(g, k) || (command.IsEvent() && command.mLine == 0)) {
          continue;
        }
        const TEnvelope::TPolarity polarity = parameter.Polarity() == TFilterDeviceParameterEnums::kBipolar
                                                  ? TEnvelope::kBipolar
                                                  : TEnvelope::kUnipolar;
        TEnvelopePoint start;
        start.mTime = 0;
        // The envelope's points hold normalised values, while the parameter keeps its value in its
        // own range.
        start.mValue = parameter.ValueToNormalized(parameter.mValue.Value());
        slot.Automation().CreateEnvelope(g, k, polarity, parameter.NormalizedValueQuantum(), 1, {start});
      }
    }
  }
}
