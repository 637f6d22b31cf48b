#pragma once

// Which of the sixteen render kernels a render runs: the family by the interpolation mode (and
// None for every step of exactly one frame), then the layout by the channel count and the
// gain mode by whether every ramp of the state is at rest.

#include <cstdint>

class TResamplerState;

enum class ERenderFamily : int32_t { kSinc, kCubic, kLinear, kNearest };

// In the order of the dispatch table: per family stereo ramped, mono ramped, stereo static,
// mono static.
enum class ERenderVariant : int32_t {
  kSincStereoRamped,
  kSincMonoRamped,
  kSincStereoStatic,
  kSincMonoStatic,
  kCubicStereoRamped,
  kCubicMonoRamped,
  kCubicStereoStatic,
  kCubicMonoStatic,
  kLinearStereoRamped,
  kLinearMonoRamped,
  kLinearStereoStatic,
  kLinearMonoStatic,
  kNearestStereoRamped,
  kNearestMonoRamped,
  kNearestStereoStatic,
  kNearestMonoStatic,
};
inline constexpr int kRenderVariantCount = 16;

constexpr ERenderVariant MakeRenderVariant(ERenderFamily family, bool stereo, bool ramped) {
  return static_cast<ERenderVariant>(static_cast<int32_t>(family) * 4 + (ramped ? 0 : 2) + (stereo ? 0 : 1));
}
constexpr ERenderFamily RenderVariantFamily(ERenderVariant variant) {
  return static_cast<ERenderFamily>(static_cast<int32_t>(variant) / 4);
}
constexpr bool IsStereoRenderVariant(ERenderVariant variant) { return (static_cast<int32_t>(variant) & 1) == 0; }
constexpr bool IsRampedRenderVariant(ERenderVariant variant) { return (static_cast<int32_t>(variant) & 2) == 0; }

// The step a render runs at: the state's own, or a quarter of it (signed, rounded toward
// zero) when the state is oversampled.
uint64_t RenderStep(const TResamplerState& state);

// True when every ramp of the state is at rest: the one-pole ramps would not change in one
// more step, the linear ones have no steps left.
bool HasSettledGains(const TResamplerState& state);

// The kernel a render of the state runs. A pure function of the state.
ERenderVariant ChooseRenderVariant(const TResamplerState& state);
