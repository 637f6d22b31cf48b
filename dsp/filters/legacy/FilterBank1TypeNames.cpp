/*
 * Turns a filter type number into its menu text, for a single type with a range check or for the
 * whole list, out of one shared table.
 */
#include "dsp/filters/legacy/FilterBank1TypeNames.h"

#include "dsp/converters/LegacyFilterTypes.h"

#include <cstdint>
#include <stdexcept>

namespace {

// The position is the type number, so the order is fixed. A list with too few names still compiles
// and leaves null pointers at its end.
constexpr const char* kFilterBank1TypeNames[kNumberOfLegacyFilterTypes] = {
    "None",      "LP -12 dB", "LP -24 dB",   "LP -48 dB", "Moog LP",    "Single Pole", "HP -12 dB",
    "HP -24 dB", "Moog HP",   "Band Reject", "Band Pass", "EQ -15 dB",  "EQ -6 dB",    "EQ +6 dB",
    "EQ +15 dB", "Peaking EQ", "Dist. Low",  "Dist. Mid", "Dist. High", "Dist.",       "AMod",
};

}  // namespace

TString FilterBank1TypeName(int type) {
  // Checked as an unsigned number: negative types are rejected like those above 20.
  if (static_cast<uint32_t>(type) >= static_cast<uint32_t>(kNumberOfLegacyFilterTypes)) {
    throw std::runtime_error("Invalid enum value");
  }
  return TString(kFilterBank1TypeNames[type]);
}

TStringDeque FilterBank1TypeNames() {
  TStringDeque names;
  for (const char* name : kFilterBank1TypeNames) {
    names.emplace_back(name);
  }
  return names;
}
