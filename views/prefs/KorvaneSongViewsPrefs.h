#pragma once

// TKorvaneSongViewsPrefs: the preference document of the song-level views: list widths, dialog
// placements, autosave and autoplay, scopes, meters and spectrum, the song timer, file import
// and export options (the saved defaults of the file handler's working import options), user
// shuffle templates, track envelope presets and a few mixer, macro and scale settings. One per
// plug-in instance, kept in the product's preferences; every member but the macro learn mode
// is saved, none is undoable. GUI thread.
//
// After loading, the document is normalised: a backup folder that no longer exists is cleared,
// a dialog position outside the nearest monitor's work area is forgotten, and the envelope
// presets and the shuffle templates are brought back to their fixed sizes (8 envelopes; 10
// templates of 4 values, template i holding i * 10 where values are missing).

#include "base/core/Ptr.h"
#include "base/files/Directory.h"
#include "base/globals/Singleton.h"
#include "base/values/Point.h"
#include "document/DocumentList.h"
#include "document/DocumentNode.h"
#include "document/ObservableEnum.h"
#include "document/ObservableList.h"
#include "document/ObservableValue.h"
#include "model/AudioTypes.h"
#include "views/prefs/ViewsGlobalStorageSlots.h"

#include <memory>

class TDeviceChainImportPrefs;
class TEnvelope;
class TMidiImportPrefs;
class TRawSampleImportPrefs;
class TSongViewsEditorFrame;
class TWavImportPrefs;

// The time snapping of the track envelope view.
enum TEnvelopeTimeSnapMode : int {
  kEnvelopeTimeSnapGrid = 0,
  kEnvelopeTimeSnapLines = 1,
  kEnvelopeTimeSnapBeats = 2,
};

template <>
struct TEnumValueNames<TEnvelopeTimeSnapMode> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"Grid", "Lines", "Beats"};
    return kNames;
  }
};

class TKorvaneSongViewsPrefs : public TSingleton<TKorvaneSongViewsPrefs>, public TDocumentNode {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotKorvaneSongViewsPrefs;
  using TSingleton<TKorvaneSongViewsPrefs>::CreateInstance;

  static constexpr int kTrackEnvelopePresetCount = 8;
  static constexpr int kUserShuffleCount = 10;
  static constexpr int kUserShuffleValueCount = 4;

  // How songs and instruments store their sample data.
  enum TSampleExportMode : int {
    kSampleExportWav = 0,
    kSampleExportWavGzipped = 1,
    kSampleExportFlac = 2,
  };

  TKorvaneSongViewsPrefs();

  void OnAfterLoading(bool succeeded) override;

  TWavImportPrefs& WavImportPrefs() const { return *mpWavImportPrefs; }
  TRawSampleImportPrefs& RawImportPrefs() const { return *mpRawImportPrefs; }
  TDeviceChainImportPrefs& DeviceChainImportPrefs() const { return *mpDeviceChainImportPrefs; }
  TMidiImportPrefs& MidiImportPrefs() const { return *mpMidiImportPrefs; }
  // The document files' own editor frame, which a frame of the GUI takes over for its life.
  TSongViewsEditorFrame* EditorFrame() const { return mpEditorFrame.get(); }
  TDocumentList<TEnvelope>& TrackEnvelopePresets() const { return *mpTrackEnvelopePresets; }

  // "GUI"
  TObservableBaseType<int> mDspDeviceListWidth{200};
  TObservableBaseType<int> mAutomationListWidth{200};
  TObservableBaseType<int> mModulationListWidth{150};
  TObservableBaseType<int> mSampleEffectsListWidth{200};
  // "Dialogs"
  TObservableBaseType<TPointT<int>> mMidiMappingDialogPosition{TPointT<int>(-1, -1)};
  TObservableBaseType<bool> mSubChainMacroMappingDialogMaximized{false};
  TObservableBaseType<TPointT<int>> mSubChainMacroMappingDialogPosition{TPointT<int>(-1, -1)};
  TObservableBaseType<TPointT<int>> mSubChainMacroMappingDialogSize{TPointT<int>(-1, -1)};
  // "Autosave/Autoplay"
  TObservableBaseType<bool> mAutosaveBackups{false};
  TObservableBaseType<bool> mSaveBackupsWhilePlaying{true};
  TObservableBaseType<int> mAutosaveBackupInterval{10};
  TObservableBaseType<int> mAutosaveKeepNoOfBackups{2};
  TObservableBaseType<TDirectory> mAutoBackupPath;
  TObservableBaseType<bool> mAutoPlaySongsAfterLoading{false};
  // "Scopes/Meters"
  TObservableEnum<TAudioTypes::TMeterMode> mMasterMeterMode{TAudioTypes::kMeterModeMinus48Db};
  TObservableBaseType<bool> mShowTrackNamesInScopes{true};
  TObservableBaseType<int> mMasterScopeWidthInSamples{1024};
  TObservableBaseType<bool> mMasterScopeSnapToZero{true};
  TObservableBaseType<int> mTrackScopeWidthInSamples{512};
  TObservableBaseType<bool> mTrackScopeSnapToZero{true};
  TObservableBaseType<bool> mShowTrackColorsInScopes{false};
  // "Spectrum"
  TObservableBaseType<int> mSpectrumWindowSize{2048};
  TObservableEnum<TAudioTypes::TSpectrumMode> mSpectrumMode{TAudioTypes::kSpectrumModeFilledCurve};
  TObservableEnum<TAudioTypes::TSpectrumScale> mSpectrumScale{TAudioTypes::kSpectrumScaleLogarithmic};
  TObservableEnum<TAudioTypes::TSpectrumSumming> mSpectrumSumming{TAudioTypes::kSpectrumSummingCombined};
  TObservableEnum<TAudioTypes::TSpectrogramPalette> mSpectrogramPalette{TAudioTypes::kSpectrogramPaletteDefault};
  TObservableBaseType<float> mSpectrumPeakReleaseSeconds{0.5f};
  TObservableBaseType<int> mSpectrogramScrollingPixels{2};
  TObservableBaseType<float> mSpectrumSlopeDb{0.0f};
  TObservableBaseType<bool> mShowSpectrumScopesView{false};
  TObservableBaseType<bool> mShowSpectrumPhaseView{true};
  // "Songtimer"
  TObservableBaseType<bool> mShowRemainingSongTime{false};
  // "File Import" (with the four import documents)
  TObservableEnum<TSampleExportMode> mSampleExportMode{kSampleExportFlac};
  TObservableBaseType<bool> mValidateDocumentsOnLoad{false};
  TObservableBaseType<bool> mValidateDocumentsOnSave{true};
  // "Shuffle"
  TObservableList<TObservableList<TObservableBaseType<int>>> mUserShuffles;
  // "Track Envelope Presets" (with the envelope list)
  TObservableBaseType<bool> mEnvelopeEditorDrawToolEnabled{false};
  TObservableBaseType<bool> mEnvelopeEditorLineToolEnabled{false};
  TObservableBaseType<bool> mSnapTrackEnvelopes{true};
  TObservableEnum<TEnvelopeTimeSnapMode> mTrackEnvelopeSnapMode{kEnvelopeTimeSnapGrid};
  TObservableBaseType<bool> mTrackEnvelopeZoomLocked{true};
  // "Mixer"
  TObservableEnum<TAudioTypes::TMeterMode> mMixerMeterMode{TAudioTypes::kMeterModeMinus48Db};
  // "Macros" (not saved)
  TObservableBaseType<bool> mMidiToMacroLearnMode{false};
  // "Scales"
  TObservableBaseType<TDirectory> mLastUsedScalaTuningPath;
  // Not saved: whether enabling MTS-ESP tuning without a master still shows its notice, once
  // per instance.
  TObservableBaseType<bool> mMtsEspMasterNoticePending{true};

private:
  void NormaliseEnvelopePresets();
  void NormaliseUserShuffles();

  TPtr<TWavImportPrefs> mpWavImportPrefs;
  TPtr<TRawSampleImportPrefs> mpRawImportPrefs;
  TPtr<TDeviceChainImportPrefs> mpDeviceChainImportPrefs;
  TPtr<TMidiImportPrefs> mpMidiImportPrefs;
  TPtr<TDocumentList<TEnvelope>> mpTrackEnvelopePresets;
  // The document files' questions to the editor frame, answered from these members.
  std::unique_ptr<TSongViewsEditorFrame> mpEditorFrame;
};

template <>
struct TEnumValueNames<TKorvaneSongViewsPrefs::TSampleExportMode> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"Wav (uncompressed)", "Wav (gzipped)", "Flac"};
    return kNames;
  }
};
