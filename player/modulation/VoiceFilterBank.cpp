/*
 * Runs a voice's samples through whichever of three filter generations the variant holds, in place
 * and in one or two channels. ProcessStereo picks the path for each block: fixed parameters when
 * the ramps rest, the banks' ramped calls when one moves, and a sample-by-sample loop when a
 * follower acts. The followers read the unfiltered left signal and write their levels through
 * pointers, so the levels outlive the block. SelectVersion replaces the bank with a blank one, so
 * SetType has to follow a change of version.
 */
#include "player/modulation/VoiceFilterBank.h"

#include "dsp/audio/RampRateFactor.h"
#include "player/modulation/PlayerSampleModulationDevice.h"

#include <cmath>

namespace {

constexpr int kVoiceFilterCombType = 14;
// Shifted parameters stay inside the filters' usable range.
constexpr float kVoiceFilterLowestParameter = 2.0f;
constexpr float kVoiceFilterHighestParameter = 126.0f;
// A follower level grows only below this and falls only above the parameter's floor.
constexpr float kVoiceFollowerCeiling = 15384.0f;
constexpr float kVoiceCutoffFollowerFloor = 100.0f;
constexpr float kVoiceResonanceFollowerFloor = 10.0f;

// For example, 164 becomes 126 and -20 becomes 2.
float VoiceFilterClampParameter(float value) {
  return value > kVoiceFilterHighestParameter ? kVoiceFilterHighestParameter
                                              : std::max(kVoiceFilterLowestParameter, value);
}

// One follower's step on the signal level x; returns the shift of its parameter.
float StepVoiceFollower(const TVoiceFilterBank::TFollower& follower, float x, float attack, float release,
                        float floor) {
  // The level changes by a factor and never by a sum, so it has to start above zero to move at
  // all. The bound is tested before the multiplication, so the last step may end slightly past it.
  float& level = *follower.mpLevel;
  if (x > level) {
    if (level < kVoiceFollowerCeiling) {
      level *= 1.0f + attack;
    }
  } else if (level > floor) {
    level *= 1.0f - release;
  }
  const float u = level * (1.0f / 16384.0f);
  const float amount = follower.mpDevice->mAutoAmpAmount;
  // The shift shrinks as the level grows. With amount 64 and level 8192, u is 0.5 and the shift
  // 32, so the parameter is raised by 32; with amount -64 the same level lowers it by 32.
  const float shift = amount >= 0.0f ? 64.0f - amount * u : 64.0f - (-amount) * u;
  if (!follower.mNoDisplay) {
    // The display is scaled by the 64 of the shift: a positive amount starts near 1 and falls with
    // a growing level, a negative one starts near 0 and rises.
    follower.mpDevice->mAutoAmpDisplay.Store(amount >= 0.0f ? shift / 64.0f : 1.0f - shift / 64.0f);
  }
  return amount >= 0.0f ? shift : -shift;
}

}  // namespace

// The pointers are tested first, so a follower left at its defaults simply does not act. The
// filtering code dereferences both pointers without further tests once this has returned true.
bool TVoiceFilterBank::TFollower::Acts() const {
  return mpDevice && mpLevel && mpDevice->IsActive() && mpDevice->mAutoAmpIsActive;
}

// Each emplace destroys the held bank before it builds the copy. Without the self-assignment test
// the source would be gone before it was read.
TVoiceFilterBank& TVoiceFilterBank::operator=(const TVoiceFilterBank& other) {
  if (this == &other) {
    return *this;
  }
  switch (other.mBank.index()) {
    case 0:
      mBank.emplace<0>(std::get<0>(other.mBank));
      break;
    case 1:
      mBank.emplace<1>(std::get<1>(other.mBank));
      break;
    default: {
      const TFilterBank3& bank = std::get<2>(other.mBank);
      // A comb owns its delay lines and is never copied: the copy starts afresh and builds its
      // own comb at its next block.
      if (bank.FilterType() == kVoiceFilterCombType) {
        mBank.emplace<2>();
      } else {
        mBank.emplace<2>(bank);
      }
      break;
    }
  }
  return *this;
}

void TVoiceFilterBank::SelectVersion(int version) {
  // Values such as 0 or 7 select version 3. When that version is already held, the bank stays as
  // it is, with its type and its filter state.
  const int wanted = version == 1 || version == 2 ? version : 3;
  if (wanted == Version()) {
    return;
  }
  switch (wanted) {
    case 1:
      mBank.emplace<0>();
      break;
    case 2:
      mBank.emplace<1>();
      break;
    default:
      mBank.emplace<2>();
      break;
  }
}

// Only version 3 takes the sample rate here; the pairs of versions 1 and 2 ignore it. Both
// channels get the same type, also for a voice that is mono at present.
void TVoiceFilterBank::SetType(int type, int sampleRate) {
  if (auto* pair = std::get_if<0>(&mBank)) {
    pair->mLeft.mType = type;
    pair->mRight.mType = type;
  } else if (auto* pair2 = std::get_if<1>(&mBank)) {
    pair2->mLeft.SetFilterType(type);
    pair2->mRight.SetFilterType(type);
  } else {
    TFilterBank3& bank = std::get<2>(mBank);
    bank.SetSampleRate(sampleRate);
    bank.SetFilterType(type);
  }
}

void TVoiceFilterBank::Clear() {
  if (auto* pair = std::get_if<0>(&mBank)) {
    pair->mLeft.Reset();
    pair->mRight.Reset();
  } else if (auto* pair2 = std::get_if<1>(&mBank)) {
    pair2->mLeft.Reset();
    pair2->mRight.Reset();
  } else {
    std::get<2>(mBank).Reset();
  }
}

// Mono blocks run the left filter alone, which leaves the right one behind. Version 1 copies just
// the state, version 2 the whole filter with its settings, and version 3 is left unchanged.
void TVoiceFilterBank::CopyLeftStateToRight() {
  if (auto* pair = std::get_if<0>(&mBank)) {
    pair->mRight.mState = pair->mLeft.mState;
  } else if (auto* pair2 = std::get_if<1>(&mBank)) {
    pair2->mRight = pair2->mLeft;
  }
}

const TFilterBank1* TVoiceFilterBank::Bank1(int channel) const {
  const auto* pair = std::get_if<0>(&mBank);
  // Channel 0 is the left filter and any other number the right one.
  return pair ? (channel == 0 ? &pair->mLeft : &pair->mRight) : nullptr;
}

const TFilterBank2* TVoiceFilterBank::Bank2(int channel) const {
  const auto* pair = std::get_if<1>(&mBank);
  return pair ? (channel == 0 ? &pair->mLeft : &pair->mRight) : nullptr;
}

void TVoiceFilterBank::ProcessMono(const TFollower& cutoff, const TFollower& resonance, const TRamps& ramps,
                                   float* samples, int frames) {
  // A null right channel is what marks a block as mono in all the code below.
  ProcessStereo(cutoff, resonance, ramps, samples, nullptr, frames);
}

void TVoiceFilterBank::ProcessStereo(const TFollower& cutoff, const TFollower& resonance, const TRamps& ramps,
                                     float* left, float* right, int frames) {
  // Followers change the parameters at every sample, so neither block path can serve them. One
  // acting follower is enough to send both parameters through the loop.
  if (cutoff.Acts() || resonance.Acts()) {
    ProcessWithFollowers(cutoff, resonance, ramps, left, right, frames);
    return;
  }
  const bool legacy = Version() != 3;
  if (legacy) {
    // The older generations have no drive.
    ramps.mDrive.SnapToTarget();
  }
  // Without the snap above, a moving drive would keep an older bank on the ramped path, whose
  // calls take no drive and so would never bring it to its target.
  const bool settled = !ramps.mCutoff.IsRamping() && !ramps.mResonance.IsRamping() && !ramps.mDrive.IsRamping();
  if (auto* bank = std::get_if<2>(&mBank)) {
    if (settled) {
      const float c = ramps.mCutoff.mTarget;
      const float r = ramps.mResonance.mTarget;
      const float d = ramps.mDrive.mTarget;
      right ? bank->ProcessStereoBlock(c, r, d, left, right, frames) : bank->ProcessBlock(c, r, d, left, frames);
    } else if (right) {
      bank->ProcessStereoBlockRamped(ramps.mCutoff, ramps.mResonance, ramps.mDrive, left, right, frames);
    } else {
      bank->ProcessBlockRamped(ramps.mCutoff, ramps.mResonance, ramps.mDrive, left, frames);
    }
    return;
  }
  // The two pair types are unrelated but share their member names, so one generic lambda serves
  // both.
  auto run = [&](auto& pair) {
    if (settled) {
      pair.mLeft.ProcessBlock(ramps.mCutoff.mTarget, ramps.mResonance.mTarget, left, frames);
      if (right) {
        pair.mRight.ProcessBlock(ramps.mCutoff.mTarget, ramps.mResonance.mTarget, right, frames);
      }
      return;
    }
    if (!right) {
      pair.mLeft.ProcessBlockRamped(ramps.mCutoff, ramps.mResonance, left, frames);
      return;
    }
    // Both channels see the same parameter path; the ramps themselves advance once.
    TRampable<float> leftCutoff = ramps.mCutoff;
    TRampable<float> leftResonance = ramps.mResonance;
    pair.mLeft.ProcessBlockRamped(leftCutoff, leftResonance, left, frames);
    // The caller's own ramps go to the last call, which leaves them at the block's end. Given to
    // both calls, they would start the right channel where the left one finished.
    pair.mRight.ProcessBlockRamped(ramps.mCutoff, ramps.mResonance, right, frames);
  };
  if (auto* pair = std::get_if<0>(&mBank)) {
    run(*pair);
  } else {
    run(std::get<1>(mBank));
  }
}

void TVoiceFilterBank::ProcessWithFollowers(const TFollower& cutoff, const TFollower& resonance, const TRamps& ramps,
                                            float* left, float* right, int frames) {
  const bool cutoffActs = cutoff.Acts();
  const bool resonanceActs = resonance.Acts();
  // Each follower's coefficients, once per block.
  auto coefficients = [](const TFollower& follower, float& attack, float& release) {
    if (follower.Acts()) {
      // An attack of 10 gives 0.01, so the level grows by 1% per sample; a release of 10 gives
      // 0.001, a fall of 0.1%. An idle follower keeps its zeros, as its device may be null.
      attack = 1.0f / (follower.mpDevice->mAutoAmpAttack * 10.0f);
      release = 1.0f / (follower.mpDevice->mAutoAmpRelease * 100.0f);
    }
  };
  float cutoffAttack = 0.0f;
  float cutoffRelease = 0.0f;
  float resonanceAttack = 0.0f;
  float resonanceRelease = 0.0f;
  coefficients(cutoff, cutoffAttack, cutoffRelease);
  coefficients(resonance, resonanceAttack, resonanceRelease);
  const float factor = RampRateFactor();
  for (int frame = 0; frame < frames; ++frame) {
    // All three ramps advance once per frame, before the frame is filtered and whatever the number
    // of channels.
    ramps.mCutoff.AdvanceWithFactor(factor);
    ramps.mResonance.AdvanceWithFactor(factor);
    ramps.mDrive.AdvanceWithFactor(factor);
    // Taken before the filter overwrites the sample in place. Both followers and both channels use
    // this left level.
    const float x = std::fabs(left[frame]);
    float c = ramps.mCutoff.mCurrent;
    float r = ramps.mResonance.mCurrent;
    if (cutoffActs) {
      // The shift is added to a local value, so the ramp itself keeps the unshifted cutoff. A ramp
      // at 100 with a shift of 64 gives 164, which is clamped to 126.
      c = VoiceFilterClampParameter(
          c + StepVoiceFollower(cutoff, x, cutoffAttack, cutoffRelease, kVoiceCutoffFollowerFloor));
    }
    if (resonanceActs) {
      r = VoiceFilterClampParameter(
          r + StepVoiceFollower(resonance, x, resonanceAttack, resonanceRelease, kVoiceResonanceFollowerFloor));
    }
    const float d = ramps.mDrive.mCurrent;
    if (auto* bank = std::get_if<2>(&mBank)) {
      bank->ProcessSampleLeft(c, r, d, &left[frame]);
      if (right) {
        bank->ProcessSampleRight(c, r, d, &right[frame]);
      }
    } else if (auto* pair = std::get_if<0>(&mBank)) {
      pair->mLeft.ProcessSample(c, r, &left[frame]);
      if (right) {
        pair->mRight.ProcessSample(c, r, &right[frame]);
      }
    } else {
      auto& pair2 = std::get<1>(mBank);
      pair2.mLeft.ProcessSample(c, r, &left[frame]);
      if (right) {
        pair2.mRight.ProcessSample(c, r, &right[frame]);
      }
    }
  }
}
