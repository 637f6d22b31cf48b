#pragma once

// TMultiSendDevice: the document side shared by the devices that send their chain's signal to
// another chain (the send and the multiband send): a fixed list of outputs, each with a
// receiver. The derived device decides which output members exist by registering them.
//
// This form holds the outputs' receivers, which the song's solo follows to the send tracks a
// soloed track feeds.

#include "model/devices/EffectDevice.h"
#include "model/tracks/MultiSendDeviceOutput.h"

#include <memory>
#include <vector>

class TMultiSendDevice : public TEffectDevice {
public:
  TMultiSendDevice(const TString& identifier, int outputCount);
  ~TMultiSendDevice() override;

  int OutputCount() const { return static_cast<int>(mOutputs.size()); }
  TMultiSendDeviceOutput& Output(int index) const { return *mOutputs[static_cast<std::size_t>(index)]; }

protected:
  // The receiver of output i as a device parameter and member: "DestSendTrack" with one
  // output, "Out<i + 1>DestSendTrack" with several.
  void RegisterDestSendTrack(int index);

private:
  TString OutputMemberName(const char16_t* name, int index) const;

  std::vector<std::unique_ptr<TMultiSendDeviceOutput>> mOutputs;
};
