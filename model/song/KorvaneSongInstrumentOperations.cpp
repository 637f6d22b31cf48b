// The song's operations over its instruments: counts, insertion, deletion and replacement with
// the instrument references the song keeps (plug-in aliases and MIDI output routings), free
// instrument and sample slots, the MIDI input routing table, the instruments' trigger tracks,
// program changes and the report of plug-ins that failed to load.

#include "model/song/KorvaneSong.h"

#include "base/text/NumberFormatting.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "model/devices/FilterDevice.h"
#include "model/devices/SubChainDevice.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/MidiInputRoutingTable.h"
#include "model/instrument/Sample.h"
#include "model/instrument/SampleFilterDeviceChain.h"
#include "model/pattern/Pattern.h"
#include "model/pattern/PatternPool.h"
#include "model/pattern/PatternSequence.h"
#include "model/pattern/PatternSequenceEntry.h"
#include "model/pattern/PatternTrack.h"
#include "model/modulation/SampleModulationSet.h"
#include "model/song/MidiMapper.h"
#include "model/tracks/SequencerTrack.h"
#include "model/tracks/TrackFilterDeviceChain.h"

#include <algorithm>
#include <map>

namespace {

// Edits the instrument list and keeps in step what refers to instruments by position: plug-in
// aliases and MIDI output routings are shifted on insertion, and released or shifted on deletion.
// Replacement also resets references in the incoming instrument that lead past the song's
// instruments, tracks or outputs. The clean-up methods share a helper that deletes from the end
// through the single deletion, so the same releases apply. Other methods walk the instruments to
// derive data, such as the MIDI input table, the trigger tracks and the plug-in report. Insertion,
// deletion and replacement assert the GUI thread.
constexpr float kInstrumentOperationMergeMilliseconds = 2000.0f;
// MIDI channels 0 .. 15 for an input that takes all of them.
constexpr int kInstrumentMidiChannels = 16;

TString InstrumentOperationName(const char16_t* name) { return ExpandProductPlaceholders(TString(name)); }

// ReplaceInstrument asks this of an alias target, because a target that exists but has no plug-in
// gives the alias nothing to play. The clean-up methods ask it of the instrument itself.
bool HasEffectivePlugin(const TKorvaneInstrument& instrument) {
  return instrument.PluginGenerator().GetEffectivePluginDevice() != nullptr;
}

// A report line's label, followed by the name when it says more than the label.
TString MissingPluginsLabel(const TString& label, const TString& name) {
  // Label "Track 03" with the name "Bass" gives "Track 03 (Bass)"; with no name, or with the name
  // "Track 03", the label stands alone.
  if (name.IsEmpty() || name == label) {
    return label;
  }
  return label + TString(u" (") + name + TString(u")");
}

}  // namespace

void TKorvaneSong::SetNumberOfInstruments(int count) {
  const TManeuverScope step(this);
  SetManeuverName(InstrumentOperationName(u"Change Number of Instruments"),
                  kInstrumentOperationMergeMilliseconds);
  // The temporary TPtr holds the new instrument until the end of the statement, so the list must
  // have its own reference by then. At most one of the two loops runs: going from 4 to 6 appends
  // two, going from 6 to 4 removes the last two.
  while (mpInstruments->Count() < count) {
    mpInstruments->AppendNode(TPtr<TKorvaneInstrument>(new TKorvaneInstrument()).Get());
  }
  // A negative count is taken as zero and empties the list. Removing from the end keeps the
  // positions of the instruments that stay.
  while (mpInstruments->Count() > std::max(count, 0)) {
    mpInstruments->RemoveAt(mpInstruments->Count() - 1);
  }
}

void TKorvaneSong::InsertInstrument(int index) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  SetManeuverName(InstrumentOperationName(u"Insert Instrument"), kInstrumentOperationMergeMilliseconds);
  const TQueueFlushHold hold(kThreadRoleGui);
  const int countBefore = mpInstruments->Count();
  mpInstruments->InsertNode(TPtr<TKorvaneInstrument>(new TKorvaneInstrument()).Get(), index);
  // Appending moves no instrument, so stored references stay right. Inserting at 2 into a list of
  // 5 makes last 5, and the generators, the new one's included, are told that {2, 5} moved by +1:
  // what was instrument 3 is now 4.
  if (index != countBefore && countBefore > 0) {
    const int last = mpInstruments->Count() - 1;
    for (int i = 0; i < mpInstruments->Count(); ++i) {
      mpInstruments->At(i)->PluginGenerator().OnInstrumentsShifted({index, last}, 1);
    }
  }
}

// Expects an index from 0 to Count() - 1 and does not check it. References to the instrument are
// let go while it is still in the list, then it is removed, and last the references behind it move
// down. Shifting first would turn a reference to index + 1 into index, and the release loop would
// then drop it too.
void TKorvaneSong::DeleteInstrument(int index) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  SetManeuverName(InstrumentOperationName(u"Delete Instrument"), kInstrumentOperationMergeMilliseconds);
  const TQueueFlushHold hold(kThreadRoleGui);
  const int selected = mSelectedInstrumentIndex.Value();
  // A selection on the last position would point past the end after the removal, so it steps back
  // beforehand, whichever instrument is deleted: with 5 instruments and 4 selected it becomes 3.
  if (selected == mpInstruments->Count() - 1) {
    SetSelectedInstrumentIndex(selected - 1);
  }
  for (int i = 0; i < mpInstruments->Count(); ++i) {
    TInstrumentPluginGenerator& plugin = mpInstruments->At(i)->PluginGenerator();
    if (plugin.mAliasInstrumentIndex.Value() == index) {
      plugin.ReleaseInstrumentAlias();
    }
    if (plugin.mMidiOutputRoutingIndex.Value() == index) {
      plugin.mMidiOutputRoutingIndex = -1;
    }
  }
  // Decided before the removal, while index can still be compared with the old count.
  const bool wasLast = index == mpInstruments->Count() - 1;
  mpInstruments->At(index)->ReleaseSampleFileLinks();
  mpInstruments->RemoveAt(index);
  if (!wasLast) {
    const int count = mpInstruments->Count();
    for (int i = 0; i < count; ++i) {
      // count is already the lowered one and so equals the old last position. Deleting 2 of 5
      // leaves 4, and {3, 4} with -1 names the old positions 3 and 4, which are now 2 and 3.
      mpInstruments->At(i)->PluginGenerator().OnInstrumentsShifted({index + 1, count}, -1);
    }
  }
}

void TKorvaneSong::DeleteInstrumentsAfterLastUsed(bool (*isUsed)(const TKorvaneInstrument& instrument)) {
  // Instrument 0 is never passed to isUsed and stays even when unused. With 0 and 3 in use out of
  // 6, lastUsed becomes 3 and the instruments 5 and 4 go. On an empty list neither loop does
  // anything.
  int lastUsed = 0;
  for (int i = mpInstruments->Count() - 1; i > 0; --i) {
    if (isUsed(*mpInstruments->At(i))) {
      lastUsed = i;
      break;
    }
  }
  // Unused instruments before the last used one stay, so the instrument numbers in pattern notes
  // remain right. Going from the end also means that DeleteInstrument has no references to shift.
  while (mpInstruments->Count() - 1 > lastUsed) {
    DeleteInstrument(mpInstruments->Count() - 1);
  }
}

void TKorvaneSong::DeleteUnusedInstruments() {
  SetManeuverName(InstrumentOperationName(u"Delete Instruments"), kInstrumentOperationMergeMilliseconds);
  DeleteInstrumentsAfterLastUsed([](const TKorvaneInstrument& instrument) { return !instrument.IsEmpty(); });
  const TString midiPrefix(u"Midi");
  for (int i = 0; i < mpInstruments->Count(); ++i) {
    TKorvaneInstrument& instrument = *mpInstruments->At(i);
    // Reaches the unused instruments that the trailing deletion left in place. Once such a name is
    // cleared, RemoveTrailingEmptyInstruments counts the instrument as unused, because there a
    // name alone is enough to keep one.
    if (instrument.mName.Value().StartsWith(midiPrefix) &&
        instrument.PhraseGenerator().Phrases().Count() == 0 &&
        !instrument.SampleGenerator().HasSampleData() && !instrument.MidiGenerator().HasOutputDevice() &&
        !HasEffectivePlugin(instrument)) {
      instrument.mName = TString();
    }
  }
}

void TKorvaneSong::RemoveTrailingEmptyInstruments() {
  const TManeuverScope step(this);
  SetManeuverName(InstrumentOperationName(u"Delete Instruments"), kInstrumentOperationMergeMilliseconds);
  DeleteInstrumentsAfterLastUsed([](const TKorvaneInstrument& instrument) {
    return !instrument.mName.Value().IsEmpty() || instrument.PhraseGenerator().Phrases().Count() != 0 ||
           instrument.SampleGenerator().HasSampleData() || HasEffectivePlugin(instrument) ||
           instrument.MidiGenerator().HasOutputDevice();
  });
}

// Works in three stages: strip and repair the incoming instrument, swap it into the list, then
// refresh the aliases. The repairs come first, so the instrument enters the list with its
// references already checked.
void TKorvaneSong::ReplaceInstrument(int index, TKorvaneInstrument* newInstrument) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!newInstrument || index < 0 || index >= mpInstruments->Count()) {
    return;
  }
  const TPtr<TKorvaneInstrument> instrument(newInstrument);
  SetManeuverName(InstrumentOperationName(u"Replace Instrument"), kInstrumentOperationMergeMilliseconds);
  const TQueueFlushHold hold(kThreadRoleGui);
  TInstrumentPluginGenerator& plugin = instrument->PluginGenerator();
  if ((mSongFlags & kSongFlagKeepMidiOutputDevices) == 0) {
    instrument->MidiGenerator().mDeviceName = TString();
  }
  if ((mSongFlags & kSongFlagKeepInstrumentPlugins) == 0) {
    if (plugin.mAliasInstrumentIndex.Value() != -1) {
      plugin.ReleaseInstrumentAlias();
    }
    if (plugin.mAliasFxIndices.Value().IsSet()) {
      plugin.ReleaseFxAlias();
    }
    if (plugin.GetEffectivePluginDevice()) {
      plugin.ReleasePlugin();
    }
  }
  // Instruments that aliased the replaced one are released, not handed on to the newcomer at the
  // same position.
  for (int i = 0; i < mpInstruments->Count(); ++i) {
    TInstrumentPluginGenerator& other = mpInstruments->At(i)->PluginGenerator();
    if (other.mAliasInstrumentIndex.Value() == index) {
      other.ReleaseInstrumentAlias();
    }
  }

  // References of the new instrument that the song cannot satisfy.
  const int instrumentCount = mpInstruments->Count();
  // An instrument alias takes precedence; the effect alias is checked when there is none, which -1
  // stands for. In a song of 8 tracks an effect alias on track 8 is reset as a whole, and so is
  // one on device 4 of a chain with 4 devices.
  if (const int alias = plugin.mAliasInstrumentIndex.Value(); alias == -1) {
    const TInstrumentPluginFxAlias fxAlias = plugin.mAliasFxIndices.Value();
    if (fxAlias.mTrackIndex >= mpTracks->Count() ||
        (fxAlias.mTrackIndex >= 0 &&
         fxAlias.mDeviceIndex >= mpTracks->At(fxAlias.mTrackIndex)->FilterDevices().DeviceCount())) {
      plugin.mAliasFxIndices = TInstrumentPluginFxAlias();
    }
  } else if (alias < 0 || alias >= instrumentCount || alias == index ||
             !HasEffectivePlugin(*mpInstruments->At(alias))) {
    // After the swap an alias to index would point at the instrument itself, so it is dropped like
    // one outside the list or one whose target has no plug-in.
    plugin.mAliasInstrumentIndex = -1;
  }
  // instrumentCount is taken before the newcomer goes in and is also the count after the swap, so
  // the highest routing that passes is instrumentCount - 1.
  if (const int routing = plugin.mMidiOutputRoutingIndex.Value();
      routing >= instrumentCount || routing == index) {
    plugin.mMidiOutputRoutingIndex = -1;
  }
  const bool limitToTracks = (mSongFlags & kSongFlagNoSampleChainOutputCheck) != 0;
  // The flag selects which count limits the routings. A pair count of 0 skips the check and leaves
  // the routings as they came, whereas with the flag a limit of 0 resets any routing from 0 up.
  const int routingLimit = limitToTracks ? GetSequencerTrackCount() : CurrentOutputPairCount();
  if (routingLimit != 0 || limitToTracks) {
    TDocumentList<TSampleFilterDeviceChain>& chains = instrument->SampleGenerator().DeviceChains();
    for (int i = 0; i < chains.Count(); ++i) {
      if (chains.At(i)->mRoutingIndex.Value() != -1 && chains.At(i)->mRoutingIndex.Value() >= routingLimit) {
        chains.At(i)->mRoutingIndex = -1;
      }
    }
  }
  for (int i = 0; i < plugin.OutputRoutings().Count(); ++i) {
    TInstrumentPluginRouting& routing = *plugin.OutputRoutings().At(i);
    if (routing.mAssignedTrack.Value() != -1 && routing.mAssignedTrack.Value() >= GetSequencerTrackCount()) {
      routing.mAssignedTrack = -1;
      routing.mAutoAssign = false;
    }
  }
  if (instrument->MidiInputProperties().mAssignedTrack.Value() >= mpTracks->Count()) {
    instrument->MidiInputProperties().mAssignedTrack = -1;
  }
  const TDocumentList<TSampleModulationSet>& sets = instrument->SampleGenerator().ModulationSets();
  for (int i = 0; i < sets.Count(); ++i) {
    for (int d = 0; d < sets.At(i)->DeviceCount(); ++d) {
      mpMidiMapper->RemoveMappingsOfMappedMessages(*sets.At(i)->GetDevice(d));
    }
  }

  // The newcomer goes in behind the old instrument and drops to index when that one is removed, so
  // the count never falls below its starting value. Removing first from a list of 5 would leave 4
  // for a moment, and OnInstrumentListChanged would clamp a selection of 4 to 3.
  mpInstruments->InsertNode(instrument.Get(), index + 1);
  mpInstruments->At(index)->ReleaseSampleFileLinks();
  mpInstruments->RemoveAt(index);
  const TDocumentList<TSample>& samples = instrument->SampleGenerator().Samples();
  for (int i = 0; i < samples.Count(); ++i) {
    if (!samples.At(i)->IsAlias()) {
      samples.At(i)->UpdateFileLink(false);
    }
  }
  // Aliases rebuild what they play from the list as it is now.
  for (int i = 0; i < mpInstruments->Count(); ++i) {
    TInstrumentPluginGenerator& other = mpInstruments->At(i)->PluginGenerator();
    if (other.mAliasInstrumentIndex.Value() != -1) {
      SetManeuverName(InstrumentOperationName(u"Assign Plugin Instrument Alias"),
                      kInstrumentOperationMergeMilliseconds);
      // The index written back is the one already there, hence SetValueAlways in place of a plain
      // assignment. The newcomer is in the list by now and is covered too.
      other.mAliasInstrumentIndex.SetValueAlways(other.mAliasInstrumentIndex.Value());
      other.mMidiOutputRoutingIndex = -1;
    }
  }
}

// Searches from the selected instrument to the end without wrapping: with 3 selected, an empty
// instrument 1 is passed over. Callers must expect -1, the answer when nothing is free and the
// list is at its maximum.
int TKorvaneSong::FindOrInsertEmptyInstrument() {
  for (int i = std::max(mSelectedInstrumentIndex.Value(), 0); i < mpInstruments->Count(); ++i) {
    if (mpInstruments->At(i)->IsEmpty()) {
      return i;
    }
  }
  if (mpInstruments->Count() >= kMaxInstrumentCount) {
    return -1;
  }
  InsertInstrument(mpInstruments->Count());
  return mpInstruments->Count() - 1;
}

int TKorvaneSong::FindOrInsertEmptySample() {
  // Needs a selected instrument. The search starts at its selected sample and does not wrap
  // either; without a free slot a sample is appended and the last position is the answer.
  TInstrumentSampleGenerator& generator = SelectedInstrument()->SampleGenerator();
  for (int i = std::max(generator.mSelectedSampleIndex.Value(), 0); i < generator.Samples().Count(); ++i) {
    if (!generator.Samples().At(i)->HasSampleData()) {
      return i;
    }
  }
  generator.InsertSample(generator.Samples().Count());
  return generator.Samples().Count() - 1;
}

void TKorvaneSong::RebuildMidiInputRouting() {
  // Clearing first removes the entries of instruments that have since lost their input device,
  // moved or left the list.
  mpMidiInputRouting->Clear();
  for (int i = 0; i < mpInstruments->Count(); ++i) {
    const TInstrumentMidiInputProperties& input = mpInstruments->At(i)->MidiInputProperties();
    if (!input.HasInputDevice()) {
      continue;
    }
    // The two ends may be stored in either order: a start of 72 and an end of 48 give {48, 72}.
    const int low = std::min(input.mNoteRangeStart.Value(), input.mNoteRangeEnd.Value());
    const int high = std::max(input.mNoteRangeStart.Value(), input.mNoteRangeEnd.Value());
    const int channel = input.mChannel.Value();
    // Channel -1 opens to 0 through 15 and makes 16 entries, while channel 9 makes one.
    const int firstChannel = channel == -1 ? 0 : channel;
    const int lastChannel = channel == -1 ? kInstrumentMidiChannels - 1 : channel;
    for (int c = firstChannel; c <= lastChannel; ++c) {
      mpMidiInputRouting->SetRouting(input.mDeviceName.Value(), c, {low, high}, {i, input.mAssignedTrack.Value()});
    }
  }
}

void TKorvaneSong::AssignInstrumentTriggerTracks() {
  std::map<int, int> trackOfInstrument;
  std::vector<int> seenPatterns;
  const int sequencerTracks = GetSequencerTrackCount();
  for (int e = 0; e < mpPatternSequence->EntryCount(); ++e) {
    const int patternIndex = mpPatternSequence->EntryAt(e)->mPattern.Value();
    // A pattern that the sequence plays repeatedly is scanned once. A second scan could add
    // nothing, because the first track found for an instrument is kept.
    if (std::find(seenPatterns.begin(), seenPatterns.end(), patternIndex) != seenPatterns.end()) {
      continue;
    }
    seenPatterns.push_back(patternIndex);
    for (int t = 0; t < sequencerTracks; ++t) {
      const TPatternTrack* slot = mpPatternPool->PatternTrackAt(patternIndex, t);
      if (!slot || !slot->HasContent()) {
        continue;
      }
      const int columns = mpTracks->At(t)->mNumberOfVisibleNoteColumns.Value();
      for (int row = 0; row < slot->NumberOfLines(); ++row) {
        const TPatternLine& line = slot->GetLine(row);
        for (int c = 0; c < columns; ++c) {
          const uint8_t value = line.NoteColumn(c).mInstrument;
          if (value != TPatternLineNoteColumn::kEmptyInstrument) {
            // emplace leaves an existing entry alone, so the earliest pattern in the sequence
            // wins, then the lowest track, and only then the row. An instrument on row 0 of track
            // 3 and row 40 of track 1 in the same pattern gets track 1.
            trackOfInstrument.emplace(value, t);
          }
        }
      }
    }
  }
  for (const auto& [instrument, track] : trackOfInstrument) {
    // Notes may name instruments beyond the end of the list; these are skipped. Instruments that
    // no scanned note uses keep the trigger track they had.
    if (instrument < mpInstruments->Count()) {
      mpInstruments->At(instrument)->mTriggerTrack = track;
    }
  }
}

void TKorvaneSong::SendMidiGeneratorProgramChanges(bool delayed) {
  for (int i = 0; i < mpInstruments->Count(); ++i) {
    mpInstruments->At(i)->MidiGenerator().SendProgramChanges(delayed);
  }
}

void TKorvaneSong::ConvertLegacyLayers() {
  for (int index = 0; index < mpInstruments->Count(); ++index) {
    mpInstruments->At(index)->SampleGenerator().ConvertLegacyLayers();
  }
}

void TKorvaneSong::RebuildSampleOverviews() {
  for (int index = 0; index < mpInstruments->Count(); ++index) {
    TInstrumentSampleGenerator& generator = mpInstruments->At(index)->SampleGenerator();
    for (int sample = 0; sample < generator.GetSampleCount(); ++sample) {
      generator.GetSample(sample)->RebuildOverview();
    }
  }
}

TString TKorvaneSong::ReportMissingPlugins(int& missing, int& loaded) const {
  // Both counts start from zero here and run on through the tracks and then the instruments. They
  // are filled in even when the returned text is empty, which means that nothing was listed as
  // missing.
  missing = 0;
  loaded = 0;
  TString tracks;
  for (int t = 0; t < mpTracks->Count(); ++t) {
    TString list;
    ListMissingPluginsInChain(mpTracks->At(t)->FilterDevices(), list, missing, loaded);
    if (!list.IsEmpty()) {
      const TString label = TString(u"Track ") + IntToString(t + 1, TString(u"%.2d"));
      tracks +=
          MissingPluginsLabel(label, mpTracks->At(t)->mName.Value()) + TString(u": ") + list + TString(u"\n");
    }
  }
  TString instruments;
  for (int i = 0; i < mpInstruments->Count(); ++i) {
    TString list;
    mpInstruments->At(i)->ListMissingPlugins(list, missing, loaded);
    if (!list.IsEmpty()) {
      // Instruments are numbered from 0 in hexadecimal and tracks from 1 in decimal: instrument
      // index 10 reads "Instrument 0A", track index 9 reads "Track 10".
      const TString label = TString(u"Instrument ") + IntToString(i, TString(u"%.2X"));
      instruments += MissingPluginsLabel(label, mpInstruments->At(i)->mName.Value()) + TString(u": ") + list +
                     TString(u"\n");
    }
  }
  if (tracks.IsEmpty() && instruments.IsEmpty()) {
    return TString();
  }
  TString report =
      ExpandProductPlaceholders(TString(u"The following plugins could not be found or failed to open:\n\n"));
  report += tracks;
  if (!tracks.IsEmpty() && !instruments.IsEmpty()) {
    report += TString(u"\n");
  }
  report += instruments;
  return report;
}
