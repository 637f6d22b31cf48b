#pragma once

// The devices of the old binary formats: one stored device (a name, then the device's record)
// read into a device of the current model, the old device and parameter names mapped to the
// current ones, the track chains in their four layouts and the lookup of a stored name in the
// device factory. The song, instrument and chain file readers call in here.
//
//   TPtr<TFilterDevice> device = CreateLegacyDevice(RenameLegacyDevice(name), kLegacyEffectDevice);
//   if (device) {
//     ReadLegacyDevice(*device, file);
//   }
//   ReadLegacyDeviceChain(track.FilterDevices(), file, ELegacyChainLayout::kV03);
//
// A device record starts with the marker "DspDevice00" (the on/off byte, the parameter
// records, then the device's extras chunk) or, without it, is the device's own old chunk
// (TFilterDevice::ReadLegacyChunk). Parameter records are found by position, else by name; one
// the device no longer has is read into a throw-away parameter so that the next records stay
// aligned. Every count from the file is bounded by the bytes left before it is looped over or
// given to a device; short reads throw "Unexpected end of file!".
//
// A device the factory cannot make never ends a load: its bytes are skipped and "There was an
// error while trying to load the effect: '%s'!" is shown; so is a sized device that read more
// or fewer bytes than its block holds (the reader then continues at the block's end).
//
// Runs on the thread that reads the file (the file thread or the GUI role) before the read
// documents join a song.

#include "base/core/Ptr.h"
#include "base/text/String.h"

class TFile;
class TFilterDevice;
class TFilterDeviceContainer;
class TFilterDeviceParameter;

// The four chain layouts of the old songs ("TrackDsp V00" to "V03"); the chain files use V03.
enum class ELegacyChainLayout : int { kV00 = 0, kV01 = 1, kV02 = 2, kV03 = 3 };

// Where a stored name is looked up: the effect paths or the generator paths.
enum ELegacyDeviceRole : int { kLegacyEffectDevice = 0, kLegacyGeneratorDevice = 1 };

// The bytes of one MIDI mapping record.
inline constexpr int kLegacyMidiMappingSize = 21;

// The current name of a stored device name; names that were never renamed pass unchanged.
TString RenameLegacyDevice(const TString& name);
// The current name of a stored parameter name of the device with that name key.
TString RenameLegacyParameter(const TString& deviceNameKey, const TString& name);

// The device a stored (already renamed) name names: a name that begins with "VST: " (any
// case) a hosted plug-in under "Audio/Effects/VST" or "Audio/Generators/VST", the others under
// "Audio/Effects/Native" or "Audio/Generators"; null when there is no such device.
TPtr<TFilterDevice> CreateLegacyDevice(const TString& name, ELegacyDeviceRole role);

// One device record into the existing device.
void ReadLegacyDevice(TFilterDevice& device, TFile& file);
// A 21-byte MIDI mapping record into the parameter's (first) mapping, made when it has none.
void ReadLegacyMidiMapping(TFile& file, TFilterDeviceParameter& parameter);
// The MIDI mapping chunk of layout V02, whose values are no longer used.
void SkipLegacyMidiMappingChunk(TFile& file);

// Every device but the chain's mixer (its device 0, also in a plain chain) is removed, then the
// stored chain is read: its first device into the mixer, the others created and appended.
void ReadLegacyDeviceChain(TFilterDeviceContainer& chain, TFile& file, ELegacyChainLayout layout);

// "There was an error while trying to load the effect: '%s'!" as an error status message.
void ReportEffectLoadError(const TString& name);
