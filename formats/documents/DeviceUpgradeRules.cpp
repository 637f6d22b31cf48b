#include "formats/documents/DeviceUpgradeRules.h"

#include "base/text/NumberFormatting.h"
#include "document/xml/DocumentTranslator.h"
#include "formats/documents/UpgradeValueConversions.h"

namespace {

TString UpgradePathWith(const TString& base, const char16_t* rest) {
  TString path = base;
  path += rest;
  return path;
}

void AddEqBandRulesFor(TDocumentTranslator& t, const TString& device, int bands) {
  for (int n = 0; n < bands; ++n) {
    for (const char16_t* band : {u"/Frequency", u"/BandWidth"}) {
      TString path = UpgradePathWith(device, band);
      path += IntToString(n);
      t.AddNode(path, TString(u"Value"), TString());
      t.CopyNodeValue(path, UpgradePathWith(path, u"/Value"));
    }
  }
}

// The modulation device kinds that the oldest files wrote as "Device" elements, in rule order.
constexpr const char16_t* kModulationDeviceKinds[] = {
    u"SampleAhdsrModulationDevice",         u"SampleAutoAmpModulationDevice",
    u"SampleCompatibilityModulationDevice", u"SampleEnvelopeModulationDevice",
    u"SampleFaderModulationDevice",         u"SampleKeyTrackingModulationDevice",
    u"SampleLfoModulationDevice",           u"SampleOperandModulationDevice",
    u"SampleVelocityTrackingModulationDevice",
};

// The mixer device's parameters and the set's old elements moved into them, in rule order.
constexpr const char16_t* kMixerParameters[][2] = {
    {u"Volume", u"VolumeInputValue"}, {u"Panning", u"PanningInputValue"},     {u"Pitch", u"PitchInputValue"},
    {u"Cutoff", u"CutoffInputValue"}, {u"Resonance", u"ResonanceInputValue"}, {u"Drive", u"FilterDrive"},
};

}  // namespace

void AddEmptyTranslatorSteps(TDocumentTranslator& translator, int count) {
  for (int i = 0; i < count; ++i) {
    translator.AddTranslatorStep();
    translator.CommitStep();
  }
}

void AddPluginIdentityRules(TDocumentTranslator& t, const TString& base) {
  t.AddNode(base, TString(u"PluginType"), TString());
  t.ChangeNodeValue(UpgradePathWith(base, u"/PluginType"), TString(u"VST"));
  t.DuplicateNode(UpgradePathWith(base, u"/PluginName"));
  t.RenameNode(UpgradePathWith(base, u"/PluginName[1]"), TString(u"PluginIdentifier"));
  // The first "PluginName" left is the copy.
  t.RenameNode(UpgradePathWith(base, u"/PluginName[1]"), TString(u"PluginDisplayName"));
  t.RemoveNode(UpgradePathWith(base, u"/PlugUniqueId"));
}

void AddMidiMappingAndTrackerRules(TDocumentTranslator& t) {
  t.RenameNode(TString(u"//VelocityDevice/VelocityScaling"), TString(u"DestScaling"));
  t.RenameNode(TString(u"//KeyTrackingDevice/KeyTrackingScaling"), TString(u"DestScaling"));
  t.ConvertNodeValue(TString(u"//MidiMapping/Mode"), &MidiModeToControllerMode);
  t.RenameNode(TString(u"//MidiMapping/Mode"), TString(u"ControllerMode"));
  t.RenameNode(TString(u"//MidiMapping/CCNumber"), TString(u"CCNumberOrNote"));
  t.DeleteAttribute(TString(u"//MidiMapping"), TString(u"type"));
  t.ChangeNodeValue(TString(u"//AudioPluginDevice[PluginType='LADSAP']/PluginType"), TString(u"LADSPA"));
}

void AddEqBandValueRules(TDocumentTranslator& t, const TString& eq5, const TString& eq10) {
  AddEqBandRulesFor(t, eq5, 5);
  AddEqBandRulesFor(t, eq10, 10);
}

void AddLfoAdjustedEnvelopeRules(TDocumentTranslator& t, const TString& lfo) {
  t.AddNode(lfo, TString(u"UseAdjustedEnvelopeLength"), TString());
  t.ChangeNodeValue(UpgradePathWith(lfo, u"/UseAdjustedEnvelopeLength"), TString(u"false"));
}

void AddEnvelopePlayModeRules(TDocumentTranslator& t, const TString& playMode) {
  t.ChangeNodeValue(UpgradePathWith(playMode, u"[.='Linear']"), TString(u"Lines"));
  t.ChangeNodeValue(UpgradePathWith(playMode, u"[.='Curve']"), TString(u"Curves"));
}

void AddModulationDeviceKindRules(TDocumentTranslator& t, const TString& devices) {
  for (const char16_t* kind : kModulationDeviceKinds) {
    TString path = UpgradePathWith(devices, u"[contains(@type, '");
    path += kind;
    path += u"')]";
    t.RenameNode(path, TString(kind));
  }
}

void AddFilterBankVersionRules(TDocumentTranslator& t, const TString& set) {
  t.ConvertNodeValue(UpgradePathWith(set, u"/UseOldFilters"), &UseOldFiltersToFilterBankVersion);
  t.RenameNode(UpgradePathWith(set, u"/UseOldFilters"), TString(u"FilterBankVersion"));
  t.AddNode(set, TString(u"FilterDrive"), TString(u"0.0"));
}

void AddModulationMixerRules(TDocumentTranslator& t, const TString& set) {
  const TString mixer = UpgradePathWith(set, u"/TEMP/SampleMixerModulationDevice");
  t.AddNode(set, TString(u"TEMP"), TString());
  t.AddNode(UpgradePathWith(set, u"/TEMP"), TString(u"SampleMixerModulationDevice"), TString());
  t.AddAttribute(mixer, TString(u"type"), TString(u"SampleMixerModulationDevice"));
  for (const auto& [parameter, oldElement] : kMixerParameters) {
    t.AddNode(mixer, TString(parameter), TString());
    TString target(u"TEMP/SampleMixerModulationDevice/");
    target += parameter;
    t.MoveNodeForEach(set, TString(oldElement), target);
    TString moved = UpgradePathWith(mixer, u"/");
    moved += parameter;
    moved += u"/";
    moved += oldElement;
    t.RenameNode(moved, TString(u"Value"));
  }
  t.MoveNodeForEach(set, TString(u"PitchModulationRange"), TString(u"TEMP/SampleMixerModulationDevice"));
  t.MoveNodeForEach(set, TString(u"Devices/*"), TString(u"TEMP"));
  t.RemoveNode(UpgradePathWith(set, u"/Devices"));
  t.RenameNode(UpgradePathWith(set, u"/TEMP"), TString(u"Devices"));
}

void AddModulationPlayModeRules(TDocumentTranslator& t, const TString& devices) {
  AddEnvelopePlayModeRules(t, UpgradePathWith(devices, u"//SampleCompatibilityModulationDevice/EnvelopeNodes/PlayMode"));
  AddEnvelopePlayModeRules(t, UpgradePathWith(devices, u"//SampleEnvelopeModulationDevice/Nodes/PlayMode"));
  AddEnvelopePlayModeRules(t, UpgradePathWith(devices, u"/SampleStepperModulationDevice/Nodes/PlayMode"));
}
