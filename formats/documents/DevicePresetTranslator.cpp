// The upgrade steps of device preset documents ("FilterDevicePreset", 14 steps). Several
// repeat, for the preset's device, what the device chain steps do to the devices of a chain.

#include "document/DocumentTypeRegistry.h"
#include "document/xml/DocumentTranslator.h"
#include "formats/documents/DeviceUpgradeRules.h"
#include "formats/documents/DocumentFixups.h"
#include "formats/documents/DocumentTranslators.h"
#include "formats/documents/UpgradeValueConversions.h"

// A preset holds its device in a DeviceSlot element whose type attribute names the device, so the
// shared rules get paths with a type condition. The numbering is the preset's own: step 0 here
// does the work of step 4 of the chains, step 7 that of step 13 and step 13 that of step 21.
void RegisterDevicePresetTranslator() {
  const TPtr<TDocumentTranslator> translator(new TDocumentTranslator());
  TDocumentTranslator& t = *translator;
  t.AddTranslatorStep();  // 0
  t.ConvertNodeValue(TString(u"//DeviceSlot[@type='ChorusDevice']/Delay/Value"), &ChorusDelayToNormalized);
  t.CommitStep();

  AddEmptyTranslatorSteps(t, 2);  // 1, 2

  t.AddTranslatorStep();  // 3
  AddMidiMappingAndTrackerRules(t);
  t.CommitStep();

  // Placeholders that keep the later steps at their numbers.
  AddEmptyTranslatorSteps(t, 3);  // 4, 5, 6

  t.AddTranslatorStep();  // 7
  AddEqBandValueRules(t, TString(u"//DeviceSlot[@type='Eq5Device']"), TString(u"//DeviceSlot[@type='Eq10Device']"));
  t.CommitStep();

  t.AddTranslatorStep();  // 8
  AddLfoAdjustedEnvelopeRules(t, TString(u"//DeviceSlot[@type='LfoDevice']"));
  t.CommitStep();

  t.AddTranslatorStep();  // 9
  t.AddPostLoadFixup(&FixUpDevicePresetV9);
  t.CommitStep();

  AddEmptyTranslatorSteps(t, 1);  // 10

  t.AddTranslatorStep();  // 11
  AddEnvelopePlayModeRules(t, TString(u"//DeviceSlot[@type='LfoDevice']/CustomEnvelope/PlayMode"));
  t.CommitStep();

  AddEmptyTranslatorSteps(t, 1);  // 12

  t.AddTranslatorStep();  // 13
  // Two rules, because the device can be found in two forms: as the preset's own slot, known by
  // its type attribute, and as an element named after its type in a Devices list inside the
  // preset.
  t.AddNode(TString(u"//DeviceSlot[@type='RodudiDevice']/*/Mappings/Mapping"), TString(u"DestChainIndex"),
            TString(u"0"));
  t.AddNode(TString(u"//Devices/RodudiDevice/*/Mappings/Mapping"), TString(u"DestChainIndex"), TString(u"0"));
  t.CommitStep();

  RegisterDocumentTranslator(TString(u"FilterDevicePreset"), translator);
}
