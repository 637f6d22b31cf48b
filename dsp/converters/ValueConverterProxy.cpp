#include "dsp/converters/ValueConverterProxy.h"

TValueConverterProxy<float>::TValueConverterProxy()
    : TValueConverter<float>(TRange<float>(0.0f, 100.0f), TString(u"%"), TString(), TString(u"%.3f"),
                             TString(u"%g")) {}

TValueConverterProxy<float>::~TValueConverterProxy() = default;

void TValueConverterProxy<float>::SetTarget(const TPtr<TValueConverter<float>>& converter,
                                            const TRange<float>& range) {
  if (converter.Get() == this) {
    return;
  }
  mpTarget = converter;
  mTargetRange = range;
}
