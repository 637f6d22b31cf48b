#pragma once

// What the "*Vivuz" and the "*XY Pad" share on their audio side: the pending flag of each
// output (set by link changes and resend requests, served and cleared at the next tick) and
// their output curve. The other meta devices keep their own forms of the curve, which differ
// from this one in the last bit.

#include "player/routing/MetaDspDevice.h"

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

// The audio side the "*Vivuz" and the "*XY Pad" share: a change of an output's link (destination,
// range, curve) flags that output, and ResendAllOutputs flags all of them while the device and
// the containers above it are active, for the next tick, which sends each flagged output once.
// A new device starts with every output flagged.
class TPendingOutputsMetaDspDevice : public TMetaDspDevice {
public:
  void ResendAllOutputs() override;
  void OnTick() override;
  void OnTargetTrackChanged(int link) override { mPending.Set(link); }
  void OnTargetDeviceChanged(int link) override { mPending.Set(link); }
  void OnTargetParameterChanged(int link) override { mPending.Set(link); }
  void OnTargetMinChanged(int link) override { mPending.Set(link); }
  void OnTargetMaxChanged(int link) override { mPending.Set(link); }
  void OnTargetScalingChanged(int link) override { mPending.Set(link); }

  // Sends the output's value now; nothing while the device or a container above it is
  // bypassed.
  virtual void SendOutput(int output) = 0;
  const TMetaPendingOutputs& Pending() const { return mPending; }

protected:
  TPendingOutputsMetaDspDevice(TMetaDevice* document, int outputCount);
  ~TPendingOutputsMetaDspDevice() override;

  // Sends the value through the output's curve and range at the chain's pending line delay,
  // and shows what went out on the output's link.
  void SendCurvedOutput(int output, float value);

private:
  TMetaPendingOutputs mPending;
};
