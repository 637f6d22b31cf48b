#pragma once

// The concrete response graphs of the filter and EQ devices. Each holds its device, watches
// the values that shape its response (OnSourceChanged) and computes the magnitudes at the
// graph's column frequencies from the parameters' audio values:
//
//   TAnalogFilterResponseView / TDigitalFilterResponseView: the device's own model at the
//     engine's rate times the oversampling factor; range "mResponseViewMaxGain".
//   TFilter3ResponseView: the device's biquad, ladder impulse or Butterworth cascade for its
//     model; range the device's unsaved response range.
//   TMixerEqResponseView: a private mixer EQ kernel at max(rate, 44100) fed a 16384-sample
//     impulse; range "mMaxVisualizedGain".
//   TMultiBandFilterResponseView: the product of the bands' shelf and peak magnitudes, one
//     handle per band; a band's coefficients are re-derived only when its values or the rate
//     changed; range "mMaxVisualizedGain".
//
// "Reset" in the options menu is the device's undoable "Init Parameters". GUI thread only.

#include "base/core/Ptr.h"
#include "devices/eq/MultiBandFilter.h"
#include "views/devices/graphs/FilterResponseView.h"

#include <vector>

class TAnalogFilterDevice;
class TDigitalFilterDevice;
class TEqBandsDevice;
class TFilter3Device;
class TFilterDevice;
class TMixerEqDevice;
class TObservable;
template <class T>
class TObservableBaseType;

// The response graph of one device: while it lives it is redrawn on a change of any of its
// sources (the device's values that shape the response, its range among them); it keeps its
// range in the device's range value, and its reset sets the device's parameters to their
// defaults.
class TDeviceResponseView : public TFilterResponseView {
public:
  ~TDeviceResponseView() override;

  float MaxGain() const override;
  void SetMaxGain(float gain) override;
  void ResetParameters() override;

protected:
  TDeviceResponseView(const std::vector<THandle>& handles, TFilterDevice* device, TObservableBaseType<float>& range,
                      std::vector<TObservable*> sources);

private:
  // Holds the device until the sources are left.
  TPtr<TFilterDevice> mSourceDevice;
  TObservableBaseType<float>& mRange;
  std::vector<TObservable*> mSources;
};

class TAnalogFilterResponseView : public TDeviceResponseView {
public:
  explicit TAnalogFilterResponseView(TAnalogFilterDevice* device);

  void ComputeResponse(std::span<float> response) override;

private:
  TPtr<TAnalogFilterDevice> mDevice;
};

class TDigitalFilterResponseView : public TDeviceResponseView {
public:
  explicit TDigitalFilterResponseView(TDigitalFilterDevice* device);

  void ComputeResponse(std::span<float> response) override;

private:
  TPtr<TDigitalFilterDevice> mDevice;
};

class TFilter3ResponseView : public TDeviceResponseView {
public:
  explicit TFilter3ResponseView(TFilter3Device* device);

  void ComputeResponse(std::span<float> response) override;

private:
  TPtr<TFilter3Device> mDevice;
};

class TMixerEqResponseView : public TDeviceResponseView {
public:
  static constexpr int kImpulseLength = 16384;
  static constexpr int kMinDesignRate = 44100;

  explicit TMixerEqResponseView(TMixerEqDevice* device);

  void ComputeResponse(std::span<float> response) override;

  // The rate the last computation designed at.
  int DesignRate() const { return mDesignRate; }

private:
  TPtr<TMixerEqDevice> mDevice;
  int mDesignRate = 0;
};

class TMultiBandFilterResponseView : public TDeviceResponseView {
public:
  // The smallest bandwidth the graph evaluates.
  static constexpr float kMinBandwidth = 0.075f;

  // One handle and one band filter per band of an EQ 5 or EQ 10.
  explicit TMultiBandFilterResponseView(TEqBandsDevice* device);

  void ComputeResponse(std::span<float> response) override;

  // Sets the band's filter up for its audio values and the graph's rate when they changed.
  void UpdateBandFilter(int band);
  const TMultiBandFilter::TBiquad& BandFilter(int band) const { return *mBandFilters.at(size_t(band)); }
  // How often band filters were set up anew.
  int BandSetupCount() const { return mBandSetupCount; }

private:
  TPtr<TEqBandsDevice> mDevice;
  std::vector<TPtr<TMultiBandFilter::TBiquad>> mBandFilters;
  int mBandSetupCount = 0;
};
