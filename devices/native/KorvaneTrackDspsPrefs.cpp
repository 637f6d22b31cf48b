/*
 * Builds the native device preferences as a document node whose members are registered for saving
 * in the constructor, then brings the envelope list to its fixed length. Loading can change that
 * list, so the same repair runs again once a load has ended.
 */
#include "devices/native/KorvaneTrackDspsPrefs.h"

#include "devices/native/KorvaneTrackDevicePrefs.h"
#include "document/NamingRules.h"
#include "model/devices/Envelope.h"

TKorvaneTrackDspsPrefs::TKorvaneTrackDspsPrefs()
    : mFormulaEditorDialogPosition(TPointT<int>(-1, -1)),
      mFormulaEditorDialogSize(TPointT<int>(-1, -1)),
      mpLfoDeviceEnvelopePresets(new TDocumentList<TEnvelope>()),
      mpNativeDevicePrefs(new TDocumentList<TKorvaneTrackDevicePrefs>()) {
  AddXmlComment(TString(u"LFO Device Envelope Presets"));
  AddNodeMember(mpLfoDeviceEnvelopePresets.Get(), LUMBO_MEMBER_ELEMENT_NAME(mpLfoDeviceEnvelopePresets),
                kXmlReadWrite);
  AddXmlComment(TString(u"Native Device Preferences"));
  AddNodeMember(mpNativeDevicePrefs.Get(), LUMBO_MEMBER_ELEMENT_NAME(mpNativeDevicePrefs), kXmlReadWrite);
  AddXmlComment(TString(u"Formula Editor"));
  AddObservableMember(mFormulaEditorDialogPosition, LUMBO_MEMBER_ELEMENT_NAME(mFormulaEditorDialogPosition),
                      kXmlReadWrite);
  AddObservableMember(mFormulaEditorDialogSize, LUMBO_MEMBER_ELEMENT_NAME(mFormulaEditorDialogSize), kXmlReadWrite);
  AddObservableMember(mFormulaEditorDialogMaximized, LUMBO_MEMBER_ELEMENT_NAME(mFormulaEditorDialogMaximized),
                      kXmlReadWrite);
  AddObservableMember(mFormulaEditorFontSize, LUMBO_MEMBER_ELEMENT_NAME(mFormulaEditorFontSize), kXmlReadWrite);
  InitTypeName();
  // A new object has six slots before any file is read.
  KeepSixLfoEnvelopePresets();
}

void TKorvaneTrackDspsPrefs::OnAfterLoading(bool succeeded) {
  TDocumentNode::OnAfterLoading(succeeded);
  // Runs whatever succeeded says, so a failed or partial load also ends with six slots.
  KeepSixLfoEnvelopePresets();
}

void TKorvaneTrackDspsPrefs::KeepSixLfoEnvelopePresets() {
  TDocumentList<TEnvelope>& presets = *mpLfoDeviceEnvelopePresets;
  // Removing from the end keeps the indices of the slots that stay: eight entries lose index 7,
  // then 6. Two entries skip this loop and gain four below.
  while (presets.Count() > kLfoEnvelopePresetCount) {
    presets.RemoveAt(presets.Count() - 1);
  }
  while (presets.Count() < kLfoEnvelopePresetCount) {
    presets.AppendNode(new TEnvelope());
  }
}
