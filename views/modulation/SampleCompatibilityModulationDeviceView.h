#pragma once

// TSampleCompatibilityModulationDeviceView: the view of the legacy all-in-one modulation device
// that older instruments carry for one target: an envelope with its switch, type, length,
// loop, sustain and (for Volume) release; two LFOs, or one LFO and the follower at the filter
// targets, with meters of what the audio side publishes; and an "Upgrade" button that turns
// the set's legacy devices into current kinds after the user agreed once in this plug-in
// instance. It has no operator column and no polarity or sync switches. Play cursors show where
// the voices that run the device are in its envelope (ModulationPlayCursors.h).
//
// Every control edits the device's document, so each edit is an undo step of the song; the
// upgrade is the set's one undo step "Upgrade modulation devices". GUI thread only.

#include "base/core/Ptr.h"
#include "base/globals/Singleton.h"
#include "model/modulation/ModulationExternalEditorHooks.h"
#include "views/modulation/SampleModulationDeviceView.h"
#include "views/prefs/ViewsGlobalStorageSlots.h"

#include <vector>

class TButton;
class TEnvelopeView;
class TEnvelopeViewMarker;
class TModulationExternalEditorLink;
class TPopUpMenu;
class TSampleCompatibilityModulationDevice;
class TSampleModulationMeterView;
struct TEnvelopePoint;
class TEnvelope;
template <class T>
class TSlider;
template <class T>
class TValueBox;
template <class T>
class TValueConverter;

// The instance's answer to the upgrade question, once it was OK.
class TModulationUpgradeConfirmation : public TSingleton<TModulationUpgradeConfirmation> {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotModulationUpgradeConfirmation;
  bool mConfirmed = false;
};

class TSampleCompatibilityModulationDeviceView : public TSampleModulationDeviceView {
public:
  static constexpr int kMinLength = 7;
  static constexpr int kMaxLength = 1201;

  // One LFO's mode chooser ("Off" stores -1) and its phase, frequency and amount boxes.
  class TLfoView : public TView {
  public:
    TLfoView(TSampleCompatibilityModulationDevice* device, bool firstLfo);
    ~TLfoView() override;

    TPopUpMenu* ModeMenu() const { return mModeMenu.Get(); }
    const std::vector<TPtr<TValueBox<float>>>& Boxes() const { return mBoxes; }
    void UpdateEnabledStates();

  private:
    int Mode();
    void SetMode(int entry);
    void RefreshValuesAndStates();

    bool mFirstLfo;
    TPtr<TSampleCompatibilityModulationDevice> mDevice;
    TPtr<TPopUpMenu> mModeMenu;
    std::vector<TPtr<TValueBox<float>>> mBoxes;
  };

  // The follower's switch and its attack, release and amount boxes.
  class TAutoAmpView : public TView {
  public:
    explicit TAutoAmpView(TSampleCompatibilityModulationDevice* device);
    ~TAutoAmpView() override;

    const std::vector<TPtr<TValueBox<float>>>& Boxes() const { return mBoxes; }
    void UpdateEnabledStates();

  private:
    TPtr<TSampleCompatibilityModulationDevice> mDevice;
    std::vector<TPtr<TValueBox<float>>> mBoxes;
  };

  explicit TSampleCompatibilityModulationDeviceView(TSampleCompatibilityModulationDevice* device);
  ~TSampleCompatibilityModulationDeviceView() override;

  // Adds the "Upgrade" button.
  void OnFrameBuilt() override;

  TEnvelopeView* EnvelopeEditor() const { return mEnvelopeView.Get(); }
  TSwitchButton<bool>* EnvelopeSwitch() const { return mEnvelopeSwitch.Get(); }
  TPopUpMenu* TypeMenu() const { return mTypeMenu.Get(); }
  TValueBox<int>* LengthBox() const { return mLengthBox.Get(); }
  TPopUpMenu* LoopMenu() const { return mLoopMenu.Get(); }
  TSwitchButton<bool>* SustainSwitch() const { return mSustainSwitch.Get(); }
  // Null except at Volume.
  TValueBox<float>* ReleaseBox() const { return mReleaseBox.Get(); }
  TSlider<float>* ReleaseSlider() const { return mReleaseSlider.Get(); }
  TButton* UpgradeButton() const { return mUpgradeButton.Get(); }
  const std::vector<TPtr<TLfoView>>& LfoViews() const { return mLfoViews; }
  TAutoAmpView* AutoAmpView() const { return mAutoAmpView.Get(); }
  const std::vector<TPtr<TSampleModulationMeterView>>& Meters() const { return mMeters; }
  TEnvelopeViewMarker* Marker(int kind) const { return mMarkers[size_t(kind)].Get(); }
  TModulationExternalEditorLink* ExternalEditor() const { return mExternalEditor.Get(); }

  void QuantizePoint(TEnvelope& envelope, TEnvelopePoint& point, int& step) const;
  // Asks once per instance, then upgrades the device's set as one undo step.
  void Upgrade();

private:
  bool IsActive() const;
  bool IsEnvelopeOn() const;
  // Targets Volume to Resonance: the others show no envelope.
  bool ShowsEnvelope() const;
  void UpdateEnabledStates();
  void UpdateGrid();
  void SetValueDisplay();
  bool SustainShown();
  void SetSustainShown(bool on);
  bool ExternalEditorShown();
  void SetExternalEditorShown(bool shown);
  float SelectedPointValue();
  void SetSelectedPointValue(float value);
  float AverageLfoValue();
  float Lfo1Value();
  float FollowerValue();
  void OnDeviceStateChanged(TObservable* sender, int code);

  TPtr<TSampleCompatibilityModulationDevice> mDevice;
  TModulationExternalEditorHooks mEditorHooks;
  TPtr<TEnvelopeView> mEnvelopeView;
  TPtr<TValueConverter<float>> mValueConverter;
  TPtr<TSwitchButton<bool>> mEnvelopeSwitch;
  TPtr<TValueBox<float>> mPointValueBox;
  TPtr<TPopUpMenu> mTypeMenu;
  TPtr<TValueBox<int>> mLengthBox;
  TPtr<TSwitchButton<bool>> mExternalSwitch;
  TPtr<TPopUpMenu> mLoopMenu;
  TPtr<TSwitchButton<bool>> mSustainSwitch;
  TPtr<TValueBox<float>> mReleaseBox;
  TPtr<TSlider<float>> mReleaseSlider;
  TPtr<TButton> mUpgradeButton;
  std::vector<TPtr<TLfoView>> mLfoViews;
  TPtr<TAutoAmpView> mAutoAmpView;
  std::vector<TPtr<TSampleModulationMeterView>> mMeters;
  TPtr<TEnvelopeViewMarker> mMarkers[3];
  TPtr<TModulationExternalEditorLink> mExternalEditor;
  int mGridStep = 24;
};
