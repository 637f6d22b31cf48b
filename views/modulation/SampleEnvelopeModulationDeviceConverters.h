#pragma once

// The two time converters of the envelope modulation device's editor and toolbar, chosen by
// the device's tempo sync:
// - TSampleEnvelopeModulationDeviceMsConverter: milliseconds as typed and shown, from 1000 ms
//   on in seconds ("999 ms", "1.000 s", "10.00 s"). A bare typed number is read in the unit
//   this converter showed last, so "3" after "1.500 s" means three seconds.
// - TSampleEnvelopeModulationDeviceTicksToBeatsConverter: song ticks (256 per beat) as beats
//   and ticks ("3:128 beats"); while the current song plays with an engine before version 3,
//   plain ticks ("96 ticks").
//
//   TPtr<TSampleEnvelopeModulationDeviceMsConverter> ms =
//       new TSampleEnvelopeModulationDeviceMsConverter(TRange<float>(256.0f, 16384.0f));
//
// Both take and give the raw time (no mapping between value and display range). Shared by
// the editor and its toolbar on the GUI thread; the last-shown unit is a relaxed atomic so that
// reading it never races a draw.

#include "dsp/converters/ValueConverter.h"

#include <atomic>

class TSampleEnvelopeModulationDeviceMsConverter : public TValueConverter<float> {
public:
  static constexpr float kSmallStep = 100.0f;
  static constexpr float kLargeStep = 1000.0f;

  explicit TSampleEnvelopeModulationDeviceMsConverter(const TRange<float>& range);

  TString ValueToString(float value, const TRange<float>& range) const override;
  bool StringToValue(float& value, const TString& text, const TRange<float>& range) const override;

  bool ShowedSeconds() const { return mShowedSeconds.load(std::memory_order_relaxed); }

private:
  mutable std::atomic<bool> mShowedSeconds{false};
};

class TSampleEnvelopeModulationDeviceTicksToBeatsConverter : public TValueConverter<float> {
public:
  static constexpr int kTicksPerBeat = 256;
  // Engines before this one count plain ticks.
  static constexpr int kFirstBeatsEngineVersion = 3;

  explicit TSampleEnvelopeModulationDeviceTicksToBeatsConverter(const TRange<float>& range);
  ~TSampleEnvelopeModulationDeviceTicksToBeatsConverter() override;

  // A drag step of 32 ticks (1 on an old engine), a large one of a beat (24 ticks).
  float StepUp(float value, const TRange<float>& range) const override;
  float StepDown(float value, const TRange<float>& range) const override;
  float LargeStepUp(float value, const TRange<float>& range) const override;
  float LargeStepDown(float value, const TRange<float>& range) const override;
  TString ValueToString(float value, const TRange<float>& range) const override;
  // "b:t" (ticks limited to a beat), "b" (whole beats) or, on an old engine, plain ticks.
  bool StringToValue(float& value, const TString& text, const TRange<float>& range) const override;

  // The current song plays with an engine before version 3 (false without a song).
  static bool IsOldEngine();
};
