#pragma once

// TGate2Device ("Gate 2", shown as "Gate"): a stereo noise gate that also ducks. A detector
// (the own input, or what a side-chain sender sends) opens a per-channel gain envelope with
// attack, hold and release between 1 and the floor; the gain is applied to the input delayed
// by 1 ms. The detector can be band-limited by a high-pass and a low-pass filter, listened to
// in place of the output, and mixed to mono so that both channels gate alike.
//
// Saved members after "IsActive": "Threshold" (dB), "Attack", "Hold", "Release" (ms),
// "Floor", "ListenToSideChain", "SideChainHpFreq", "SideChainLpFreq" (cutoff values 0 .. 127,
// 20 Hz .. 18020 Hz), "Type" ("Gate", "Duck"), "MixMode" ("Mono", "Stereo"). The listen
// switch marks the selected preset modified. The detector's levels and the envelope levels
// are written by the audio side once per block and polled by the views; they are not saved.
//
// GUI thread, except the meters (any thread).

#include "document/ObservableValue.h"
#include "model/devices/EffectDevice.h"
#include "model/devices/dynamics/MeterLevels.h"

#include <atomic>

class TFilterDeviceParameter;

class TGate2Device : public TEffectDevice {
public:
  // "Gate 2", the kind's device name.
  static TString DeviceName();

  TGate2Device();

  // A side-chain sender may target the device.
  bool HasSideChainInput() const override { return true; }

  TFilterDeviceParameter& Threshold() const { return *mpThreshold; }
  TFilterDeviceParameter& Attack() const { return *mpAttack; }
  TFilterDeviceParameter& Hold() const { return *mpHold; }
  TFilterDeviceParameter& Release() const { return *mpRelease; }
  TFilterDeviceParameter& Floor() const { return *mpFloor; }
  TFilterDeviceParameter& SideChainHpFreq() const { return *mpSideChainHpFreq; }
  TFilterDeviceParameter& SideChainLpFreq() const { return *mpSideChainLpFreq; }
  TFilterDeviceParameter& Type() const { return *mpType; }
  TFilterDeviceParameter& MixMode() const { return *mpMixMode; }

  // The envelope meter of a channel: the gain its envelope applies times its fast peak.
  float EnvelopeLevel(int channel) const { return mEnvelopeLevels[channel].load(std::memory_order_relaxed); }
  void StoreEnvelopeLevels(float left, float right) {
    mEnvelopeLevels[0].store(left, std::memory_order_relaxed);
    mEnvelopeLevels[1].store(right, std::memory_order_relaxed);
  }

  TObservableBaseType<bool> mListenToSideChain{false};
  TMeterLevels mInputLevels;

private:
  TPtr<TFilterDeviceParameter> mpThreshold;
  TPtr<TFilterDeviceParameter> mpAttack;
  TPtr<TFilterDeviceParameter> mpHold;
  TPtr<TFilterDeviceParameter> mpRelease;
  TPtr<TFilterDeviceParameter> mpFloor;
  TPtr<TFilterDeviceParameter> mpSideChainHpFreq;
  TPtr<TFilterDeviceParameter> mpSideChainLpFreq;
  TPtr<TFilterDeviceParameter> mpType;
  TPtr<TFilterDeviceParameter> mpMixMode;
  std::atomic<float> mEnvelopeLevels[2] = {};
};
