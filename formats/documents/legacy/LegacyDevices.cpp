/*
 * Reads device records of the old binary formats into devices of the current model. The chain
 * reader takes each stored name, maps it to the current one, creates the device and hands the file
 * on to the device reader, which matches each parameter record to a parameter and reads it in the
 * layout of that parameter's class. What ties the steps together is the file position: parameter
 * records carry no length, so each branch must consume exactly the stored bytes, even for values
 * it drops. Only the sized chain layouts can recover from a device that read a wrong amount.
 */
#include "formats/documents/legacy/LegacyDevices.h"

#include "base/desktop/StatusMessages.h"
#include "base/files/File.h"
#include "base/text/Formatting.h"
#include "base/text/ReadableException.h"
#include "formats/legacy/LegacyChunkName.h"
#include "formats/legacy/LegacyReading.h"
#include "model/devices/AudioPluginDevice.h"
#include "model/devices/AudioPluginDeviceParameter.h"
#include "model/devices/FilterDevice.h"
#include "model/devices/FilterDeviceContainer.h"
#include "model/devices/FilterDeviceFactory.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/MidiMapping.h"
#include "model/devices/NonContinuesDeviceParameter.h"

#include <cstdint>
#include <iterator>

namespace {

struct TLegacyDeviceRename {
  const char16_t* mStored;
  const char16_t* mCurrent;
};

// Names are mapped once and not again: "Compressor/Limiter" becomes "Compressor", and a second
// pass would turn that into "Shaper".
constexpr TLegacyDeviceRename kLegacyDeviceRenames[] = {
    {u"Compressor", u"Shaper"},
    {u"Compressor/Limiter", u"Compressor"},
    {u"Distorsion", u"Distortion"},
    {u"StereoExpander", u"Stereo Expander"},
    {u"Filter2", u"Filter 2"},
    {u"*SendDevice", u"#Send"},
    {u"*LfoDevice", u"*LFO"},
    {u"*VstiAutomateDevice", u"*Instr. Automation"},
    {u"*MidiCCDevice", u"*Instr. MIDI-CC"},
};

// The device is given by its current name, the parameter by its stored one. "Post Gain" under
// "Compressor" therefore belongs to the device that was stored as "Compressor/Limiter".
struct TLegacyParameterRename {
  const char16_t* mDevice;
  const char16_t* mStored;
  const char16_t* mCurrent;
};

constexpr TLegacyParameterRename kLegacyParameterRenames[] = {
    {u"Reverb", u"Send", u"Wet Mix"},
    {u"reVoduri", u"Send", u"Wet Mix"},
    {u"Distortion", u"Dry Out", u"Dry Mix"},
    {u"Distortion", u"Wet Out", u"Wet Mix"},
    {u"LofiMat", u"Dry Out", u"Dry Mix"},
    {u"LofiMat", u"Wet Out", u"Wet Mix"},
    {u"Stereo Expander", u"Amount", u"Expand"},
    {u"#Send", u"Amount", u"Amount"},
    {u"#Send", u"DestSend", u"Receiver"},
    {u"Compressor", u"Post Gain", u"Makeup"},
    {u"*LFO", u"DestEffect", u"Dest. Effect"},
    {u"*LFO", u"Parameter", u"Dest. Parameter"},
};

// The smallest parameter record: a name's byte count, then a plug-in parameter of version 1
// (its version and the has-mapping byte); a stored count is bounded by it.
constexpr int64_t kSmallestLegacyParameterRecord = 4 + 4 + 1;
// A stored device is at least its name's byte count.
constexpr int64_t kSmallestLegacyDeviceRecord = 4;
// The plug-in parameter records of version 0 carry 4 bytes more before the has-mapping byte.
constexpr int64_t kLegacyPluginParameterV0Padding = 4;

// The controller modes of the stored mapping modes 0 to 5.
constexpr TMidiMapping::TControllerMode kLegacyControllerModes[] = {
    TMidiMapping::kAbsolute7Bit,      TMidiMapping::kAbsolute7Bit,       TMidiMapping::kRelativeSignedBit,
    TMidiMapping::kRelativeBinOffset, TMidiMapping::kRelativeSignedBit2, TMidiMapping::kRelativeTwosComplement,
};

// A mode outside the table falls back to absolute 7 bit: 5 gives two's complement, while 6 and -1
// give the fallback.
TMidiMapping::TControllerMode LegacyControllerMode(int32_t stored) {
  constexpr int32_t count = static_cast<int32_t>(std::size(kLegacyControllerModes));
  return stored >= 0 && stored < count ? kLegacyControllerModes[stored] : TMidiMapping::kAbsolute7Bit;
}

// The bytes left are checked before the seek, so a damaged count throws here instead of moving the
// position past the file's end.
void SkipLegacyBytes(TFile& file, int64_t count) {
  RequireLegacyBytes(file, count, 1);
  file.Seek(file.Position() + count);
}

bool ReadLegacyFlag(TFile& file) {
  uint8_t value = 0;
  file.ReadByte(value);
  return value != 0;
}

// The mapping after a has-mapping byte: read into the parameter, or its last one removed.
void ReadLegacyMappingOrRemoval(TFile& file, TFilterDeviceParameter& parameter, bool hasMapping) {
  if (hasMapping) {
    ReadLegacyMidiMapping(file, parameter);
  } else {
    // The parameter may belong to a device that existed before the read, such as a chain's mixer,
    // so a mapping it already had must not outlive a record without one.
    parameter.RemoveMidiMapping();
  }
}

// The value record of a parameter by its class, then its mapping.
void ReadLegacyParameterRecord(TFile& file, TFilterDevice& device, TFilterDeviceParameter& parameter) {
  // This test comes before the class tests so that the record is consumed without touching the
  // parameter, whatever its class: 4 + 4 + 1 bytes, and 21 more when the flag announces a mapping.
  if (device.DeviceName() == TString(u"*LFO") && parameter.KeyName() == TString(u"Reset")) {
    // The old reset value has no meaning any more, nor its mapping.
    ReadLegacyInt32(file);
    float ignored = 0.0f;
    file.ReadFloat(ignored);
    if (ReadLegacyFlag(file)) {
      SkipLegacyBytes(file, kLegacyMidiMappingSize);
    }
    return;
  }
  // This record has no float. Letting it fall through to the general layout at the end would take
  // 4 bytes too many and misalign the records after it.
  if (dynamic_cast<TNonContinuesDeviceParameter*>(&parameter)) {
    ReadLegacyInt32(file);
    // The flag is read as an argument, hence before the called function reads the mapping bytes
    // that follow it in the file.
    ReadLegacyMappingOrRemoval(file, parameter, ReadLegacyFlag(file));
    return;
  }
  if (dynamic_cast<TAudioPluginDeviceParameter*>(&parameter)) {
    // Version 0 has 4 + 4 + 1 bytes up to and including the flag, version 1 has 4 + 1. Another
    // version throws, because the length of its record is unknown. No parameter value is taken
    // from either.
    const int32_t version = ReadLegacyInt32(file);
    if (version == 0) {
      SkipLegacyBytes(file, kLegacyPluginParameterV0Padding);
    } else if (version != 1) {
      throw TReadableException(TString(u"Unexpected DeviceParameterVersion"));
    }
    ReadLegacyMappingOrRemoval(file, parameter, ReadLegacyFlag(file));
    return;
  }
  ReadLegacyInt32(file);
  float value = 0.0f;
  file.ReadFloat(value);
  parameter.AudioValue().SetValue(value);
  ReadLegacyMappingOrRemoval(file, parameter, ReadLegacyFlag(file));
}

// The device's parameter of that name: at the stored position when it still has that name
// there, else anywhere.
TFilterDeviceParameter* FindLegacyParameter(const TFilterDevice& device, int position, const TString& name) {
  // Trying the position first keeps parameters that share a name apart, where a lookup by name
  // alone would give the same one for each. The name must still match, since the device's
  // parameters may have moved since the file was written.
  if (position < device.ParameterCount()) {
    TFilterDeviceParameter* atPosition = device.ParameterAt(position);
    if (atPosition && atPosition->KeyName() == name) {
      return atPosition;
    }
  }
  return device.FindParameterByName(name);
}

// A stand-alone parameter that only absorbs the record of a parameter the device lost.
TPtr<TFilterDeviceParameter> NewLegacyThrowAwayParameter(const TFilterDevice& device, const TString& name) {
  // The class chosen here decides how many bytes the record reader consumes: a plug-in's record
  // starts with a version and holds no float, a plain one holds an integer and a float.
  if (dynamic_cast<const TAudioPluginDevice*>(&device)) {
    return TPtr<TFilterDeviceParameter>(new TAudioPluginDeviceParameter(name, 0.0f, false));
  }
  return TPtr<TFilterDeviceParameter>(new TFilterDeviceParameter(name, TRange<float>(0.0f, 1.0f), 0.0f,
                                                                 TFilterDeviceParameter::kRamped,
                                                                 TFilterDeviceParameter::kUnipolar,
                                                                 TFilterDeviceParameter::kDeviceOnly));
}

// In these two layouts a 32-bit block size follows each device name; in the other two the record
// follows the name directly.
bool IsSizedLegacyChainLayout(ELegacyChainLayout layout) {
  return layout == ELegacyChainLayout::kV02 || layout == ELegacyChainLayout::kV03;
}

}  // namespace

TString RenameLegacyDevice(const TString& name) {
  for (const TLegacyDeviceRename& rename : kLegacyDeviceRenames) {
    if (name == rename.mStored) {
      return TString(rename.mCurrent);
    }
  }
  return name;
}

// Expects the device's current name, as the table does. Both names must match exactly, so "Send"
// becomes "Wet Mix" for "Reverb" but stays "Send" for a device that is not listed.
TString RenameLegacyParameter(const TString& deviceNameKey, const TString& name) {
  for (const TLegacyParameterRename& rename : kLegacyParameterRenames) {
    if (deviceNameKey == rename.mDevice && name == rename.mStored) {
      return TString(rename.mCurrent);
    }
  }
  return name;
}

TPtr<TFilterDevice> CreateLegacyDevice(const TString& name, ELegacyDeviceRole role) {
  TFilterDeviceFactory* factory = TFilterDeviceFactory::Instance();
  if (!factory) {
    return nullptr;
  }
  const bool effect = role == kLegacyEffectDevice;
  const TString pluginPrefix(u"VST: ");
  if (name.StartsWithNoCase(pluginPrefix)) {
    TString pluginName = name;
    // The prefix only selects the plug-in path; the factory is asked for the bare name, so "vst:
    // Abc" looks up "Abc".
    pluginName.RemoveFirstNoCase(pluginPrefix);
    return factory->CreateDevice(TString(effect ? u"Audio/Effects/VST" : u"Audio/Generators/VST"), pluginName, true);
  }
  return factory->CreateDevice(TString(effect ? u"Audio/Effects/Native" : u"Audio/Generators"), name, true);
}

// All 21 bytes (three integers, two floats and the flag byte) are read before the parameter is
// touched, so the early return below leaves the file at the next record.
void ReadLegacyMidiMapping(TFile& file, TFilterDeviceParameter& parameter) {
  const int32_t mode = ReadLegacyInt32(file);
  const int32_t number = ReadLegacyInt32(file);
  const int32_t channel = ReadLegacyInt32(file);
  float minimum = 0.0f;
  float maximum = 0.0f;
  file.ReadFloat(minimum);
  file.ReadFloat(maximum);
  const bool inverse = ReadLegacyFlag(file);
  parameter.AddMidiMapping(TMidiMapping::kControllers, channel, number);
  // Number and channel are set again below, so that the mapping answered here carries the stored
  // ones even if it was there before the call above.
  TMidiMapping* mapping = parameter.GetMidiMapping();
  if (!mapping) {
    return;
  }
  mapping->mControllerMode.SetEnumValue(LegacyControllerMode(mode));
  mapping->mCCNumberOrNote.SetValue(number);
  mapping->mChannel.SetValue(channel);
  mapping->mMin.SetValue(minimum);
  mapping->mMax.SetValue(maximum);
  mapping->mInverse.SetValue(inverse);
}

void SkipLegacyMidiMappingChunk(TFile& file) {
  // The marker decides the entry size: 21 bytes after "MIDIMapping01", 20 after "MIDIMapping00",
  // and 12 when neither is found and the count comes first. This relies on a failed name check
  // leaving the position where it was.
  int64_t entrySize = 12;
  if (ReadChunkName(TString(u"MIDIMapping01"), file)) {
    entrySize = kLegacyMidiMappingSize;
  } else if (ReadChunkName(TString(u"MIDIMapping00"), file)) {
    entrySize = 20;
  }
  const int32_t count = ReadLegacyInt32(file);
  // Every entry holds at least its flag byte.
  RequireLegacyBytes(file, count, 1);
  for (int32_t i = 0; i < count; ++i) {
    // An entry's data follows only a set flag. With 21-byte entries, the flags 1, 0, 1 take 22 + 1
    // + 22 = 45 bytes after the count.
    if (ReadLegacyFlag(file)) {
      SkipLegacyBytes(file, entrySize);
    }
  }
}

void ReadLegacyDevice(TFilterDevice& device, TFile& file) {
  if (!ReadChunkName(TString(u"DspDevice00"), file)) {
    device.ReadLegacyChunk(file);
    return;
  }
  // The stored byte is inverted: 0 makes the device active, any other value inactive.
  device.SetActiveAudioValue(!ReadLegacyFlag(file));
  const int32_t count = ReadLegacyInt32(file);
  // This check must precede the next call, which would otherwise get a damaged count. At 9 bytes
  // for the smallest record, 90 remaining bytes allow at most 10 parameters.
  RequireLegacyBytes(file, count, kSmallestLegacyParameterRecord);
  device.EnsureParameterCount(count);
  // Positions count from 1, so the first record is compared with the parameter at index 1; index 0
  // can be reached only through the lookup by name.
  for (int32_t position = 1; position <= count; ++position) {
    const TString name = RenameLegacyParameter(device.DeviceName(), ReadLegacyAnsiString(file));
    TFilterDeviceParameter* parameter = FindLegacyParameter(device, position, name);
    if (parameter) {
      ReadLegacyParameterRecord(file, device, *parameter);
    } else {
      const TPtr<TFilterDeviceParameter> throwAway = NewLegacyThrowAwayParameter(device, name);
      ReadLegacyParameterRecord(file, device, *throwAway);
    }
  }
  device.ReadLegacyExtrasChunk(file);
}

// The chain must already hold its mixer at index 0, as the chain file reader ensures by inserting
// one first. Exceptions from a device record are not caught here: they end the read and leave the
// devices appended so far in the chain.
void ReadLegacyDeviceChain(TFilterDeviceContainer& chain, TFile& file, ELegacyChainLayout layout) {
  // Not RemoveAllDevices: a plain chain does not know its head as a mixer and would lose it.
  while (chain.DeviceCount() > 1) {
    chain.RemoveDevice(chain.GetDevice(chain.DeviceCount() - 1), true);
  }
  const int32_t count = ReadLegacyInt32(file);
  RequireLegacyBytes(file, count, kSmallestLegacyDeviceRecord);
  const bool sized = IsSizedLegacyChainLayout(layout);
  for (int32_t stored = 0; stored < count; ++stored) {
    const TString name = RenameLegacyDevice(ReadLegacyAnsiString(file));
    uint32_t size = 0;
    int64_t blockStart = 0;
    if (sized) {
      file.ReadUInt32(size);
      RequireLegacyBytes(file, size, 1);
      // Taken after the size field, so the block ends at this position plus the size: a start of
      // 500 and a size of 100 put the next stored device at 600.
      blockStart = file.Position();
    }
    TFilterDevice* device = nullptr;
    if (stored == 0) {
      // The first record goes into the mixer whatever its stored name is; the name then serves
      // only the error message.
      device = chain.GetDevice(0);
    } else if (const TPtr<TFilterDevice> created = CreateLegacyDevice(name, kLegacyEffectDevice)) {
      // Inserted before its record is read. The local pointer ends with this if statement, and the
      // device stays usable afterwards because the chain holds it.
      chain.InsertDevice(created.Get(), chain.DeviceCount(), true);
      device = created.Get();
    }
    if (!device) {
      if (!sized) {
        // With no block size read earlier, the four bytes after the name are taken as the count of
        // bytes to skip.
        uint32_t skipped = 0;
        file.ReadUInt32(skipped);
        SkipLegacyBytes(file, skipped);
      } else {
        file.Seek(blockStart + size);
      }
      ReportEffectLoadError(name);
      continue;
    }
    ReadLegacyDevice(*device, file);
    bool misread = false;
    if (layout == ELegacyChainLayout::kV02) {
      // The mapping chunk lies inside the device's block, which the file holds: when it cannot
      // be read there, the device read a wrong amount and the chunk's bytes are something else.
      try {
        SkipLegacyMidiMappingChunk(file);
      } catch (const TReadableException&) {
        misread = true;
      }
    }
    // A mismatch costs only this device's correctness: it stays in the chain with what it read,
    // and the next one starts at the right byte. Unsized layouts have no block end to compare
    // with.
    if (sized && (misread || file.Position() != blockStart + size)) {
      file.Seek(blockStart + size);
      ReportEffectLoadError(name);
    }
  }
}

// The chain reader passes the renamed name, so a stored "*SendDevice" is reported as "#Send".
void ReportEffectLoadError(const TString& name) {
  ShowStatusMessage(FormatWithString(TString(u"There was an error while trying to load the effect: '%s'!"), name), 2);
}
