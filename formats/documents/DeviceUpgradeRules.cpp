/*
 * Appends groups of XML rewrite rules to the step a translator is building. Callers pass the
 * device paths, and the groups extend them with child names or predicates. A rule's path names
 * nodes as the rules before it leave them, so reordering within a group can make a later path miss
 * its node.
 */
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

// Bands count from 0: with 5 bands the paths end in Frequency0 and BandWidth0 up to Frequency4 and
// BandWidth4.
void AddEqBandRulesFor(TDocumentTranslator& t, const TString& device, int bands) {
  for (int n = 0; n < bands; ++n) {
    for (const char16_t* band : {u"/Frequency", u"/BandWidth"}) {
      TString path = UpgradePathWith(device, band);
      path += IntToString(n);
      // The empty child comes first, because the copy on the next line writes the band's text into
      // it.
      t.AddNode(path, TString(u"Value"), TString());
      t.CopyNodeValue(path, UpgradePathWith(path, u"/Value"));
    }
  }
}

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
  // Two "PluginName" siblings exist here. Renaming the first takes it out of the count, so the
  // same [1] path then matches the other; without the index a path would match both.
  t.RenameNode(UpgradePathWith(base, u"/PluginName[1]"), TString(u"PluginIdentifier"));
  // The first "PluginName" left is the copy.
  t.RenameNode(UpgradePathWith(base, u"/PluginName[1]"), TString(u"PluginDisplayName"));
  t.RemoveNode(UpgradePathWith(base, u"/PlugUniqueId"));
}

void AddMidiMappingAndTrackerRules(TDocumentTranslator& t) {
  t.RenameNode(TString(u"//VelocityDevice/VelocityScaling"), TString(u"DestScaling"));
  t.RenameNode(TString(u"//KeyTrackingDevice/KeyTrackingScaling"), TString(u"DestScaling"));
  // Must precede the rename, since this path finds the node by its old name.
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
  // The predicate compares the node's own text, so other play modes stay as they are.
  t.ChangeNodeValue(UpgradePathWith(playMode, u"[.='Linear']"), TString(u"Lines"));
  t.ChangeNodeValue(UpgradePathWith(playMode, u"[.='Curve']"), TString(u"Curves"));
}
