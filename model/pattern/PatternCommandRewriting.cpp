// The pattern pool's rewriting of pattern commands and slot envelopes whose numbers name other
// parts of the song (devices of the track's chain, send tracks, tracks, slices, phrases) when
// those parts move.
//
// Every walk reads a snapshot of a slot's own stored lines and changes a copy of the slot's
// current line, one column at a time, stored without the set-line listeners: the snapshot
// decides what changes, so a change never feeds another test of the same walk. Alias slots
// hold no lines of their own and are skipped.

#include "base/text/Placeholders.h"
#include "model/devices/FilterDevice.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/MetaDevice.h"
#include "model/devices/MetaDeviceLink.h"
#include "model/devices/MultiSendDevice.h"
#include "model/pattern/InstrumentCommandOperationFilter.h"
#include "model/pattern/Pattern.h"
#include "model/pattern/PatternLineCommands.h"
#include "model/pattern/PatternLineMnemonics.h"
#include "model/pattern/PatternPool.h"
#include "model/pattern/PatternSongContext.h"
#include "model/pattern/PatternTrack.h"
#include "model/tracks/SequencerTrack.h"
#include "model/tracks/TrackFilterDeviceChain.h"

#include <algorithm>
#include <optional>

namespace {

constexpr float kRewriteStepMergeMilliseconds = 2000.0f;
// The highest device a command's first character can address ('Y').
constexpr int kRewriteMaxCommandDevice = 34;
// Reference numbers live in the command's value byte and as envelope values times 255.
constexpr int kRewriteMaxReference = 255;
constexpr float kRewriteReferenceScale = 255.0f;

// The leading '0' makes CommandDeviceOf return 0 for both commands, so the device and track
// reference walks pass over them.
constexpr TCharacterPair kRewriteSliceCommand = MakeCharacterPair('0', 'S');
constexpr TCharacterPair kRewritePhraseCommand = MakeCharacterPair('0', 'Z');

void NameRewriteStep(TPatternPool& pool, const char16_t* name) {
  pool.SetManeuverName(ExpandProductPlaceholders(TString(name)), kRewriteStepMergeMilliseconds);
}

// '1'..'9' and 'A'..'Y': the device a command addresses; 0 for every other first character.
int CommandDeviceOf(TCharacterPair number) {
  // The digit is base 36, so 'A' is device 10 and 'Y' is 34, the same bound as
  // kRewriteMaxCommandDevice. '0' and 'Z' address no device.
  const char first = FirstCharacter(number);
  const bool isDevice = (first >= '1' && first <= '9') || (first >= 'A' && first <= 'Y');
  return isDevice ? Base36DigitValue(first) : 0;
}

// The second character is the parameter slot within the device: "1A" means device 1, slot 10.
int CommandSlotOf(TCharacterPair number) { return Base36DigitValue(SecondCharacter(number)); }

// Stores one changed effect column of the slot's current line at the row.
void StoreRewrittenEffectColumn(TPatternTrack& slot, int row, int column,
                                const TPatternLineEffectColumn& value) {
  // The line is read afresh rather than taken from the walk's snapshot, because an earlier column
  // of the same row may already have been changed and storing the snapshot line would undo that.
  TPatternLine line = slot.GetLine(row);
  line.SetEffectColumn(column, value, false);
  slot.SetLine(row, line, false);
}

// Replaces the whole note column, so callers start from the slot's current column and alter only
// the fields they mean to change.
void StoreRewrittenNoteColumn(TPatternTrack& slot, int row, int column, const TPatternLineNoteColumn& value) {
  TPatternLine line = slot.GetLine(row);
  line.SetNoteColumn(column, value, false);
  slot.SetLine(row, line, false);
}

// ---- device numbers

// The device commands of the track's own slots in every pattern: `renumber` gives the new
// device for an addressed one, 0 to keep the command and -1 to clear it.
template <class TRenumber>
void RenumberDeviceCommands(TPatternPool& pool, int trackIndex, TRenumber renumber) {
  // Patterns without a slot at this track index are passed over, as are alias slots.
  for (int p = 0; p < pool.NumberOfPatterns(); ++p) {
    TPatternTrack* slot = pool.PatternAt(p)->Track(trackIndex);
    if (!slot || slot->IsAlias()) {
      continue;
    }
    for (const TPatternLine& line : slot->StoredLinesSnapshot()) {
      for (int c = 0; c < line.EffectColumnCount(); ++c) {
        const TPatternLineEffectColumn& column = line.EffectColumn(c);
        const int device = CommandDeviceOf(column.mNumber);
        // On a MIDI command line the number is not read as a device address, even if its first
        // character looks like one.
        if (device == 0 || slot->IsMidiCommandLine(line, c)) {
          continue;
        }
        const int target = renumber(device);
        if (target == 0 || target == device) {
          continue;
        }
        // Starts out empty, so a target outside 1 to 34 stores an empty column and clears number
        // and value together. Otherwise only the device changes: moving device 3 to 4 keeps the
        // command's slot and value.
        TPatternLineEffectColumn changed;
        if (target > 0 && target <= kRewriteMaxCommandDevice) {
          changed.mNumber = MakeDeviceEffectNumber(target, CommandSlotOf(column.mNumber));
          changed.mValue = column.mValue;
        }
        StoreRewrittenEffectColumn(*slot, line.LineIndex(), c, changed);
      }
    }
  }
}

// The envelopes of the track's slot in every pattern.
template <class TVisit>
void ForEachTrackSlotAutomation(TPatternPool& pool, int trackIndex, TVisit visit) {
  for (int p = 0; p < pool.NumberOfPatterns(); ++p) {
    // There is no alias test here, unlike in the command walks, so envelopes of alias slots are
    // visited too.
    if (TPatternTrack* slot = pool.PatternAt(p)->Track(trackIndex)) {
      visit(slot->Automation());
    }
  }
}

// ---- track references

enum class ETrackReferenceKind { kNone, kSend, kTrack };

// A send device's receiver (a send number) or a meta device's destination track (a track
// index); every other parameter refers to no track.
ETrackReferenceKind TrackReferenceKindOf(const TFilterDevice* device,
                                         const TFilterDeviceParameter* parameter) {
  // Callers pass their lookup results on unchecked; a missing device or parameter simply counts as
  // no reference.
  if (!device || !parameter) {
    return ETrackReferenceKind::kNone;
  }
  if (const auto* send = dynamic_cast<const TMultiSendDevice*>(device)) {
    for (int i = 0; i < send->OutputCount(); ++i) {
      // Compares addresses: the parameter must be this very output's receiver object, not one with
      // an equal value.
      if (&send->Output(i).Receiver() == parameter) {
        return ETrackReferenceKind::kSend;
      }
    }
  }
  if (const auto* meta = dynamic_cast<const TMetaDevice*>(device)) {
    for (int i = 0; i < meta->LinkCount(); ++i) {
      if (&meta->Link(i).Track() == parameter) {
        return ETrackReferenceKind::kTrack;
      }
    }
  }
  return ETrackReferenceKind::kNone;
}

// Every command and envelope point of every slot that holds a track reference. `rewrite`
// (kind, number) gives nothing to keep it, else the new number; one outside 0..255 clears the
// command or removes the point. With `dropEmptied`, an envelope that loses points this way and
// ends with none goes too.
template <class TRewrite>
void RewriteTrackReferences(TPatternPool& pool, const TPatternSongContext& song, TRewrite rewrite,
                            bool dropEmptied) {
  for (int p = 0; p < pool.NumberOfPatterns(); ++p) {
    TPattern* pattern = pool.PatternAt(p);
    // Slot t is paired with the device chain of song track t, so the walk stops at the shorter of
    // the two counts.
    const int tracks = std::min(pattern->TrackCount(), song.Tracks().Count());
    for (int t = 0; t < tracks; ++t) {
      TPatternTrack& slot = *pattern->Track(t);
      const TTrackFilterDeviceChain& chain = song.Tracks().At(t)->FilterDevices();
      if (!slot.IsAlias()) {
        for (const TPatternLine& line : slot.StoredLinesSnapshot()) {
          for (int c = 0; c < line.EffectColumnCount(); ++c) {
            const TPatternLineEffectColumn& column = line.EffectColumn(c);
            const int device = CommandDeviceOf(column.mNumber);
            // The upper bound must be tested before GetDevice, because the result is dereferenced
            // below without a null check.
            if (device == 0 || device >= chain.DeviceCount()) {
              continue;
            }
            const TFilterDevice* target = chain.GetDevice(device);
            const ETrackReferenceKind kind =
                TrackReferenceKindOf(target, target->GetParameterBySlot(CommandSlotOf(column.mNumber)));
            if (kind == ETrackReferenceKind::kNone) {
              continue;
            }
            const std::optional<int> number = rewrite(kind, static_cast<int>(column.mValue));
            if (!number || *number == column.mValue) {
              continue;
            }
            // An empty column is what clears the command; number and value are filled in only when
            // the new reference fits the value byte.
            TPatternLineEffectColumn changed;
            if (*number >= 0 && *number <= kRewriteMaxReference) {
              changed.mNumber = column.mNumber;
              changed.mValue = static_cast<uint8_t>(*number);
            }
            StoreRewrittenEffectColumn(slot, line.LineIndex(), c, changed);
          }
        }
      }
      // Stands outside the alias test above, so envelopes are rewritten for alias slots as well.
      TPatternTrackAutomation& automation = slot.Automation();
      // The loop header does not advance e, because removing an envelope brings the next one to
      // the same index. Each path that keeps the envelope advances it by hand.
      for (int e = 0; e < automation.EnvelopeCount();) {
        TPatternTrackEnvelope& envelope = *automation.EnvelopeAt(e);
        const TFilterDevice* device = chain.GetDevice(envelope.mDeviceIndex.Value());
        const ETrackReferenceKind kind = TrackReferenceKindOf(
            device, device ? device->ParameterAt(envelope.mParameterIndex.Value()) : nullptr);
        if (kind == ETrackReferenceKind::kNone) {
          ++e;
          continue;
        }
        TEnvelope& curve = envelope.Envelope();
        // A copy of the points is walked, since AddPoint and DeletePoint change the curve inside
        // the loop. It also means that a rewritten point is not tested a second time.
        const std::vector<TEnvelopePoint> points = curve.Points();
        bool removedPoints = false;
        for (const TEnvelopePoint& point : points) {
          // Envelope values hold references scaled to 0..1: 0.2 reads as 51 and 1.0 as 255.
          const int current = static_cast<int>(point.mValue * kRewriteReferenceScale);
          const std::optional<int> number = rewrite(kind, current);
          if (!number || *number == current) {
            continue;
          }
          if (*number >= 0 && *number <= kRewriteMaxReference) {
            curve.AddPoint(point.mTime, static_cast<float>(*number) / kRewriteReferenceScale, point.mCurve);
          } else {
            curve.DeletePoint(point.mTime);
            removedPoints = true;
          }
        }
        // An envelope that had no points to begin with stays, since removedPoints is set only by a
        // deletion in this walk.
        if (dropEmptied && removedPoints && curve.PointCount() == 0) {
          // The next entry takes this one's place.
          automation.Envelopes().RemoveAt(e);
          continue;
        }
        ++e;
      }
    }
  }
}

// ---- instrument commands

// Every own slot of every sequencer track (the tracks with note columns) in every pattern.
template <class TVisit>
void ForEachOwnSequencerSlot(TPatternPool& pool, const TPatternSongContext& song, TVisit visit) {
  // Relies on the sequencer tracks coming first in the song, so that indexes below the count cover
  // exactly them.
  const int sequencerTracks = song.GetSequencerTrackCount();
  for (int p = 0; p < pool.NumberOfPatterns(); ++p) {
    TPattern* pattern = pool.PatternAt(p);
    const int tracks = std::min(pattern->TrackCount(), sequencerTracks);
    for (int t = 0; t < tracks; ++t) {
      if (TPatternTrack& slot = *pattern->Track(t); !slot.IsAlias()) {
        visit(slot);
      }
    }
  }
}

// The sample commands of the note columns the filter takes and, on lines whose every note
// column it takes, the effect columns, of the number, in every own slot of every sequencer
// track. `rewrite` (value) gives nothing to keep it, -1 to clear the command, else the value.
template <class TRewrite>
void RewriteInstrumentCommands(TPatternPool& pool, const TPatternSongContext& song, TCharacterPair number,
                               const TInstrumentCommandOperationFilter& filter, TRewrite rewrite) {
  ForEachOwnSequencerSlot(pool, song, [&](TPatternTrack& slot) {
    for (const TPatternLine& line : slot.StoredLinesSnapshot()) {
      for (int c = 0; c < line.NoteColumnCount(); ++c) {
        const TPatternLineNoteColumn& column = line.NoteColumn(c);
        // Number and filter are tested on the snapshot column, so an earlier change in the same
        // row cannot alter the outcome.
        if (column.mEffectNumber != number || !filter.AcceptsNoteColumn(column)) {
          continue;
        }
        const std::optional<int> value = rewrite(static_cast<int>(column.mEffectValue));
        if (!value || *value == column.mEffectValue) {
          continue;
        }
        // The current column is the base, so note, instrument and the other parts survive and only
        // the sample effect is replaced. A negative value empties number and value together, as
        // half a command would otherwise remain.
        TPatternLineNoteColumn changed = slot.GetLine(line.LineIndex()).NoteColumn(c);
        changed.mEffectNumber =
            *value < 0 ? TPatternLineNoteColumn::kEmptyEffectNumber : column.mEffectNumber;
        changed.mEffectValue =
            *value < 0 ? TPatternLineNoteColumn::kEmptyEffectValue : static_cast<uint8_t>(*value);
        StoreRewrittenNoteColumn(slot, line.LineIndex(), c, changed);
      }
      // An effect column is not tied to one note column, so its command is rewritten only if the
      // filter accepts the note columns of the line as a whole.
      if (!filter.AcceptsNoteColumns(line)) {
        continue;
      }
      for (int c = 0; c < line.EffectColumnCount(); ++c) {
        const TPatternLineEffectColumn& column = line.EffectColumn(c);
        if (column.mNumber != number) {
          continue;
        }
        const std::optional<int> value = rewrite(static_cast<int>(column.mValue));
        if (!value || *value == column.mValue) {
          continue;
        }
        // Left empty for a negative value, which clears the command.
        TPatternLineEffectColumn changed;
        if (*value >= 0) {
          changed.mNumber = column.mNumber;
          changed.mValue = static_cast<uint8_t>(*value);
        }
        StoreRewrittenEffectColumn(slot, line.LineIndex(), c, changed);
      }
    }
  });
}

// The range is inclusive, and values outside it stay as they are. Inside it the sum wraps within a
// byte: 5 with a delta of 255 gives 260 and so 4, and 0 with a delta of -1 gives 255. The second
// addition and remainder are needed because % keeps the sign of a negative sum in C++.
std::optional<int> ShiftedCommandValue(int value, int first, int last, int delta) {
  if (value < first || value > last) {
    return std::nullopt;
  }
  // Modulo 256, so that callers move down by one with 255.
  return ((value + delta) % 256 + 256) % 256;
}

// Gives nothing for a number that is neither of the two, which the walks take as "keep". With two
// equal arguments it returns the value itself, and the walks treat that as unchanged.
std::optional<int> SwappedValue(int value, int first, int second) {
  if (value == first) {
    return second;
  }
  if (value == second) {
    return first;
  }
  return std::nullopt;
}

}  // namespace

// ---- device numbers

void TPatternPool::ChangeEffectNumbersForInsertedDevice(int trackIndex, int deviceIndex) {
  // The step is named up front, even if no envelope or command turns out to need a change.
  NameRewriteStep(*this, u"Change Effect Numbers in Pattern");
  // Envelopes come before the device limit test, because their index is a plain integer and can
  // name devices beyond the 34 a command can reach.
  ForEachTrackSlotAutomation(*this, trackIndex, [&](TPatternTrackAutomation& automation) {
    for (int e = 0; e < automation.EnvelopeCount(); ++e) {
      TObservableBaseType<int>& index = automation.EnvelopeAt(e)->mDeviceIndex;
      // The device formerly at the insertion index moves too, hence >=: inserting at 2 leaves
      // device 1 alone and turns 2 into 3.
      if (index.Value() >= deviceIndex) {
        index = index.Value() + 1;
      }
    }
  });
  if (deviceIndex > kRewriteMaxCommandDevice) {
    return;
  }
  // 'Y' moves past the last device a command can address: cleared.
  RenumberDeviceCommands(*this, trackIndex, [&](int device) {
    // Returning 0 tells RenumberDeviceCommands to keep the command.
    if (device < deviceIndex) {
      return 0;
    }
    return device < kRewriteMaxCommandDevice ? device + 1 : -1;
  });
}

// Envelopes of the removed device are dropped and those of later devices move down by one.
// Commands follow the same rule: removing device 2 clears the commands for device 2 and turns
// those for device 3 into device 2.
void TPatternPool::ChangeEffectNumbersForRemovedDevice(int trackIndex, int deviceIndex) {
  NameRewriteStep(*this, u"Change Effect Numbers in Pattern");
  ForEachTrackSlotAutomation(*this, trackIndex, [&](TPatternTrackAutomation& automation) {
    // Walks backwards, so a removal shifts only entries that were already looked at.
    for (int e = automation.EnvelopeCount() - 1; e >= 0; --e) {
      if (automation.EnvelopeAt(e)->mDeviceIndex.Value() == deviceIndex) {
        automation.Envelopes().RemoveAt(e);
      }
    }
    // Must follow the removal pass: moved down first, the envelopes of the next device would take
    // the removed index and be deleted with it.
    for (int e = 0; e < automation.EnvelopeCount(); ++e) {
      TObservableBaseType<int>& index = automation.EnvelopeAt(e)->mDeviceIndex;
      if (index.Value() > deviceIndex) {
        index = index.Value() - 1;
      }
    }
  });
  // Devices beyond the limit have no commands, and removing one does not move a device that a
  // command can address.
  if (deviceIndex > kRewriteMaxCommandDevice) {
    return;
  }
  RenumberDeviceCommands(*this, trackIndex, [&](int device) {
    if (device == deviceIndex) {
      return -1;
    }
    return device > deviceIndex ? device - 1 : 0;
  });
}

void TPatternPool::ChangeEffectNumbersForSwappedDevices(int trackIndex, int first, int second) {
  NameRewriteStep(*this, u"Change Effect Numbers in Pattern");
  ForEachTrackSlotAutomation(*this, trackIndex, [&](TPatternTrackAutomation& automation) {
    for (int e = 0; e < automation.EnvelopeCount(); ++e) {
      TObservableBaseType<int>& index = automation.EnvelopeAt(e)->mDeviceIndex;
      // Each index is looked up once and set once, so an envelope moved from the first device to
      // the second is not moved back.
      if (const std::optional<int> swapped = SwappedValue(index.Value(), first, second)) {
        index = *swapped;
      }
    }
  });
  // Returns only if both positions are out of a command's reach; with one of them in reach there
  // are still commands to clear.
  if (first > kRewriteMaxCommandDevice && second > kRewriteMaxCommandDevice) {
    return;
  }
  RenumberDeviceCommands(*this, trackIndex, [&](int device) {
    const std::optional<int> swapped = SwappedValue(device, first, second);
    if (!swapped) {
      return 0;
    }
    // Swapping devices 34 and 35 clears the commands for 34, since 35 has no command character.
    // Nothing can move the other way, because no command could name 35 before.
    return *swapped <= kRewriteMaxCommandDevice ? *swapped : -1;
  });
}

// ---- track references

void TPatternPool::RemoveTrackReferences(int index) {
  // Without a song there are no device chains to tell which parameters hold track references, so
  // nothing is changed.
  const TPatternSongContext* song = mSong.Get();
  if (!song) {
    return;
  }
  // Send numbers start after the sequencer tracks and the master: with 8 sequencer tracks, track 9
  // is send 0. For track 3 the result is -6, which no command's value byte can equal.
  const int sendNumber = index - song->GetSequencerTrackCount() - 1;
  RewriteTrackReferences(
      *this, *song,
      [&](ETrackReferenceKind kind, int number) -> std::optional<int> {
        const bool named = kind == ETrackReferenceKind::kSend ? number == sendNumber : number == index;
        // -1 lies outside 0..255, so the command is cleared or the point deleted. The final true
        // also drops envelopes emptied this way.
        return named ? std::optional<int>(-1) : std::nullopt;
      },
      true);
}

// Moves references to the tracks first to last, both included, by delta. Track indexes and send
// numbers are tested against separate ranges, because one track has two different numbers.
void TPatternPool::ShiftTrackReferences(int first, int last, int delta) {
  const TPatternSongContext* song = mSong.Get();
  if (!song) {
    return;
  }
  // Send numbers count the tracks after the master; only insertions and deletions among the
  // send tracks move them.
  const int sequencerTracks = song->GetSequencerTrackCount();
  // With 8 sequencer tracks the first send is track 9. An insertion there pushes the sends up, so
  // first may be 9. For a deletion, first is the track after the removed one, so only from 10 on
  // was a send removed; send 0 thus cannot be shifted to -1.
  const bool movesSends =
      (delta > 0 && first >= sequencerTracks + 1) || (delta < 0 && first > sequencerTracks + 1);
  const int firstSend = first - sequencerTracks - 1;
  const int lastSend = last - sequencerTracks - 1;
  RewriteTrackReferences(
      *this, *song,
      [&](ETrackReferenceKind kind, int number) -> std::optional<int> {
        // The range for track references also covers tracks before the sends, and those references
        // move even when the send numbers stay put.
        const bool inRange = kind == ETrackReferenceKind::kSend
                                 ? movesSends && number >= firstSend && number <= lastSend
                                 : number >= first && number <= last;
        // A sum outside 0..255 clears the command or deletes the point, but the false below keeps
        // an envelope that ends up without points.
        return inRange ? std::optional<int>(number + delta) : std::nullopt;
      },
      false);
}

// Swapping tracks 9 and 11 with 8 sequencer tracks exchanges sends 0 and 2. For two sequencer
// tracks the send numbers come out negative, so commands for send devices find no match and keep
// their values.
void TPatternPool::SwapTrackReferences(int first, int second) {
  const TPatternSongContext* song = mSong.Get();
  if (!song) {
    return;
  }
  const int sequencerTracks = song->GetSequencerTrackCount();
  const int firstSend = first - sequencerTracks - 1;
  const int secondSend = second - sequencerTracks - 1;
  RewriteTrackReferences(
      *this, *song,
      [&](ETrackReferenceKind kind, int number) {
        return kind == ETrackReferenceKind::kSend ? SwappedValue(number, firstSend, secondSend)
                                                  : SwappedValue(number, first, second);
      },
      false);
}

// ---- instrument commands

void TPatternPool::ClearCommandReferences(TCharacterPair number,
                                          const TInstrumentCommandOperationFilter& filter, int value) {
  if (const TPatternSongContext* song = mSong.Get()) {
    RewriteInstrumentCommands(*this, *song, number, filter, [&](int current) -> std::optional<int> {
      return current == value ? std::optional<int>(-1) : std::nullopt;
    });
  }
}

// Here first and last are raw command values, so a caller whose numbering starts elsewhere has to
// convert them, as ShiftPhraseReferences does.
void TPatternPool::ShiftCommandReferences(TCharacterPair number,
                                          const TInstrumentCommandOperationFilter& filter, int first,
                                          int last, int delta) {
  if (const TPatternSongContext* song = mSong.Get()) {
    RewriteInstrumentCommands(*this, *song, number, filter,
                              [&](int current) { return ShiftedCommandValue(current, first, last, delta); });
  }
}

// Both directions are handled in one walk; two separate replacements would merge the two
// references into one.
void TPatternPool::SwapCommandReferences(TCharacterPair number,
                                         const TInstrumentCommandOperationFilter& filter, int first,
                                         int second) {
  if (const TPatternSongContext* song = mSong.Get()) {
    RewriteInstrumentCommands(*this, *song, number, filter,
                              [&](int current) { return SwappedValue(current, first, second); });
  }
}

// Slice numbers go into the command value without an offset. If the instrument does not exist, no
// command is touched, though the step has been named by then.
void TPatternPool::ShiftSliceMarkerReferences(int instrumentIndex, int sampleIndex, int first, int last,
                                              int delta) {
  NameRewriteStep(*this, u"Shift Slice Marker References in Pattern");
  const TPatternSongContext* song = mSong.Get();
  if (song && song->InstrumentAt(instrumentIndex)) {
    ShiftCommandReferences(kRewriteSliceCommand,
                           T0SInstrumentCommandOperationFilter(*song, instrumentIndex, sampleIndex), first,
                           last, delta);
  }
}

// The filter limits the swap to commands meant for this instrument and sample, since the same
// slice number can occur with others.
void TPatternPool::SwapSliceMarkerReferences(int instrumentIndex, int sampleIndex, int first, int second) {
  NameRewriteStep(*this, u"Swap Slice Marker References in Pattern");
  const TPatternSongContext* song = mSong.Get();
  if (song && song->InstrumentAt(instrumentIndex)) {
    SwapCommandReferences(kRewriteSliceCommand,
                          T0SInstrumentCommandOperationFilter(*song, instrumentIndex, sampleIndex), first,
                          second);
  }
}

// Clears the commands for the removed slice only; the numbers of later slices stay until
// ShiftSliceMarkerReferences is called for them.
void TPatternPool::RemoveSliceMarkerReferences(int instrumentIndex, int sampleIndex, int slice) {
  NameRewriteStep(*this, u"Remove Slice Marker Reference in Pattern");
  const TPatternSongContext* song = mSong.Get();
  if (song && song->InstrumentAt(instrumentIndex)) {
    ClearCommandReferences(kRewriteSliceCommand,
                           T0SInstrumentCommandOperationFilter(*song, instrumentIndex, sampleIndex), slice);
  }
}

// Takes phrase indexes from 0 and adds one to both ends: indexes 0 to 2 with a delta of 1 turn the
// command values 1 to 3 into 2 to 4. The delta needs no conversion.
void TPatternPool::ShiftPhraseReferences(int instrumentIndex, int first, int last, int delta) {
  NameRewriteStep(*this, u"Shift Phrase References in Pattern");
  const TPatternSongContext* song = mSong.Get();
  if (song && song->InstrumentAt(instrumentIndex)) {
    // "0Z" counts phrases from 1.
    ShiftCommandReferences(kRewritePhraseCommand, TInstrumentCommandOperationFilter(instrumentIndex),
                           first + 1, last + 1, delta);
  }
}

// Changes notes rather than commands, so it walks the slots itself. Each pair maps an old note to
// a new one, and only note columns that name the instrument themselves are considered.
void TPatternPool::RampSliceMarkerReferences(int instrumentIndex,
                                             const std::vector<std::pair<int, int>>& notes) {
  NameRewriteStep(*this, u"Ramp Slice Marker References in Pattern");
  const TPatternSongContext* song = mSong.Get();
  if (!song) {
    return;
  }
  ForEachOwnSequencerSlot(*this, *song, [&](TPatternTrack& slot) {
    for (const TPatternLine& line : slot.StoredLinesSnapshot()) {
      for (int c = 0; c < line.NoteColumnCount(); ++c) {
        const TPatternLineNoteColumn& column = line.NoteColumn(c);
        if (column.mInstrument != instrumentIndex) {
          continue;
        }
        // Every pair compares with the note before the ramp; the last match wins.
        std::optional<int> ramped;
        // With the pairs 36 to 37 and 37 to 38, note 36 ends as 37, not 38, because the comparison
        // keeps using the snapshot's note.
        for (const auto& [oldNote, newNote] : notes) {
          if (column.mNote == oldNote) {
            ramped = newNote;
          }
        }
        if (!ramped || *ramped == column.mNote) {
          continue;
        }
        // Taken from the current line, so changes made earlier in this walk are kept.
        TPatternLineNoteColumn changed = slot.GetLine(line.LineIndex()).NoteColumn(c);
        changed.mNote = static_cast<uint8_t>(*ramped);
        // A note mapped to the empty value would leave its instrument, volume, panning and delay
        // behind without a note, so these are emptied with it. The sample effect stays as it was.
        if (changed.mNote == TPatternLineNoteColumn::kEmptyNote) {
          changed.mInstrument = TPatternLineNoteColumn::kEmptyInstrument;
          changed.mVolume = TPatternLineNoteColumn::kEmptyVolPan;
          changed.mPanning = TPatternLineNoteColumn::kEmptyVolPan;
          changed.mDelay = TPatternLineNoteColumn::kEmptyDelay;
        }
        StoreRewrittenNoteColumn(slot, line.LineIndex(), c, changed);
      }
    }
  });
}
