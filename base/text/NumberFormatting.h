#pragma once

// Numbers and booleans as text and back.
//
// Numbers are written and read as the C library's printf and scanf do in the "C" locale,
// under a format passed as a TString ("%d", "%.9g", "%03d", "%.2f dB", ...), whatever locale
// the host has set: the decimal point is always '.'. A format holds one conversion that
// fits the value (d i o u x X for integers, e E f F g G a A for floats, with the usual flags,
// width, precision and length modifiers); any other conversion in it ("%s", "%n", "%*d", a
// second conversion, one for the other kind of number) is taken as literal text, so that a
// wrong format can never read beyond its one argument.
//
// The values that documents are full of (-1, 0, 1, 0.5, true, false) take fast paths that
// neither format nor allocate while the constant texts are built (ConstantStrings.h).
// Documents store integers with "%d", "%u" and "%llu", floats with "%.9g", doubles with
// "%.17lg", and read floats with "%g" and doubles with "%lg".

#include "base/text/String.h"

#include <cstdint>
#include <string_view>

// The formats of the table of constant texts (shared copies while it is built).
TString DefaultIntFormat();           // "%d"
TString DefaultLongFormat();          // "%ld"
TString DefaultULongFormat();         // "%lu"
TString DefaultUInt64Format();        // "%llu"
TString DefaultFloatPrintFormat();    // "%.9g"
TString DefaultDoublePrintFormat();   // "%.17lg"
TString DefaultFloatDisplayFormat();  // "%.3f", the display format of float value converters
TString DefaultFloatScanFormat();     // "%g"
TString DefaultDoubleScanFormat();    // "%lg"

// "true" or "false".
TString BoolToString(bool value);

// The value under the format; the result holds at most 255 units (511 for the 64-bit and
// double conversions), longer output is cut.
TString IntToString(int32_t value, const TString& format = DefaultIntFormat());
// The text is the prefix followed by one or more decimal digits and nothing else (the form of
// generated default names such as "Track 03" or "Set 12").
bool IsPrefixFollowedByDigits(const TString& text, const TString& prefix);
TString FormatInt(int32_t value, const TString& format);
TString LongToString(long value, const TString& format = DefaultLongFormat());
TString ULongToString(unsigned long value, const TString& format = DefaultULongFormat());
TString UInt64ToString(uint64_t value, const TString& format = DefaultUInt64Format());
// NaN gives "NaN", the infinities "INF" and "-INF". With "%.9g" (floats) and "%.17lg"
// (doubles) the values 0 (either sign), 1 and 0.5 give "0.0", "1.0" and "0.5".
TString FloatToString(float value, const TString& format = DefaultFloatPrintFormat());
TString DoubleToString(double value, const TString& format = DefaultDoublePrintFormat());

// Parsing: true when a value was obtained, which is then written to `value`; on false
// `value` keeps what it held. Nothing is thrown or logged.
//
// "true", "YES", "1" and "false", "NO", "0" (case ignored, exact text) are booleans.
bool StringToBool(bool& value, const TString& text);
// True when the format converted a field (leading white space is skipped, trailing text
// ignored, as scanf does).
bool StringToInt(int32_t& value, const TString& text, const TString& format = DefaultIntFormat());
// Texts starting with "-INF", "INF" or "NaN" (case ignored) are the infinities and NaN;
// either ',' or '.' is taken as the decimal point.
bool StringToFloat(float& value, const TString& text, const TString& format = DefaultFloatScanFormat());
bool StringToDouble(double& value, const TString& text, const TString& format = DefaultDoubleScanFormat());

// The plain forms that the writers produce, read straight from UTF-8 bytes without a TString
// or the C library's scanner: an int as [-]digits, a float or double as
// [-]digits[.digits][(e|E)[+|-]digits] (the digits before the point may be missing). The
// whole text must be such a form and its value in range; then the value is the one that
// StringToInt, StringToFloat or StringToDouble give with their default formats. False for
// every other text (white space, '+', ',', "INF", hexadecimal, a value out of range), which
// the caller reads with those functions instead.
bool ReadPlainNumber(std::string_view text, int32_t& value);
bool ReadPlainNumber(std::string_view text, float& value);
bool ReadPlainNumber(std::string_view text, double& value);
