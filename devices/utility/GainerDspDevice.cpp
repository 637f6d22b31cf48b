/*
 * Applies volume, panning and per-channel phase inversion to a stereo block. OnParameterChanged
 * turns document values into ramp targets and sign factors, and Process chooses a loop by which
 * ramps are moving, so that settled blocks cost little. With smoothing off, changes jump to their
 * targets at once.
 */
#include "devices/utility/GainerDspDevice.h"

#include "base/core/RelaxedAccess.h"
#include "dsp/audio/RampRateFactor.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/utility/GainerDevice.h"

#include <cmath>

namespace {

// Gains closer to unity than this count as unity.
constexpr float kGainerUnityTolerance = 0.000001f;

}  // namespace

TGainerDspDevice::TGainerDspDevice(TGainerDevice* document)
    : TDspDevice(document, kSleepAtOnce), mpGainer(document) {
  mGain.mCoefficient = 1.0f / 256.0f;
  mGain.SetImmediately(1.0f);
  mPan.SetCoefficient(1.0f / 256.0f);
  RegisterRampable(&mGain, kSnapOnPlaybackStart | kSnapOnWakeUp);
  RegisterRampable(&mPan, kSnapOnPlaybackStart | kSnapOnWakeUp);
  // The smoothing switch comes last: a document without smoothing then ends the glides from
  // unity that the first four calls started.
  AddParameterNotifiers<&TGainerDspDevice::OnParameterChanged>(
      {&document->Volume().AudioValue(), &document->Panning().AudioValue(), &document->mLPhaseInvert,
       &document->mRPhaseInvert, &document->mSmoothParameterChanges});
}

void TGainerDspDevice::OnParameterChanged(TObservable* sender) {
  TGainerDevice& document = *mpGainer;
  if (sender == &document.Volume().AudioValue()) {
    const float gain = document.Volume().AudioValue().Value();
    // The choice rests on the stored switch, not on the document's current one.
    mSmoothing ? mGain.SetTarget(gain) : mGain.SetImmediately(gain);
  } else if (sender == &document.Panning().AudioValue()) {
    mPan.SetPanning(document.Panning().AudioValue().Value());
    if (!mSmoothing) {
      mPan.SnapToTarget();
    }
  } else if (sender == &document.mLPhaseInvert) {
    // Inversion is kept as a factor of ±1 and does not glide: the sign flips from one block to the
    // next.
    mLeftSign = LoadRelaxed(document.mLPhaseInvert.Value()) ? -1.0f : 1.0f;
  } else if (sender == &document.mRPhaseInvert) {
    mRightSign = LoadRelaxed(document.mRPhaseInvert.Value()) ? -1.0f : 1.0f;
  } else if (sender == &document.mSmoothParameterChanges) {
    // Stored first, then acted on: switching smoothing off also ends glides already under way,
    // while switching it on affects later changes.
    mSmoothing = LoadRelaxed(document.mSmoothParameterChanges.Value());
    if (!mSmoothing) {
      mGain.SnapToTarget();
      mPan.SnapToTarget();
    }
  }
}

void TGainerDspDevice::Process(float* left, float* right, int frames) {
  const float factor = RampRateFactor();
  TRampable<float>& leftPan = mPan.mLeftGain;
  TRampable<float>& rightPan = mPan.mRightGain;
  const bool gainMoves = mGain.IsRamping();
  // Panning is a pair of gain ramps; if either one moves, both are advanced per frame.
  const bool panMoves = leftPan.IsRamping() || rightPan.IsRamping();
  const float leftSign = mLeftSign;
  const float rightSign = mRightSign;

  if (gainMoves && panMoves) {
    for (int i = 0; i < frames; ++i) {
      // The ramps advance before the multiplication, so the first frame already carries the first
      // step of the glide.
      mGain.AdvanceWithFactor(factor);
      leftPan.AdvanceWithFactor(factor);
      rightPan.AdvanceWithFactor(factor);
      left[i] = left[i] * mGain.mCurrent * leftPan.mCurrent * leftSign;
      right[i] = right[i] * mGain.mCurrent * rightPan.mCurrent * rightSign;
    }
    return;
  }
  if (gainMoves) {
    // The pan ramps are at rest here, so their targets serve as constants for the block.
    const float leftGain = leftPan.mTarget;
    const float rightGain = rightPan.mTarget;
    for (int i = 0; i < frames; ++i) {
      mGain.AdvanceWithFactor(factor);
      left[i] = left[i] * mGain.mCurrent * leftGain * leftSign;
      right[i] = right[i] * mGain.mCurrent * rightGain * rightSign;
    }
    return;
  }
  if (panMoves) {
    // Here the volume rests and its target stands in for the ramp.
    const float gain = mGain.mTarget;
    for (int i = 0; i < frames; ++i) {
      leftPan.AdvanceWithFactor(factor);
      rightPan.AdvanceWithFactor(factor);
      left[i] = left[i] * gain * leftPan.mCurrent * leftSign;
      right[i] = right[i] * gain * rightPan.mCurrent * rightSign;
    }
    return;
  }

  // Unity is judged on the product, so a volume of 2 with a pan gain of 0.5 counts as unity. The
  // signs stay out of it and are tested separately below.
  const float leftGain = mGain.mCurrent * leftPan.mCurrent;
  const float rightGain = mGain.mCurrent * rightPan.mCurrent;
  if (std::fabs(1.0f - leftGain) > kGainerUnityTolerance || std::fabs(1.0f - rightGain) > kGainerUnityTolerance) {
    for (int i = 0; i < frames; ++i) {
      // The sign belongs in this loop too, because the inversion branch is skipped once this one
      // is taken.
      left[i] = left[i] * leftGain * leftSign;
    }
    for (int i = 0; i < frames; ++i) {
      right[i] = right[i] * rightGain * rightSign;
    }
  } else if (leftSign < 0.0f || rightSign < 0.0f) {
    // Reached at unity gain with at least one side inverted; the other side is multiplied by 1 and
    // keeps its values. With neither inverted, the block passes through untouched.
    for (int i = 0; i < frames; ++i) {
      left[i] = left[i] * leftSign;
    }
    for (int i = 0; i < frames; ++i) {
      right[i] = right[i] * rightSign;
    }
  }
}
