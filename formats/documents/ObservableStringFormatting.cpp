/*
 * Reads the observable's value at the moment of the call and leaves the placeholder work to the
 * general formatters, so later changes don't reach the returned text.
 */
#include "formats/documents/ObservableStringFormatting.h"

#include "base/text/Formatting.h"

TString FormatWithObservableString(const TString& format, TObservableBaseType<TString> observable) {
  return FormatWithString(format, observable.Value());
}

TString FormatWithObservableStringAndString(const TString& format, TObservableBaseType<TString> observable,
                                            const TString& text) {
  return FormatWithStrings2(format, observable.Value(), text);
}
