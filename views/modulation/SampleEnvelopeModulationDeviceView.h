#pragma once

// TSampleEnvelopeModulationDeviceView: the view of the envelope modulation kind: the drawn
// envelope in an embedded editor with loop and sustain markers, a side column with the
// "Ext. Editor" switch, the loop mode, the sustain switch and (for Volume) the release, and
// the envelope toolbar below. The time base follows the device's tempo sync: milliseconds, or
// song ticks shown as beats and ticks. Points snap to steps that suit the envelope's length in
// the embedded editor, and to the instrument editor's snap settings in the external one.
//
// While the device is bypassed its loop, sustain and release controls and the markers are
// disabled and no play cursors show; the external editor stays available. Every control edits the device's document,
// so each edit is an undo step of the song. GUI thread only.

#include "base/core/Ptr.h"
#include "model/devices/Envelope.h"
#include "views/envelope_editor/EnvelopeView.h"
#include "views/envelope_editor/EnvelopeToolbarView.h"
#include "views/modulation/SampleModulationDeviceView.h"

class TEnvelopeView;
class TEnvelopeViewMarker;
class TModulationExternalEditorLink;
class TPopUpMenu;
class TSampleEnvelopeModulationDevice;
class TSampleEnvelopeModulationDeviceMsConverter;
class TSampleEnvelopeModulationDeviceTicksToBeatsConverter;
class TSampleEnvelopeModulationDeviceView;
struct TEnvelopePoint;
template <class T>
class TValueBox;

// Presets replace the points and settings but never the polarity, which the device's bipolar
// switch owns.
class TSampleEnvelopeModulationDeviceToolbarView : public TEnvelopeToolbarView {
public:
  TSampleEnvelopeModulationDeviceToolbarView(TSampleEnvelopeModulationDeviceView* owner, TEnvelopeView* envelopeView,
                                             TObservables* observables);

  // Time box, value box, interpolation, length and presets.
  static constexpr int kGroupMask = 0x9A4;

  void PasteEnvelope(const TEnvelope& preset) override;

private:
  TWeakPtr<TSampleEnvelopeModulationDeviceView> mOwner;
};

class TSampleEnvelopeModulationDeviceView : public TSampleModulationDeviceView {
public:
  static constexpr int kMinLength = 256;
  static constexpr int kMaxLength = 16384;
  static constexpr int kMaxDecay = 4095;

  explicit TSampleEnvelopeModulationDeviceView(TSampleEnvelopeModulationDevice* device);
  ~TSampleEnvelopeModulationDeviceView() override;

  TSampleEnvelopeModulationDevice* EnvelopeDevice() const { return mDevice.Get(); }
  TEnvelopeView* EnvelopeEditor() const { return mEnvelopeView.Get(); }
  TSampleEnvelopeModulationDeviceToolbarView* Toolbar() const { return mToolbar.Get(); }
  TEnvelopeToolbarView::TObservables* Observables() const { return mObservables.Get(); }
  TSwitchButton<bool>* ExternalEditorSwitch() const { return mExternalSwitch.Get(); }
  TPopUpMenu* LoopMenu() const { return mLoopMenu.Get(); }
  TSwitchButton<bool>* SustainSwitch() const { return mSustainSwitch.Get(); }
  // Null for targets other than Volume; the empty cell stands in its place.
  TValueBox<float>* ReleaseBox() const { return mReleaseBox.Get(); }
  TView* ReleaseCell() const { return mReleaseCell.Get(); }
  TEnvelopeViewMarker* Marker(int kind) const { return mMarkers[size_t(kind)].Get(); }
  TModulationExternalEditorLink* ExternalEditor() const { return mExternalEditor.Get(); }
  // The converter the times show through now: ticks while synced, else milliseconds.
  TValueConverter<float>* TimeConverter() const;
  TValueConverter<float>* ValueConverter() const { return mValueConverter.Get(); }

  // The time step a point gets while created or dragged, and the point moved onto it.
  void QuantizePoint(TEnvelope& envelope, TEnvelopePoint& point, int& step) const;
  void UpdateConverters();
  void UpdateGrid();
  // The play cursors: where the voices that run the device are in its envelope, while the
  // device is active and its set is the selected instrument's selected one.
  std::vector<TEnvelopePlayMarker> PlayPositionMarkers() const;

private:
  bool IsDeviceActive() const;
  void UpdateEnabledStates();
  bool SustainShown();
  void SetSustainShown(bool on);
  bool ExternalEditorShown();
  void SetExternalEditorShown(bool shown);
  void OnTempoSyncedChanged();

  TPtr<TSampleEnvelopeModulationDevice> mDevice;
  TPtr<TEnvelopeView> mEnvelopeView;
  TPtr<TEnvelopeToolbarView::TObservables> mObservables;
  TPtr<TSampleEnvelopeModulationDeviceToolbarView> mToolbar;
  TPtr<TSampleEnvelopeModulationDeviceMsConverter> mMsConverter;
  TPtr<TSampleEnvelopeModulationDeviceTicksToBeatsConverter> mTicksConverter;
  TPtr<TValueConverter<float>> mValueConverter;
  TPtr<TSwitchButton<bool>> mExternalSwitch;
  TPtr<TPopUpMenu> mLoopMenu;
  TPtr<TSwitchButton<bool>> mSustainSwitch;
  TPtr<TValueBox<float>> mReleaseBox;
  TPtr<TView> mReleaseCell;
  TPtr<TEnvelopeViewMarker> mMarkers[3];
  TPtr<TModulationExternalEditorLink> mExternalEditor;
};
