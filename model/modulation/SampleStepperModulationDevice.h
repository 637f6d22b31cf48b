#pragma once

// TSampleStepperModulationDevice: the modulation device "Stepper", a row of step values held
// as one envelope point per position, with a step amount and a trigger that resets the current
// step. A device that joins a set with no steps, or is reset, gets the eight-step ramp from 0
// to 1. The envelope's polarity follows mBipolar.

#include "base/core/Ptr.h"
#include "document/ObservableValue.h"
#include "model/modulation/ModulationExternalEditorHooks.h"
#include "model/modulation/SampleModulationDevice.h"

class TEnvelope;
class TModulationEnvelopeTemplates;
class TSampleModulationDeviceNonContinousParameter;

class TSampleStepperModulationDevice : public TSampleModulationDevice {
public:
  static constexpr int kDefaultStepCount = 8;

  TSampleStepperModulationDevice();
  ~TSampleStepperModulationDevice() override;

  // The steps read from a document replace the default ones.
  void OnBeforeLoading() override;
  bool HasExternalEditor() const override { return mEditorHooks.IsInstalled(); }
  bool IsExternalEditorOpen() const override { return mEditorHooks.IsVisible(); }
  void SetExternalEditorOpen(bool open) override { mEditorHooks.SetVisible(open); }
  bool HasTempoSync() const override { return false; }
  // The base part, then step amount 1 and the default steps.
  void ResetPropertiesToDefaults() override;
  void ApplyTargetDefaults(int target) override;

  TEnvelope& Envelope() const { return *mpNodes; }
  TSampleModulationDeviceNonContinousParameter& Reset() const { return *mpReset; }
  TModulationExternalEditorHooks& EditorHooks() { return mEditorHooks; }

  static const TModulationEnvelopeTemplates& Templates();

  TObservableBaseType<int> mStepAmount{1};

private:
  void ApplyPolarity();

  TPtr<TSampleModulationDeviceNonContinousParameter> mpReset;
  TPtr<TEnvelope> mpNodes;
  TModulationExternalEditorHooks mEditorHooks;
};
