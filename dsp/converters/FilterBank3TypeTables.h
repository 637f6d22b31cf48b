#pragma once

// What the two main parameters of each third-generation filter type are: their names, their
// converters and how fast their smoothed values follow a change. The filter types 0 .. 21 do
// not all have a cutoff and a resonance: a comb is tuned to a note, a distortion has a tone and
// an amount, an amplitude modulator a note and a dry/wet mix. Callers relabel and reconfigure
// their parameters from here whenever the filter type changes.
//
// Types come as unsigned numbers; every type above 21 is treated as type 0 ("None").

#include "base/core/Ptr.h"
#include "base/text/String.h"

#include <cstdint>

template <class T>
class TValueConverter;

inline constexpr int kNumberOfFilterBank3Types = 22;

// "None", "LP Clean", … "AM Pulse", in type order: the names the filter-type lists show.
TStringDeque FilterBank3TypeNames();

// A 40 .. 18000 Hz frequency converter, a note converter or a percentage (0 .. 100, or
// −100 .. 100 for the distortions' tone); a new converter for the caller.
TPtr<TValueConverter<float>> CreateFilterCutoffConverter(uint32_t type);
// A resonance percentage for every type.
TPtr<TValueConverter<float>> CreateFilterResonanceConverter(uint32_t type);

// "Cutoff", "Frequency", "Vowel", "Note" or "Tone".
TString GetFilterCutoffName(uint32_t type);
// "Resonance", "Bandwidth", "Feedback", "BitDepth", "Amount" or "Dry/Wet".
TString GetFilterResonanceName(uint32_t type);

// The smoothing coefficient of the cutoff parameter's smoothed value: 1/128 for most types,
// 1/1024 for the comb, 1/16 for the amplitude modulators and 1/64 for "None".
float GetFilterCutoffRampCoefficient(uint32_t type);
// 1/64: the coefficient of the resonance smoother and of the third smoothed filter parameter.
float GetFilterParameterRampCoefficient();
