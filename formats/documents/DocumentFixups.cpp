/*
 * Repairs loaded instruments, device chains, presets and phrases in place, so that content stored
 * in an older layout fits the current model. Each entry point casts the node to the kind it
 * handles and goes on only when that succeeds, then calls a helper here or one of the model's own
 * routines. Link repairs pass a device name and an index map to RemapChainLinkParameters; the
 * modulation repair sorts a set's devices by target and folds or removes them. Several index maps
 * shift their input, so running a repair twice would move links too far.
 */
#include "formats/documents/DocumentFixups.h"

#include "base/text/NumberFormatting.h"
#include "model/InstrumentTypes.h"
#include "model/devices/FilterDevicePreset.h"
#include "model/devices/KorvaneDeviceChain.h"
#include "model/instrument/InstrumentGlobalProperties.h"
#include "model/instrument/InstrumentMacroParameter.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/LegacyLinkIndices.h"
#include "model/instrument/SampleSplitMap.h"
#include "model/modulation/SampleAutoAmpModulationDevice.h"
#include "model/modulation/SampleCompatibilityModulationDevice.h"
#include "model/modulation/SampleEnvelopeModulationDevice.h"
#include "model/modulation/SampleLfoModulationDevice.h"
#include "model/pattern/PatternLine.h"
#include "model/phrase/InstrumentPhrase.h"
#include "model/phrase/InstrumentPhraseGenerator.h"
#include "model/phrase/InstrumentPhraseTriggerOptions.h"
#include "model/modulation/SampleModulationSet.h"
#include "model/song/KorvaneSong.h"

#include <array>
#include <iterator>
#include <vector>

namespace {

// A table map: the new index of each listed old index; others stay.
int MapListedParameterIndex(const int* table, int size, int index) {
  // Indices outside the table, negative ones included, pass through unchanged, so a table needs
  // entries only up to the last index that moved.
  return index >= 0 && index < size ? table[index] : index;
}

TKorvaneInstrument* FixupInstrumentOf(TDocumentNode& node) { return dynamic_cast<TKorvaneInstrument*>(&node); }

// Applies a fix-up to every element of one of the instrument's lists.
template <class T, class TFixUp>
void FixUpEach(TDocumentList<T>& list, TFixUp fixUp) {
  for (int i = 0; i < list.Count(); ++i) {
    fixUp(*list.At(i));
  }
}

TKorvaneDeviceChain* FixupChainOf(TDocumentNode& node) { return dynamic_cast<TKorvaneDeviceChain*>(&node); }

// Device chain documents stored device positions one above the ones of their chain.
constexpr int kFixupChainDocumentOffset = 1;

// ---- the old modulation devices folded into compatibility devices

int FixupTargetOf(const TFilterDevice* device) {
  // A device that is no modulation device counts as having no target, so callers can ask about any
  // list entry without casting first.
  const auto* modulation = dynamic_cast<const TSampleModulationDevice*>(device);
  return modulation ? modulation->mTarget.Value() : TInstrumentTypes::kModulationTargetNone;
}

// The set's devices at the target, in list order.
std::vector<TFilterDevice*> FixupDevicesOfTarget(const TSampleModulationSet& set, int target) {
  std::vector<TFilterDevice*> devices;
  for (int i = 0; i < set.DeviceCount(); ++i) {
    TFilterDevice* device = set.GetDevice(i);
    // The mixer device is left out here, so callers that fold or remove what they get back cannot
    // touch it.
    if (!set.IsMixerDevice(device) && FixupTargetOf(device) == target) {
      devices.push_back(device);
    }
  }
  return devices;
}

// The first device named `name` at or after `from`, or the last one, among `devices`.
template <class TDevice>
TDevice* FixupFindNamed(const std::vector<TFilterDevice*>& devices, const char16_t* name, bool last,
                        std::size_t from = 0) {
  TDevice* found = nullptr;
  for (std::size_t i = from; i < devices.size(); ++i) {
    // Both the name and the class must match; a device with the right name but another class is
    // passed over and the search goes on.
    if (devices[i]->DeviceName() == TString(name)) {
      if (auto* device = dynamic_cast<TDevice*>(devices[i])) {
        found = device;
        // Without the break a later match overwrites the earlier one, which is how the last device
        // is found.
        if (!last) {
          break;
        }
      }
    }
  }
  return found;
}

std::size_t FixupPositionOf(const std::vector<TFilterDevice*>& devices, const TFilterDevice* device) {
  for (std::size_t i = 0; i < devices.size(); ++i) {
    if (devices[i] == device) {
      return i;
    }
  }
  // An absent device gives the size, so a search that starts there or beyond finds nothing.
  return devices.size();
}

void FixupRemoveDevices(TSampleModulationSet& set, const std::vector<TFilterDevice*>& devices) {
  for (TFilterDevice* device : devices) {
    // Callers pass null for kinds the target did not have. The membership test keeps a device that
    // has already left the set from being removed again.
    if (device && set.IndexOfDevice(device) >= 0) {
      set.RemoveDevice(device, true);
    }
  }
}

// One marked target: a compatibility device takes over the target's old envelope, LFOs and
// (for the filter targets) follower, which then leave the set.
void FoldTargetIntoCompatibilityDevice(TSampleModulationSet& set, int target) {
  // Collected before the new device is inserted at the same target, so the new device can neither
  // be mistaken for an old one nor removed with them.
  const std::vector<TFilterDevice*> devices = FixupDevicesOfTarget(set, target);
  auto* compatibility = dynamic_cast<TSampleCompatibilityModulationDevice*>(
      set.CreateAndInsertDevice(TString(u"Modulation"), target));
  if (!compatibility) {
    // Without the kind the old devices keep the target's modulation.
    return;
  }
  auto* envelope = FixupFindNamed<TSampleEnvelopeModulationDevice>(devices, u"Envelope", true);
  // The filter targets hand over one LFO and a follower; the other targets hand over up to two
  // LFOs and no follower.
  if (target == TInstrumentTypes::kModulationTargetCutoff || target == TInstrumentTypes::kModulationTargetResonance) {
    auto* lfo = FixupFindNamed<TSampleLfoModulationDevice>(devices, u"LFO", true);
    auto* follower = FixupFindNamed<TSampleAutoAmpModulationDevice>(devices, u"Follower", true);
    compatibility->AssignFromEnvelopeLfoAndFollower(envelope, lfo, follower);
    FixupRemoveDevices(set, {envelope, lfo, follower});
  } else {
    auto* first = FixupFindNamed<TSampleLfoModulationDevice>(devices, u"LFO", false);
    // The search starts behind the first LFO so that one device is not used twice. With LFOs at
    // positions 1 and 3 it starts at 2 and finds the one at 3; with a single LFO it finds nothing
    // and the second stays null.
    TSampleLfoModulationDevice* second =
        first ? FixupFindNamed<TSampleLfoModulationDevice>(devices, u"LFO", true, FixupPositionOf(devices, first) + 1)
              : nullptr;
    compatibility->AssignFromEnvelopeAndLfos(envelope, first, second);
    FixupRemoveDevices(set, {envelope, first, second});
  }
}

void FoldIntoCompatibilityDevices(TSampleModulationSet& set) {
  // Targets serve as array indices from 0 up to Drive, so a new target above Drive needs this
  // bound raised.
  constexpr int kTargets = TInstrumentTypes::kModulationTargetDrive + 1;
  std::array<bool, kTargets> marked{};
  bool anyDevice = false;
  bool anyMarked = false;
  for (int i = 0; i < set.DeviceCount(); ++i) {
    TFilterDevice* device = set.GetDevice(i);
    if (set.IsMixerDevice(device)) {
      continue;
    }
    anyDevice = true;
    const int target = FixupTargetOf(device);
    // The range test protects the array index. An inactive device marks nothing, so a target that
    // has only inactive devices is emptied below instead of folded.
    if (target >= 0 && target < kTargets && device->IsActive()) {
      marked[static_cast<std::size_t>(target)] = true;
      anyMarked = true;
    }
  }
  if (!anyDevice || !anyMarked) {
    // Not RemoveAllDevices: that keeps the head of a set as its mixer, and sets of these
    // versions have none yet, so their first old device would stay.
    std::vector<TFilterDevice*> devices;
    // The devices are copied out first because removing them while walking the set would shift the
    // positions still to be visited.
    for (int i = 0; i < set.DeviceCount(); ++i) {
      if (!set.IsMixerDevice(set.GetDevice(i))) {
        devices.push_back(set.GetDevice(i));
      }
    }
    FixupRemoveDevices(set, devices);
    set.mFilterType = 0;
    return;
  }
  // With an active envelope at Cutoff and an inactive LFO at Drive, Cutoff gets a compatibility
  // device, Drive loses its LFO and the filter type stays. Devices added by this loop are not
  // folded again, as each target is visited once.
  for (int target = 0; target < kTargets; ++target) {
    if (marked[static_cast<std::size_t>(target)]) {
      FoldTargetIntoCompatibilityDevice(set, target);
    } else {
      FixupRemoveDevices(set, FixupDevicesOfTarget(set, target));
    }
  }
  if (!marked[TInstrumentTypes::kModulationTargetCutoff] && !marked[TInstrumentTypes::kModulationTargetResonance]) {
    set.mFilterType = 0;
  }
}

void EndPhraseLoopWithPhrase(TInstrumentPhrase& phrase) {
  // The loop end is given as a line count: a phrase of 64 lines gets 64.
  phrase.TriggerOptions().mLoopEnd = phrase.mNumberOfLines.Value();
}

// Shows the columns the phrase's lines use.
void ShowUsedPhraseColumns(TInstrumentPhrase& phrase) {
  bool volume = false;
  bool panning = false;
  bool delay = false;
  for (int row = 0; row < phrase.NumberOfLines(); ++row) {
    const TPatternLine& line = phrase.GetLine(row);
    for (int c = 0; c < line.NoteColumnCount(); ++c) {
      const TPatternLineNoteColumn& column = line.NoteColumn(c);
      // The flags only ever turn on, so a single filled cell in any line is enough to show its
      // column.
      volume = volume || column.mVolume != TPatternLineNoteColumn::kEmptyVolPan;
      panning = panning || column.mPanning != TPatternLineNoteColumn::kEmptyVolPan;
      delay = delay || column.mDelay != TPatternLineNoteColumn::kEmptyDelay;
    }
  }
  // Columns are switched on but never off; one that was visible stays so even when no line uses
  // it.
  if (volume && !phrase.VolumeColumnIsVisible()) {
    phrase.SetVolumeColumnIsVisible(true);
  }
  if (panning && !phrase.PanningColumnIsVisible()) {
    phrase.SetPanningColumnIsVisible(true);
  }
  if (delay && !phrase.DelayColumnIsVisible()) {
    phrase.SetDelayColumnIsVisible(true);
  }
}

}  // namespace

int MapVivuzParameterIndex(int index) {
  if (index < 1) {
    return index;
  }
  // Groups of four parameters became groups of five, so every group adds one more to the shift.
  // Old 1 to 4 become 2 to 5; old 5 gives 0 + 1 * 5 + 2 = 7, which leaves 6 unused.
  return ((index - 1) % 4) + ((index - 1) / 4) * 5 + 2;
}

// Not repeatable: a second pass would take 0 to 1 and then to 2.
int MapTrackerParameterIndex(int index) { return index + 1; }

int MapDelayParameterIndex(int index) {
  // The position is the old index and the entry the new one. Each of 0 to 10 appears once, so no
  // two old parameters end up on the same new one; 11 and above stay.
  static constexpr int kDelayMap[] = {4, 0, 1, 2, 3, 6, 7, 10, 8, 9, 5};
  return MapListedParameterIndex(kDelayMap, static_cast<int>(std::size(kDelayMap)), index);
}

int MapCabinetParameterIndex(int index) {
  return index == 1 ? 2 : index == 2 ? 1 : index;
}

int MapSignalFollowerParameterIndex(int index) {
  // Also a pure reordering, here of 0 to 12, so links to different parameters stay different.
  static constexpr int kSignalFollowerMap[] = {4, 5, 6, 7, 8, 9, 0, 1, 2, 10, 12, 11, 3};
  return MapListedParameterIndex(kSignalFollowerMap, static_cast<int>(std::size(kSignalFollowerMap)), index);
}

// No old index leads to 1: old 1 becomes 2 and old 2 becomes 3.
int MapSendParameterIndex(int index) { return index == 1 ? 2 : index >= 2 ? index + 1 : index; }

void FixUpChainTrackerDevices(TFilterDeviceContainer& chain, int offset) {
  RemapChainLinkParameters(chain, offset, TString(u"*Vivuz"), &MapVivuzParameterIndex);
  for (const char16_t* name : {u"*LFO", u"*Velocity Tracker", u"*Key Tracker"}) {
    RemapChainLinkParameters(chain, offset, TString(name), &MapTrackerParameterIndex);
  }
}

void FixUpChainDelayDevices(TFilterDeviceContainer& chain, int offset) {
  // The song is looked up through the chain's root, so the chain must already be part of its song
  // when this runs.
  if (!dynamic_cast<TKorvaneSong*>(chain.GetDocumentRoot())) {
    return;
  }
  RemapChainLinkParameters(chain, offset, TString(u"Delay"), &MapDelayParameterIndex);
  RemapChainLinkParameters(chain, offset, TString(u"Cabinet Simulator"), &MapCabinetParameterIndex);
  RemapChainLinkParameters(chain, offset, TString(u"*Signal Follower"), &MapSignalFollowerParameterIndex);
}

void FixUpChainSendDevices(TFilterDeviceContainer& chain, int offset) {
  RemapChainLinkParameters(chain, offset, TString(u"#Send"), &MapSendParameterIndex);
}

void FixUpDeviceChainV8(TDocumentNode& node) {
  if (TKorvaneDeviceChain* chain = FixupChainOf(node)) {
    FixUpChainTrackerDevices(*chain, kFixupChainDocumentOffset);
  }
}

void FixUpDeviceChainV9(TDocumentNode& node) {
  if (TKorvaneDeviceChain* chain = FixupChainOf(node)) {
    FixUpChainDelayDevices(*chain, kFixupChainDocumentOffset);
  }
}

void FixUpDeviceChainV15(TDocumentNode& node) {
  if (TKorvaneDeviceChain* chain = FixupChainOf(node)) {
    FixUpChainSendDevices(*chain, kFixupChainDocumentOffset);
  }
}

void FixUpDeviceChainV17(TDocumentNode& node) {
  if (TKorvaneDeviceChain* chain = FixupChainOf(node)) {
    ShiftLegacyDeviceLinkIndices(*chain);
  }
}

void FixUpDevicePresetV9(TDocumentNode& node) {
  auto* preset = dynamic_cast<TFilterDevicePreset*>(&node);
  // Covers both a node of another kind and a preset that holds no device.
  if (TFilterDevice* device = preset ? preset->Device() : nullptr) {
    ShiftLegacyRodudiLinkIndices(*device);
  }
}

void FixUpInstrumentV8a(TDocumentNode& node) {
  TKorvaneInstrument* instrument = FixupInstrumentOf(node);
  // An empty old table means there is nothing to convert; going on would build the mappings from a
  // table filled with -1.
  if (!instrument || instrument->LegacySplitMap().Count() == 0) {
    return;
  }
  const TObservableList<TObservableBaseType<int>>& legacy = instrument->LegacySplitMap();
  TSampleSplitMap::TKeyTable table;
  for (int key = 0; key < TSampleSplitMap::kKeyCount; ++key) {
    // Keys beyond the end of a short old table get -1, so every entry handed on is set.
    table[static_cast<std::size_t>(key)] = key < legacy.Count() ? legacy.At(key)->Value() : -1;
  }
  TInstrumentSampleGenerator& generator = instrument->SampleGenerator();
  // The mappings must be built from the table before the next call can move them into the samples.
  generator.SplitMap().BuildNoteOnMappingsFromKeyTable(table);
  generator.ConvertLegacySplitMappings();
}

void FixUpInstrumentV8b(TDocumentNode& node) {
  TKorvaneInstrument* instrument = FixupInstrumentOf(node);
  if (!instrument) {
    return;
  }
  // The order is the priority: an instrument with both a plug-in and a MIDI output shows the
  // plug-in page.
  if (instrument->PluginGenerator().GetEffectivePluginDevice()) {
    instrument->mActiveGeneratorTab.SetEnumValue(TKorvaneInstrument::kActiveGeneratorPlugin);
  } else if (instrument->MidiGenerator().HasOutputDevice()) {
    instrument->mActiveGeneratorTab.SetEnumValue(TKorvaneInstrument::kActiveGeneratorExtMidi);
  } else if (instrument->SampleGenerator().HasSampleData()) {
    instrument->mActiveGeneratorTab.SetEnumValue(TKorvaneInstrument::kActiveGeneratorSamples);
  }
}

void FixUpInstrumentV19(TDocumentNode& node) {
  if (TKorvaneInstrument* instrument = FixupInstrumentOf(node)) {
    for (int i = 0; i < TInstrumentGlobalProperties::kMacroCount; ++i) {
      if (TInstrumentMacroParameter* macro = instrument->GlobalProperties().GetMacro(i)) {
        TString name(u"Macro ");
        // Macros count from 0 but their names from 1; whatever display name was loaded is
        // overwritten.
        name += IntToString(i + 1);
        macro->DisplayName() = name;
      }
    }
  }
}

void FixUpInstrumentV20(TDocumentNode& node) {
  TKorvaneInstrument* instrument = FixupInstrumentOf(node);
  // Unlike FixUpInstrumentV8b this does not ask for sample data, so an empty instrument also gets
  // the samples page.
  if (instrument && !instrument->PluginGenerator().GetEffectivePluginDevice() &&
      !instrument->MidiGenerator().HasOutputDevice()) {
    instrument->mActiveGeneratorTab.SetEnumValue(TKorvaneInstrument::kActiveGeneratorSamples);
  }
}

void FixUpInstrumentV15(TDocumentNode& node) {
  if (TKorvaneInstrument* instrument = FixupInstrumentOf(node)) {
    FixUpEach(instrument->SampleGenerator().ModulationSets(), FoldIntoCompatibilityDevices);
  }
}

void FixUpInstrumentV22(TDocumentNode& node) {
  if (TKorvaneInstrument* instrument = FixupInstrumentOf(node)) {
    ShiftLegacyInstrumentLinkIndices(*instrument);
  }
}

void FixUpInstrumentV27(TDocumentNode& node) {
  if (TKorvaneInstrument* instrument = FixupInstrumentOf(node)) {
    FixUpEach(instrument->PhraseGenerator().Phrases(), ShowUsedPhraseColumns);
  }
}

void FixUpInstrumentV28(TDocumentNode& node) {
  if (TKorvaneInstrument* instrument = FixupInstrumentOf(node)) {
    FixUpEach(instrument->PhraseGenerator().Phrases(), EndPhraseLoopWithPhrase);
  }
}

void FixUpPhraseV1(TDocumentNode& node) {
  if (TInstrumentPhrase* phrase = dynamic_cast<TInstrumentPhrase*>(&node)) {
    EndPhraseLoopWithPhrase(*phrase);
  }
}
