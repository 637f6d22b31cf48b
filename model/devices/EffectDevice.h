#pragma once

// TEffectDevice: the base of the native effect devices, the mixers and the hosted plug-ins. A
// device whose presets are "DSP Device" presets kept in "Effect Presets/<sub folder>" of the
// factory and the user library, one sub folder per device kind.

#include "model/devices/FilterDevice.h"

class TEffectDevice : public TFilterDevice {
public:
  TEffectDevice(const TString& deviceName, const TString& displayName, const TString& shortName);
  ~TEffectDevice() override;

  TString PresetTypeName() const override;
  std::vector<TPresetFolder> PresetFolderNames() const override;
  TDirectory PresetFolderName() const override;
  TString PresetFileFilter() const override;
  TStringDeque PresetFileExtensions() const override;

  // The device takes a side-chain input.
  virtual bool HasSideChainInput() const { return false; }
  // The side-chain indicator: the audio side saw side-chain input in this or the last block.
  TAudioSideQuery<bool>& SideChainInputSeenQuery() { return mSideChainInputSeenQuery; }
  bool SideChainInputSeen() const { return mSideChainInputSeenQuery.Ask(false); }
  // The folder below "Effect Presets" that holds this kind's presets: the device name without
  // any '#' and without the characters no file name may hold.
  virtual TString PresetSubFolderName() const;

private:
  TAudioSideQuery<bool> mSideChainInputSeenQuery;
};
