#pragma once

// TPhaserDevice ("Phaser"): the first-generation phaser, kept so that old songs, instruments and
// presets load and sound as before. Per channel a chain of 1 to 24 first-order all-pass stages
// whose break frequency a sine LFO sweeps between two edges in Hz; the chain's output feeds
// back and mixes with the dry signal; the right LFO runs "Phase" ahead.
//
// Saved members after "IsActive": "Ceilling", "Floor", "LFORate", "Depth" (0 .. 8, a wet share
// of Depth / 16), "Feedback", "Phase" (radians), "Stages". The first two are swapped on
// purpose, as old files have them: the member mpCeilling ("Ceilling") is the parameter shown as
// "Floor", the lower edge, and mpFloor ("Floor") the one shown as "Ceiling", the upper edge.
// Old binary files hold one chunk without a name (ReadLegacyChunk).
//
// GUI thread.

#include "model/devices/EffectDevice.h"

class TFilterDeviceParameter;

class TPhaserDevice : public TEffectDevice {
public:
  static constexpr int kMaximumStages = 24;

  static TString DeviceName();

  TPhaserDevice();

  // Active byte, Phase, the lower and upper edges (int32 Hz), LFO Rate, Depth, Feedback. All
  // are read before any is applied; a short read throws "Unexpected end of file!" and changes
  // nothing. Stages is not part of the chunk.
  void ReadLegacyChunk(TFile& file) override;

  // The parameter shown as "Floor" (member mpCeilling) and the one shown as "Ceiling" (mpFloor).
  TFilterDeviceParameter& LowerEdge() const { return *mpCeilling; }
  TFilterDeviceParameter& UpperEdge() const { return *mpFloor; }
  TFilterDeviceParameter& LfoRate() const { return *mpLFORate; }
  TFilterDeviceParameter& Depth() const { return *mpDepth; }
  TFilterDeviceParameter& Feedback() const { return *mpFeedback; }
  TFilterDeviceParameter& Phase() const { return *mpPhase; }
  TFilterDeviceParameter& Stages() const { return *mpStages; }

private:
  TPtr<TFilterDeviceParameter> mpCeilling;
  TPtr<TFilterDeviceParameter> mpFloor;
  TPtr<TFilterDeviceParameter> mpLFORate;
  TPtr<TFilterDeviceParameter> mpDepth;
  TPtr<TFilterDeviceParameter> mpFeedback;
  TPtr<TFilterDeviceParameter> mpPhase;
  TPtr<TFilterDeviceParameter> mpStages;
};
