#pragma once

// TSampleEnvelopeModulationDevice: the modulation device "Envelope", a freely drawn curve with
// sustain, loop and release decay. Its positions count milliseconds, or units of 1/256 beat
// while tempo-synced; switching the sync through SetTempoSynced stretches the curve, the
// sustain and loop positions and the length so that they keep their times at the current
// tempo. A device gets its target's default curve when it joins a set with an empty envelope
// or is reset (a five-point volume shape with sustain, bipolar curves for Panning and Pitch,
// one starting level for the filter targets); a device read from a document keeps the points
// it read. Sustain and loop follow the envelope's length, the envelope's polarity follows
// mBipolar.

#include "base/core/Ptr.h"
#include "document/ObservableEnum.h"
#include "document/ObservableValue.h"
#include "model/AudioTypes.h"
#include "model/modulation/ModulationExternalEditorHooks.h"
#include "model/modulation/SampleModulationDevice.h"

class TEnvelope;
class TModulationEnvelopeTemplates;
class TSampleModulationDeviceParameter;

class TSampleEnvelopeModulationDevice : public TSampleModulationDevice {
public:
  static constexpr int kDefaultLength = 513;
  static constexpr int kDefaultLoopEnd = 71;
  static constexpr int kVolumeSustainPosition = 512;

  TSampleEnvelopeModulationDevice();
  ~TSampleEnvelopeModulationDevice() override;

  // The points read from a document replace the default ones.
  void OnBeforeLoading() override;
  bool HasExternalEditor() const override { return mEditorHooks.IsInstalled(); }
  bool IsExternalEditorOpen() const override { return mEditorHooks.IsVisible(); }
  void SetExternalEditorOpen(bool open) override { mEditorHooks.SetVisible(open); }
  // The base part, then sustain, loop and curve back to the target's defaults.
  void ResetPropertiesToDefaults() override;
  void ApplyTargetDefaults(int target) override;
  void OnTempoSyncChanged() override;

  TEnvelope& Envelope() const { return *mpNodes; }
  TSampleModulationDeviceParameter& Decay() const { return *mpDecay; }
  TModulationExternalEditorHooks& EditorHooks() { return mEditorHooks; }

  // The templates of the kind (process-wide); for tests of their sharing.
  static const TModulationEnvelopeTemplates& Templates();

  TObservableBaseType<bool> mSustainIsActive{false};
  TObservableBaseType<int> mSustainPos{0};
  TObservableBaseType<int> mLoopStart{0};
  TObservableBaseType<int> mLoopEnd{kDefaultLoopEnd};
  TObservableEnum<TAudioTypes::TLoopMode> mLoopMode{TAudioTypes::kLoopModeOff};

private:
  void ClampPositionsToLength();
  void ApplyPolarity();

  TPtr<TSampleModulationDeviceParameter> mpDecay;
  TPtr<TEnvelope> mpNodes;
  TModulationExternalEditorHooks mEditorHooks;
};
