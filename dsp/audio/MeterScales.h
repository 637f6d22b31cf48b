#pragma once

// Meter scales: how a level in decibels maps to a position between 0 and 1 on a meter or a
// volume slider, and back. A scale is linear in amplitude (type 0) or square-root-shaped in
// decibels (type 1, with 0 dB at z = sqrt(-min) / (sqrt(-min) + sqrt(max))); any other type maps
// everything to 0. Every mapping is total: NaN and infinite inputs give finite results inside
// the scale, a NaN level the position 0 and a NaN position the level `mMin`.
//
// The mixer's meter preference picks one of kMixerMeterScales per plug-in instance: two
// instances with different preferences never share a scale. The choice lives in the instance's
// global storage and is read without a lock from any thread of that instance.

#include "base/globals/Singleton.h"
#include "dsp/DspGlobalStorageSlots.h"

#include <atomic>
#include <cstdint>

struct TMeterScale {
  float mMin = 0.0f;  // dB
  float mMax = 0.0f;  // dB
  // 0 linear in amplitude, 1 square-root-shaped decibels.
  int32_t mType = 0;
};

inline bool operator!=(const TMeterScale& a, const TMeterScale& b) {
  return a.mMin != b.mMin || a.mMax != b.mMax || a.mType != b.mType;
}
inline bool operator==(const TMeterScale& a, const TMeterScale& b) { return !(a != b); }

inline constexpr double kLn10 = 2.302585092994045684;
// Decibels to the exponent of an amplitude, e^(dB x kLn10Over20).
inline constexpr double kLn10Over20 = kLn10 / 20.0;

inline constexpr int32_t kMixerMeterScaleCount = 5;
inline constexpr TMeterScale kMixerMeterScales[kMixerMeterScaleCount] = {
    {0.0f, 0.0f, 1}, {-24.0f, 3.0f, 1}, {-48.0f, 3.0f, 1}, {-96.0f, 3.0f, 1}, {-200.0f, 3.0f, 0},
};
// The entry that the default preference (0) and every value outside 1 .. 4 select.
inline constexpr int32_t kDefaultMixerMeterScaleIndex = 2;

// The table entry that a value of the mixer's meter preference selects.
int32_t MixerMeterScaleIndexOfPreference(int32_t preferenceValue);

// The position in [0, 1] of `level` dB on the scale.
float LevelToMeterPosition(float level, const TMeterScale& scale);
// The level in dB, within [`mMin`, `mMax`], at `position` on the scale.
float MeterPositionToLevel(float position, const TMeterScale& scale);
// The same on the current instance's mixer scale.
float MeterPositionToLevel(float position);

// The current instance's mixer scale: the third entry until a preference sets another.
const TMeterScale& CurrentMixerMeterScale();
// Makes `preferenceValue` the current instance's meter preference. The first call in an
// instance creates its choice (it allocates): call it where the preference is read or changes,
// not on the audio thread.
void SetMixerMeterScalePreference(int32_t preferenceValue);

// The per-instance choice behind CurrentMixerMeterScale: an index into kMixerMeterScales.
class TMixerMeterScaleChoice : public TSingleton<TMixerMeterScaleChoice> {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotMixerMeterScaleChoice;

  int32_t Index() const { return mIndex.load(std::memory_order_relaxed); }
  void SetIndex(int32_t index) { mIndex.store(index, std::memory_order_relaxed); }

private:
  std::atomic<int32_t> mIndex{kDefaultMixerMeterScaleIndex};
};
