/*
 * Only hands settings to the base converter; the conversion in both directions is inherited
 * unchanged.
 */
#include "dsp/converters/ResonanceValueConverter.h"

#include "base/text/NumberFormatting.h"

TResonanceValueConverter::TResonanceValueConverter()
    : TValueConverter<float>(TRange<float>(0.0f, 100.0f), TString("%"), TString(),
                             DefaultFloatDisplayFormat(), DefaultFloatScanFormat()) {}
