/*
 * Defines the analog filter's parameters and computes the response curve its views draw.
 * FillResponse reads the current values, turns them into filter mode, cutoff in Hz, sample rate
 * and resonance, and passes them to a temporary filter of the chosen model. The free functions
 * hold the mode and cutoff mappings, so other callers can use the same ones. Drive and inertia do
 * not enter the curve.
 */
#include "model/devices/filters/AnalogFilterDevice.h"

#include "document/NamingRules.h"
#include "dsp/CurveLookups.h"
#include "dsp/DspRounding.h"
#include "dsp/converters/EnumValueConverter.h"
#include "dsp/converters/FrequencyValueConverter.h"
#include "dsp/converters/InertiaValueConverter.h"
#include "dsp/filters/va/VAKorg35Filter.h"
#include "dsp/filters/va/VAMoogLadderFilter.h"
#include "dsp/filters/va/VARolandDiodeFilter.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/filters/FilterResponseRate.h"
#include "model/devices/filters/UnipolarFilterParameter.h"

#include <algorithm>

TString AnalogFilterDeviceName() { return TString(u"Analog Filter"); }

// Both tables are indexed by type in the order low-pass, band-pass, high-pass. The clamp keeps the
// index inside them: a four-pole type of 5 becomes 2 and yields 1.
int32_t AnalogFilterLadderMode(bool fourPole, int32_t type) {
  static constexpr int32_t kTwoPole[] = {4, 9, 5};
  static constexpr int32_t kFourPole[] = {0, 8, 1};
  const int32_t limited = std::clamp(type, 0, 2);
  return fourPole ? kFourPole[limited] : kTwoPole[limited];
}

// Curve values of 0 and 1 give 40 and 40 + 17960 = 18000 Hz, the same limits as the cutoff
// parameter's converter. If one changes, the other must follow, or the shown frequency no longer
// matches the filter.
double AnalogFilterCutoffHz(float cutoff) { return 40.0 + 17960.0 * LookupExponentialCurve(cutoff); }

TAnalogFilterDevice::TAnalogFilterDevice()
    : TOversampledFilterDevice(AnalogFilterDeviceName()),
      mpType(MakeUnipolarFilterParameter(
          u"Type", 0.0f, 2.0f, 0.0f,
          new TEnumValueConverter<float>({TString(u"LowPass"), TString(u"BandPass"), TString(u"HighPass")}), true)),
      mpCutoff(MakeUnipolarFilterParameter(u"Cutoff", 0.0f, 1.0f, 1.0f, new TFrequencyValueConverter(40.0f, 18000.0f))),
      mpResonance(MakeUnipolarFilterParameter(u"Resonance", 0.0f, 1.0f, 0.125f, nullptr)),
      mpInertia(MakeUnipolarFilterParameter(u"Inertia", 0.00006103515625f, 0.0078125f, 0.0078125f,
                                         new TInertiaValueConverter<float>())),
      mpDrive(MakeUnipolarFilterParameter(u"Drive", 0.0f, 1.0f, 0.0f, nullptr)) {
  // The base class adds its members in two parts, so that the oversampling factor comes before
  // this device's own members and the response view's members after them.
  AddFactorMember();
  AddObservableMember(mModel, MemberNameToElementName(TString(u"mModel")), kXmlReadWrite | kUndoable);
  AddParameterMember(mpType.Get(), TString(u"mpType"));
  AddParameterMember(mpCutoff.Get(), TString(u"mpCutoff"));
  AddParameterMember(mpResonance.Get(), TString(u"mpResonance"));
  AddParameterMember(mpInertia.Get(), TString(u"mpInertia"));
  AddParameterMember(mpDrive.Get(), TString(u"mpDrive"));
  AddResponseViewMembers();
  InitTypeName();
}

void TAnalogFilterDevice::FillResponse(std::span<float> response) const {
  // The type is stored as a float, so it is rounded before it selects a mode: 1.6 becomes 2,
  // high-pass.
  const int32_t type = std::clamp(RoundToInt(mpType->AudioValue().Value()), 0, 2);
  const double cutoff = AnalogFilterCutoffHz(mpCutoff->AudioValue().Value());
  // The stored factor is an exponent: 0 gives the plain rate and 3 gives 1 << 3 = 8 times that
  // rate. The clamp also rules out negative shifts, which are undefined.
  const double rate = static_cast<double>(1 << std::clamp(mOversamplingFactor.Value(), 0, 3)) *
                      FilterResponseSampleRate();
  // The parameter reaches 1.0, but the curve is computed with at most 0.99.
  const double resonance = std::min(static_cast<double>(mpResonance->AudioValue().Value()), 0.99);
  switch (mModel.Value()) {
    case kMoogTwoPole:
    case kMoogFourPole: {
      // The filter is a local object, so drawing a curve leaves no state behind in the device.
      TVAMoogLadderFilter ladder;
      SetAnalogFilterLevels(ladder);
      ladder.SetParameters(AnalogFilterLadderMode(mModel.Value() == kMoogFourPole, type), cutoff, rate, resonance,
                           0.0);
      ladder.ComputeResponse(response);
      break;
    }
    // This model takes no type, so the curve is the same for all three type settings.
    case kDiodeFourPole: {
      TVARolandDiodeFilter diode;
      SetAnalogFilterLevels(diode);
      diode.SetParameters(cutoff, rate, resonance, 0.0);
      diode.ComputeResponse(response);
      break;
    }
    // Any model value not named above ends up here too, so the response is filled in every case.
    // The clamped type is passed directly, without the ladder's mode tables.
    default: {
      TVAKorg35Filter k35;
      SetAnalogFilterLevels(k35);
      k35.SetParameters(type, cutoff, rate, resonance, 0.0);
      k35.ComputeResponse(response);
      break;
    }
  }
}
