/*
 * Turns the sum of both inputs into a stereo reverb, one frame at a time. The constructor hands
 * each filter its slice of two shared sample arrays, and Process keeps every filter circling in
 * its own slice. Settings take two steps: the setters store limited values, then UpdateGains
 * copies them to the combs and derives the wet factors.
 */
#include "devices/delay_reverb/ReverbImpl.h"

#include <algorithm>

namespace {

constexpr int kReverbCombLengths[TReverbImpl::kCombCount] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
constexpr int kReverbAllPassLengths[TReverbImpl::kAllPassCount] = {556, 441, 341, 225};
constexpr int kReverbStereoSpread = 23;
constexpr float kReverbInputScale = 0.01f;
constexpr float kReverbRoomScale = 0.28f;
constexpr float kReverbRoomOffset = 0.7f;
constexpr float kReverbDampScale = 0.4f;

// A value that is no number fails the comparison and gives 0.
float ClampedUnit(float value) { return value >= 0.0f ? std::min(value, 1.0f) : 0.0f; }

}  // namespace

// The slices fill both arrays exactly: the comb lengths add up to 11024, so two sides plus 8 x 23
// extra samples make 22232. Changing a length or the spread means changing the array sizes too.
// The final Clear is needed because the arrays have no initial values.
TReverbImpl::TReverbImpl() {
  float* comb = mCombSamples.data();
  float* allPass = mAllPassSamples.data();
  for (int i = 0; i < kCombCount; ++i) {
    for (int side = 0; side < 2; ++side) {
      TComb& filter = mCombs[static_cast<std::size_t>(side * kCombCount + i)];
      filter.mLength = kReverbCombLengths[i] + side * kReverbStereoSpread;
      filter.mBuffer = comb;
      comb += filter.mLength;
    }
  }
  for (int i = 0; i < kAllPassCount; ++i) {
    for (int side = 0; side < 2; ++side) {
      TAllPass& filter = mAllPasses[static_cast<std::size_t>(side * kAllPassCount + i)];
      filter.mLength = kReverbAllPassLengths[i] + side * kReverbStereoSpread;
      filter.mBuffer = allPass;
      allPass += filter.mLength;
    }
  }
  Clear();
}

// Maps 0 .. 1 to a feedback of 0.7 .. 0.98, so 0.5 gives 0.84.
void TReverbImpl::SetRoomSize(float value) { mRoom = ClampedUnit(value) * kReverbRoomScale + kReverbRoomOffset; }

void TReverbImpl::SetDamp(float value) { mDamp = ClampedUnit(value) * kReverbDampScale; }

void TReverbImpl::SetWidth(float value) { mWidth = value; }

void TReverbImpl::UpdateGains() {
  // Width 1 gives 1 and 0, which keeps the sides apart; width 0 gives 0.5 and 0.5, the same reverb
  // on both sides.
  mWet1 = (mWidth + 1.0f) * 0.5f;
  mWet2 = (1.0f - mWidth) * 0.5f;
  for (TComb& comb : mCombs) {
    comb.mFeedback = mRoom;
    comb.mDamp1 = mDamp;
    comb.mDamp2 = 1.0f - mDamp;
  }
}

void TReverbImpl::Clear() {
  mCombSamples.fill(0.0f);
  for (TComb& comb : mCombs) {
    comb.mStore = 0.0f;
  }
  mAllPassSamples.fill(0.0f);
}

void TReverbImpl::Process(float* left, float* right, int frames, float& sumLeft, float& sumRight) {
  for (int i = 0; i < frames; ++i) {
    const float inLeft = left[i];
    const float inRight = right[i];
    const float input = (inLeft + inRight) * kReverbInputScale * mGain;
    float accumulated[2] = {0.0f, 0.0f};
    for (int c = 0; c < 2 * kCombCount; ++c) {
      TComb& comb = mCombs[static_cast<std::size_t>(c)];
      // The old sample is read before its slot is overwritten, which makes the delay exactly
      // mLength frames.
      const float out = comb.mBuffer[comb.mPosition];
      comb.mStore = out * comb.mDamp2 + comb.mStore * comb.mDamp1;
      comb.mBuffer[comb.mPosition] = input + comb.mStore * comb.mFeedback;
      if (++comb.mPosition >= comb.mLength) {
        comb.mPosition = 0;
      }
      // Combs 0 .. 7 divide to side 0 and 8 .. 15 to side 1.
      accumulated[c / kCombCount] += out;
    }
    for (int side = 0; side < 2; ++side) {
      float x = accumulated[side];
      for (int a = 0; a < kAllPassCount; ++a) {
        TAllPass& allPass = mAllPasses[static_cast<std::size_t>(side * kAllPassCount + a)];
        const float b = allPass.mBuffer[allPass.mPosition];
        allPass.mBuffer[allPass.mPosition] = x + b * allPass.mFeedback;
        x = b - x;
        if (++allPass.mPosition >= allPass.mLength) {
          allPass.mPosition = 0;
        }
      }
      accumulated[side] = x;
    }
    const float outLeft = accumulated[0];
    const float outRight = accumulated[1];
    left[i] = outLeft * mWet1 + inLeft * mDry + outRight * mWet2;
    right[i] = outRight * mWet1 + inRight * mDry + outLeft * mWet2;
    sumLeft += left[i];
    sumRight += right[i];
  }
}
