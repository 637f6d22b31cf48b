/*
 * Builds a filter effect in which the Type parameter and the model together decide what Frequency,
 * Q and Gain are called and how their values read. The constructor hooks UpdateParameterLabels to
 * the model and to the Type value, so a change of either renews names and converters. The four
 * Setup functions take the parameters' audio values, translate the type into the numbering of the
 * filter at hand and pass on frequency, rate, Q and gain. They are const and store nothing in the
 * device, so a graph has to call them again after a change.
 */
#include "model/devices/filters/Filter3Device.h"

#include "dsp/CurveLookups.h"
#include "dsp/DspRounding.h"
#include "dsp/converters/EnumValueConverter.h"
#include "dsp/converters/Filter3ValueConverters.h"
#include "dsp/converters/InertiaValueConverter.h"
#include "dsp/filters/ButterworthFilter.h"
#include "dsp/filters/LadderFilter.h"
#include "dsp/filters/RbjBiquad.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/filters/FilterResponseRate.h"
#include "model/devices/filters/UnipolarFilterParameter.h"

#include <algorithm>

namespace {

TStringDeque Filter3TypeNames() {
  return {TString(u"LowPass"),  TString(u"HighShelf"), TString(u"BandPass"),
          TString(u"BandStop"), TString(u"LowShelf"),  TString(u"HighPass")};
}

// The names of Frequency, Q and Gain by type group (pass, shelf, band) and model group.
struct TFilter3Labels {
  const char16_t* mFrequency;
  const char16_t* mQ;
  const char16_t* mGain;
};

// The type picks the row and the model the column, with models 2 and 3 sharing the last one: type
// 4 with model 3 lands in row 1, column 2 and gives "Cutoff", "(void)", "Gain". The minimum limits
// the model only from above, so the caller must rule out negative values.
TFilter3Labels Filter3LabelsOf(int32_t type, int model) {
  static constexpr TFilter3Labels kLabels[3][3] = {
      {{u"Cutoff", u"Resonance", u"(void)"}, {u"Cutoff", u"Resonance", u"(void)"}, {u"Cutoff", u"(void)", u"(void)"}},
      {{u"Cutoff", u"Q", u"Gain"}, {u"Cutoff", u"Resonance", u"Gain"}, {u"Cutoff", u"(void)", u"Gain"}},
      {{u"Freq.", u"Q", u"(void)"}, {u"Freq.", u"Resonance", u"(void)"}, {u"Freq.", u"Q", u"(void)"}},
  };
  const int row = type == 1 || type == 4 ? 1 : (type == 2 || type == 3 ? 2 : 0);
  return kLabels[row][std::min(model, 2)];
}

}  // namespace

TString Filter3DeviceName() { return TString(u"Filter 3"); }

// Rounding comes before the limit: 2.5 gives 3, 7.2 gives 5 and -1 gives 0, so the result can
// index the six type names.
int32_t Filter3TypeOfValue(float value) { return std::clamp(RoundToInt(value), 0, 5); }

// With the curve of the header, 0.5 gives 22050 × 9 / 99, about 2005 Hz, which leaves most of the
// control's travel to the low frequencies.
double Filter3FrequencyHz(double frequency) { return 22050.0 * LookupExponentialCurve(frequency); }

// HighShelf (1) and HighPass (5) trade places, the types between keep their number, and a number
// outside 1 to 5 falls back to mode 0.
int32_t Filter3TypeToLadderMode(int32_t filter3Type) {
  static constexpr int32_t kLadderModes[] = {0, 5, 2, 3, 4, 1};
  return filter3Type >= 1 && filter3Type <= 5 ? kLadderModes[filter3Type] : 0;
}

// Q is created without a converter because UpdateParameterLabels, called at the end of the body,
// installs the one that fits the current model and type.
TFilter3Device::TFilter3Device()
    : TEffectDevice(Filter3DeviceName(), TString(u"Filter"), TString()),
      mpType(MakeUnipolarFilterParameter(u"Type", 0.0f, 5.0f, 0.0f, new TEnumValueConverter<float>(Filter3TypeNames()), true)),
      mpFrequency(MakeUnipolarFilterParameter(u"Frequency", 0.0f, 1.0f, 1.0f, new TFilter3CutoffValueConverter())),
      mpQ(MakeUnipolarFilterParameter(u"Q", 0.0f, 14.0f, 0.0f, nullptr)),
      mpGain(MakeUnipolarFilterParameter(u"Gain", -60.0f, 0.0f, -60.0f, NewFilter3GainValueConverter())),
      mpInertia(MakeUnipolarFilterParameter(u"Inertia", 0.00006103515625f, 0.0078125f, 0.0078125f,
                                    new TInertiaValueConverter<float>())) {
  AddParameterMember(mpType.Get(), TString(u"mpType"));
  AddParameterMember(mpFrequency.Get(), TString(u"mpFrequency"));
  AddParameterMember(mpQ.Get(), TString(u"mpQ"));
  AddParameterMember(mpGain.Get(), TString(u"mpGain"));
  AddParameterMember(mpInertia.Get(), TString(u"mpInertia"));
  AddObservableMember(mModel, TString(u"Model"), kXmlReadWrite | kUndoable);
  WatchForPresetChange(mModel);
  InitTypeName();
  mModel.AddDidChangeNotifier<&TFilter3Device::UpdateParameterLabels>(this);
  mpType->mValue.AddDidChangeNotifier<&TFilter3Device::UpdateParameterLabels>(this);
  // The notifiers above only react to later changes, so the first set of names and converters
  // needs this direct call.
  UpdateParameterLabels();
}

// A change of model made here renews the labels through the notifier on mModel, so no separate
// update is needed.
void TFilter3Device::ResetPropertiesToDefaults() {
  mModel.SetEnumValue(kRbj4Pole);
  mResponseRange = 18.0f;
}

// Reads the same audio value as the Setup functions, so labels and response curves agree on the
// type.
int32_t TFilter3Device::CurrentType() const { return Filter3TypeOfValue(mpType->AudioValue().Value()); }

void TFilter3Device::UpdateParameterLabels() {
  const int32_t type = CurrentType();
  const int model = mModel.Value();
  // The label table has no entry for a model outside this range, so the names then stay as they
  // are.
  if (model >= 0 && model <= 3) {
    const TFilter3Labels labels = Filter3LabelsOf(type, model);
    mpFrequency->DisplayName().SetValue(TString(labels.mFrequency));
    mpQ->DisplayName().SetValue(TString(labels.mQ));
    mpGain->DisplayName().SetValue(TString(labels.mGain));
  }
  // Shelves are the types whose label row has a gain. The converter is set anew each time because
  // the void converter may have taken its place while another type was chosen.
  if (type == kHighShelf || type == kLowShelf) {
    mpGain->SetValueConverter(TPtr<TValueConverter<float>>(NewFilter3GainValueConverter()));
  }
  // The biquad and Butterworth converters are built for one type, so a change of type alone
  // already calls for a new one. For a model outside the four cases the pointer stays null and Q
  // keeps its converter.
  TValueConverter<float>* qConverter = nullptr;
  switch (model) {
    case kRbj4Pole:
      qConverter = new TFilter3BiquadRbjQValueConverter(Filter3TypeToRbjType(type));
      break;
    case kMoog:
      qConverter = NewFilter3ResonanceValueConverter();
      break;
    case kButterworth4:
      qConverter = new TFilter3BiquadButterworthQValueConverter<4>(Filter3TypeToButterworthType(type));
      break;
    case kButterworth8:
      qConverter = new TFilter3BiquadButterworthQValueConverter<8>(Filter3TypeToButterworthType(type));
      break;
    default:
      break;
  }
  if (qConverter) {
    mpQ->SetValueConverter(TPtr<TValueConverter<float>>(qConverter));
  }
  // The frequency is never without effect; the controls after it that are get "None".
  for (TFilterDeviceParameter* parameter : {mpQ.Get(), mpGain.Get(), mpInertia.Get()}) {
    // The label itself marks a control without effect. The test must follow the converter choices
    // above to override them: "Butterworth 4n" with LowPass has just received a Q converter, but
    // its label is "(void)".
    if (parameter->DisplayName().Value() == TString(u"(void)")) {
      parameter->SetValueConverter(TPtr<TValueConverter<float>>(new TFilter3VoidValueConverter()));
    }
  }
  // Sent last, so that listeners find names and converters already matching each other.
  mLabelsChanged.Notify(TObservable::kDidChange);
}

// The translated type serves twice, as the filter's response and as the choice of the Q
// conversion, so both must come from the same variable.
void TFilter3Device::SetupRbjResponse(TRbjBiquad& filter) const {
  const int32_t type = Filter3TypeToRbjType(CurrentType());
  filter.SetParameters(static_cast<uint32_t>(type), Filter3FrequencyHz(mpFrequency->AudioValue().Value()),
                       FilterResponseSampleRate(), RbjQFromParameter(type, mpQ->AudioValue().Value()),
                       mpGain->AudioValue().Value());
}

// Dividing by 14, the upper end of the Q parameter, turns its range into 0 to 1: a Q of 7 reaches
// the ladder as 0.5.
void TFilter3Device::SetupMoogResponse(TLadderFilter& filter) const {
  filter.SetParameters(Filter3TypeToLadderMode(CurrentType()), Filter3FrequencyHz(mpFrequency->AudioValue().Value()),
                       FilterResponseSampleRate(), mpQ->AudioValue().Value() / 14.0f, mpGain->AudioValue().Value());
}

// Q goes through the Butterworth conversion, which depends on the translated type, not on the
// number held by the Type parameter.
void TFilter3Device::SetupButterworth4Response(TButterworthFilter<4>& filter) const {
  const int32_t type = Filter3TypeToButterworthType(CurrentType());
  filter.SetParameters(type, Filter3FrequencyHz(mpFrequency->AudioValue().Value()), FilterResponseSampleRate(),
                       ButterworthQFromParameter(type, mpQ->AudioValue().Value()), mpGain->AudioValue().Value());
}

void TFilter3Device::SetupButterworth8Response(TButterworthFilter<8>& filter) const {
  const int32_t type = Filter3TypeToButterworthType(CurrentType());
  filter.SetParameters(type, Filter3FrequencyHz(mpFrequency->AudioValue().Value()), FilterResponseSampleRate(),
                       ButterworthQFromParameter(type, mpQ->AudioValue().Value()), mpGain->AudioValue().Value());
}
