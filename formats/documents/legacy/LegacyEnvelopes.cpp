/*
 * Stored envelope records are decoded here into the compatibility devices of one modulation set.
 * The public readers at the end choose a layout for their format, and
 * ReadLegacyInstrumentEnvelopes then walks the records in file order: volume, panning and pitch,
 * an optional spare byte, the filter type, then cutoff and resonance. The file position is the
 * shared state, so a record has to be consumed in full even when its result is dropped. The set is
 * emptied and refilled before the first record and pruned after the last, when the switches that
 * pruning judges by are known.
 */
#include "formats/documents/legacy/LegacyEnvelopes.h"

#include "base/files/File.h"
#include "dsp/converters/LegacyFilterTypes.h"
#include "formats/legacy/LegacyChunkName.h"
#include "formats/legacy/LegacyReading.h"
#include "model/InstrumentTypes.h"
#include "model/devices/Envelope.h"
#include "model/devices/FilterDeviceFactory.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/modulation/SampleCompatibilityModulationDevice.h"
#include "model/modulation/SampleModulationDeviceParameter.h"
#include "model/modulation/SampleModulationSet.h"
#include "model/song/KorvaneSong.h"

#include <cstdint>
#include <vector>

namespace {

// The section's flag table has this many entries whatever number of instruments the song has.
constexpr int kLegacyEnvelopeInstruments = 128;
// Stored envelope points are values 0 .. 100, one per position.
constexpr int kLegacyEnvelopeByteMaximum = 100;
constexpr int kLegacyEnvelopeLinesMode = 1;
constexpr int kLegacyEnvelopeCurvesMode = 2;

// How one instrument's envelopes are laid out.
struct TLegacyEnvelopeLayout {
  // The defaults describe marked records with current filter types; a reader changes just the
  // fields in which its format differs.
  bool mMarked = true;
  // The old filter type numbers (ConvertLegacyFilterType), else the stored value + 1.
  bool mOldFilterTypes = false;
  // Stays 1 except for instrument files with an "InstrumentEnv00" or "InstrumentEnv01" marker,
  // which set 2.
  int mFilterBankVersion = 1;
  // One byte, not used, between the third record and the filter type.
  bool mSpareByte = false;
};

// The number is stored as a 32-bit integer and becomes the parameter's audio value with no scaling
// here: 64 is set as 64.0.
void ReadEnvelopeParameter(TFile& file, TSampleModulationDeviceParameter& parameter) {
  parameter.AudioValue().SetValue(static_cast<float>(ReadLegacyInt32(file)));
}

// The LFO modes are stored one higher: 0 is off.
void ReadEnvelopeLfoMode(TFile& file, TObservableBaseType<int>& mode) {
  const int32_t stored = ReadLegacyInt32(file);
  // The smallest integer is passed on unchanged, because subtracting 1 from it would overflow.
  // Otherwise a stored 0 gives -1 and a stored 3 gives 2.
  mode = stored == INT32_MIN ? INT32_MIN : stored - 1;
}

// The fields every form shares, from the active flag up to the decay.
void ReadEnvelopeHead(TSampleCompatibilityModulationDevice& device, TFile& file, bool marked) {
  TEnvelope& envelope = device.Envelope();
  // The && keeps ReadChunkName from running on unmarked records, which start directly with the
  // active flag.
  const bool withPointList = marked && ReadChunkName(TString(u"Instr.Envelope01"), file);
  ReadLegacyValue(file, device.mEnvelopeIsActive);
  // Unmarked records store no curve flag, so they keep the lines mode.
  int playMode = kLegacyEnvelopeLinesMode;
  if (marked) {
    playMode = ReadLegacyInt32(file) != 0 ? kLegacyEnvelopeCurvesMode : kLegacyEnvelopeLinesMode;
  }
  envelope.mPlayMode.SetValue(playMode);
  // The length is the envelope's only once it proved sound: the point list carries its own, and
  // the byte form's must be a count the file holds.
  const int32_t length = ReadLegacyInt32(file);
  // Both forms hold the length at this place. With a point list its value is not used, but it had
  // to be read to reach the list.
  if (withPointList) {
    envelope.ReadLegacyPoints(file, 1);
  } else {
    // The check has to come before the vector is made: the cast to size_t would turn a length of
    // -1 into the largest possible size.
    RequireLegacyBytes(file, length, 1);
    std::vector<uint8_t> bytes(static_cast<std::size_t>(length));
    ReadByteArray(file, bytes.data(), bytes.size());
    // The play mode is an argument here, so it must have been set above before the points are
    // converted.
    envelope.SetPointsFromLegacyBytes(length, bytes, envelope.mPlayMode.Value(), kLegacyEnvelopeByteMaximum, 1);
  }
  ReadLegacyValue(file, device.mEnvelopeLoopStart);
  ReadLegacyValue(file, device.mEnvelopeLoopEnd);
  ReadLegacyValue(file, device.mEnvelopeLoopMode);
  ReadLegacyValue(file, device.mEnvelopeSustainIsActive);
  ReadLegacyValue(file, device.mEnvelopeSustainPos);
  ReadEnvelopeParameter(file, device.EnvelopeDecay());
}

// Both modes come first, then the parameters grouped by kind and not by LFO: the two frequencies,
// the two amplitudes, the two dephases. Reordering the list would assign the values to the wrong
// parameters without any error.
void ReadEnvelopeTail(TSampleCompatibilityModulationDevice& device, TFile& file) {
  ReadEnvelopeLfoMode(file, device.mLfo1Mode);
  ReadEnvelopeLfoMode(file, device.mLfo2Mode);
  for (TSampleModulationDeviceParameter* parameter :
       {&device.Lfo1Frequency(), &device.Lfo2Frequency(), &device.Lfo1Amplitude(), &device.Lfo2Amplitude(),
        &device.Lfo1Dephase(), &device.Lfo2Dephase()}) {
    ReadEnvelopeParameter(file, *parameter);
  }
}

// The cutoff and resonance form has the follower in place of a second LFO. The device's mLfo2Mode
// is not touched here and keeps the value it was created with.
void ReadFilterEnvelopeTail(TSampleCompatibilityModulationDevice& device, TFile& file) {
  ReadLegacyValue(file, device.mAutoAmpIsActive);
  for (TSampleModulationDeviceParameter* parameter :
       {&device.AutoAmpAttack(), &device.AutoAmpRelease(), &device.AutoAmpAmount()}) {
    ReadEnvelopeParameter(file, *parameter);
  }
  ReadEnvelopeLfoMode(file, device.mLfo1Mode);
  for (TSampleModulationDeviceParameter* parameter :
       {&device.Lfo1Frequency(), &device.Lfo1Amplitude(), &device.Lfo1Dephase()}) {
    ReadEnvelopeParameter(file, *parameter);
  }
}

// Just the four switches count. Stored points, loops, sustain or LFO amplitudes do not make a
// target used while its switches are off.
bool IsCompatibilityTargetUsed(const TSampleCompatibilityModulationDevice& device) {
  return device.mEnvelopeIsActive.Value() || device.mLfo1Mode.Value() != TSampleCompatibilityModulationDevice::kLfoOff ||
         device.mLfo2Mode.Value() != TSampleCompatibilityModulationDevice::kLfoOff || device.mAutoAmpIsActive.Value();
}

// The instrument's first modulation set, made when it has none.
TSampleModulationSet& FirstLegacyModulationSet(TKorvaneInstrument& instrument) {
  TInstrumentSampleGenerator& generator = instrument.SampleGenerator();
  if (generator.GetModulationSetCount() == 0) {
    return *generator.InsertModulationSet(0);
  }
  return *generator.ModulationSets().At(0);
}

// The records of one instrument into the set's fresh compatibility devices; without a set
// (an instrument the song does not have) into devices that are dropped afterwards.
void ReadLegacyInstrumentEnvelopes(TSampleModulationSet* set, TFile& file, const TLegacyEnvelopeLayout& layout) {
  // The braces set the entries to null, so without a set each target below gets a spare device.
  TLegacyCompatibilityDevices devices{};
  if (set) {
    devices = ResetToCompatibilityDevices(*set);
  }
  std::vector<TPtr<TSampleCompatibilityModulationDevice>> spares;
  const auto deviceOf = [&devices, &spares](int target) -> TSampleCompatibilityModulationDevice& {
    if (TSampleCompatibilityModulationDevice* device = devices[static_cast<std::size_t>(target)]) {
      return *device;
    }
    // The vector owns the spares until the function returns. A returned reference stays valid when
    // the vector grows, since the devices themselves are on the heap.
    spares.emplace_back(new TSampleCompatibilityModulationDevice());
    return *spares.back();
  };
  // The loop relies on the target numbers from volume to pitch being in the order of the stored
  // records.
  for (int target = TInstrumentTypes::kModulationTargetVolume; target <= TInstrumentTypes::kModulationTargetPitch;
       ++target) {
    layout.mMarked ? ReadLegacyEnvelope(deviceOf(target), file) : ReadLegacyEnvelopeV0(deviceOf(target), file);
  }
  if (layout.mSpareByte) {
    uint8_t spare = 0;
    file.ReadByte(spare);
  }
  // The filter type lies between the pitch and the cutoff records, so it is read even when there
  // is no set to take it.
  const int32_t filterType = ReadLegacyInt32(file);
  for (int target = TInstrumentTypes::kModulationTargetCutoff; target <= TInstrumentTypes::kModulationTargetResonance;
       ++target) {
    layout.mMarked ? ReadLegacyFilterEnvelope(deviceOf(target), file)
                   : ReadLegacyFilterEnvelopeV0(deviceOf(target), file);
  }
  // The return waits until the last record is consumed; leaving earlier would put the next
  // instrument's read at the wrong position.
  if (!set) {
    return;
  }
  // Stored + 1 in 32-bit wrap-around, so that no damaged number overflows.
  set->mFilterType = layout.mOldFilterTypes ? ConvertLegacyFilterType(filterType)
                                            : static_cast<int>(static_cast<uint32_t>(filterType) + 1u);
  set->mFilterBankVersion = layout.mFilterBankVersion;
  // Pruning needs the switches just read and may put the filter type back to 0, so it must follow
  // the assignment above.
  PruneCompatibilityDevices(*set);
}

}  // namespace

// The set holds the devices and the array merely points at them. The pointers should not be used
// once PruneCompatibilityDevices has run, as it may remove the devices.
TLegacyCompatibilityDevices ResetToCompatibilityDevices(TSampleModulationSet& set) {
  set.RemoveAllDevices();
  TLegacyCompatibilityDevices devices{};
  for (int target = TInstrumentTypes::kModulationTargetVolume; target <= TInstrumentTypes::kModulationTargetResonance;
       ++target) {
    // The cast gives null both when nothing was created and when the device is of another class,
    // and the reader then uses a spare for that target.
    devices[static_cast<std::size_t>(target)] =
        dynamic_cast<TSampleCompatibilityModulationDevice*>(set.CreateAndInsertDevice(TString(u"Modulation"), target));
  }
  return devices;
}

// Example: with just an LFO of the pitch target on, anyUsed becomes true and filterUsed stays
// false, so the devices stay and the filter type becomes 0.
void PruneCompatibilityDevices(TSampleModulationSet& set) {
  bool anyUsed = false;
  bool filterUsed = false;
  for (int i = 0; i < set.DeviceCount(); ++i) {
    const auto* device = dynamic_cast<const TSampleCompatibilityModulationDevice*>(set.GetDevice(i));
    // Devices of other classes fail the cast and are passed over, as are compatibility devices
    // without a target.
    if (!device || device->mTarget.Value() == TInstrumentTypes::kModulationTargetNone ||
        !IsCompatibilityTargetUsed(*device)) {
      continue;
    }
    anyUsed = true;
    const int target = device->mTarget.Value();
    filterUsed = filterUsed || target == TInstrumentTypes::kModulationTargetCutoff ||
                 target == TInstrumentTypes::kModulationTargetResonance;
  }
  if (!anyUsed) {
    set.RemoveAllDevices();
    set.mFilterType = 0;
  } else if (!filterUsed) {
    set.mFilterType = 0;
  }
}

// The four record readers share the head and differ in the marked flag and in the tail; the head
// must run first, as the tail starts where it stops.
void ReadLegacyEnvelope(TSampleCompatibilityModulationDevice& device, TFile& file) {
  ReadEnvelopeHead(device, file, true);
  ReadEnvelopeTail(device, file);
}

void ReadLegacyEnvelopeV0(TSampleCompatibilityModulationDevice& device, TFile& file) {
  ReadEnvelopeHead(device, file, false);
  ReadEnvelopeTail(device, file);
}

void ReadLegacyFilterEnvelope(TSampleCompatibilityModulationDevice& device, TFile& file) {
  ReadEnvelopeHead(device, file, true);
  ReadFilterEnvelopeTail(device, file);
}

void ReadLegacyFilterEnvelopeV0(TSampleCompatibilityModulationDevice& device, TFile& file) {
  ReadEnvelopeHead(device, file, false);
  ReadFilterEnvelopeTail(device, file);
}

// Version 0 has unmarked records and old filter types, version 1 marked records and old filter
// types, version 2 marked records and current filter types. The filter bank version is 1 for all
// three.
void ReadLegacyEnvelopesSection(TFile& file, TKorvaneSong& song, int version) {
  uint32_t flags[kLegacyEnvelopeInstruments] = {};
  ReadUInt32Array(file, flags, kLegacyEnvelopeInstruments);
  TLegacyEnvelopeLayout layout;
  layout.mMarked = version >= 1;
  layout.mOldFilterTypes = version < 2;
  for (int i = 0; i < kLegacyEnvelopeInstruments; ++i) {
    // A flag beyond the song's instruments still has records behind it. In a song of 100
    // instruments, entry 110 gives null here and its records go to spares.
    TKorvaneInstrument* instrument = i < song.Instruments().Count() ? song.Instruments().At(i) : nullptr;
    const bool stored = flags[i] != 0;
    // The newest section gives every instrument a set, also one that stores no envelopes.
    TSampleModulationSet* set =
        instrument && (stored || version >= 2) ? &FirstLegacyModulationSet(*instrument) : nullptr;
    // An instrument with a zero flag has no bytes in the section. In version 2 the lookup above
    // has already made its set where it had none, and a set that existed keeps its devices.
    if (stored) {
      ReadLegacyInstrumentEnvelopes(set, file, layout);
    }
  }
}

// The marker decides the layout. When neither is found the chunk starts at once with the records,
// still in the marked form, but with old filter types and filter bank 1.
void ReadLegacyInstrumentEnvelopeChunk(TKorvaneInstrument& instrument, TFile& file) {
  TLegacyEnvelopeLayout layout;
  if (ReadChunkName(TString(u"InstrumentEnv01"), file)) {
    layout.mSpareByte = true;
    layout.mFilterBankVersion = 2;
  } else if (ReadChunkName(TString(u"InstrumentEnv00"), file)) {
    layout.mFilterBankVersion = 2;
  } else {
    layout.mOldFilterTypes = true;
  }
  ReadLegacyInstrumentEnvelopes(&FirstLegacyModulationSet(instrument), file, layout);
}

// No marker is looked for here: the bytes at this position are already the volume record.
void ReadLegacyInstrumentEnvelopesV0(TKorvaneInstrument& instrument, TFile& file) {
  TLegacyEnvelopeLayout layout;
  layout.mMarked = false;
  layout.mOldFilterTypes = true;
  ReadLegacyInstrumentEnvelopes(&FirstLegacyModulationSet(instrument), file, layout);
}
