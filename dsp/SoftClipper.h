#pragma once

// TSoftClipper: a soft limiter for the master output: the straight line up to the knee k,
// then y = sign(x) (c - (c - k)^2 / (c - 2k + |x|)), which leaves the line at the knee with
// slope 1 and approaches the ceiling c without reaching it. The master's clippers use the
// ceiling 32767 and the knee 0.85 x 32767. Stateless apart from its two constants; any thread.

class TSoftClipper {
public:
  TSoftClipper(float ceiling, float kneeRatio);

  float Ceiling() const { return mCeiling; }
  float Knee() const { return mKnee; }

  float Process(float x) const {
    const float magnitude = x < 0.0f ? -x : x;
    if (!(magnitude > mKnee)) {
      return x;
    }
    const float y = mCeiling - mSpan * mSpan / (mCeiling - 2.0f * mKnee + magnitude);
    return x < 0.0f ? -y : y;
  }
  void ProcessBlock(float* samples, int count) const;

private:
  float mCeiling;
  float mKnee;
  // c - k.
  float mSpan;
};
