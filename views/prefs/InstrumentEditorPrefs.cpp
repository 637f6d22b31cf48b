/*
 * Registers the instrument editor's settings as saved members of a document node and keeps the
 * envelope presets at a fixed shape. The constructor makes the child nodes, registers them among
 * the plain values under comment headings and fills the preset lists. Loading may replace the
 * lists with others of different length, so the same repair runs again after each load.
 */
#include "views/prefs/InstrumentEditorPrefs.h"

#include "base/threads/ThreadManager.h"
#include "model/devices/Envelope.h"
#include "views/prefs/MidiMonitorPrefs.h"
#include "views/prefs/PreferenceMembers.h"

// The child nodes are created in the initialiser list because AddNodeMember below needs existing
// objects. Each heading is added just before the members it describes, so a new member belongs
// under its own heading.
TInstrumentEditorPrefs::TInstrumentEditorPrefs()
    : mpInstrumentEnvelopePresets(new TDocumentList<TDocumentList<TEnvelope>>()),
      mpMidiInFilters(new TMidiMonitorPrefs()),
      mpMidiOutFilters(new TMidiMonitorPrefs()) {
  AddXmlComment(TString(u"Instrument Box"));
  LUMBO_SAVED_PREF(mInstrumentBoxSlotSize);
  LUMBO_SAVED_PREF(mInstrumentBoxShowLogo);
  AddXmlComment(TString(u"Instrument & Sample Properties"));
  LUMBO_SAVED_PREF(mAutoSelectPlayedSample);
  LUMBO_SAVED_PREF(mInstrumentPropertiesExpanded);
  LUMBO_SAVED_PREF(mInstrumentPropertiesShowVolumeAndTranspose);
  LUMBO_SAVED_PREF(mInstrumentPropertiesShowTriggerOptions);
  LUMBO_SAVED_PREF(mInstrumentPropertiesShowScaleOptions);
  LUMBO_SAVED_PREF(mInstrumentPropertiesShowPluginChooser);
  LUMBO_SAVED_PREF(mInstrumentPropertiesShowPluginProgramChooser);
  LUMBO_SAVED_PREF(mInstrumentPropertiesShowMidiChooser);
  LUMBO_SAVED_PREF(mInstrumentPropertiesShowMidiProgramChooser);
  LUMBO_SAVED_PREF(mInstrumentPropertiesShowMacros);
  LUMBO_SAVED_PREF(mInstrumentPropertiesShowPhrases);
  LUMBO_SAVED_PREF(mSamplePropertiesExpanded);
  AddXmlComment(TString(u"Macro Mapping"));
  LUMBO_SAVED_PREF(mMacroMappingDialogMaximized);
  LUMBO_SAVED_PREF(mMacroMappingDialogPosition);
  LUMBO_SAVED_PREF(mMacroMappingDialogSize);
  AddXmlComment(TString(u"Phrase Script Editor"));
  LUMBO_SAVED_PREF(mPhraseScriptEditorFontSize);
  LUMBO_SAVED_PREF(mPhraseScriptEditorAutoCommit);
  LUMBO_SAVED_PREF(mPhraseScriptEditorPreviewLinesPerBeat);
  LUMBO_SAVED_PREF(mPhraseScriptEditorPreviewEventCount);
  LUMBO_SAVED_PREF(mPhraseScriptRenderIntoNewPhrase);
  AddXmlComment(TString(u"Midi Routing"));
  LUMBO_SAVED_PREF(mMidiInputRoutingDialogPosition);
  AddXmlComment(TString(u"Envelopes"));
  AddNodeMember(mpInstrumentEnvelopePresets.Get(), LUMBO_MEMBER_ELEMENT_NAME(mpInstrumentEnvelopePresets),
                kXmlReadWrite);
  LUMBO_SAVED_PREF(mModulationEnvelopeSnapXEnabled);
  LUMBO_SAVED_PREF(mModulationEnvelopeSnapXMode);
  LUMBO_SAVED_PREF(mModulationEnvelopeSnapYEnabled);
  LUMBO_SAVED_PREF(mModulationEnvelopeSnapYDivisions);
  AddXmlComment(TString(u"MIDI Monitor"));
  AddNodeMember(mpMidiInFilters.Get(), LUMBO_MEMBER_ELEMENT_NAME(mpMidiInFilters), kXmlReadWrite);
  AddNodeMember(mpMidiOutFilters.Get(), LUMBO_MEMBER_ELEMENT_NAME(mpMidiOutFilters), kXmlReadWrite);
  InitTypeName();
  // Fills a fresh object with 2 lists of 6 default envelopes, 12 in all, so the presets can be
  // indexed even if nothing is ever loaded.
  NormaliseEnvelopePresets();
}

// Runs whatever the outcome of the read: a file that failed part-way is repaired as well.
void TInstrumentEditorPrefs::OnAfterLoading(bool succeeded) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The base class finishes its own work first; the repair then sees the lists as loading left
  // them.
  TDocumentNode::OnAfterLoading(succeeded);
  NormaliseEnvelopePresets();
}

// Trims or fills at the end, so entries at the front keep their index. Lists of 4, 6 and 8
// envelopes become two: the third is dropped, the first gains two defaults and the second is
// unchanged. Lists already at the right size are left alone.
void TInstrumentEditorPrefs::NormaliseEnvelopePresets() {
  TDocumentList<TDocumentList<TEnvelope>>& lists = *mpInstrumentEnvelopePresets;
  while (lists.Count() > kEnvelopePresetListCount) {
    lists.RemoveAt(lists.Count() - 1);
  }
  while (lists.Count() < kEnvelopePresetListCount) {
    lists.AppendNode(TPtr<TDocumentList<TEnvelope>>(new TDocumentList<TEnvelope>()).Get());
  }
  // Runs after the outer list has its final length, so lists appended above are filled here as
  // well.
  for (int i = 0; i < kEnvelopePresetListCount; ++i) {
    TDocumentList<TEnvelope>& presets = *lists.At(i);
    while (presets.Count() > kEnvelopePresetsPerList) {
      presets.RemoveAt(presets.Count() - 1);
    }
    while (presets.Count() < kEnvelopePresetsPerList) {
      presets.AppendNode(TPtr<TEnvelope>(new TEnvelope()).Get());
    }
  }
}
