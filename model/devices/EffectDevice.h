#pragma once

// TEffectDevice: the base of the native effect devices, the mixers and the hosted plug-ins. A
// device whose presets are "DSP Device" presets kept in "Effect Presets/<sub folder>", one sub
// folder per device kind: the factory library's folder first, then the folder of every
// installed library that has one, and the user library's folder for the user's own.
//
// Whether the device's side-chain input is connected is asked through a replaceable query
// that the audio side may install; a device without one answers false. The query is run-time
// state: neither saved, copied nor undone.

#include "model/devices/FilterDevice.h"


class TEffectDevice : public TFilterDevice {
public:
  TEffectDevice(const TString& deviceName, const TString& displayName, const TString& shortName);

  TPresetKind PresetKind() const override;

  // The device takes a side-chain input.
  virtual bool HasSideChainInput() const { return false; }
  // The side-chain indicator: whether the audio side saw side-chain input in this or the last
  // block. The audio device installs the query; without one the answer is false.
  TAudioSideQuery<bool>& SideChainInputConnectedQuery() { return mSideChainInputConnectedQuery; }
  bool IsSideChainInputConnected() const { return mSideChainInputConnectedQuery.Ask(false); }
  // The folder below "Effect Presets" that holds this kind's presets: the device name without
  // any '#' and without the characters no file name may hold.
  virtual TString PresetSubFolderName() const;

private:
  TAudioSideQuery<bool> mSideChainInputConnectedQuery;
};
