#pragma once

// TVADriveStage: the saturating drive of the virtual-analog filter models. A drive d above 0
// pushes the model's output into SoftClip with the pre-gain (5d)^2 and scales it back by
// 2^(-2d) / SoftClip(pre-gain), so that a unit signal leaves the stage at about 4^(-d). The
// models apply it only while the drive is above 0; a drive of 0 (or less, or NaN) leaves their
// output bit for bit as without the stage.

#include "dsp/filters/va/VAFilterMath.h"

class TVADriveStage {
public:
  // Nothing when d equals the stored drive (a NaN never does).
  void SetDrive(double drive) {
    if (drive == mDrive) {
      return;
    }
    mDrive = drive;
    if (drive > 0.0) {
      mPreGain = (5.0 * drive) * (5.0 * drive);
      // The exponential in single precision, from the single-precision value of -d.
      mPostGain = static_cast<double>(FastPow2(-1.9999974f * static_cast<float>(drive))) / SoftClip(mPreGain);
    } else {
      mPreGain = 1.0;
      mPostGain = 1.0;
    }
  }

  bool IsActive() const { return mDrive > 0.0; }
  double Apply(double y) const { return SoftClip(y * mPreGain) * mPostGain; }
  // The stage as the models run it: applied only while active. For any lane type of the clips
  // (VAFilterMath.h).
  template <class V>
  V RunLanes(V y) const {
    return IsActive() ? SoftClipLanes<V>(y * mPreGain) * mPostGain : y;
  }
  double Run(double y) const { return RunLanes<double>(y); }

  double mDrive = 0.0;
  double mPreGain = 1.0;
  double mPostGain = 1.0;
};
