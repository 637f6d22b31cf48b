#pragma once

// The files of one part of an instrument or track: device chains (".xkvt", plain XML, also
// read from a zip archive holding "DeviceChain.xml"), modulation sets (".xkvo") and phrases
// (".xkvz"), both plain XML. A loaded part replaces (or, for a chain under the preference,
// extends) the selected one of the song's selected instrument, creating it when there is
// none, and is remembered as that node's selected preset.
//
// A plain XML save writes a temporary file beside the final one and renames it over it only
// once complete, so a failed save leaves an older file as it was.
//
// Everything runs on the GUI thread of the current song.

#include "base/files/Directory.h"
#include "base/text/String.h"

class TFilterDeviceContainer;
class TInstrumentPhrase;
class TKorvaneDeviceChain;
class TKorvaneInstrument;
class TKorvaneSong;
class TSampleModulationSet;
class TSequencerTrack;

// The file handler's working copy of the chain import preference: whether a loaded chain
// replaces the target's devices (true) or is appended to them.
bool ReplaceExistingDevicesOnChainLoad();
void SetReplaceExistingDevicesOnChainLoad(bool replace);

// Saves a copy of the chain's devices (without its mixer) as a device chain file.
bool SaveDeviceChainFile(TFilterDeviceContainer& chain, const TDirectory& folder, const TString& fileName);
// The selected sample effect chain, modulation set or phrase of the current song's selected
// instrument; without one an error box says so and nothing is written.
bool SaveSelectedSampleDeviceChainFile(const TDirectory& folder, const TString& fileName);
bool SaveModulationSetFile(const TDirectory& folder, const TString& fileName);
bool SavePhraseFile(const TDirectory& folder, const TString& fileName);

// Loads into the current song's selected instrument, or (a chain or an effect preset with
// `toTrack`) into its selected track's chain.
bool LoadDeviceChainFile(const TDirectory& folder, const TString& fileName, bool toTrack);
bool LoadModulationSetFile(const TDirectory& folder, const TString& fileName);
bool LoadPhraseFile(const TDirectory& folder, const TString& fileName);
// The preset's device, when the target chain (for an instrument its selected sample effect
// chain, made when there is none) accepts it, is appended to that chain, selected and named
// after the file; otherwise the load fails and nothing is inserted.
bool LoadEffectPresetFile(const TDirectory& folder, const TString& fileName, bool toTrack);

// The apply steps, also used by the readers of old chain files: the loaded chain without MIDI
// mappings replaces or extends the target's devices; plug-ins that did not open are named in
// a "Missing plugins" box. For an instrument the target is its selected sample effect chain,
// made and selected at the end when there is none.
void ApplyLoadedChainToChain(TKorvaneDeviceChain& loaded, TFilterDeviceContainer& target, const TDirectory& folder,
                             const TString& fileName);
void ApplyLoadedChainToTrack(TKorvaneDeviceChain& loaded, TSequencerTrack& track, const TDirectory& folder,
                             const TString& fileName);
void ApplyLoadedChainToInstrument(TKorvaneDeviceChain& loaded, TKorvaneInstrument& instrument,
                                  const TDirectory& folder, const TString& fileName);
// The loaded set's devices (without MIDI mappings) replace those of the instrument's selected
// set, made and selected at the end when there is none.
void ApplyLoadedModulationSet(TSampleModulationSet& loaded, TKorvaneInstrument& instrument, const TDirectory& folder,
                              const TString& fileName);
// The instrument's selected phrase (phrase 0, made when there is none) becomes a copy of the
// loaded one.
void ApplyLoadedPhrase(TInstrumentPhrase& loaded, TKorvaneInstrument& instrument, const TDirectory& folder,
                       const TString& fileName);
