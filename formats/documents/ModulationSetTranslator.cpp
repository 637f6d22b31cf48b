// The upgrade steps of modulation set documents ("SampleModulationSet", 5 steps). The sets
// inside instruments are upgraded by the instrument steps instead, with the same rule groups.

#include "document/DocumentTypeRegistry.h"
#include "document/xml/DocumentTranslator.h"
#include "formats/documents/DeviceUpgradeRules.h"
#include "formats/documents/DocumentTranslators.h"

void RegisterModulationSetTranslator() {
  const TPtr<TDocumentTranslator> translator(new TDocumentTranslator());
  TDocumentTranslator& t = *translator;
  t.AddTranslatorStep();  // 0
  AddModulationDeviceKindRules(t, TString(u"//Devices/Device"));
  t.CommitStep();

  t.AddTranslatorStep();  // 1
  AddFilterBankVersionRules(t, TString(u"/SampleModulationSet"));
  t.CommitStep();

  t.AddTranslatorStep();  // 2: the mixing inputs move into a mixer device placed first
  AddModulationMixerRules(t, TString(u"/SampleModulationSet"));
  t.CommitStep();

  AddEmptyTranslatorSteps(t, 1);  // 3

  t.AddTranslatorStep();  // 4
  AddModulationPlayModeRules(t, TString(u"//Devices"));
  t.CommitStep();

  RegisterDocumentTranslator(TString(u"SampleModulationSet"), translator);
}
