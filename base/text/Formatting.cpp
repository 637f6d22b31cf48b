/*
 * Fills one marker per call, changing the caller's text in place.
 */
#include "base/text/Formatting.h"

#include "base/text/ConstantStrings.h"

void FillFirstMarker(TString& text, const TString& argument) {
  text.ReplaceFirst(ConstantValue(EConstantValue::kPercentS), argument);
}
