/*
 * Holds the settings of the linear filter effect, renames the Q and Ripple controls to suit the
 * model and type, and computes the magnitude curve for display. The small free functions turn
 * stored values into the mode numbers and units the filter classes take, and FillResponse passes
 * the settings through them. It works on a temporary filter and leaves the device unchanged.
 */
#include "model/devices/filters/DigitalFilterDevice.h"

#include "document/NamingRules.h"
#include "dsp/CurveLookups.h"
#include "dsp/DspRounding.h"
#include "dsp/converters/EnumValueConverter.h"
#include "dsp/converters/FrequencyValueConverter.h"
#include "dsp/converters/InertiaValueConverter.h"
#include "dsp/filters/ButterworthFilter.h"
#include "dsp/filters/ChebyshevFilter.h"
#include "dsp/filters/StateVariableFilter.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/filters/FilterResponseRate.h"
#include "model/devices/filters/UnipolarFilterParameter.h"

#include <algorithm>

TString DigitalFilterDeviceName() { return TString(u"Digital Filter"); }

// The table is indexed by TType, and the clamp keeps the index inside its four entries: band-stop
// (2) gives 4, while an invalid 9 is treated as high-pass and gives 1.
int32_t DigitalFilterSvfMode(int32_t type) {
  static constexpr int32_t kModes[] = {0, 3, 4, 1};
  return kModes[std::clamp(type, 0, 3)];
}

// The cascades number the types differently: band-pass is 2 here but 3 for the state-variable
// filter, so the two tables cannot be exchanged.
int32_t DigitalFilterCascadeType(int32_t type) {
  static constexpr int32_t kTypes[] = {0, 2, 3, 1};
  return kTypes[std::clamp(type, 0, 3)];
}

// A curve result of 0.5 gives 20 + 9990 = 10010 Hz.
double DigitalFilterCutoffHz(float cutoff) { return 20.0 + 19980.0 * LookupExponentialCurve(cutoff); }

// The offset keeps the ripple above 0 dB: 0 gives 0.01, 0.5 gives 6.005 and 1 gives 12, the same
// limits as the Ripple converter's range.
double DigitalFilterRippleDb(float ripple) { return 11.99 * ripple + 0.01; }

TDigitalFilterDevice::TDigitalFilterDevice()
    : TOversampledFilterDevice(DigitalFilterDeviceName()),
      mpType(MakeUnipolarFilterParameter(u"Type", 0.0f, 3.0f, 0.0f,
                                         new TEnumValueConverter<float>({TString(u"LowPass"), TString(u"BandPass"),
                                                                         TString(u"BandStop"), TString(u"HighPass")}),
                                         true)),
      mpCutoff(MakeUnipolarFilterParameter(u"Cutoff", 0.0f, 1.0f, 1.0f, new TFrequencyValueConverter(20.0f, 20000.0f))),
      mpQ(MakeUnipolarFilterParameter(u"Q", 0.0f, 1.0f, 0.125f, nullptr)),
      mpRipple(MakeUnipolarFilterParameter(u"Ripple", 0.0f, 1.0f, 0.0f,
                                           new TValueConverter<float>(TRange<float>(0.01f, 12.0f), TString(u"dB"),
                                                                      TString(), TString(u"%.3f"), TString(u"%g")))),
      mpInertia(MakeUnipolarFilterParameter(u"Inertia", 0.00006103515625f, 0.0078125f, 0.0078125f,
                                            new TInertiaValueConverter<float>())) {
  // The factor and model are registered before the parameters because the saved order starts with
  // them.
  AddFactorMember();
  AddObservableMember(mModel, MemberNameToElementName(TString(u"mModel")), kXmlReadWrite | kUndoable);
  AddParameterMember(mpType.Get(), TString(u"mpType"));
  AddParameterMember(mpCutoff.Get(), TString(u"mpCutoff"));
  AddParameterMember(mpQ.Get(), TString(u"mpQ"));
  AddParameterMember(mpRipple.Get(), TString(u"mpRipple"));
  AddParameterMember(mpInertia.Get(), TString(u"mpInertia"));
  AddResponseViewMembers();
  InitTypeName();
  // The handler dereferences mpType, mpQ and mpRipple, so it is attached once they exist. The call
  // below sets the labels for the defaults: "Resonance" and "(void)" for a low-pass "Biquad".
  mModel.AddDidChangeNotifier<&TDigitalFilterDevice::UpdateParameterLabels>(this);
  mpType->mValue.AddDidChangeNotifier<&TDigitalFilterDevice::UpdateParameterLabels>(this);
  UpdateParameterLabels();
}

void TDigitalFilterDevice::UpdateParameterLabels() {
  const int type = RoundToInt(mpType->AudioValue().Value());
  const int model = mModel.Value();
  const char16_t* q = u"Resonance";
  // The band types are tested first, so they show "Q" for every model. A Butterworth band-pass
  // gets "Q", a Butterworth low-pass "(void)".
  if (type == kBandPass || type == kBandStop) {
    q = u"Q";
  } else if (model != kBiquad) {
    q = u"(void)";
  }
  mpQ->DisplayName().SetValue(TString(q));
  mpRipple->DisplayName().SetValue(TString(model == kChebyshev4 || model == kChebyshev8 ? u"Ripple" : u"(void)"));
}

void TDigitalFilterDevice::FillResponse(std::span<float> response) const {
  const int32_t type = std::clamp(RoundToInt(mpType->AudioValue().Value()), 0, 3);
  // The stored factor is an exponent: 2 means 1 << 2 = 4 times, so a 48000 Hz engine gives 192000
  // Hz.
  const float rate = static_cast<float>(static_cast<double>(1 << std::clamp(mOversamplingFactor.Value(), 0, 3)) *
                                        FilterResponseSampleRate());
  const double cutoff = DigitalFilterCutoffHz(mpCutoff->AudioValue().Value());
  // Scales the stored 0 .. 1 to 0 .. 4; the default 0.125 becomes 0.5.
  const double q = 4.0 * mpQ->AudioValue().Value();
  const double ripple = DigitalFilterRippleDb(mpRipple->AudioValue().Value());
  // The filter order is a template argument, so each order needs its own branch. The Butterworth
  // branches pass a ripple of 0, and the Chebyshev ones hand the rate to the response call as
  // well.
  switch (mModel.Value()) {
    case kButterworth4: {
      TButterworthFilter<4> filter;
      filter.SetParameters(DigitalFilterCascadeType(type), cutoff, rate, q, 0.0);
      filter.FillMagnitudeResponse(response);
      break;
    }
    case kButterworth8: {
      TButterworthFilter<8> filter;
      filter.SetParameters(DigitalFilterCascadeType(type), cutoff, rate, q, 0.0);
      filter.FillMagnitudeResponse(response);
      break;
    }
    case kChebyshev4: {
      TChebyshevFilter<4> filter;
      filter.SetParameters(DigitalFilterCascadeType(type), cutoff, rate, q, ripple);
      filter.FillMagnitudeResponse(response, rate);
      break;
    }
    case kChebyshev8: {
      TChebyshevFilter<8> filter;
      filter.SetParameters(DigitalFilterCascadeType(type), cutoff, rate, q, ripple);
      filter.FillMagnitudeResponse(response, rate);
      break;
    }
    // Takes kBiquad and also any value outside the enum, so a response is rendered in either case.
    // This filter needs the mode numbers of DigitalFilterSvfMode.
    default: {
      TStateVariableFilter filter;
      filter.SetParameters(DigitalFilterSvfMode(type), cutoff, rate, q, 0.0);
      filter.RenderResponse(response);
      break;
    }
  }
}
