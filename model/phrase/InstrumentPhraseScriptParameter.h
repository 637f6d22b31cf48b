#pragma once

// TInstrumentPhraseScriptParameter: an input parameter that a phrase script declares, made
// from the script's description of it. Files make one from the placeholder description "N/A",
// kind 2, 0 to 1.
//
// Description kinds: 0 a switch, 1 and 3 quantized, any other ramped.

#include "model/devices/FilterDeviceParameter.h"

#include <vector>

class TInstrumentPhraseScriptParameter : public TFilterDeviceParameter {
public:
  struct TDescription {
    TString mName;
    int mKind = 2;
    float mMinimum = 0.0f;
    float mMaximum = 1.0f;
    float mDefault = 0.0f;
    std::vector<TString> mValueNames;
  };

  // Kind 2 ("N/A", 0 to 1, default 0): what files are read into.
  TInstrumentPhraseScriptParameter() : TInstrumentPhraseScriptParameter(TDescription{TString(u"N/A")}) {}
  explicit TInstrumentPhraseScriptParameter(const TDescription& description)
      : TFilterDeviceParameter(description.mName, TRange<float>(description.mMinimum, description.mMaximum),
                               description.mDefault, TypeOfKind(description.mKind),
                               description.mMaximum == -description.mMinimum ? kBipolar : kUnipolar, kDeviceOnly) {
    InitTypeName();
  }

  static TParameterType TypeOfKind(int kind) {
    return kind == 0 ? kSwitch : (kind == 1 || kind == 3) ? kQuantized : kRamped;
  }
};
