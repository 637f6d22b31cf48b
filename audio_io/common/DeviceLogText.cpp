/*
 * Fills the markers of a log pattern in one pass from left to right, taking one argument per
 * marker and copying all other characters unchanged.
 */
#include "audio_io/common/DeviceLogText.h"

#include "base/text/NumberFormatting.h"

#include <cstdint>

namespace {

TString DeviceLogNumber(const TDeviceLogArgument& argument, char16_t conversion) {
  if (!argument.IsNumber()) {
    return argument.Text();
  }
  if (conversion == u'x') {
    // The cast keeps the value at 32 bits: -1 gives ffffffff, not sixteen digits.
    return UInt64ToString(static_cast<uint32_t>(argument.Number()), TString(u"%llx"));
  }
  return IntToString(argument.Number());
}

}  // namespace

TString DeviceLogText(const char16_t* pattern, std::initializer_list<TDeviceLogArgument> arguments) {
  const TString source(pattern);
  TString result;
  const TDeviceLogArgument* next = arguments.begin();
  const int length = source.Length();
  for (int index = 0; index < length; ++index) {
    const char16_t unit = source[index];
    // A percent sign at the very end gets a null conversion and is copied as text.
    const char16_t conversion = index + 1 < length ? source[index + 1] : u'\0';
    const bool marker = unit == u'%' && (conversion == u's' || conversion == u'd' || conversion == u'x');
    if (!marker || next == arguments.end()) {
      result.AppendChar(unit);
      continue;
    }
    result += conversion == u's' && !next->IsNumber() ? next->Text() : DeviceLogNumber(*next, conversion);
    ++next;
    // Steps onto the conversion letter; the loop's own increment then passes it.
    ++index;
  }
  return result;
}
