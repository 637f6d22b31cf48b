#pragma once

// TMetaDspDevice: the audio base of the meta devices (LFO, formula, XY pad, key and velocity
// tracking, signal follower, meta mixer). They produce no audio; they drive parameters of
// other devices. The base mirrors the document's links into a target table (track, device,
// parameter, range, scaling), resolves each link's target chain and device, and delivers a
// value at the right sample position: into the target's parameter scheduling (from the
// engine's timing step), as a command in the target's scheduler (from the chains' audio
// processing, at the target's latency against the sender's), or, for the master's "BPM",
// "LPB" and "TPL", through the engine between sub-blocks. The kinds compute the values and
// call SendValue.
//
// Threads: made and notified on the Audio role; sends on its chain's thread, which may be a
// mixing thread other than the target's: delivery goes through the target's scheduler lock.
// A link's busy count is changed atomically, because link changes arrive on the Audio role
// while the device may send from a mixing thread; no value goes out while it is above 0.
//
// Real time: SendValue and the command it makes allocate nothing (commands come from the
// command pool).

#include "base/threads/Command.h"
#include "player/chains/DspDevice.h"

#include <atomic>
#include <memory>

class TMetaDevice;
class TMetaDeviceLink;

class TMetaDspDevice : public TDspDevice {
public:
  // The exponent of each scaling for the curve, by scaling: "Log Fast" ... "Exp Fast"; -1 is
  // linear.
  static float ScalingCurve(int scaling);

  struct TTarget {
    int mTrack = -1;
    int mDevice = -1;
    int mParameter = -1;
    float mMinimum = 0.0f;
    float mMaximum = 1.0f;
    int mScaling = 2;
    float mCurve = -1.0f;
    std::atomic<int> mBusy{0};
  };

  TMetaDspDevice(TMetaDevice* document, TSleepMode sleepMode);
  ~TMetaDspDevice() override;

  int TargetCount() const { return mTargetCount; }
  const TTarget& Target(int link) const { return mTargets[static_cast<std::size_t>(link)]; }
  // Null when the link reaches no chain or device.
  TPlayerDspDeviceChain* FindTargetChain(int link) const;
  TDspDevice* FindTargetDevice(int link) const;
  // Delivers a normalised value to the link's target parameter; the line delay is in 1/256
  // line.
  void SendValue(float normalized, int lineDelay, int link);

  // ---- TDspDevice
  TObservable* ModulationTargetsChangedObservable() override { return &mTargetsChanged; }
  void CollectAffectedTracks(std::pmr::vector<TDspDevice*>& devices, std::pmr::vector<int32_t>& tracks) override;
  bool IsMetaDevice() const override { return true; }

  // ---- what the kinds follow; nothing here
  virtual void OnTargetTrackChanged(int link) {}
  virtual void OnTargetDeviceChanged(int link) {}
  virtual void OnTargetParameterChanged(int link) {}
  virtual void OnTargetMinChanged(int link) {}
  virtual void OnTargetMaxChanged(int link) {}
  virtual void OnTargetScalingChanged(int link) {}

protected:
  TMetaDevice& MetaDocument() const { return *mpMetaDocument; }
  // The master's tempo parameters change only through the engine.
  static bool IsMasterTempoParameter(TDspDevice& target, const TFilterDeviceParameter* parameter);

private:
  // Negative: -1; else rounded with halves up.
  static int RoundIndex(float value);
  bool TargetsMustFollow() const;
  // The parameter is one of this device's own link indices (Track, Effect, Parameter).
  bool IsOwnRoutingParameter(const TFilterDeviceParameter* parameter) const;
  int LinkOf(TObservable* sender, int member) const;
  void OnLinkValueChanged(TObservable* sender, int code);
  void OnLinkRemap(TObservable* sender, int code);
  void StoreLinkValue(int link, int member);

  TPtr<TMetaDevice> mpMetaDocument;
  int mTargetCount;
  std::unique_ptr<TTarget[]> mTargets;
  TObservableBang mTargetsChanged;
};

// Carries a meta device's value to a target parameter when it must wait for its position (or,
// for the master's tempo parameters, for the engine's timing step). A held target is released
// with the command.
class TMetaDeviceAudioTimeAutomationCommand : public TCommand {
public:
  TMetaDeviceAudioTimeAutomationCommand(TDspDevice* device, bool holdReference, int parameter, float value);
  ~TMetaDeviceAudioTimeAutomationCommand() override;
  // Sets the normalised value while the device is still in a chain.
  void Execute() override;

private:
  TDspDevice* mpDevice;
  bool mHoldsReference;
  int mParameter;
  float mValue;
};
