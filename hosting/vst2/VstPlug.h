#pragma once

// TVstPlug: a VST 2.4 plug-in hosted in process. This form holds the state the host callback
// (TVstHost::AudioMaster) reads and writes for the instance: the effect record, the flags the
// plug-in asked for, its interface version level, and the two time records (the one prepared
// for the block and the one handed out). Loading the plug-in's file fills it.

#include "hosting/vst2/Vst2Interface.h"
#include "model/devices/AudioPlugin.h"

#include <atomic>

class TVstPlug : public TAudioPlugin {
public:
  TVstPlug();
  ~TVstPlug() override;

  int PluginType() const override { return kVST; }
  bool NeedsIdle() const override { return mNeedsIdle.load(std::memory_order_relaxed); }
  void Process(float* const* inputs, float* const* outputs, int frames) override;

  AEffect* Effect() const { return mEffect.load(std::memory_order_acquire); }
  void SetEffect(AEffect* effect) { mEffect.store(effect, std::memory_order_release); }

  // 0 .. 5 from the plug-in's effGetVstVersion answer: 0 → 0, 2 → 1, 2100 → 2, 2200 → 3,
  // 2300 → 4, 2400 and above → 5, anything else → 0.
  static int VstVersionLevelFor(VstIntPtr version);
  int VstVersionLevel() const { return mVstVersionLevel; }
  void SetVstVersionLevel(int level) { mVstVersionLevel = level; }

  std::atomic<bool> mReceivesMidi{false};
  std::atomic<bool> mNeedsIdle{false};
  // Set by the plug-in's first time request; from then on the record is prepared every block.
  std::atomic<bool> mUsesTransport{false};
  // Written by the thread that processes the plug-in and by its time requests, without locks.
  VstTimeInfo mPreparedTimeInfo;
  VstTimeInfo mHandedTimeInfo;

private:
  std::atomic<AEffect*> mEffect{nullptr};
  int mVstVersionLevel = 0;
};
