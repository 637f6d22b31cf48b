// The upgrade steps of instrument documents: "Instrument", the root name of the oldest files
// (steps 0 and 1, the last of which renames the root), and "KorvaneInstrument", which
// continues them with its own 32 steps, so that both names report 34.
//
// Order carries meaning throughout: copies and new elements are appended after the existing
// children (so "PluginName[1]" after a duplication selects the original), step 15 takes apart
// the mixer device that step 14 made, and step 13 marks the devices it makes with the
// attribute "temp", which step 16 reads and no step removes.

#include "document/DocumentTypeRegistry.h"
#include "document/xml/DocumentTranslator.h"
#include "formats/documents/DeviceUpgradeRules.h"
#include "formats/documents/DocumentFixups.h"
#include "formats/documents/DocumentTranslators.h"
#include "formats/documents/UpgradeValueConversions.h"

namespace {

// The LFOs and auto-amps inside the old target elements: the element, its new name and the
// new name's path below "Modulations", moved up to be a direct child of "Modulations".
constexpr const char16_t* kTargetLfoMoves[][3] = {
    {u"//Modulations/Volume/Lfo1", u"VolumeLfo1", u"Volume/VolumeLfo1"},
    {u"//Modulations/Volume/Lfo2", u"VolumeLfo2", u"Volume/VolumeLfo2"},
    {u"//Modulations/Pan/Lfo1", u"PanLfo1", u"Pan/PanLfo1"},
    {u"//Modulations/Pan/Lfo2", u"PanLfo2", u"Pan/PanLfo2"},
    {u"//Modulations/Pitch/Lfo1", u"PitchLfo1", u"Pitch/PitchLfo1"},
    {u"//Modulations/Pitch/Lfo2", u"PitchLfo2", u"Pitch/PitchLfo2"},
    {u"//Modulations/Cutoff/Lfo", u"CutoffLfo", u"Cutoff/CutoffLfo"},
    {u"//Modulations/Cutoff/AutoAmp", u"CutoffAutoAmp", u"Cutoff/CutoffAutoAmp"},
    {u"//Modulations/Resonance/Lfo", u"ResonanceLfo", u"Resonance/ResonanceLfo"},
    {u"//Modulations/Resonance/AutoAmp", u"ResonanceAutoAmp", u"Resonance/ResonanceAutoAmp"},
};

// The modulation devices made of the old envelopes, LFOs and auto-amps: element, kind, target.
constexpr const char16_t* kLegacyModulationDevices[][3] = {
    {u"VolumeEnvelope", u"SampleEnvelopeModulationDevice", u"Volume"},
    {u"VolumeLfo1", u"SampleLfoModulationDevice", u"Volume"},
    {u"VolumeLfo2", u"SampleLfoModulationDevice", u"Volume"},
    {u"PanningEnvelope", u"SampleEnvelopeModulationDevice", u"Panning"},
    {u"PanningLfo1", u"SampleLfoModulationDevice", u"Panning"},
    {u"PanningLfo2", u"SampleLfoModulationDevice", u"Panning"},
    {u"PitchEnvelope", u"SampleEnvelopeModulationDevice", u"Pitch"},
    {u"PitchLfo1", u"SampleLfoModulationDevice", u"Pitch"},
    {u"PitchLfo2", u"SampleLfoModulationDevice", u"Pitch"},
    {u"CutoffEnvelope", u"SampleEnvelopeModulationDevice", u"Cutoff"},
    {u"CutoffLfo", u"SampleLfoModulationDevice", u"Cutoff"},
    {u"CutoffAutoAmp", u"SampleAutoAmpModulationDevice", u"Cutoff"},
    {u"ResonanceEnvelope", u"SampleEnvelopeModulationDevice", u"Resonance"},
    {u"ResonanceLfo", u"SampleLfoModulationDevice", u"Resonance"},
    {u"ResonanceAutoAmp", u"SampleAutoAmpModulationDevice", u"Resonance"},
};

// The plain values of the new modulation devices that become parameters: kind, value.
constexpr const char16_t* kLegacyModulationValues[][2] = {
    {u"SampleEnvelopeModulationDevice", u"Decay"}, {u"SampleLfoModulationDevice", u"Frequency"},
    {u"SampleLfoModulationDevice", u"Amplitude"},  {u"SampleLfoModulationDevice", u"Dephase"},
    {u"SampleAutoAmpModulationDevice", u"Attack"}, {u"SampleAutoAmpModulationDevice", u"Release"},
    {u"SampleAutoAmpModulationDevice", u"Amount"},
};

// Joins up to four pieces exactly as given. No slash or bracket is added, so callers bring them
// along: "//Modulations/" and "VolumeLfo1" give "//Modulations/VolumeLfo1".
TString InstrumentPath(const char16_t* first, const char16_t* second = u"", const char16_t* third = u"",
                       const char16_t* fourth = u"") {
  TString path(first);
  path += second;
  path += third;
  path += fourth;
  return path;
}

// Rules apply in the order they are added, and later ones address elements by the names that
// earlier ones gave them. Moving a rule, or a whole step, can therefore leave another one without
// anything to match.
void BuildOldInstrumentSteps(TDocumentTranslator& t) {
  t.AddTranslatorStep();  // 0
  for (const char16_t* path :
       {u"//Envelopes/Volume/State", u"//Envelopes/Pan/State", u"//Envelopes/Pitch/State", u"//Envelopes/Cutoff/State",
        u"//Envelopes/Resonance/State", u"//Envelopes/Cutoff/AutoAmp/State", u"//Envelopes/Resonance/AutoAmp/State"}) {
    t.RenameNode(TString(path), TString(u"IsActive"));
  }
  for (const char16_t* path : {u"//Envelopes/Volume/Sustain", u"//Envelopes/Pitch/Sustain", u"//Envelopes/Pan/Sustain",
                               u"//Envelopes/Cutoff/Sustain", u"//Envelopes/Resonance/Sustain"}) {
    t.RenameNode(TString(path), TString(u"SustainIsActive"));
  }
  t.RenameNode(TString(u"//Samples/Sample/SampleFileName"), TString(u"FileName"));
  t.RenameNode(TString(u"//Samples/Sample/BeatSyncIsOn"), TString(u"BeatSyncIsActive"));
  t.CommitStep();

  t.AddTranslatorStep();  // 1
  const TString node(u"//VstiDevice/OptionalNodes/OptionalNode");
  // Has to come first: `node` starts at "//VstiDevice" and finds nothing in a document that still
  // says "VstDeviceDoc".
  t.RenameNode(TString(u"//VstDeviceDoc"), TString(u"VstiDevice"));
  t.ChangeAttributeValue(node, TString(u"type"), TString(u"VstDevice"));
  t.RemoveNode(InstrumentPath(node.Chars(), u"/NumberOfParameters"));
  t.AddNode(node, TString(u"Parameters"), TString());
  // Gathers the individually named parameter elements in the new container. The container's own
  // name also starts with "Parameter", so it is excluded along with the chunk and the value list,
  // which stay where they are.
  t.MoveNode(InstrumentPath(node.Chars(), u"/*[starts-with(name(), 'Parameter') and not(name() = 'ParameterChunk') and "
                                          u"not(name() = 'Parameters') and not(name() = 'ParameterValues')]"),
             InstrumentPath(node.Chars(), u"/Parameters"));
  t.RenameNode(InstrumentPath(node.Chars(), u"/Parameters/*"), TString(u"Parameter"));
  t.ConvertNodeValue(InstrumentPath(node.Chars(), u"/UseParameterByteBag"), &ByteBagFlagToChunkType);
  // Renamed only after the move above. The new name starts with "Parameter" and is not among the
  // exceptions, so an earlier renaming would sweep it into "Parameters" and turn it into one of
  // them.
  t.RenameNode(InstrumentPath(node.Chars(), u"/UseParameterByteBag"), TString(u"ParameterChunkType"));
  // Lifts the real device out of its wrapper: it moves up beside the outer "VstiDevice" and then
  // takes the same name. The outer element loses "OptionalNodes" but is not itself removed here;
  // if nothing is left in it, step 5 drops it under its later name "PluginDevice".
  t.MoveNode(TString(u"//VstiProperties/VstiDevice/OptionalNodes/OptionalNode"), TString(u"//VstiProperties"));
  t.RenameNode(TString(u"//VstiProperties/OptionalNode"), TString(u"VstiDevice"));
  t.RemoveNode(TString(u"//VstiProperties/VstiDevice/OptionalNodes"));
  // From here on the document bears the name under which steps 2 and later are registered.
  t.RenameNode(TString(u"//Instrument"), TString(u"KorvaneInstrument"));
  t.CommitStep();
}

// Step 13: the generators and the list of modulation devices.
void AddGeneratorLayoutRules(TDocumentTranslator& t) {
  t.ChangeAttributeValue(TString(u"//Samples/Sample[contains(@type, 'InstrumentSample')]"), TString(u"type"),
                         TString(u"Sample"));
  t.RenameNode(TString(u"//PluginProperties"), TString(u"PluginGenerator"));
  t.RenameNode(TString(u"//MidiOutputProperties"), TString(u"MidiGenerator"));
  // The path selects whatever element contains "Samples", so the generator becomes its sibling and
  // the three moves below can put the list, the split map and the envelopes inside. The element's
  // name does not matter.
  t.AddNode(TString(u"//Samples/.."), TString(u"SampleGenerator"), TString());
  t.MoveNode(TString(u"//Samples"), TString(u"//SampleGenerator"));
  t.MoveNode(TString(u"//SampleSplitMap"), TString(u"//SampleGenerator"));
  t.MoveNode(TString(u"//SampleEnvelopes"), TString(u"//SampleGenerator"));
  t.RenameNode(TString(u"//SampleGenerator/SampleSplitMap"), TString(u"SplitMap"));
  t.RenameNode(TString(u"//SampleGenerator/SampleEnvelopes"), TString(u"Modulations"));
  // Renamed before it is moved: "Lfo1" exists under volume, panning and pitch alike, and once side
  // by side below "Modulations" they could no longer be told apart. "Volume/Lfo1" becomes
  // "Volume/VolumeLfo1" and then "VolumeLfo1" directly below "Modulations".
  for (const auto& [element, name, moved] : kTargetLfoMoves) {
    t.RenameNode(TString(element), TString(name));
    t.MoveNodeForEach(TString(u"//Modulations"), TString(moved), TString(u"."));
  }
  // Brings the panning names in line with the device table used below, which looks for
  // "PanningLfo1" and "PanningLfo2".
  t.RenameNode(TString(u"//Modulations/PanLfo1"), TString(u"PanningLfo1"));
  t.RenameNode(TString(u"//Modulations/PanLfo2"), TString(u"PanningLfo2"));
  // Possible only now that the LFOs and auto-amps have left: their moves above still used the old
  // parent names. What remains in each of these elements is the envelope.
  t.RenameNode(TString(u"//Modulations/Volume"), TString(u"VolumeEnvelope"));
  t.RenameNode(TString(u"//Modulations/Pan"), TString(u"PanningEnvelope"));
  t.RenameNode(TString(u"//Modulations/Pitch"), TString(u"PitchEnvelope"));
  t.RenameNode(TString(u"//Modulations/Cutoff"), TString(u"CutoffEnvelope"));
  t.RenameNode(TString(u"//Modulations/Resonance"), TString(u"ResonanceEnvelope"));
  // Writes down kind and target while the element's name still tells them, because the next rule
  // calls all of these elements "Device". "PanningLfo1", for example, gets the type
  // "SampleLfoModulationDevice" and the target "Panning".
  for (const auto& [element, kind, target] : kLegacyModulationDevices) {
    const TString path = InstrumentPath(u"//Modulations/", element);
    t.AddAttribute(path, TString(u"type"), TString(kind));
    t.AddNode(path, TString(u"Target"), TString(target));
  }
  // "FilterType" matches none of the three words, so it stays a direct child of "Modulations",
  // where step 14 picks it up.
  t.RenameNode(TString(u"//Modulations/*[contains(name(), 'Envelope') or contains(name(), 'Lfo') or "
                       u"contains(name(), 'AutoAmp')]"),
               TString(u"Device"));
  t.AddNode(TString(u"//Modulations"), TString(u"Devices"), TString());
  t.MoveNodeForEach(TString(u"//Modulations"), TString(u"Device"), TString(u"Devices"));
  for (const auto& [kind, value] : kLegacyModulationValues) {
    const TString device = InstrumentPath(u"//Modulations/Devices/Device[contains(@type, '", kind, u"')]");
    const TString parameter = InstrumentPath(value, u"Parameter");
    // Wraps a plain value into a parameter element of the same name, with a temporary name in
    // between because wrapper and value are siblings at first. "Decay" holding 5 moves into
    // "DecayParameter", is renamed to "Value" there, and the wrapper then takes the name "Decay",
    // which leaves "Decay/Value" holding 5.
    t.AddNode(device, parameter, TString());
    t.MoveNodeForEach(device, TString(value), parameter);
    t.RenameNode(InstrumentPath(device.Chars(), u"/", parameter.Chars(), InstrumentPath(u"/", value).Chars()),
                 TString(u"Value"));
    t.RenameNode(InstrumentPath(device.Chars(), u"/", parameter.Chars()), TString(value));
  }
  // Starts these LFOs as active; step 15 sets the flag to false for those whose mode is "Off".
  t.AddNode(TString(u"//Modulations/Devices/Device[contains(@type, 'SampleLfoModulationDevice')]"),
            TString(u"IsActive"), TString(u"true"));
  t.AddAttribute(TString(u"//Modulations/Devices/Device"), TString(u"temp"), TString(u"true"));
}

// The numbers in the comments continue after steps 0 and 1 of "Instrument". This function adds 12
// steps, 2 to 13, and the next one 20, 14 to 33, which makes the 32 of this name. A new step
// belongs at the very end, since one put in between would shift the meaning of saved version
// numbers.
void BuildKorvaneInstrumentStepsUpTo13(TDocumentTranslator& t) {
  t.AddTranslatorStep();  // 2
  t.ChangeAttributeValue(TString(u"//VstiProperties/VstiDevice"), TString(u"type"), TString(u"AudioPluginDevice"));
  t.RenameNode(TString(u"//VstiProperties/VstiDevice"), TString(u"PluginDevice"));
  t.RenameNode(TString(u"//VstiProperties"), TString(u"PluginProperties"));
  t.ConvertNodeValue(TString(u"//ParameterChunkType"), &VstChunkToChunk);
  t.MoveNode(TString(u"//NewNoteAction"), TString(u"//Samples/Sample"));
  t.CommitStep();

  // Versions without a change to the XML still need their steps, or all later ones would count too
  // low.
  AddEmptyTranslatorSteps(t, 2);  // 3, 4

  t.AddTranslatorStep();  // 5
  // Drops devices without child elements, such as the emptied wrapper that step 1 can leave,
  // before the identity rules address the remaining ones.
  t.RemoveNode(TString(u"//PluginProperties/PluginDevice[count(*)=0]"));
  AddPluginIdentityRules(t, TString(u"//PluginProperties/PluginDevice"));
  t.CommitStep();

  AddEmptyTranslatorSteps(t, 2);  // 6, 7

  t.AddTranslatorStep();  // 8
  // Renamed first and converted under the new name, so the second rule depends on the first. The
  // same holds for the plug-in pair below.
  t.RenameNode(TString(u"//MidiProperties/BaseNote"), TString(u"Transpose"));
  t.ConvertNodeValue(TString(u"//MidiProperties/Transpose"), &BaseNoteToTranspose);
  t.RenameNode(TString(u"//PluginProperties/BaseNote"), TString(u"Transpose"));
  t.ConvertNodeValue(TString(u"//PluginProperties/Transpose"), &BaseNoteToTranspose);
  t.AddPostLoadFixup(&FixUpInstrumentV8a);
  t.AddPostLoadFixup(&FixUpInstrumentV8b);
  t.CommitStep();

  t.AddTranslatorStep();  // 9
  // A path has to use the name valid at its step. This element is "MidiProperties" up to step 8,
  // "MidiOutputProperties" until step 13 and "MidiGenerator" after that. The envelopes likewise go
  // from "Envelopes" to "SampleEnvelopes", "Modulations" and, in step 18, "ModulationSet".
  t.RenameNode(TString(u"//MidiProperties"), TString(u"MidiOutputProperties"));
  t.RenameNode(TString(u"//Envelopes"), TString(u"SampleEnvelopes"));
  t.CommitStep();

  t.AddTranslatorStep();  // 10
  // A stored 1 becomes 0.
  t.ConvertNodeValue(TString(u"//MidiOutputProperties/Channel"), &DecrementIntText);
  t.ConvertNodeValue(TString(u"//PluginProperties/Channel"), &DecrementIntText);
  t.CommitStep();

  t.AddTranslatorStep();  // 11
  t.RenameNode(TString(u"//SampleSplitMap/Mappings"), TString(u"NoteOnMappings"));
  // The path already contains "NoteOnMappings", so the container must have been renamed by the
  // rule before.
  t.RenameNode(TString(u"//SampleSplitMap/NoteOnMappings/Mapping"), TString(u"NoteOnMapping"));
  t.CommitStep();

  AddEmptyTranslatorSteps(t, 1);  // 12

  t.AddTranslatorStep();  // 13
  AddGeneratorLayoutRules(t);
  t.CommitStep();
}

void BuildKorvaneInstrumentStepsFrom14(TDocumentTranslator& t) {
  t.AddTranslatorStep();  // 14: a mixer device takes over the filter type
  // The device keeps a name of its own until the last rule of the step, so that the rules between
  // can address it without touching the other devices.
  t.AddNode(TString(u"//Modulations/Devices"), TString(u"MixerDevice"), TString());
  t.AddAttribute(TString(u"//Modulations/Devices/MixerDevice"), TString(u"type"), TString(u"SampleMixerModulationDevice"));
  t.MoveNodeForEach(TString(u"//Modulations"), TString(u"FilterType"), TString(u"Devices/MixerDevice"));
  t.AddNode(TString(u"//Modulations/Devices/MixerDevice"), TString(u"UseOldFilters"), TString(u"false"));
  t.RenameNode(TString(u"//Modulations/Devices/MixerDevice"), TString(u"Device"));
  t.CommitStep();

  t.AddTranslatorStep();  // 15: the mixer device of step 14 taken apart again
  const TString mixer(u"//Modulations/Devices/Device[contains(@type, 'SampleMixerModulationDevice')]");
  // Seen from the mixer device, "../.." passes "Devices" and reaches "Modulations", where step 14
  // took the filter type from. Both values have to leave before the device is removed, or they
  // would go with it.
  t.MoveNodeForEach(mixer, TString(u"FilterType"), TString(u"../.."));
  t.MoveNodeForEach(mixer, TString(u"UseOldFilters"), TString(u"../.."));
  t.RemoveNode(mixer);
  // The flag has to be set first: the next rule replaces "Off", and after that nothing tells which
  // devices were switched off. An LFO with the mode "Off" ends up inactive with the mode "Sin".
  t.ChangeNodeValue(TString(u"//Modulations/Devices/Device/Mode[. = 'Off']/../IsActive"), TString(u"false"));
  t.ChangeNodeValue(TString(u"//Modulations/Devices/Device/Mode[. = 'Off']"), TString(u"Sin"));
  t.ConvertNodeValue(TString(u"//Modulations/FilterType"), &IncrementIntText);
  t.AddPostLoadFixup(&FixUpInstrumentV15);
  t.CommitStep();

  t.AddTranslatorStep();  // 16: normalised, tempo-synced times of the devices step 13 did not make
  // Step 13 makes envelope, LFO and auto-amp devices only, so of the four kinds here the test for
  // "temp" makes a difference for envelopes and LFOs. Those keep their times as they are and get
  // no "TempoSynced" element from this step.
  const auto untouched = [](const char16_t* kind) {
    return InstrumentPath(u"//Modulations/Devices/Device[contains(@type, '", kind, u"') and not(@temp)]");
  };
  const TString ahdsr = untouched(u"SampleAhdsrModulationDevice");
  const TString envelope = untouched(u"SampleEnvelopeModulationDevice");
  const TString lfo = untouched(u"SampleLfoModulationDevice");
  const TString fader = untouched(u"SampleFaderModulationDevice");
  t.AddNode(ahdsr, TString(u"TempoSynced"), TString(u"true"));
  for (const char16_t* time : {u"/Attack/Value", u"/Hold/Value", u"/Decay/Value", u"/Release/Value"}) {
    t.ConvertNodeValue(InstrumentPath(ahdsr.Chars(), time), &AhdsrTimeToNormalized);
  }
  // Envelope devices gain only the flag; none of their values is converted here.
  t.AddNode(envelope, TString(u"TempoSynced"), TString(u"true"));
  t.AddNode(lfo, TString(u"TempoSynced"), TString(u"true"));
  t.ConvertNodeValue(InstrumentPath(lfo.Chars(), u"/Frequency/Value"), &LfoFrequencyToNormalized);
  t.ConvertNodeValue(InstrumentPath(lfo.Chars(), u"/Delay/Value"), &LfoDelayToNormalized);
  t.AddNode(fader, TString(u"TempoSynced"), TString(u"true"));
  t.ConvertNodeValue(InstrumentPath(fader.Chars(), u"/Duration/Value"), &FaderTimeToNormalized);
  t.ConvertNodeValue(InstrumentPath(fader.Chars(), u"/Delay/Value"), &FaderTimeToNormalized);
  t.CommitStep();

  t.AddTranslatorStep();  // 17
  t.ChangeNodeValue(TString(u"//PerformanceMidiMap/*/AssignedTrack[. = -1]"), TString(u"0"));
  // Exactly -1 is replaced and any other limit stays. A range with -1 at both ends becomes 0 to
  // 119.
  t.ChangeNodeValue(TString(u"//MidiInputProperties/NoteRangeStart[. = -1]"), TString(u"0"));
  t.ChangeNodeValue(TString(u"//MidiInputProperties/NoteRangeEnd[. = -1]"), TString(u"119"));
  t.CommitStep();

  t.AddTranslatorStep();  // 18: the modulations become the first modulation set
  t.AddNode(TString(u"//SampleGenerator"), TString(u"ModulationSets"), TString());
  t.MoveNode(TString(u"//SampleGenerator/Modulations"), TString(u"//SampleGenerator/ModulationSets"));
  // From this step on "//Modulations" matches nothing in an upgraded document, so later rules go
  // through "ModulationSet".
  t.RenameNode(TString(u"//SampleGenerator/ModulationSets/Modulations"), TString(u"ModulationSet"));
  t.AddNode(TString(u"//SampleGenerator/ModulationSets/ModulationSet"), TString(u"Name"), TString(u"Set 01"));
  t.CommitStep();

  t.AddTranslatorStep();  // 19
  t.AddPostLoadFixup(&FixUpInstrumentV19);
  t.CommitStep();

  t.AddTranslatorStep();  // 20
  t.AddPostLoadFixup(&FixUpInstrumentV20);
  t.CommitStep();

  t.AddTranslatorStep();  // 21
  t.RemoveNode(TString(u"//MidiGenerator/IsActive"));
  t.RemoveNode(TString(u"//MidiInputProperties/IsActive"));
  t.CommitStep();

  t.AddTranslatorStep();  // 22: the modulation devices' flag becomes a parameter
  // The same detour as in step 13, again because wrapper and value would share a name: "IsActive"
  // goes into "IsActiveParameter" and becomes "Value", then the wrapper becomes "IsActive". The
  // text is converted last, at its final path.
  t.AddNode(TString(u"//Devices/Device"), TString(u"IsActiveParameter"), TString());
  t.MoveNodeForEach(TString(u"//Devices/Device"), TString(u"IsActive"), TString(u"IsActiveParameter"));
  t.RenameNode(TString(u"//Devices/Device/IsActiveParameter/IsActive"), TString(u"Value"));
  t.RenameNode(TString(u"//Devices/Device/IsActiveParameter"), TString(u"IsActive"));
  // The asterisk reaches children of "Devices" under other element names too, as long as they have
  // "IsActive/Value".
  t.ConvertNodeValue(TString(u"//Devices/*/IsActive/Value"), &BoolTextToParameterValue);
  t.AddPostLoadFixup(&FixUpInstrumentV22);
  t.CommitStep();

  t.AddTranslatorStep();  // 23
  // These shared rules take the path as an argument. The leading "//" makes them apply to each
  // modulation set in the instrument, not just to the one made in step 18.
  AddModulationDeviceKindRules(t, TString(u"//ModulationSet/Devices/Device"));
  t.CommitStep();

  t.AddTranslatorStep();  // 24
  AddFilterBankVersionRules(t, TString(u"//ModulationSet"));
  t.CommitStep();

  t.AddTranslatorStep();  // 25: a mixer device at the head of every set
  AddModulationMixerRules(t, TString(u"//ModulationSet"));
  // Mappings into a modulation set keep pointing at their device behind the new mixer.
  t.ConvertNodeValue(
      TString(u"//GlobalProperties/*/Mappings/Mapping/DestChainType[. = 'ModulationSet']/../DestDeviceIndex"),
      &IncrementIntText);
  t.CommitStep();

  t.AddTranslatorStep();  // 26: playback mode and per-mapping trigger options
  t.MoveNode(TString(u"//PhraseGenerator/PhraseMap/MappingsEnabled"), TString(u"//PhraseGenerator"));
  t.RenameNode(TString(u"//PhraseGenerator/MappingsEnabled"), TString(u"PlaybackMode"));
  t.ConvertNodeValue(TString(u"//PhraseGenerator/PlaybackMode"), &MappingsEnabledToPlaybackMode);
  // Has to follow the conversion, which expects the old flag and not a mode name. A phrase map
  // without a "Mappings" element gets "Selective" whatever the flag said; an element that is
  // present but empty counts as one and keeps the converted mode.
  t.ChangeNodeValue(TString(u"//PhraseGenerator/PlaybackMode[count(../PhraseMap/Mappings)=0]"), TString(u"Selective"));
  const TString mapping(u"//PhraseGenerator/PhraseMap/Mappings/Mapping");
  // Each mapping gets its own container, and the moves below work relative to their mapping, so
  // the options of one mapping cannot end up in another.
  t.AddNode(mapping, TString(u"TriggerOptions"), TString());
  for (const char16_t* option : {u"BaseNote", u"KeyTracking", u"Loop"}) {
    t.MoveNodeForEach(mapping, TString(option), TString(u"TriggerOptions"));
  }
  t.CommitStep();

  t.AddTranslatorStep();  // 27
  t.AddPostLoadFixup(&FixUpInstrumentV27);
  t.CommitStep();

  t.AddTranslatorStep();  // 28
  t.AddPostLoadFixup(&FixUpInstrumentV28);
  t.CommitStep();

  t.AddTranslatorStep();  // 29: preset names of the generator parts
  for (const char16_t* part : {u"//SampleGenerator/ModulationSets/ModulationSet", u"//SampleGenerator/DeviceChains/DeviceChain"}) {
    // Older documents do not say which preset a part came from, so the parts are entered as "Init"
    // and marked as modified.
    t.AddNode(TString(part), TString(u"SelectedPresetName"), TString(u"Init"));
    t.AddNode(TString(part), TString(u"SelectedPresetIsModified"), TString(u"true"));
  }
  t.AddNode(TString(u"//SampleGenerator/Samples/Sample"), TString(u"SelectedPresetIsModified"), TString(u"true"));
  t.AddNode(TString(u"//SampleGenerator/Samples/Sample"), TString(u"SelectedPresetName"), TString(u"Init"));
  t.CommitStep();

  t.AddTranslatorStep();  // 30
  // The condition avoids a second split map where one exists. Adding the missing ones first lets
  // the two rules below give each generator its preset fields.
  t.AddNode(TString(u"//SampleGenerator[not(SplitMap)]"), TString(u"SplitMap"), TString());
  t.AddNode(TString(u"//SampleGenerator/SplitMap"), TString(u"SelectedPresetIsModified"), TString(u"true"));
  t.AddNode(TString(u"//SampleGenerator/SplitMap"), TString(u"SelectedPresetName"), TString(u"Init"));
  t.CommitStep();

  t.AddTranslatorStep();  // 31
  // Play modes occur in two places, in the modulation devices and in the custom envelopes of the
  // LFO devices in the effect chains, and both are brought up in the same step.
  AddModulationPlayModeRules(t, TString(u"//ModulationSet/Devices"));
  AddEnvelopePlayModeRules(t, TString(u"//DeviceChain/Devices/LfoDevice/CustomEnvelope/PlayMode"));
  t.CommitStep();

  // Holds the place of version 32, so that the step below counts as 33.
  AddEmptyTranslatorSteps(t, 1);  // 32

  t.AddTranslatorStep();  // 33
  // The double slash finds these devices at any depth below a "Devices" element. Their mappings
  // had no chain index before and now point at chain 0.
  t.AddNode(TString(u"//Devices//RodudiDevice/*/Mappings/Mapping"), TString(u"DestChainIndex"), TString(u"0"));
  t.CommitStep();
}

}  // namespace

// "Instrument" is built and registered first because the second translator refers to it by that
// name.
void RegisterInstrumentTranslators() {
  const TPtr<TDocumentTranslator> oldName(new TDocumentTranslator());
  BuildOldInstrumentSteps(*oldName);
  RegisterDocumentTranslator(TString(u"Instrument"), oldName);
  const TPtr<TDocumentTranslator> translator(new TDocumentTranslator());
  BuildKorvaneInstrumentStepsUpTo13(*translator);
  BuildKorvaneInstrumentStepsFrom14(*translator);
  // Puts the two steps of "Instrument" ahead of the 32 built above, which gives the total of 34.
  // Without this the first step here would count as 0, and a document saved as version 14 would be
  // continued at the step marked 16.
  translator->ContinueTranslatorOf(TString(u"Instrument"));
  RegisterDocumentTranslator(TString(u"KorvaneInstrument"), translator);
}
