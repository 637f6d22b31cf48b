#pragma once

// TKorvaneTrackDspsPrefs: what the user chose about native devices outside any song, one per
// plug-in instance, kept in the product's preferences: six envelope slots of the LFO device's
// editor, the favourite kinds and presets (TKorvaneTrackDevicePrefs, in the order they were
// added; the native device registry applies and edits them), and where the formula device's
// editor dialog was last placed (-1, -1: not yet). Every member is saved and none is undoable.
//
// Whatever a file holds, the envelope slots are six after loading: the first six kept, new
// empty ones added up to six. GUI thread.

#include "base/core/Ptr.h"
#include "base/globals/Singleton.h"
#include "base/values/Point.h"
#include "devices/DevicesGlobalStorageSlots.h"
#include "document/DocumentList.h"
#include "document/DocumentNode.h"
#include "document/ObservableValue.h"

class TEnvelope;
class TKorvaneTrackDevicePrefs;

class TKorvaneTrackDspsPrefs : public TSingleton<TKorvaneTrackDspsPrefs>, public TDocumentNode {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotKorvaneTrackDspsPrefs;
  static constexpr int kLfoEnvelopePresetCount = 6;
  using TSingleton<TKorvaneTrackDspsPrefs>::CreateInstance;

  TKorvaneTrackDspsPrefs();

  void OnAfterLoading(bool succeeded) override;

  TDocumentList<TEnvelope>& LfoDeviceEnvelopePresets() const { return *mpLfoDeviceEnvelopePresets; }
  TDocumentList<TKorvaneTrackDevicePrefs>& NativeDevicePrefs() const { return *mpNativeDevicePrefs; }

  TObservableBaseType<TPointT<int>> mFormulaEditorDialogPosition;
  TObservableBaseType<TPointT<int>> mFormulaEditorDialogSize;
  TObservableBaseType<bool> mFormulaEditorDialogMaximized{false};
  TObservableBaseType<int> mFormulaEditorFontSize{11};

private:
  void KeepSixLfoEnvelopePresets();

  TPtr<TDocumentList<TEnvelope>> mpLfoDeviceEnvelopePresets;
  TPtr<TDocumentList<TKorvaneTrackDevicePrefs>> mpNativeDevicePrefs;
};
