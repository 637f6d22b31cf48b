#pragma once

// TSampleEditorPrefs: the sample editor's settings: the formats of its two time rulers,
// snapping, the recorder dialog's place, whether sample edits are undoable, the "Render Slices
// to Phrase" options and whether rendering a sample's effects runs the track devices too, and,
// for the instance only (not saved), the draw tool, the onset detection and the last entries of
// the volume, silence and mix-paste dialogs. One per plug-in instance, kept in the product's
// preferences; none is undoable. GUI thread.
//
// After loading, a recorder position outside the nearest monitor's work area is forgotten.
//
// While they live they are the sample operations' preferences (model/sample_editing/
// SampleEditingPrefs.h) of their instance.

#include "base/globals/Singleton.h"
#include "base/values/Point.h"
#include "document/DocumentNode.h"
#include "document/ObservableEnum.h"
#include "document/ObservableValue.h"
#include "model/AudioTypes.h"
#include "model/sample_editing/SampleEditingPrefs.h"
#include "views/prefs/ViewsGlobalStorageSlots.h"

enum TSampleRulerFormat : int {
  kSampleRulerFormatEffect = 0,
  kSampleRulerFormatBeats = 1,
  kSampleRulerFormatSamples = 2,
  kSampleRulerFormatMinutes = 3,
};

enum TSampleSnapMode : int {
  kSampleSnapZeroCrossing = 0,
  kSampleSnapEffect = 1,
  kSampleSnapMarkers = 2,
  kSampleSnapBeats = 3,
  kSampleSnap8th = 4,
  kSampleSnap16th = 5,
  kSampleSnap32nd = 6,
  kSampleSnap64th = 7,
  kSampleSnap128th = 8,
};

enum TSampleInsertSilenceMode : int {
  kSampleInsertSilenceSeconds = 0,
  kSampleInsertSilenceSamples = 1,
};

template <>
struct TEnumValueNames<TSampleRulerFormat> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"0S Effect", "Beats", "Samples", "Minutes"};
    return kNames;
  }
};

template <>
struct TEnumValueNames<TSampleSnapMode> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"0 Crossing", "0S Effect", "Markers", "Beats", "8th",
                                             "16th",       "32nd",      "64th",    "128th"};
    return kNames;
  }
};

template <>
struct TEnumValueNames<TSampleInsertSilenceMode> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"Seconds", "Samples"};
    return kNames;
  }
};

class TSampleEditorPrefs : public TSingleton<TSampleEditorPrefs>, public TDocumentNode, public TSampleEditingPrefs {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotSampleEditorPrefs;
  using TSingleton<TSampleEditorPrefs>::CreateInstance;
  // The instance's own object (the sample operations' hook has an Instance of its own).
  using TSingleton<TSampleEditorPrefs>::Instance;

  TSampleEditorPrefs();
  ~TSampleEditorPrefs() override;

  void OnAfterLoading(bool succeeded) override;

  // ---- TSampleEditingPrefs
  bool UndoInSampleEditor() const override { return mUndoInSampleEditor.Value(); }
  TObservableBaseType<int>& OnsetDetectionSensitivity() override { return mOnsetDetectionSensitivity; }

  TObservableEnum<TSampleRulerFormat> mUpperRulerFormat{kSampleRulerFormatEffect};
  TObservableEnum<TSampleRulerFormat> mLowerRulerFormat{kSampleRulerFormatBeats};
  TObservableBaseType<bool> mSnappingEnabled{false};
  TObservableEnum<TSampleSnapMode> mSnapMode{kSampleSnapZeroCrossing};
  TObservableBaseType<TPointT<int>> mRecordDialogPosition{TPointT<int>(-1, -1)};
  TObservableBaseType<bool> mUndoInSampleEditor{true};
  TObservableBaseType<bool> mRenderSlicesUseInstrumentColumn{false};
  TObservableBaseType<int> mRenderSlicesLinesPerBeat{8};
  TObservableBaseType<int> mRenderSlicesDelayValueQuantum{1};
  TObservableBaseType<bool> mRenderSampleFxUseTrackDsps{true};
  // Not saved.
  TObservableBaseType<bool> mDrawToolEnabled{false};
  TObservableBaseType<bool> mShowOnsetDetectionGraph{false};
  TObservableBaseType<int> mOnsetDetectionSensitivity{50};
  TObservableBaseType<float> mAdjustSampleVolume{1.0f};
  TObservableEnum<TSampleInsertSilenceMode> mInsertSilenceMode{kSampleInsertSilenceSeconds};
  TObservableBaseType<float> mInsertSilenceSeconds{1.0f};
  TObservableBaseType<int> mInsertSilenceSamples{44100};
  TObservableEnum<TAudioTypes::TSampleMixMode> mMixPasteMode{TAudioTypes::kSampleMixModeAdd};
  TObservableBaseType<float> mMixPasteVolume{1.0f};
};
