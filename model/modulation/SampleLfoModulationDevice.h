#pragma once

// TSampleLfoModulationDevice: the modulation device "LFO", a low-frequency oscillator with its
// wave, speed, amplitude, phase offset and start delay. The speed shows in Hertz (1/512 to
// 20 Hz), or while tempo-synced as beats per cycle (1024 down to 0.1); the delay in
// milliseconds (up to 8 s) or beats (up to 16). Switching the sync through SetTempoSynced
// converts both at the current tempo. An LFO adds a bipolar swing at every target.

#include "base/core/Ptr.h"
#include "document/ObservableEnum.h"
#include "model/InstrumentTypes.h"
#include "model/modulation/SampleModulationDevice.h"
#include "model/modulation/SampleModulationMonitorTap.h"

class TSampleModulationBeatsConverter;
class TSampleModulationDeviceParameter;
class TSampleModulationFrequencyBeatsConverter;
class TSampleModulationMsConverter;
template <class T>
class TLogarithmicValueConverter;

class TSampleLfoModulationDevice : public TSampleModulationDevice {
public:
  // 360 degrees times 60 seconds: degrees per 1/256 beat = Hz * 21600 / (tempo * 256).
  static constexpr float kDegreeSecondsPerCycleMinute = 21600.0f;

  TSampleLfoModulationDevice();
  ~TSampleLfoModulationDevice() override;

  // The base part, then the wave back to "Sin".
  void ResetPropertiesToDefaults() override;
  void OnTempoSyncChanged() override;
  // At every target the operator "+" and a bipolar output.
  void ApplyTargetDefaults(int target) override;

  TSampleModulationDeviceParameter& Frequency() const { return *mpFrequency; }
  TSampleModulationDeviceParameter& Amplitude() const { return *mpAmplitude; }
  TSampleModulationDeviceParameter& Dephase() const { return *mpDephase; }
  TSampleModulationDeviceParameter& Delay() const { return *mpDelay; }
  TSampleModulationMonitorTap& MonitorTap() { return mMonitorTap; }
  const TSampleModulationFrequencyBeatsConverter& SyncedFrequencyConverter() const { return *mpFrequencyBeatsConverter; }

  // The display values through the active converters: Hertz or degrees per 1/256 beat, and
  // milliseconds or units of 1/256 beat.
  float FrequencyDisplayValue() const;
  float DelayDisplayValue() const;
  // The audio values of speed and delay through the converters of the given sync state: Hertz
  // or degrees per 1/256 beat, milliseconds or units of 1/256 beat. Any thread.
  float AudioFrequencyValue(bool synced) const;
  float AudioDelayValue(bool synced) const;

  TObservableEnum<TInstrumentTypes::TModulationLfoMode> mMode{TInstrumentTypes::kModulationLfoSin};

private:
  void InstallConverters();
  const TValueConverter<float>& ActiveFrequencyConverter() const;
  const TValueConverter<float>& ActiveDelayConverter() const;

  TPtr<TSampleModulationFrequencyBeatsConverter> mpFrequencyBeatsConverter;
  TPtr<TLogarithmicValueConverter<float>> mpFrequencyHzConverter;
  TPtr<TSampleModulationBeatsConverter> mpDelayBeatsConverter;
  TPtr<TSampleModulationMsConverter> mpDelayMsConverter;
  TPtr<TSampleModulationDeviceParameter> mpFrequency;
  TPtr<TSampleModulationDeviceParameter> mpAmplitude;
  TPtr<TSampleModulationDeviceParameter> mpDephase;
  TPtr<TSampleModulationDeviceParameter> mpDelay;
  TSampleModulationMonitorTap mMonitorTap;
};
