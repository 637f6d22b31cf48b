// The upgrade steps of modulation set documents ("SampleModulationSet", 5 steps). The sets
// inside instruments are upgraded by the instrument steps instead.

#include "document/DocumentTypeRegistry.h"
#include "document/xml/DocumentTranslator.h"
#include "formats/documents/DeviceUpgradeRules.h"
#include "formats/documents/DocumentTranslators.h"
#include "formats/documents/UpgradeValueConversions.h"

namespace {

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

// Joins the parts as they are and adds no separator, so callers pass slashes and quotes
// themselves. For the LFO kind the result is //Devices/Device[contains(@type,
// 'SampleLfoModulationDevice')].
TString SetPath(const char16_t* first, const char16_t* second = u"", const char16_t* third = u"",
                const char16_t* fourth = u"") {
  TString path(first);
  path += second;
  path += third;
  path += fourth;
  return path;
}

}  // namespace

// Each step works on the element names that the steps before it leave behind, so their order is
// fixed.
void RegisterModulationSetTranslator() {
  const TPtr<TDocumentTranslator> translator(new TDocumentTranslator());
  TDocumentTranslator& t = *translator;
  t.AddTranslatorStep();  // 0
  for (const char16_t* kind : kModulationDeviceKinds) {
    t.RenameNode(SetPath(u"//Devices/Device[contains(@type, '", kind, u"')]"), TString(kind));
  }
  t.CommitStep();

  t.AddTranslatorStep();  // 1
  // The value is converted while the element still has its old name; after the rename this path
  // would match nothing.
  t.ConvertNodeValue(TString(u"/SampleModulationSet/UseOldFilters"), &UseOldFiltersToFilterBankVersion);
  t.RenameNode(TString(u"/SampleModulationSet/UseOldFilters"), TString(u"FilterBankVersion"));
  // Step 2 moves this element into the mixer as its Drive parameter.
  t.AddNode(TString(u"/SampleModulationSet"), TString(u"FilterDrive"), TString(u"0.0"));
  t.CommitStep();

  t.AddTranslatorStep();  // 2: the mixing inputs move into a mixer device placed first
  const TString mixer(u"/SampleModulationSet/TEMP/SampleMixerModulationDevice");
  // TEMP collects the new device list beside the old Devices element, so that the mixer can go in
  // before the existing devices.
  t.AddNode(TString(u"/SampleModulationSet"), TString(u"TEMP"), TString());
  t.AddNode(TString(u"/SampleModulationSet/TEMP"), TString(u"SampleMixerModulationDevice"), TString());
  t.AddAttribute(mixer, TString(u"type"), TString(u"SampleMixerModulationDevice"));
  for (const auto& [parameter, oldElement] : kMixerParameters) {
    t.AddNode(mixer, TString(parameter), TString());
    // The old element moves below its parameter and then becomes its Value: VolumeInputValue ends
    // up as SampleMixerModulationDevice/Volume/Value.
    t.MoveNodeForEach(TString(u"/SampleModulationSet"), TString(oldElement),
                      SetPath(u"TEMP/SampleMixerModulationDevice/", parameter));
    t.RenameNode(SetPath(u"/SampleModulationSet/TEMP/SampleMixerModulationDevice/", parameter, u"/", oldElement),
                 TString(u"Value"));
  }
  t.MoveNodeForEach(TString(u"/SampleModulationSet"), TString(u"PitchModulationRange"),
                    TString(u"TEMP/SampleMixerModulationDevice"));
  // The old devices follow the mixer into TEMP. Only then can the old Devices element be removed
  // without losing them, which in turn frees its name for TEMP.
  t.MoveNodeForEach(TString(u"/SampleModulationSet"), TString(u"Devices/*"), TString(u"TEMP"));
  t.RemoveNode(TString(u"/SampleModulationSet/Devices"));
  t.RenameNode(TString(u"/SampleModulationSet/TEMP"), TString(u"Devices"));
  t.CommitStep();

  // Holds the place of number 3, so that the next step is number 4.
  AddEmptyTranslatorSteps(t, 1);  // 3

  t.AddTranslatorStep();  // 4
  // The first two paths find their device at any depth below Devices, the third only as a direct
  // child.
  AddEnvelopePlayModeRules(t, TString(u"//Devices//SampleCompatibilityModulationDevice/EnvelopeNodes/PlayMode"));
  AddEnvelopePlayModeRules(t, TString(u"//Devices//SampleEnvelopeModulationDevice/Nodes/PlayMode"));
  AddEnvelopePlayModeRules(t, TString(u"//Devices/SampleStepperModulationDevice/Nodes/PlayMode"));
  t.CommitStep();

  RegisterDocumentTranslator(TString(u"SampleModulationSet"), translator);
}
