// The upgrade steps of device chain documents: "FilterDeviceContainer", the root name of the
// oldest files (steps 0 to 2, the last of which renames the root), and "KorvaneDeviceChain",
// which continues them with its own 19 steps, so that both names report 22.

#include "document/DocumentTypeRegistry.h"
#include "document/xml/DocumentTranslator.h"
#include "formats/documents/DeviceUpgradeRules.h"
#include "formats/documents/DocumentFixups.h"
#include "formats/documents/DocumentTranslators.h"
#include "formats/documents/UpgradeValueConversions.h"

namespace {

// The class words of the oldest device elements and the device types they became, in rule
// order.
constexpr const char16_t* kLegacyDeviceTypes[][2] = {
    {u"OldFilterDocument", u"Filter1Device"},
    {u"FilterDspDocument", u"Filter2Device"},
    {u"SequencerTrackDevice", u"SequencerTrackDevice"},
    {u"SequencerSendTrackDevice", u"SequencerSendTrackDevice"},
    {u"SequencerMasterTrackDevice", u"SequencerMasterTrackDevice"},
    {u"CompressorDocument", u"CompressorDevice"},
    {u"DCOffsetDocument", u"DcOffsetDevice"},
    {u"DelayDocument", u"DelayDevice"},
    {u"DistortionDocument", u"DistortionDevice"},
    {u"Eq5Document", u"Eq5Device"},
    {u"Eq10Document", u"Eq10Device"},
    {u"FlangerDocument", u"FlangerDevice"},
    {u"GainerDocument", u"GainerDevice"},
    {u"GateDocument", u"GateDevice"},
    {u"LoFiDocument", u"LofiDevice"},
    {u"MixerEQDocument", u"MixerEqDevice"},
    {u"Reverb2Document", u"Reverb2Device"},
    {u"PhaserDocument", u"PhaserDevice"},
    {u"ReverbDocument", u"ReverbDevice"},
    {u"ShaperDocument", u"ShaperDevice"},
    {u"StereoExpanderDocument", u"StereoExpanderDevice"},
    {u"LineInDevice", u"LineInDevice"},
    {u"SequencerTrackSendDevice", u"SendDevice"},
    {u"LfoDocument", u"LfoDevice"},
    {u"MidiCCDocument", u"MidiCCDevice"},
    {u"VstiAutomationDocument", u"VstiAutomationDevice"},
    {u"VstDeviceDocument", u"VstDevice"},
};

// The track mixers' old element names and their device types, in rule order.
constexpr const char16_t* kTrackMixerTypes[][2] = {
    {u"SequencerTrackDevice", u"TrackMixerDevice"},
    {u"SequencerSendTrackDevice", u"SendTrackMixerDevice"},
    {u"SequencerGroupTrackDevice", u"GroupTrackMixerDevice"},
    {u"SequencerMasterTrackDevice", u"MasterTrackMixerDevice"},
};

// Joins up to three pieces into one path, so that the rule loops can put a table's word into the
// middle of an expression.
TString ChainPath(const char16_t* first, const char16_t* second = u"", const char16_t* third = u"") {
  TString path(first);
  path += second;
  path += third;
  return path;
}

// Steps run from AddTranslatorStep to CommitStep, and the rules inside build on each other: a path
// has to use the name an element has at that point, after the renames above it.
void BuildFilterDeviceContainerSteps(TDocumentTranslator& t) {
  t.AddTranslatorStep();  // 0
  t.RenameNode(TString(u"//Devices/Device/*/VisualizationMode"), TString(u"Visualization"));
  // The flag changes its sense along with its name, as a bypassed device is one that is not
  // active. The value is converted first because this path still uses the old name.
  t.ConvertNodeValue(TString(u"//Devices/Device/IsBypassed"), &InvertBoolText);
  t.RenameNode(TString(u"//Devices/Device/IsBypassed"), TString(u"IsActive"));
  t.CommitStep();

  t.AddTranslatorStep();  // 1
  // An element matches while it is still called Device and its type attribute contains the old
  // word. Once renamed it no longer fits the later rules, so the first matching row of the table
  // decides. A type containing "DelayDocument", for example, makes the element a DelayDevice.
  for (const auto& [oldWord, type] : kLegacyDeviceTypes) {
    t.RenameNode(ChainPath(u"//FilterDeviceContainer/Devices/Device[contains(@type, '", oldWord, u"')]"),
                 TString(type));
    // Addresses the elements by their new name, so it has to follow the rename.
    t.ChangeAttributeValue(ChainPath(u"//FilterDeviceContainer/Devices/", type), TString(u"type"), TString(type));
  }
  t.RemoveNode(TString(u"//FilterDeviceContainer/Devices/VstDevice/NumberOfParameters"));
  t.AddNode(TString(u"//FilterDeviceContainer/Devices/VstDevice"), TString(u"Parameters"), TString());
  // Gathers the numbered or otherwise suffixed parameter elements under the new Parameters node: a
  // child called Parameter7 would end up as Parameters/Parameter after the next rule. The
  // exclusions keep the chunk and the value list where they are and stop the new container from
  // being selected for a move into itself.
  t.MoveNodeForEach(TString(u"//FilterDeviceContainer/Devices/VstDevice"),
                    TString(u"*[starts-with(name(), 'Parameter') and not(name() = 'ParameterChunk') and "
                            u"not(name() = 'Parameters') and not(name() = 'ParameterValues')]"),
                    TString(u"Parameters"));
  t.RenameNode(TString(u"//FilterDeviceContainer/Devices/VstDevice/Parameters/*"), TString(u"Parameter"));
  t.ConvertNodeValue(TString(u"//FilterDeviceContainer/Devices/VstDevice/UseParameterByteBag"),
                     &ByteBagFlagToChunkType);
  // Has to stay behind the move above: the new name starts with "Parameter" and is not among the
  // exclusions, so an earlier rename would sweep this node into Parameters too. The conversion
  // comes before it because its path needs the old name.
  t.RenameNode(TString(u"//FilterDeviceContainer/Devices/VstDevice/UseParameterByteBag"),
               TString(u"ParameterChunkType"));
  t.CommitStep();

  t.AddTranslatorStep();  // 2
  // Comes last because the rules of step 1 look for their elements below the old root name.
  t.RenameNode(TString(u"//FilterDeviceContainer"), TString(u"KorvaneDeviceChain"));
  t.CommitStep();
}

// The numbers go on from the three steps of the older root name, so these 19 steps are 3 to 21.
void BuildKorvaneDeviceChainSteps(TDocumentTranslator& t) {
  t.AddTranslatorStep();  // 3
  // Here the attribute is set before the rename, so the path uses the old element name; step 1
  // does it the other way round and uses the new one.
  t.ChangeAttributeValue(TString(u"//VstDevice"), TString(u"type"), TString(u"AudioPluginDevice"));
  t.RenameNode(TString(u"//VstDevice"), TString(u"AudioPluginDevice"));
  t.ConvertNodeValue(TString(u"//ParameterChunkType"), &VstChunkToChunk);
  t.ChangeAttributeValue(TString(u"//VstiAutomationDevice"), TString(u"type"), TString(u"InstrumentAutomationDevice"));
  t.RenameNode(TString(u"//VstiAutomationDevice"), TString(u"InstrumentAutomationDevice"));
  t.CommitStep();

  t.AddTranslatorStep();  // 4
  t.ConvertNodeValue(TString(u"//Devices/ChorusDevice/Delay/Value"), &ChorusDelayToNormalized);
  t.CommitStep();

  t.AddTranslatorStep();  // 5
  // A plugin's identity is stored in three places: in the device itself and in the device slots of
  // its two run-time presets. All of them get the same rules.
  for (const char16_t* base : {u"//AudioPluginDevice", u"//AudioPluginDevice/RunTimePresetA/DeviceSlot",
                               u"//AudioPluginDevice/RunTimePresetB/DeviceSlot"}) {
    AddPluginIdentityRules(t, TString(base));
  }
  t.CommitStep();

  // Steps without rules still count. Dropping one would shift the number of each step behind it
  // and the total that both root names report.
  AddEmptyTranslatorSteps(t, 2);  // 6, 7

  t.AddTranslatorStep();  // 8
  AddMidiMappingAndTrackerRules(t);
  t.AddPostLoadFixup(&FixUpDeviceChainV8);
  t.CommitStep();

  t.AddTranslatorStep();  // 9
  t.AddPostLoadFixup(&FixUpDeviceChainV9);
  t.CommitStep();

  AddEmptyTranslatorSteps(t, 1);  // 10

  t.AddTranslatorStep();  // 11
  t.ConvertNodeValue(TString(u"//Devices/CombDevice/Frequency/Value"), &CombFrequencyToNormalized);
  t.CommitStep();

  AddEmptyTranslatorSteps(t, 1);  // 12

  t.AddTranslatorStep();  // 13
  // The shared rules take the device's path as an argument, because a chain names its device
  // elements by type while a preset tells them apart by an attribute.
  AddEqBandValueRules(t, TString(u"//Devices/Eq5Device"), TString(u"//Devices/Eq10Device"));
  t.CommitStep();

  t.AddTranslatorStep();  // 14
  AddLfoAdjustedEnvelopeRules(t, TString(u"//Devices/LfoDevice"));
  t.CommitStep();

  t.AddTranslatorStep();  // 15
  t.AddPostLoadFixup(&FixUpDeviceChainV15);
  t.CommitStep();

  t.AddTranslatorStep();  // 16
  // Step 1 left the track devices of the oldest files under their Sequencer names, so those files
  // meet this rename as well: SequencerTrackDevice becomes TrackMixerDevice, in the element name
  // and in the type attribute.
  for (const auto& [oldName, type] : kTrackMixerTypes) {
    t.RenameNode(ChainPath(u"//Devices/", oldName), TString(type));
    t.ChangeAttributeValue(ChainPath(u"//Devices/", type), TString(u"type"), TString(type));
  }
  t.CommitStep();

  t.AddTranslatorStep();  // 17
  // Turns the plain IsActive flag into a parameter node with a Value child, so the text of
  // IsActive ends up in IsActive/Value. The wrapper needs a temporary name, as it would otherwise
  // share the name of the flag it is to take in.
  t.AddNode(TString(u"//Devices/*"), TString(u"IsActiveParameter"), TString());
  t.MoveNodeForEach(TString(u"//Devices/*"), TString(u"IsActive"), TString(u"IsActiveParameter"));
  // The inner node is renamed before the wrapper, because this path leads through the wrapper's
  // temporary name.
  t.RenameNode(TString(u"//Devices/*/IsActiveParameter/IsActive"), TString(u"Value"));
  t.RenameNode(TString(u"//Devices/*/IsActiveParameter"), TString(u"IsActive"));
  // The path IsActive/Value exists only after both renames, so the text is converted last.
  t.ConvertNodeValue(TString(u"//Devices/*/IsActive/Value"), &BoolTextToParameterValue);
  t.AddPostLoadFixup(&FixUpDeviceChainV17);
  t.CommitStep();

  AddEmptyTranslatorSteps(t, 1);  // 18

  t.AddTranslatorStep();  // 19
  AddEnvelopePlayModeRules(t, TString(u"//Devices/LfoDevice/CustomEnvelope/PlayMode"));
  t.CommitStep();

  AddEmptyTranslatorSteps(t, 1);  // 20

  t.AddTranslatorStep();  // 21
  // The double slash in front of RodudiDevice finds the device at any depth below Devices, so
  // devices nested in other devices are reached too. The star stands for one element of any name
  // above Mappings.
  t.AddNode(TString(u"//Devices//RodudiDevice/*/Mappings/Mapping"), TString(u"DestChainIndex"), TString(u"0"));
  t.CommitStep();
}

}  // namespace

// A file with the oldest root passes steps 0 to 2, carries the new root name from then on and goes
// through steps 3 to 21. The older translator is registered first, and the newer one then refers
// to it by that root name.
void RegisterDeviceChainTranslators() {
  const TPtr<TDocumentTranslator> oldName(new TDocumentTranslator());
  BuildFilterDeviceContainerSteps(*oldName);
  RegisterDocumentTranslator(TString(u"FilterDeviceContainer"), oldName);
  const TPtr<TDocumentTranslator> translator(new TDocumentTranslator());
  BuildKorvaneDeviceChainSteps(*translator);
  translator->ContinueTranslatorOf(TString(u"FilterDeviceContainer"));
  RegisterDocumentTranslator(TString(u"KorvaneDeviceChain"), translator);
}
