#pragma once

// Rule groups that the upgrade steps of device chains, device presets and instruments share:
// each appends its rules, in order, to the step under construction of the translator.

#include "base/text/String.h"

class TDocumentTranslator;

// Adds `count` steps without rules or fix-ups: each still counts as a version.
void AddEmptyTranslatorSteps(TDocumentTranslator& translator, int count);

// The plug-in device at `base` gets the type "VST" and its old "PluginName" as both
// "PluginIdentifier" and "PluginDisplayName"; its "PlugUniqueId" goes.
void AddPluginIdentityRules(TDocumentTranslator& translator, const TString& base);

// The tracking devices' scalings become "DestScaling", MIDI mappings get their controller mode
// and "CCNumberOrNote" and lose their "type", and "LADSAP" plug-ins become "LADSPA".
void AddMidiMappingAndTrackerRules(TDocumentTranslator& translator);

// The band values of the EQ devices at the two paths (5 and 10 bands) become parameters with
// a "Value" child holding the band's old text.
void AddEqBandValueRules(TDocumentTranslator& translator, const TString& eq5, const TString& eq10);

// The LFO devices at the path get "UseAdjustedEnvelopeLength" "false".
void AddLfoAdjustedEnvelopeRules(TDocumentTranslator& translator, const TString& lfo);

// The envelope play modes at the path: "Linear" becomes "Lines", "Curve" "Curves".
void AddEnvelopePlayModeRules(TDocumentTranslator& translator, const TString& playMode);
