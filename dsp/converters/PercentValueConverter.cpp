/*
 * Wraps a newly built base converter in a TPtr at once, so each call yields a separate object.
 */
#include "dsp/converters/PercentValueConverter.h"

#include "base/text/NumberFormatting.h"

TPtr<TValueConverter<float>> CreatePercentValueConverter(const TRange<float>& displayRange) {
  return TPtr<TValueConverter<float>>(new TValueConverter<float>(
      displayRange, TString("%"), TString(), DefaultFloatDisplayFormat(), DefaultFloatScanFormat()));
}
