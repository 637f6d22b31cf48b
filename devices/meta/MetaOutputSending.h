#pragma once

// What the "*Vivuz" and the "*XY Pad" share on their audio side: the pending flag of each
// output (set by link changes and resend requests, served and cleared at the next tick) and
// their output curve. The other meta devices keep their own forms of the curve, which differ
// from this one in the last bit.

#include <array>

class TMetaPendingOutputs {
public:
  static constexpr int kMaxOutputs = 9;

  // All set, as a new audio device starts.
  explicit TMetaPendingOutputs(int count);

  int Count() const { return mCount; }
  bool IsPending(int output) const { return mPending[static_cast<std::size_t>(output)]; }
  void Set(int output);
  void SetAll();
  // Calls send(output) for every pending output in order and clears its flag.
  template <class TSend>
  void Serve(TSend&& send) {
    for (int output = 0; output < mCount; ++output) {
      if (mPending[static_cast<std::size_t>(output)]) {
        mPending[static_cast<std::size_t>(output)] = false;
        send(output);
      }
    }
  }

private:
  int mCount;
  std::array<bool, kMaxOutputs> mPending{};
};

// "Linear" (2) gives v; the other scalings e^(v^k x ln 16) / 15 - 1/15 in double with k 0.1
// ("Log Fast"), 0.2 ("Log Slow"), 1 ("Exp Slow"), 2 ("Exp Fast"), converted to float.
float MetaOutputCurve(float v, int scaling);
// Min + (Max - Min) x the curve, clamped to 0 .. 1.
float MetaOutputValue(float v, int scaling, float minimum, float maximum);
