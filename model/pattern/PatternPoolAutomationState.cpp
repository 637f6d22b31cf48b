// The pattern pool's automation state of the track devices' parameters: whether a pattern the
// sequence uses automates a parameter by commands or by an envelope, kept on the parameters
// while patterns, tracks and devices change, and the editor operations on it (queries, deleting
// a pattern's automation, jumping to the next or previous command).
//
// Reactions to edits made while the song loads or an undo or redo runs are not run one by one:
// they mark one full refresh, which runs when loading or the undo or redo ends.

#include "base/text/Placeholders.h"
#include "base/threads/ThreadRole.h"
#include "document/DocumentListEvents.h"
#include "model/devices/FilterDevice.h"
#include "model/devices/FilterDeviceContainer.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/pattern/Pattern.h"
#include "model/pattern/PatternLineCommands.h"
#include "model/pattern/PatternLineMnemonics.h"
#include "model/pattern/PatternPool.h"
#include "model/pattern/PatternSequence.h"
#include "model/pattern/PatternSequenceEntry.h"
#include "model/pattern/PatternSequenceEvents.h"
#include "model/pattern/PatternSongContext.h"
#include "model/pattern/PatternTrack.h"
#include "model/pattern/PatternTrackAutomationCacheImpl.h"
#include "model/pattern/PatternTrackEnvelope.h"
#include "model/tracks/MasterTrackMixerDevice.h"
#include "model/tracks/SequencerTrack.h"
#include "model/tracks/TrackFilterDeviceChain.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

constexpr float kAutomationStepMergeMilliseconds = 2000.0f;
// The highest chain position a command's first character can address ('Y').
constexpr int kMaxCommandDevicePosition = 34;
// This is the number an empty effect column holds, so it doubles as "cannot be addressed". Callers
// test for it before searching, because a search for it would match empty columns.
constexpr TCharacterPair kStateNoNumber = TPatternLineEffectColumn::kEmptyNumber;
// In base 36 'Z' is 35, one above the highest device position a command can address, so the three
// song-wide numbers cannot collide with a device's number.
constexpr TCharacterPair kStateBpmNumber = MakeCharacterPair('Z', 'T');
constexpr TCharacterPair kStateLpbNumber = MakeCharacterPair('Z', 'L');
constexpr TCharacterPair kStateTplNumber = MakeCharacterPair('Z', 'K');

// The master track's mixer device; null while the song has none.
TMasterTrackMixerDevice* StateMasterMixerOf(const TPatternSongContext* song) {
  if (!song) {
    return nullptr;
  }
  // The master track sits directly behind the sequencer tracks: with 8 of them it is at index 8.
  // The cast also yields null when the first device there is of another type.
  const TSequencerTrack* master = song->Tracks().At(song->GetSequencerTrackCount());
  return master ? dynamic_cast<TMasterTrackMixerDevice*>(master->FilterDevices().GetDevice(0)) : nullptr;
}

// The chain holding the parameter's device when that chain hangs below something (a track, a
// generator, a device); null otherwise.
TFilterDeviceContainer* StateAttachedChainOf(const TFilterDeviceParameter* parameter) {
  const TFilterDevice* device = parameter ? TFilterDeviceParameter::GetOwningFilterDevice(parameter) : nullptr;
  TFilterDeviceContainer* chain = device ? TFilterDevice::GetOwningDeviceContainer(device) : nullptr;
  return chain && chain->GetParentNode() ? chain : nullptr;
}

// The track range [first, end) whose commands count for the parameter in a pattern of
// `trackCount` slots; empty when its track lies outside.
std::pair<int, int> StateCountingTracks(bool global, int trackIndex, int trackCount) {
  // With 8 slots a global parameter gives [0, 8) and track 3 gives [3, 4). Track -1 or 8 gives [0,
  // 0), so the callers' loops run zero times and need no check of their own.
  if (global) {
    return {0, trackCount};
  }
  if (trackIndex < 0 || trackIndex >= trackCount) {
    return {0, 0};
  }
  return {trackIndex, trackIndex + 1};
}

}  // namespace

// ---- deferral and addressing

TPatternSongContext* TPatternPool::OwningSong() const {
  TPatternSongContext* song = mSong.Get();
  // None while the song still builds its members or already releases them.
  return song && song->FindPatternPool() == this ? song : nullptr;
}

// A result of true means the caller must not update now, and that a later refresh has been marked.
// Because the question itself sets a flag, callers ask it last, after they know the event concerns
// them; asked earlier, it would mark full refreshes for irrelevant events. Only the first state
// that applies is marked.
bool TPatternPool::DefersAutomationRefresh() {
  if (IsLoading()) {
    mRefreshAfterLoading = true;
    return true;
  }
  if (IsInUndoRedo()) {
    mRefreshAfterUndoRedo = true;
    return true;
  }
  if (IsHoldingLineWrites()) {
    mRefreshAfterLineWriteHold = true;
    return true;
  }
  return false;
}

TSequencerTrack* TPatternPool::TrackOfDevice(const TFilterDevice* device) const {
  // The cast separates chains that belong to a track from other device containers. A device held
  // by another kind of container has no track here, and its index becomes -1.
  const auto* chain = dynamic_cast<const TTrackFilterDeviceChain*>(
      device ? TFilterDevice::GetOwningDeviceContainer(device) : nullptr);
  return chain ? chain->OwningTrack() : nullptr;
}

int TPatternPool::TrackIndexOfDevice(const TFilterDevice* device) const {
  const TSequencerTrack* track = TrackOfDevice(device);
  return track ? track->TrackIndex() : -1;
}

int TPatternPool::TrackIndexOfParameter(const TFilterDeviceParameter* parameter) const {
  return parameter ? TrackIndexOfDevice(TFilterDeviceParameter::GetOwningFilterDevice(parameter)) : -1;
}

// The reverse of ParameterForEffectNumber; the two must agree, since one decides what is searched
// for and the other which parameter an edited command belongs to.
TCharacterPair TPatternPool::EffectNumberForParameter(const TFilterDeviceParameter* parameter) const {
  if (!parameter) {
    return kStateNoNumber;
  }
  const int slot = parameter->AutomationSlot();
  if (slot >= 0) {
    const TFilterDevice* device = TFilterDeviceParameter::GetOwningFilterDevice(parameter);
    const TFilterDeviceContainer* chain = device ? TFilterDevice::GetOwningDeviceContainer(device) : nullptr;
    const int position = chain ? chain->IndexOfDevice(device) : -1;
    // Position 35 would need 'Z' as its first character, which is taken by the song-wide numbers.
    // A device that far down the chain therefore has no number, and its parameters cannot be
    // automated by commands. The value -1 stands for a device without a chain or not found in it.
    if (position < 0 || position > kMaxCommandDevicePosition) {
      return kStateNoNumber;
    }
    return MakeDeviceEffectNumber(position, slot);
  }
  // Only parameters with a negative slot get here. They are recognised by address, so the
  // parameter must be the master mixer's own object, not an equal one.
  if (const TMasterTrackMixerDevice* master = StateMasterMixerOf(OwningSong())) {
    if (parameter == &master->BpmAutomator()) {
      return kStateBpmNumber;
    }
    if (parameter == &master->LpbAutomator()) {
      return kStateLpbNumber;
    }
    if (parameter == &master->TplAutomator()) {
      return kStateTplNumber;
    }
  }
  return kStateNoNumber;
}

bool TPatternPool::IsGlobalSongParameter(const TFilterDeviceParameter* parameter) const {
  const TMasterTrackMixerDevice* master = StateMasterMixerOf(OwningSong());
  return parameter && master &&
         (parameter == &master->BpmAutomator() || parameter == &master->LpbAutomator() ||
          parameter == &master->TplAutomator());
}

TFilterDeviceParameter* TPatternPool::ParameterForEffectNumber(int trackIndex, TCharacterPair number) const {
  const TPatternSongContext* song = OwningSong();
  const char first = FirstCharacter(number);
  const char second = SecondCharacter(number);
  // The song-wide numbers are resolved before the device ones and ignore the track index: "ZT"
  // entered on any track means the same parameter.
  if (first == 'Z') {
    TMasterTrackMixerDevice* master = StateMasterMixerOf(song);
    if (!master) {
      return nullptr;
    }
    switch (second) {
      case 'T':
        return &master->BpmAutomator();
      case 'L':
        return &master->LpbAutomator();
      case 'K':
        return &master->TplAutomator();
      default:
        return nullptr;
    }
  }
  // The first character is the device position and the second the parameter slot, both base 36:
  // "2B" is slot 11 of the device at position 2. Characters outside 0-9 and A-Y are turned away
  // before they are converted to a position.
  const bool addressesDevice = (first >= '0' && first <= '9') || (first >= 'A' && first <= 'Y');
  const TSequencerTrack* track = song && addressesDevice ? song->Tracks().At(trackIndex) : nullptr;
  const TFilterDevice* device = track ? track->FilterDevices().GetDevice(Base36DigitValue(first)) : nullptr;
  return device ? device->GetParameterBySlot(Base36DigitValue(second)) : nullptr;
}

// ---- the flags

void TPatternPool::UpdateEnvelopeState(TFilterDeviceParameter* parameter, int trackIndex) {
  // The flag is recomputed from the patterns on each call rather than adjusted, so callers need
  // not know whether automation was added or removed. Without a song or parameter nothing is
  // written.
  const TPatternSongContext* song = OwningSong();
  if (!parameter || !song) {
    return;
  }
  bool automated = false;
  for (const int patternIndex : song->PatternSequence().UsedPatternIndices()) {
    const TPattern* pattern = mpPatterns->At(patternIndex);
    // The parameter's track may have no slot in this pattern; that pattern then counts as having
    // no envelope for it.
    if (!pattern || trackIndex < 0 || trackIndex >= pattern->TrackCount()) {
      continue;
    }
    const TPatternTrack* slot = pattern->Track(trackIndex);
    // A slot without envelopes has none of the parameter: no search of the parameter's device
    // for each pattern of the song.
    if (slot->Automation().EnvelopeCount() == 0) {
      continue;
    }
    const TPatternTrackAutomationCacheImpl& cache = slot->AutomationCache();
    if (cache.IsEnabled() && cache.HasEnvelopeData(parameter)) {
      automated = true;
      break;
    }
  }
  // This is reached without a match too, which is how the flag is cleared once the last envelope
  // is gone.
  parameter->SetAutomatedByEnvelope(automated);
}

void TPatternPool::UpdateCommandState(TFilterDeviceParameter* parameter, int trackIndex) {
  const TPatternSongContext* song = OwningSong();
  // With no patterns in the pool the flag keeps its former value; it is not reset to false.
  if (!parameter || !song || mpPatterns->Count() == 0) {
    return;
  }
  const TCharacterPair number = EffectNumberForParameter(parameter);
  const bool global = IsGlobalSongParameter(parameter);
  bool automated = false;
  // A parameter without a number skips the search and ends up false. This happens, for example,
  // when its device moves from position 34 to 35.
  if (number != kStateNoNumber) {
    for (const int patternIndex : song->PatternSequence().UsedPatternIndices()) {
      const TPattern* pattern = mpPatterns->At(patternIndex);
      if (!pattern) {
        continue;
      }
      // Song-wide commands may stand on any track, so all slots are searched for them; other
      // parameters look at one slot only.
      const auto [first, end] = StateCountingTracks(global, trackIndex, pattern->TrackCount());
      for (int t = first; t < end && !automated; ++t) {
        const TPatternTrack* slot = pattern->Track(t);
        const TPatternTrackAutomationCacheImpl& cache = slot->AutomationCache();
        // A slot counts only if it is not an alias of another pattern and has content. The search
        // covers the visible effect columns alone, so the flag depends on the column count as well
        // as on the lines. Only whether an event exists matters here, not which one was found.
        automated = cache.IsEnabled() && slot->mAliasPatternIndex.Value() == -1 && slot->HasContent() &&
                    cache.FindPreviousEvent(slot->VisibleEffectColumns(), number, -1).IsEvent();
      }
      if (automated) {
        break;
      }
    }
  }
  parameter->SetAutomatedByPattern(automated);
}

void TPatternPool::RefreshDeviceCommandStates(TFilterDevice* device, int trackIndex) {
  // The null test in the loop condition makes a null device a no-op, which OnChainDevicesSwapped
  // relies on when it passes on the result of a cast.
  for (int i = 0; device && i < device->ParameterCount(); ++i) {
    UpdateCommandState(device->ParameterAt(i), trackIndex);
  }
}

void TPatternPool::RefreshDeviceEnvelopeStates(TFilterDevice* device, int trackIndex) {
  for (int i = 0; device && i < device->ParameterCount(); ++i) {
    UpdateEnvelopeState(device->ParameterAt(i), trackIndex);
  }
}

void TPatternPool::RefreshTrackCommandStates(TSequencerTrack* track, int trackIndex) {
  // A null track is allowed: OnChainDeviceAdded passes one, with index -1, when the device is not
  // on a track's chain.
  if (!track) {
    return;
  }
  const TTrackFilterDeviceChain& chain = track->FilterDevices();
  for (int i = 0; i < chain.DeviceCount(); ++i) {
    RefreshDeviceCommandStates(chain.GetDevice(i), trackIndex);
  }
}

void TPatternPool::RefreshParameterAutomationStates() {
  const TPatternSongContext* song = OwningSong();
  if (!song) {
    return;
  }
  // The loop covers the whole track list and not just the sequencer tracks, so the master track's
  // devices are refreshed as well. Each parameter searches the used patterns by itself, which
  // makes this the most expensive update.
  for (int t = 0; t < song->Tracks().Count(); ++t) {
    TSequencerTrack* track = song->Tracks().At(t);
    const TTrackFilterDeviceChain& chain = track->FilterDevices();
    for (int i = 0; i < chain.DeviceCount(); ++i) {
      RefreshDeviceEnvelopeStates(chain.GetDevice(i), t);
    }
    RefreshTrackCommandStates(track, t);
  }
  // Sent once after all flags are written, so observers do not see a half-refreshed set. Updates
  // of single parameters do not send it.
  mAutomationStatesRefreshed.Notify(TObservable::kDidChange);
}

// ---- queries and editor operations

bool TPatternPool::HasPatternCommandsInCurrentPattern(const TFilterDeviceParameter* parameter) const {
  const TPatternSongContext* song = OwningSong();
  // The flag covers all patterns the sequence uses, so if it is false the current pattern need not
  // be searched. The answer is therefore only as current as the flag, for example while a refresh
  // is deferred.
  if (!song || !parameter || !parameter->IsAutomatedByPattern() || !StateAttachedChainOf(parameter)) {
    return false;
  }
  const TCharacterPair number = EffectNumberForParameter(parameter);
  const TPattern* pattern = mpPatterns->At(song->PatternSequence().GetCurrentPatternIndex());
  if (number == kStateNoNumber || !pattern) {
    return false;
  }
  const auto [first, end] =
      StateCountingTracks(IsGlobalSongParameter(parameter), TrackIndexOfParameter(parameter), pattern->TrackCount());
  for (int t = first; t < end; ++t) {
    const TPatternTrack* slot = pattern->Track(t);
    const TPatternTrackAutomationCacheImpl& cache = slot->AutomationCache();
    if (cache.IsEnabled() && cache.FindPreviousEvent(slot->VisibleEffectColumns(), number, -1).IsEvent()) {
      return true;
    }
  }
  return false;
}

bool TPatternPool::HasEnvelopeInCurrentPattern(const TFilterDeviceParameter* parameter) const {
  const TPatternSongContext* song = OwningSong();
  const TFilterDeviceContainer* chain = StateAttachedChainOf(parameter);
  // A non-null chain implies a non-null parameter, so the chain test has to stand before the
  // parameter is used.
  if (!song || !chain || !parameter->IsAutomatedByEnvelope() ||
      chain->IndexOfDevice(TFilterDeviceParameter::GetOwningFilterDevice(parameter)) == -1) {
    return false;
  }
  const TPattern* pattern = mpPatterns->At(song->PatternSequence().GetCurrentPatternIndex());
  const int trackIndex = TrackIndexOfParameter(parameter);
  if (!pattern || trackIndex < 0 || trackIndex >= pattern->TrackCount()) {
    return false;
  }
  const TPatternTrackAutomation& automation = pattern->Track(trackIndex)->Automation();
  return automation.EnvelopeCount() > 0 && automation.FindEnvelopeOfParameter(parameter) != nullptr;
}

void TPatternPool::DeletePatternCommands(int patternIndex, const TFilterDeviceParameter* parameter) {
  SetManeuverName(ExpandProductPlaceholders(TString(u"Delete Automation in Pattern")),
                  kAutomationStepMergeMilliseconds);
  const TCharacterPair number = EffectNumberForParameter(parameter);
  TPattern* pattern = mpPatterns->At(patternIndex);
  // Without the test for an empty number the loop below would match the empty columns and rewrite
  // lines that hold no command.
  if (number == kStateNoNumber || !pattern) {
    return;
  }
  const auto [first, end] =
      StateCountingTracks(IsGlobalSongParameter(parameter), TrackIndexOfParameter(parameter), pattern->TrackCount());
  for (int t = first; t < end; ++t) {
    TPatternTrack* slot = pattern->Track(t);
    // The loop runs to the maximum pattern length, not the pattern's current one, and over the
    // maximum number of columns, not the visible ones. Commands hidden behind the pattern's end or
    // in hidden columns go too and do not come back when the pattern or track is widened.
    for (int row = 0; row < kMaxPatternLength; ++row) {
      const TPatternLine& stored = slot->GetLine(row);
      // Changes are collected in a copy and written once per row: a number found in columns 0 and
      // 2 causes one SetLine, and rows without it cause none.
      TPatternLine changed(stored);
      bool clears = false;
      for (int c = 0; c < TPatternLine::kMaxEffectColumns; ++c) {
        // The tests read the stored line, not the copy, so clearing one column cannot change the
        // verdict on the next. Columns that belong to a MIDI command are left alone even if their
        // number is the same.
        if (stored.EffectColumn(c).mNumber == number && !slot->IsMidiCommandLine(stored, c)) {
          changed.SetEffectColumn(c, TPatternLineEffectColumn(), false);
          clears = true;
        }
      }
      if (clears) {
        slot->SetLine(row, changed, true);
      }
    }
  }
}

void TPatternPool::DeleteEnvelope(int patternIndex, const TFilterDeviceParameter* parameter) {
  SetManeuverName(ExpandProductPlaceholders(TString(u"Delete Automation in Pattern")),
                  kAutomationStepMergeMilliseconds);
  const TFilterDevice* device = parameter ? TFilterDeviceParameter::GetOwningFilterDevice(parameter) : nullptr;
  const TFilterDeviceContainer* chain = device ? TFilterDevice::GetOwningDeviceContainer(device) : nullptr;
  TPatternTrack* slot = PatternTrackAt(patternIndex, TrackIndexOfParameter(parameter));
  if (!chain || !slot) {
    return;
  }
  // Envelopes are addressed by chain position and parameter index, not by effect number, so this
  // also works for devices beyond the positions a command can reach.
  const int position = chain->IndexOfDevice(device);
  if (slot->Automation().HasEnvelope(position, parameter->IndexInDevice())) {
    slot->Automation().RemoveEnvelope(position, parameter->IndexInDevice());
  }
}

// Walks the sequence from the edit position in one direction, entry by entry, line by line, then
// across tracks and columns, and stops at the first match. Both directions share the body; each
// loop picks its start, its bound and its step from the template argument, so a change to one of
// them must be made for both directions.
template <bool kForwards>
void TPatternPool::SelectPatternCommand(const TFilterDeviceParameter* parameter) {
  TPatternSongContext* song = OwningSong();
  if (!song || !parameter || !parameter->IsAutomatedByPattern()) {
    return;
  }
  const TCharacterPair number = EffectNumberForParameter(parameter);
  TPatternSequence& sequence = song->PatternSequence();
  const int entries = sequence.EntryCount();
  // Positions are taken modulo the entry count: a sequence without entries has nothing to visit.
  if (number == kStateNoNumber || entries == 0) {
    return;
  }
  const bool global = IsGlobalSongParameter(parameter);
  // The range is taken from the pool's track count because the search crosses many patterns; a
  // pattern without a slot for a track is skipped further down.
  const auto [first, end] = StateCountingTracks(global, TrackIndexOfParameter(parameter), NumberOfTracks());
  const int step = kForwards ? 1 : -1;
  const int current = sequence.CurrentPosition() % entries;
  const int currentLine = mCurrentLine.Value();
  const int selectedTrack = song->SelectedTrackIndex();
  // The starting entry is visited twice, first from the line after (or before) the edit line,
  // last over all of its lines.
  for (int i = 0; i <= entries; ++i) {
    // The remainder of a negative number is negative in C++, so the count is added and the
    // remainder taken again. With 4 entries, starting at 1 and going backwards, step 3 gives (1 -
    // 3) % 4 = -2, then 2.
    const int entry = ((current + step * i) % entries + entries) % entries;
    const int patternIndex = sequence.EntryAt(entry)->PatternIndex();
    const int lines = NumberOfLinesInPattern(patternIndex);
    int line = kForwards ? 0 : lines - 1;
    if (i == 0) {
      line = global ? currentLine : currentLine + step;
    }
    for (const int firstLine = line; kForwards ? line < lines : line >= 0; line += step) {
      int track = kForwards ? first : end - 1;
      // On the very first line the search begins beside the selected track, so the command under
      // the cursor is not found again. With track 3 selected it starts at 4 forwards and at 2
      // backwards; from the second line on, the full range applies.
      if (i == 0 && line == firstLine && global) {
        track = selectedTrack + step;
      }
      for (; kForwards ? track < end : track >= first; track += step) {
        const TPatternTrack* slot = PatternTrackAt(patternIndex, track);
        if (!slot) {
          continue;
        }
        const TPatternLine& stored = slot->GetLine(line);
        const int columns = slot->VisibleEffectColumns();
        // Only visible columns are visited, so the cursor cannot land in a hidden one. Backwards
        // they run from right to left.
        for (int c = kForwards ? 0 : columns - 1; kForwards ? c < columns : c >= 0; c += step) {
          if (stored.EffectColumn(c).mNumber != number || slot->IsMidiCommandLine(stored, c)) {
            continue;
          }
          // Position, track, column and line are changed only on a match; a search without one
          // leaves the cursor where it was.
          sequence.mCurrentPosition = entry;
          song->SetSelectedTrackIndex(track);
          song->SelectEffectColumn(c, 0);
          mCurrentLine = line;
          return;
        }
      }
    }
  }
}

void TPatternPool::SelectNextPatternCommand(const TFilterDeviceParameter* parameter) {
  SelectPatternCommand<true>(parameter);
}

void TPatternPool::SelectPreviousPatternCommand(const TFilterDeviceParameter* parameter) {
  SelectPatternCommand<false>(parameter);
}

// ---- what triggers the updates

void TPatternPool::OnPatternCommandEntered(void* pool, TPatternTrack* track, TCharacterPair number) {
  // The pool arrives as an untyped pointer and the cast is not checked, so whoever registers this
  // function must register it with a TPatternPool pointer.
  if (track) {
    static_cast<TPatternPool*>(pool)->OnEffectNumberChanged(track->GetTrackIndex(), number);
  }
}

void TPatternPool::OnEffectNumberChanged(int trackIndex, TCharacterPair number) {
  if (number == kStateNoNumber) {
    return;
  }
  TFilterDeviceParameter* parameter = ParameterForEffectNumber(trackIndex, number);
  // The parameter is looked up before deferral is asked about, so a number that addresses nothing
  // does not mark a full refresh.
  if (parameter && !DefersAutomationRefresh()) {
    UpdateCommandState(parameter, trackIndex);
  }
}

void TPatternPool::UpdateCommandStatesOfLine(TPatternTrack& track, const TPatternLine& oldLine,
                                             const TPatternLine& newLine) {
  // The state lives on the document's parameters; lines of other threads' copies do not count,
  // nor the rows a hold reports after it refreshed every state.
  if (CurrentThreadRole() != kThreadRoleGui || mReportingRefreshedLines) {
    return;
  }
  const int trackIndex = track.GetTrackIndex();
  // The larger count is used so that a column only one of the lines has is compared as well: 1
  // column before and 3 after compares columns 0 to 2.
  const int columns = std::max(oldLine.EffectColumnCount(), newLine.EffectColumnCount());
  for (int c = 0; c < columns; ++c) {
    const TCharacterPair before = oldLine.EffectColumn(c).mNumber;
    const TCharacterPair after = newLine.EffectColumn(c).mNumber;
    // Only the number decides whether a parameter is automated, so an edit that changes just a
    // command's value costs no search.
    if (before != after) {
      // Both numbers need an update. Turning "21" into "23" may remove the last command for slot 1
      // and add the first one for slot 3. The updates search the patterns anew, so the track must
      // already hold the new line when this method is called.
      OnEffectNumberChanged(trackIndex, before);
      OnEffectNumberChanged(trackIndex, after);
    }
  }
}

void TPatternPool::OnUsedPatternsChanged(TObservable* sender, int code) {
  const auto* event = dynamic_cast<TPatternSequenceUsedPatternsChangedObservable*>(sender);
  // Both the notification's code and the kind carried by the event must say that the change has
  // happened. A change of the used set can affect any parameter, hence the full refresh.
  if (code == TObservable::kDidChange && event && event->mKind > TObservable::kWillChange &&
      !DefersAutomationRefresh()) {
    RefreshParameterAutomationStates();
  }
}

void TPatternPool::AttachSequencerTrack(TSequencerTrack& track) {
  const TObservable::TNotifierMode mode = TObservable::kDeliverInObserverRole;
  // This one notifier stands for the whole set: if it is attached, the others are taken to be
  // attached too. Attaching and detaching must therefore treat all four as a unit, or a second
  // call would skip or double some of them.
  if (track.mNumberOfVisibleEffectColumns.HasNotifier(this, &TPatternPool::OnVisibleEffectColumnsChanged)) {
    return;
  }
  track.mNumberOfVisibleEffectColumns.AddNotifier(this, &TPatternPool::OnVisibleEffectColumnsChanged, mode);
  TDocumentList<TFilterDevice>& devices = track.FilterDevices().Devices();
  devices.AddedObservable().AddNotifier(this, &TPatternPool::OnChainDeviceAdded, mode);
  devices.RemovedObservable().AddNotifier(this, &TPatternPool::OnChainDeviceRemoved, mode);
  devices.SwappedObservable().AddNotifier(this, &TPatternPool::OnChainDevicesSwapped, mode);
  // Devices already on the chain send no added event any more, so they are attached here; later
  // ones come through OnChainDeviceAdded.
  for (int i = 0; i < devices.Count(); ++i) {
    AttachDevice(*devices.At(i));
  }
}

void TPatternPool::DetachSequencerTrack(TSequencerTrack& track) {
  if (!track.mNumberOfVisibleEffectColumns.HasNotifier(this, &TPatternPool::OnVisibleEffectColumnsChanged)) {
    return;
  }
  track.mNumberOfVisibleEffectColumns.RemoveNotifier(this, &TPatternPool::OnVisibleEffectColumnsChanged);
  TDocumentList<TFilterDevice>& devices = track.FilterDevices().Devices();
  devices.AddedObservable().RemoveNotifier(this, &TPatternPool::OnChainDeviceAdded);
  devices.RemovedObservable().RemoveNotifier(this, &TPatternPool::OnChainDeviceRemoved);
  devices.SwappedObservable().RemoveNotifier(this, &TPatternPool::OnChainDevicesSwapped);
  // Reaches only the devices still on the chain, so the track has to be detached before its chain
  // is emptied.
  for (int i = 0; i < devices.Count(); ++i) {
    DetachDevice(*devices.At(i));
  }
}

void TPatternPool::AttachDevice(TFilterDevice& device) {
  if (!device.ParameterSetChangedObservable().HasNotifier(this, &TPatternPool::OnDeviceParameterSetChanged)) {
    device.ParameterSetChangedObservable().AddNotifier(this, &TPatternPool::OnDeviceParameterSetChanged,
                                                       TObservable::kDeliverInObserverRole);
  }
}

void TPatternPool::DetachDevice(TFilterDevice& device) {
  if (device.ParameterSetChangedObservable().HasNotifier(this, &TPatternPool::OnDeviceParameterSetChanged)) {
    device.ParameterSetChangedObservable().RemoveNotifier(this, &TPatternPool::OnDeviceParameterSetChanged);
  }
}

void TPatternPool::OnSongTrackAdded(TObservable* sender, int code) {
  const auto* event = dynamic_cast<TDocumentWasAddedObservable*>(sender);
  if (auto* track = event ? dynamic_cast<TSequencerTrack*>(event->Node()) : nullptr;
      track && code == TObservable::kDidChange) {
    AttachSequencerTrack(*track);
  }
}

void TPatternPool::OnSongTrackRemoved(TObservable* sender, int code) {
  const auto* event = dynamic_cast<TDocumentWasRemovedObservable*>(sender);
  if (auto* track = event ? dynamic_cast<TSequencerTrack*>(event->Node()) : nullptr;
      track && code == TObservable::kWillChange) {
    DetachSequencerTrack(*track);
  }
}

void TPatternPool::OnVisibleEffectColumnsChanged(TObservable* sender, int code) {
  const TPatternSongContext* song = OwningSong();
  if (code != TObservable::kDidChange || !song || DefersAutomationRefresh()) {
    return;
  }
  for (int t = 0; t < song->Tracks().Count(); ++t) {
    TSequencerTrack* track = song->Tracks().At(t);
    // The sender is the track's own member, so comparing addresses finds the track. Only command
    // flags are refreshed, since their search is limited to the visible columns and the envelope
    // search is not.
    if (&track->mNumberOfVisibleEffectColumns == sender) {
      RefreshTrackCommandStates(track, t);
      return;
    }
  }
}

void TPatternPool::OnChainDeviceAdded(TObservable* sender, int code) {
  const auto* event = dynamic_cast<TDocumentWasAddedObservable*>(sender);
  auto* device = event ? dynamic_cast<TFilterDevice*>(event->Node()) : nullptr;
  if (!device || code != TObservable::kDidChange) {
    return;
  }
  // Attached before deferral is considered: a device added during loading must still be observed
  // afterwards, and the deferred refresh sets only flags.
  AttachDevice(*device);
  if (!DefersAutomationRefresh()) {
    TSequencerTrack* track = TrackOfDevice(device);
    // The whole track is refreshed and not just the new device, because an insertion shifts those
    // behind it. A device moving from position 2 to 3 is no longer addressed by commands starting
    // with '2'.
    RefreshTrackCommandStates(track, track ? track->TrackIndex() : -1);
  }
}

void TPatternPool::OnChainDeviceRemoved(TObservable* sender, int code) {
  const auto* event = dynamic_cast<TDocumentWasRemovedObservable*>(sender);
  auto* device = event ? dynamic_cast<TFilterDevice*>(event->Node()) : nullptr;
  if (!device) {
    return;
  }
  // The track is found through the device's owning chain, which has to be asked before the removal
  // takes the device out of it. It is kept until the second notification, when the remaining
  // devices have their new positions.
  if (code == TObservable::kWillChange) {
    DetachDevice(*device);
    mTrackOfRemovedDevice = TrackOfDevice(device);
    return;
  }
  if (code != TObservable::kDidChange) {
    return;
  }
  TSequencerTrack* track = mTrackOfRemovedDevice.Get();
  // Cleared before the deferral check, so the track is not carried over to a later removal when
  // the refresh is put off.
  mTrackOfRemovedDevice = nullptr;
  if (track && !DefersAutomationRefresh()) {
    RefreshTrackCommandStates(track, track->TrackIndex());
  }
}

void TPatternPool::OnChainDevicesSwapped(TObservable* sender, int code) {
  const auto* event = dynamic_cast<TDocumentListElementsSwappedObservable*>(sender);
  if (!event || code != TObservable::kDidChange || DefersAutomationRefresh()) {
    return;
  }
  // A swap changes the positions of these two devices only, so the rest of the chain keeps its
  // numbers and needs no update.
  for (TDocumentNode* node : {event->FirstNode(), event->SecondNode()}) {
    auto* device = dynamic_cast<TFilterDevice*>(node);
    RefreshDeviceCommandStates(device, TrackIndexOfDevice(device));
  }
}

void TPatternPool::OnDeviceParameterSetChanged(TObservable* sender, int code) {
  const auto* event = dynamic_cast<TParameterSetChangedObservable*>(sender);
  TFilterDevice* device = event ? event->Device() : nullptr;
  if (!device || code != TObservable::kDidChange || DefersAutomationRefresh()) {
    return;
  }
  const TFilterDeviceContainer* chain = TFilterDevice::GetOwningDeviceContainer(device);
  const int trackIndex = TrackIndexOfDevice(device);
  const int position = chain ? chain->IndexOfDevice(device) : -1;
  // Devices that are not directly on a track's chain end here, since the pattern envelopes below
  // are found by track and chain position.
  if (trackIndex < 0 || position < 0) {
    return;
  }
  // Envelopes of parameters the device no longer has go from every pattern.
  for (int p = 0; p < mpPatterns->Count(); ++p) {
    TPatternTrack* slot = mpPatterns->At(p)->Track(trackIndex);
    if (!slot) {
      continue;
    }
    TPatternTrackAutomation& automation = slot->Automation();
    // The indices are collected first because removing an envelope while walking the list would
    // shift the ones still to be visited.
    std::vector<int> gone;
    for (int i = 0; i < automation.EnvelopeCount(); ++i) {
      const TPatternTrackEnvelope* envelope = automation.EnvelopeAt(i);
      // Valid indices run from 0 to the parameter count less one. If the device now has 5
      // parameters, envelopes for 3, 5 and 7 leave 5 and 7 to be removed.
      if (envelope->mDeviceIndex.Value() == position && envelope->mParameterIndex.Value() >= device->ParameterCount()) {
        gone.push_back(envelope->mParameterIndex.Value());
      }
    }
    for (const int parameterIndex : gone) {
      automation.RemoveEnvelope(position, parameterIndex);
    }
  }
  // Runs after the removal, so the flags are computed from the envelopes that remain.
  RefreshDeviceEnvelopeStates(device, trackIndex);
  RefreshDeviceCommandStates(device, trackIndex);
}
