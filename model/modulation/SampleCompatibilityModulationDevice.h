#pragma once

// TSampleCompatibilityModulationDevice: the deprecated all-in-one modulation device of old
// instruments ("Modulation"): an envelope with sustain, loop and decay in ticks of the old
// engine, two LFOs and an amplitude follower. Only the converters of old documents make one;
// a set holding one takes no new kinds. UpgradeToDevices replaces it by an Envelope device and
// Operand and LFO devices of the current kinds, converting the old units; the follower's
// settings are not carried over. The audio side reports live values through three taps.

#include "base/core/Ptr.h"
#include "document/ObservableEnum.h"
#include "document/ObservableValue.h"
#include "model/AudioTypes.h"
#include "model/modulation/SampleModulationDevice.h"
#include "model/modulation/SampleModulationMonitorTap.h"

#include <array>

class TEnvelope;
class TSampleAutoAmpModulationDevice;
class TSampleEnvelopeModulationDevice;
class TSampleLfoModulationDevice;
class TSampleModulationDeviceParameter;

class TSampleCompatibilityModulationDevice : public TSampleModulationDevice {
public:
  static constexpr int kDefaultEnvelopeLength = 72;
  static constexpr int kDefaultLoopEnd = 71;
  static constexpr int kLfoOff = -1;
  static constexpr int kMonitorTapCount = 3;

  TSampleCompatibilityModulationDevice();
  ~TSampleCompatibilityModulationDevice() override;

  // The points read from a document replace the default ones.
  void OnBeforeLoading() override;
  // The base part, then envelope, loop, LFOs and follower off, a fresh 72-tick envelope.
  void ResetPropertiesToDefaults() override;
  bool HasTempoSync() const override { return false; }

  // Replaces this device in its set by current kinds, inside the open undo step; the device
  // stays alive until the GUI role has run the commands queued before its removal.
  void UpgradeToDevices();
  // Fill the device from separate devices (old-document conversion); null skips a part.
  void AssignFromEnvelopeAndLfos(const TSampleEnvelopeModulationDevice* envelope, const TSampleLfoModulationDevice* first,
                                 const TSampleLfoModulationDevice* second);
  void AssignFromEnvelopeLfoAndFollower(const TSampleEnvelopeModulationDevice* envelope,
                                        const TSampleLfoModulationDevice* lfo,
                                        const TSampleAutoAmpModulationDevice* follower);

  TEnvelope& Envelope() const { return *mpEnvelopeNodes; }
  TSampleModulationDeviceParameter& EnvelopeDecay() const { return *mpEnvelopeDecay; }
  TSampleModulationDeviceParameter& Lfo1Dephase() const { return *mpLfo1Dephase; }
  TSampleModulationDeviceParameter& Lfo1Frequency() const { return *mpLfo1Frequency; }
  TSampleModulationDeviceParameter& Lfo1Amplitude() const { return *mpLfo1Amplitude; }
  TSampleModulationDeviceParameter& Lfo2Dephase() const { return *mpLfo2Dephase; }
  TSampleModulationDeviceParameter& Lfo2Frequency() const { return *mpLfo2Frequency; }
  TSampleModulationDeviceParameter& Lfo2Amplitude() const { return *mpLfo2Amplitude; }
  TSampleModulationDeviceParameter& AutoAmpAttack() const { return *mpAutoAmpAttack; }
  TSampleModulationDeviceParameter& AutoAmpRelease() const { return *mpAutoAmpRelease; }
  TSampleModulationDeviceParameter& AutoAmpAmount() const { return *mpAutoAmpAmount; }
  TSampleModulationMonitorTap& MonitorTap(int index) { return mMonitorTaps[static_cast<std::size_t>(index)]; }
  // The first tap's value, 0 while nothing is installed.
  float ReadFirstMonitorTap() { return mMonitorTaps[0].Read(); }

  TObservableBaseType<bool> mEnvelopeIsActive{false};
  TObservableBaseType<bool> mEnvelopeSustainIsActive{false};
  TObservableBaseType<int> mEnvelopeSustainPos{0};
  TObservableBaseType<int> mEnvelopeLoopStart{0};
  TObservableBaseType<int> mEnvelopeLoopEnd{kDefaultLoopEnd};
  TObservableEnum<TAudioTypes::TLoopMode> mEnvelopeLoopMode{TAudioTypes::kLoopModeOff};
  // kLfoOff, or the wave of the LFO (TInstrumentTypes::TModulationLfoMode).
  TObservableBaseType<int> mLfo1Mode{kLfoOff};
  TObservableBaseType<int> mLfo2Mode{kLfoOff};
  TObservableBaseType<bool> mAutoAmpIsActive{false};

private:
  void ClampPositionsToLength();
  void AssignEnvelopeFrom(const TSampleEnvelopeModulationDevice& envelope);
  // One old LFO as an LFO device at the target, behind an Operand at Volume.
  void UpgradeLfo(int mode, const TSampleModulationDeviceParameter& frequency,
                  const TSampleModulationDeviceParameter& amplitude, const TSampleModulationDeviceParameter& dephase);

  TPtr<TSampleModulationDeviceParameter> mpEnvelopeDecay;
  TPtr<TEnvelope> mpEnvelopeNodes;
  TPtr<TSampleModulationDeviceParameter> mpLfo1Dephase;
  TPtr<TSampleModulationDeviceParameter> mpLfo1Frequency;
  TPtr<TSampleModulationDeviceParameter> mpLfo1Amplitude;
  TPtr<TSampleModulationDeviceParameter> mpLfo2Dephase;
  TPtr<TSampleModulationDeviceParameter> mpLfo2Frequency;
  TPtr<TSampleModulationDeviceParameter> mpLfo2Amplitude;
  TPtr<TSampleModulationDeviceParameter> mpAutoAmpAttack;
  TPtr<TSampleModulationDeviceParameter> mpAutoAmpRelease;
  TPtr<TSampleModulationDeviceParameter> mpAutoAmpAmount;
  std::array<TSampleModulationMonitorTap, kMonitorTapCount> mMonitorTaps;
};
