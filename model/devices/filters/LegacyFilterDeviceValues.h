#pragma once

// What the first two generations of the basic filter ("Filter", "Filter 2") share: their
// parameter ranges and defaults, the twenty names of their Type parameter, the rules that turn
// a Type value into a filter-bank kind, and the limits applied to the values of old chunks.
//
// Type index t (0 .. 19) names filter-bank kind t + 1 ("LP 2x2 Pole" .. "RingMod"); kinds are
// always limited to 1 .. 20, so no value, however odd, selects anything else.

#include "base/core/Ptr.h"
#include "base/text/String.h"

#include <bit>
#include <cstdint>

// "Filter": the device and display name of the first generation, and the display name of the
// later ones.
TString Filter1DeviceName();
// "Filter 2".
TString Filter2DeviceName();

inline constexpr float kLegacyFilterParameterMaximum = 127.0f;
// 2^-14 .. 2^-7; the default lies just below 1/256.
inline constexpr float kLegacyFilterInertiaMinimum = 0.00006103515625f;
inline constexpr float kLegacyFilterInertiaMaximum = 0.0078125f;
inline constexpr float kLegacyFilterInertiaDefault = std::bit_cast<float>(uint32_t{0x3B7FFF29});
// "LP Moog".
inline constexpr float kLegacyFilterTypeDefault = 3.0f;
inline constexpr int kLegacyFilterTypeCount = 20;

// "LP 2x2 Pole" .. "RingMod": the filter-bank names without "None".
TStringDeque LegacyFilterDeviceTypeNames();

// The first generation: trunc(v + 0.5) + 1, limited to 1 .. 20.
int Filter1KindOfType(float type);
// The second generation: v rounded with halves away from zero, plus 1, limited to 1 .. 20.
int Filter2KindOfType(float type);

class TFilterDeviceParameter;
template <class T>
class TValueConverter;

// The four parameters, as both generations build them: "Cutoff" 0 .. 127 (127), "Reso. / Q"
// 0 .. 127 (0), "Inertia" 2^-14 .. 2^-7 (just below 1/256), all ramped; "Type" 0 .. 19 ("LP
// Moog"), quantized, shown with the twenty names. All unipolar, shown in the device only. The
// converter (its first reference taken; null keeps the parameter's default) is for the first
// three; Type always has its names.
enum TLegacyFilterParameter : int {
  kLegacyFilterCutoff,
  kLegacyFilterResonance,
  kLegacyFilterInertia,
  kLegacyFilterType
};
TPtr<TFilterDeviceParameter> NewLegacyFilterParameter(TLegacyFilterParameter which,
                                                      TValueConverter<float>* converter = nullptr);

// A value of an old chunk inside [minimum, maximum]; NaN gives the minimum.
float LimitedLegacyFilterValue(float value, float minimum, float maximum);
