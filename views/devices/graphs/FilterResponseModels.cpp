/*
 * Gives each filter and equalizer device a response graph. Every graph hands its base a list of
 * observables to watch and supplies ComputeResponse, which fills one linear magnitude per column
 * from the device's current settings. The magnitudes are obtained in three ways: by asking the
 * device, by evaluating a filter's magnitude at each column's frequency, or by running an impulse
 * through a filter and transforming the result. TDeviceResponseView holds what the graphs share:
 * the watch list, the vertical range and the reset. Apart from the multi-band graph, which keeps
 * one filter per band, the graphs that set up filters here build them anew for each computation.
 */
#include "views/devices/graphs/FilterResponseModels.h"

#include "base/threads/ThreadManager.h"
#include "dsp/audio/MixerEQ.h"
#include "dsp/fft/LogFrequencyResponse.h"
#include "dsp/filters/ButterworthCascadeMagnitude.h"
#include "dsp/filters/ButterworthFilter.h"
#include "dsp/filters/ImpulseResponse.h"
#include "dsp/filters/LadderFilter.h"
#include "dsp/filters/RbjBiquad.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/eq/Eq5Device.h"
#include "model/devices/eq/MixerEqDevice.h"
#include "model/devices/filters/AnalogFilterDevice.h"
#include "model/devices/filters/DigitalFilterDevice.h"
#include "model/devices/filters/Filter3Device.h"
#include "views/common/FollowObservables.h"

#include <algorithm>
#include <utility>

namespace {

using TResponseNotifier = void (TFilterResponseView::*)(TObservable*, int);
constexpr TResponseNotifier kResponseModelsNotifier = &TFilterResponseView::OnSourceChanged;

// Attaches (or removes) the graph's notifier on every observable, in order.
void WatchResponseSources(TFilterResponseView* graph, const std::vector<TObservable*>& sources, bool attach) {
  FollowObservables(sources, attach, graph, kResponseModelsNotifier);
}

std::vector<TObservable*> OversampledFilterSources(TOversampledFilterDevice& device, TObservable& model,
                                                   const std::vector<TFilterDeviceParameter*>& parameters) {
  // The options are observables themselves, while a parameter is watched through its mValue. A
  // value that ComputeResponse depends on has to be in its device's list, or a change to it would
  // not reach the graph's notifier.
  std::vector<TObservable*> sources{&device.mResponseViewMaxGain, &device.mOversamplingFactor, &model};
  for (TFilterDeviceParameter* parameter : parameters) {
    sources.push_back(&parameter->mValue);
  }
  return sources;
}

std::vector<TObservable*> AnalogFilterSources(TAnalogFilterDevice& device) {
  return OversampledFilterSources(device, device.mModel, {&device.Type(), &device.Cutoff(), &device.Resonance()});
}

std::vector<TObservable*> DigitalFilterSources(TDigitalFilterDevice& device) {
  return OversampledFilterSources(device, device.mModel,
                                  {&device.Type(), &device.Cutoff(), &device.Q(), &device.Ripple()});
}

std::vector<TObservable*> Filter3Sources(TFilter3Device& device) {
  return {&device.mResponseRange, &device.mModel,  &device.Type().mValue,
          &device.Frequency().mValue, &device.Q().mValue, &device.Gain().mValue};
}

std::vector<TObservable*> MixerEqSources(TMixerEqDevice& device) {
  return {&device.mMaxVisualizedGain, &device.HiGain().mValue, &device.MidGain().mValue,
          &device.MidFreq().mValue,   &device.MidQ().mValue,   &device.LowGain().mValue};
}

std::vector<TObservable*> MultiBandSources(TEqBandsDevice& device) {
  // One range plus three values per band, so five bands give 16 sources and ten give 31.
  std::vector<TObservable*> sources{&device.mMaxVisualizedGain};
  for (int band = 0; band < device.BandCount(); ++band) {
    sources.push_back(&device.Gain(band).mValue);
    sources.push_back(&device.Frequency(band).mValue);
    sources.push_back(&device.BandWidth(band).mValue);
  }
  return sources;
}

std::vector<TFilterResponseView::THandle> MultiBandHandles(TEqBandsDevice& device) {
  std::vector<TFilterResponseView::THandle> handles;
  // Handle i belongs to band i, the same order in which the graph's constructor creates the band
  // filters.
  const int last = device.BandCount() - 1;
  for (int band = 0; band <= last; ++band) {
    TFilterResponseView::THandle handle;
    handle.mGain = &device.Gain(band).mValue;
    handle.mGainRange = device.Gain(band).ValueRange();
    handle.mFrequency = &device.Frequency(band).mValue;
    handle.mBandwidth = &device.BandWidth(band).mValue;
    // The first and last bands are shelves and their bandwidth handle stops at 1, while the bands
    // between may go up to 4. The lower limit keeps the handle from reaching a bandwidth of zero.
    handle.mBandwidthRange = band == 0 || band == last ? TRange<float>(0.0001f, 1.0f) : TRange<float>(0.0001f, 4.0f);
    handles.push_back(handle);
  }
  return handles;
}

// Evaluates the magnitude directly at each column's frequency, so no audio is rendered.
// ColumnFrequency gets the same count as the response has columns, which keeps curve and frequency
// axis aligned at any width.
template <class TFilter>
void FillFromMagnitudes(const TFilter& filter, double (*magnitude)(const TFilter&, double), std::span<float> response) {
  const int count = int(response.size());
  for (int k = 0; k < count; ++k) {
    response[size_t(k)] = float(magnitude(filter, TFilterResponseView::ColumnFrequency(k, count)));
  }
}

// Wraps the member function in a plain one, since FillFromMagnitudes takes a function pointer with
// the filter as its first argument.
double RbjMagnitude(const TRbjBiquad& filter, double frequency) { return filter.MagnitudeAt(frequency); }

// The ladder's per-sample routine of its mode (the low-pass for any mode outside 1 .. 5).
double (TLadderFilter::*LadderRoutine(int32_t mode))(double) {
  switch (mode) {
    case 1:
      return &TLadderFilter::ProcessSampleHighPass;
    case 2:
      return &TLadderFilter::ProcessSampleBandPass;
    case 3:
      return &TLadderFilter::ProcessSampleBandStop;
    case 4:
      return &TLadderFilter::ProcessSampleLowShelf;
    case 5:
      return &TLadderFilter::ProcessSampleHighShelf;
    default:
      return &TLadderFilter::ProcessSampleLowPass;
  }
}

}  // namespace

// ---- every device's graph

TDeviceResponseView::TDeviceResponseView(const std::vector<THandle>& handles, TFilterDevice* device,
                                         TObservableBaseType<float>& range, std::vector<TObservable*> sources)
    : TFilterResponseView(handles), mSourceDevice(device), mRange(range), mSources(std::move(sources)) {
  // Attached only after mSources has taken over the list, because the same stored list is used
  // again for removal.
  WatchResponseSources(this, mSources, true);
}

// Removal goes through the stored list instead of building a new one, so exactly the observables
// that were attached are released. They are plain pointers into the device and must still be valid
// here.
TDeviceResponseView::~TDeviceResponseView() { WatchResponseSources(this, mSources, false); }

float TDeviceResponseView::MaxGain() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mRange.Value();
}

void TDeviceResponseView::SetMaxGain(float gain) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The range is the first entry of each device's watch list, so setting it reaches this graph
  // through its own notifier, as a change from elsewhere would.
  mRange.SetValue(gain);
}

void TDeviceResponseView::ResetParameters() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mSourceDevice->InitParameters();
}

// ---- Analog Filter

TAnalogFilterResponseView::TAnalogFilterResponseView(TAnalogFilterDevice* device)
    : TDeviceResponseView({}, device, device->mResponseViewMaxGain, AnalogFilterSources(*device)), mDevice(device) {}

void TAnalogFilterResponseView::ComputeResponse(std::span<float> response) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The device computes its own response, so this graph needs no knowledge of the models.
  mDevice->FillResponse(response);
}
// ---- Digital Filter

TDigitalFilterResponseView::TDigitalFilterResponseView(TDigitalFilterDevice* device)
    : TDeviceResponseView({}, device, device->mResponseViewMaxGain, DigitalFilterSources(*device)), mDevice(device) {}

void TDigitalFilterResponseView::ComputeResponse(std::span<float> response) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // As with the analog filter, the work is left to the device; only the watched parameters differ,
  // with Q and Ripple in place of Resonance.
  mDevice->FillResponse(response);
}
// ---- Filter 3

TFilter3ResponseView::TFilter3ResponseView(TFilter3Device* device)
    : TDeviceResponseView({}, device, device->mResponseRange, Filter3Sources(*device)), mDevice(device) {}

void TFilter3ResponseView::ComputeResponse(std::span<float> response) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Each model has its own filter class, so each case creates a local filter, lets the device set
  // it up and measures it. Being local, the filter carries nothing over from the previous
  // computation.
  switch (mDevice->mModel.Value()) {
    case TFilter3Device::kRbj4Pole: {
      TRbjBiquad filter;
      mDevice->SetupRbjResponse(filter);
      FillFromMagnitudes<TRbjBiquad>(filter, &RbjMagnitude, response);
      break;
    }
    case TFilter3Device::kMoog: {
      TLadderFilter filter;
      mDevice->SetupMoogResponse(filter);
      // The ladder is measured by rendering its impulse response through the routine for its mode.
      // Mode and sample rate are read from the filter after the setup call, so they match the
      // settings being measured.
      RenderImpulseResponse(filter, LadderRoutine(filter.mMode), response, filter.mSampleRate);
      break;
    }
    case TFilter3Device::kButterworth4: {
      TButterworthFilter<4> filter;
      mDevice->SetupButterworth4Response(filter);
      // The template argument is the same 4 in the filter, its magnitude function and the setup
      // call; the case below does the same with 8.
      FillFromMagnitudes<TButterworthFilter<4>>(filter, &ButterworthCascadeMagnitude<4>, response);
      break;
    }
    case TFilter3Device::kButterworth8: {
      TButterworthFilter<8> filter;
      mDevice->SetupButterworth8Response(filter);
      FillFromMagnitudes<TButterworthFilter<8>>(filter, &ButterworthCascadeMagnitude<8>, response);
      break;
    }
    // An unknown model writes nothing, so the response keeps what the caller had put in it.
    default:
      break;
  }
}

// ---- Mixer EQ

TMixerEqResponseView::TMixerEqResponseView(TMixerEqDevice* device)
    : TDeviceResponseView({}, device, device->mMaxVisualizedGain, MixerEqSources(*device)), mDevice(device) {}

void TMixerEqResponseView::ComputeResponse(std::span<float> response) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The rate is kept from falling below the minimum. The equalizer and the transform at the end
  // must both use this value, or the curve would be shifted along the frequency axis.
  mDesignRate = std::max(SampleRate(), kMinDesignRate);
  TMixerEQ eq;
  eq.SetSampleRate(mDesignRate);
  // The setters that act immediately are used because the impulse follows at once; values still on
  // their way to the target would distort the measured response.
  eq.SetHighGainImmediately(mDevice->HiGain().AudioValue().Value());
  eq.SetMidFrequencyImmediately(mDevice->MidFreq().AudioValue().Value());
  eq.SetMidGainImmediately(mDevice->MidGain().AudioValue().Value());
  eq.SetMidWidthImmediately(mDevice->MidQ().AudioValue().Value());
  eq.SetLowGainImmediately(mDevice->LowGain().AudioValue().Value());
  std::vector<float> impulse(kImpulseLength, 0.0f);
  impulse[0] = 1.0f;
  // Works in place: each sample is read as input and then overwritten with the output, so the
  // buffer goes in as 1, 0, 0, ... and ends as the impulse response.
  for (float& sample : impulse) {
    sample = float(eq.ProcessSample(sample));
  }
  ComputeLogFrequencyResponse(impulse, response, double(mDesignRate));
}

// ---- EQ 5 and EQ 10

TMultiBandFilterResponseView::TMultiBandFilterResponseView(TEqBandsDevice* device)
    : TDeviceResponseView(MultiBandHandles(*device), device, device->mMaxVisualizedGain, MultiBandSources(*device)),
      mDevice(device) {
  const int last = device->BandCount() - 1;
  for (int band = 0; band <= last; ++band) {
    TPtr<TMultiBandFilter::TBiquad> filter;
    // The last band is tested first, so a device with a single band would get the high shelf.
    if (band == last) {
      filter = new TMultiBandFilter::THighShelfBiquad();
    } else if (band == 0) {
      filter = new TMultiBandFilter::TLowShelfBiquad();
    } else {
      filter = new TMultiBandFilter::TBandBiquad();
    }
    // Filters are stored by band index, which UpdateBandFilter uses to find them. The number of
    // bands is taken once, at construction.
    mBandFilters.push_back(filter);
  }
}

void TMultiBandFilterResponseView::UpdateBandFilter(int band) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The at call throws for a band outside the stored filters, negative ones included, since they
  // turn into huge indices.
  TMultiBandFilter::TBiquad& filter = *mBandFilters.at(size_t(band));
  const float frequency = mDevice->Frequency(band).AudioValue().Value();
  const float gain = mDevice->Gain(band).AudioValue().Value();
  // Raised to the minimum before the comparison, so that the test and SetParameters work with the
  // same number.
  const float bandwidth = std::max(mDevice->BandWidth(band).AudioValue().Value(), kMinBandwidth);
  const float rate = float(SampleRate());
  // Exact comparison is enough here, as it only asks whether anything has changed. Moving one band
  // of five leaves the other four filters untouched, while a new sample rate sets up all of them.
  if (frequency != filter.mFrequency || gain != filter.mGain || bandwidth != filter.mBandwidth ||
      rate != filter.mSampleRate) {
    ++mBandSetupCount;
    filter.SetParameters(frequency, gain, bandwidth, rate);
  }
}

void TMultiBandFilterResponseView::ComputeResponse(std::span<float> response) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The bands act in series, so their magnitudes are multiplied, starting from 1. Two bands with
  // 2.0 and 0.5 at the same column cancel to 1.0.
  std::fill(response.begin(), response.end(), 1.0f);
  const int count = int(response.size());
  // The column frequencies once for all bands.
  std::vector<float> frequencies(response.size());
  for (int k = 0; k < count; ++k) {
    frequencies[size_t(k)] = float(ColumnFrequency(k, count));
  }
  for (int band = 0; band < int(mBandFilters.size()); ++band) {
    // Brings the band's filter up to date before its magnitudes are read.
    UpdateBandFilter(band);
    const TMultiBandFilter::TBiquad& filter = *mBandFilters[size_t(band)];
    for (int k = 0; k < count; ++k) {
      response[size_t(k)] *= filter.Magnitude(frequencies[size_t(k)]);
    }
  }
}
