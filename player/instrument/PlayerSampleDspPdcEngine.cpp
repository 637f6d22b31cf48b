/*
 * Measures the latency of an instrument's sample effect chains and sets the delay lines so that
 * their outputs line up. UpdateLatencies is the main path: it fills a memo of chain latencies,
 * takes the largest, sets the input, send and output delays from it, and last the devices'
 * offsets, which read the input delays just set. A changed preference leads there too, while
 * SetLatencyOffset rewrites only the offsets. The memo lives for one update, so a changed device
 * or send counts only from the next one. The chain list, the direct path and the building flag are
 * held by reference and must outlive the engine.
 */
#include "player/instrument/PlayerSampleDspPdcEngine.h"

#include "base/core/AssignIfChanged.h"
#include "base/threads/ThreadManager.h"
#include "model/prefs/PlayerPrefs.h"
#include "player/chains/DspDevice.h"
#include "player/chains/PlayerSampleDspDeviceChain.h"
#include "player/chains/PlayerSendDevices.h"
#include "player/chains/RoutingDspDevice.h"
#include "player/common/PlayerVoiceContext.h"
#include "dsp/audio/StereoSampleDelayLine.h"

#include <algorithm>
#include <array>

// One entry per chain, -1 until the chain's latency was computed in this update.
struct TPlayerSampleDspPdcEngine::TMemo {
  std::array<int, kMaxChains> mLatency;
  // -1 can mark an unmeasured chain because ChainLatency stores at least 0: two of the three
  // values it takes the maximum of start at 0 and only grow.
  TMemo() { mLatency.fill(-1); }
};

namespace {

// Every delay change fades over the delay line's crossfade instead of jumping.
constexpr bool kCrossfade = true;

// Gives -1 for null as well as for a chain of another type, since dynamic_cast of a null pointer
// is null. The callers' test target > chain then drops a missing target without a check of its
// own.
int SampleChainIndex(const TPlayerDspDeviceChain* chain) {
  const auto* sampleChain = dynamic_cast<const TPlayerSampleDspDeviceChain*>(chain);
  return sampleChain ? sampleChain->ChainIndex() : -1;
}

}  // namespace

TPlayerSampleDspPdcEngine::TPlayerSampleDspPdcEngine(TPlayerVoiceContext* context,
                                                     const std::vector<TPtr<TPlayerSampleDspDeviceChain>>& chains,
                                                     TStereoSampleDelayLine& directPath, const bool& buildingChains)
    : mpContext(context), mChains(chains), mDirectPath(directPath), mBuildingChains(buildingChains) {
  // Without preferences the compensation stays on, the member's default. Nothing is measured yet;
  // the first call of UpdateLatencies sets the delays.
  if (TPlayerPrefs* prefs = TPlayerPrefs::Instance()) {
    mCompensationIsOn = prefs->mPluginDelayCompensationIsOn.Value();
    prefs->mPluginDelayCompensationIsOn.AddNotifier(this, &TPlayerSampleDspPdcEngine::OnCompensationChanged);
  }
}

void TPlayerSampleDspPdcEngine::OnCompensationChanged(TObservable* sender, int code) {
  if (code != TObservable::kDidChange) {
    return;
  }
  // The cast holds only while this method is registered for bool values; hooking it to an
  // observable of another type would break it.
  const bool on = static_cast<TObservableBaseType<bool>*>(sender)->Value();
  if (AssignIfChanged(mCompensationIsOn, on)) {
    UpdateLatencies();
  }
}

// Bounds the chain loops and the memo's index together: with 300 chains the result is 256, and
// chains 256 to 299 are passed over.
int TPlayerSampleDspPdcEngine::ChainCount() const {
  return std::min(static_cast<int>(mChains.size()), kMaxChains);
}

// The index alone does not prove membership, as a device in another instrument's chain 2 also
// reports 2. Comparing the chain at that index with the device's parent turns such a device into
// -1.
int TPlayerSampleDspPdcEngine::ChainIndexOf(const TDspDevice* device) const {
  const int index = device ? SampleChainIndex(device->ParentChain()) : -1;
  return index >= 0 && index < ChainCount() && Chain(index) == device->ParentChain() ? index : -1;
}

// If chain 0 has a device of 100 samples and then a send without latency to chain 1, whose devices
// add up to 50, the path through the send takes 100 + 50 = 150. Chain 0 then counts as 150
// although its own devices sum to 100.
int TPlayerSampleDspPdcEngine::ChainLatency(TMemo& memo, int chain) const {
  // The reference stays valid through the recursion, which visits later chains only and so writes
  // other entries of the same fixed array.
  int& memoised = memo.mLatency[static_cast<std::size_t>(chain)];
  if (memoised != -1) {
    return memoised;
  }
  const TPlayerSampleDspDeviceChain& devices = *Chain(chain);
  int sum = 0;
  int sent = 0;
  int sideChained = 0;
  for (int index = 0; index < devices.DeviceCount(); ++index) {
    const TDspDevice* device = devices.Device(index);
    sum += device->LatencyInSamples();
    if (device->IsSendDevice()) {
      if (const auto* send = dynamic_cast<const TPlayerSendDevice*>(device)) {
        for (int slot = 0; slot < send->SlotCount(); ++slot) {
          const int target = SampleChainIndex(send->ResolveReceiver(slot));
          // Sends only reach later chains; anything else would not end the recursion.
          if (target > chain && target < ChainCount()) {
            sent = std::max(sent, sum + ChainLatency(memo, target));
          }
        }
      }
    } else if (device->IsSideChainDevice()) {
      if (const auto* sideChain = dynamic_cast<const TPlayerSideChainSender*>(device)) {
        const int target = ChainIndexOf(sideChain->FindTargetDevice());
        if (target > chain) {
          sideChained = std::max(sideChained, sum + ChainLatency(memo, target));
        }
      }
    }
  }
  memoised = std::max({sum, sent, sideChained});
  return memoised;
}

int TPlayerSampleDspPdcEngine::MaxChainLatency(TMemo& memo) const {
  int largest = 0;
  for (int chain = 0; chain < ChainCount(); ++chain) {
    largest = std::max(largest, ChainLatency(memo, chain));
  }
  return largest;
}

void TPlayerSampleDspPdcEngine::UpdateLatencies() {
  // The update counter does not move either, and the delays keep their former values until a call
  // after the flag is lowered.
  if (mBuildingChains) {
    return;
  }
  ++mUpdateCount;
  const int previous = mLargestChainLatency;
  TMemo memo;
  const int chains = ChainCount();
  if (mCompensationIsOn) {
    // Measured once: a chain's compensation is what it lacks of the largest latency.
    mLargestChainLatency = MaxChainLatency(memo);
    for (int chain = 0; chain < chains; ++chain) {
      // Latencies of 150, 50 and 0 give input delays of 0, 100 and 150.
      Chain(chain)->InputDelay().SetLatency(mLargestChainLatency - ChainLatency(memo, chain), kCrossfade);
    }
    // The largest latency must be final by now, because UpdateChainSendDelays reads it from the
    // member.
    for (int chain = 0; chain < chains; ++chain) {
      UpdateChainSendDelays(memo, chain);
    }
  } else {
    mLargestChainLatency = 0;
    for (int chain = 0; chain < chains; ++chain) {
      ClearChainDelays(chain);
    }
  }
  // Runs in both modes, and only after the input delays are set, since a chain's first offset
  // starts from its input delay.
  for (int chain = 0; chain < chains; ++chain) {
    UpdateDeviceLatencyOffsets(chain);
  }
  mDirectPath.SetLatency(mLargestChainLatency, kCrossfade);
  // Off the audio thread the generator is still being prepared: the song asks the engine for
  // a new measurement when the instrument joins it.
  if (mLargestChainLatency != previous && mpContext && CurrentThreadRole() == kThreadRoleAudio) {
    mpContext->RequestLatencyUpdate();
  }
}

// Zeroes what the last measured update set. Targets are not looked up here, so a slot that has
// lost its receiver is cleared too.
void TPlayerSampleDspPdcEngine::ClearChainDelays(int chain) {
  TPlayerSampleDspDeviceChain& devices = *Chain(chain);
  devices.InputDelay().SetLatency(0, kCrossfade);
  devices.OutputDelay().SetLatency(0, kCrossfade);
  for (int index = 0; index < devices.DeviceCount(); ++index) {
    TDspDevice* device = devices.Device(index);
    if (device->IsSendDevice()) {
      if (auto* send = dynamic_cast<TPlayerSendDevice*>(device)) {
        for (int slot = 0; slot < send->SlotCount(); ++slot) {
          send->SetSendPathDelay(slot, 0, kCrossfade);
          send->SetSourcePathDelay(slot, 0, kCrossfade);
        }
      }
    } else if (device->IsSideChainDevice()) {
      if (auto* sideChain = dynamic_cast<TPlayerSideChainSender*>(device)) {
        sideChain->SetSendDelay(0);
      }
    } else if (device->IsInputDevice()) {
      auto* input = dynamic_cast<TRoutingDspDevice*>(device);
      if (input && input->ChainCompensation() != 0) {
        input->SetChainCompensation(0);
        input->OnChainCompensationChanged();
      }
    }
  }
}

// Walks the chain with sum as the latency in front of the current device. The chain's signal
// reaches that device after compensation + sum, and the delays fill up the time from there to the
// largest latency.
void TPlayerSampleDspPdcEngine::UpdateChainSendDelays(TMemo& memo, int chain) {
  const int largest = mLargestChainLatency;
  const int compensation = largest - ChainLatency(memo, chain);
  TPlayerSampleDspDeviceChain& devices = *Chain(chain);
  int sum = 0;
  for (int index = 0; index < devices.DeviceCount(); ++index) {
    TDspDevice* device = devices.Device(index);
    if (device->IsSendDevice()) {
      if (auto* send = dynamic_cast<TPlayerSendDevice*>(device)) {
        for (int slot = 0; slot < send->SlotCount(); ++slot) {
          const int target = SampleChainIndex(send->ResolveReceiver(slot));
          if (target > chain && target < ChainCount()) {
            const int targetLatency = ChainLatency(memo, target);
            // With largest 200, compensation 20, sum 100 and a target latency of 50 the send waits
            // 30. Its signal enters the target at 20 + 100 + 30 = 150, as late as the target's own
            // input, which is delayed by 200 - 50.
            send->SetSendPathDelay(slot, largest - sum - targetLatency - compensation, kCrossfade);
            send->SetSourcePathDelay(slot, targetLatency, kCrossfade);
          } else {
            // The send-path delay of a slot without target keeps its value.
            send->SetSourcePathDelay(slot, 0, kCrossfade);
          }
        }
      }
    } else if (device->IsSideChainDevice()) {
      auto* sideChain = dynamic_cast<TPlayerSideChainSender*>(device);
      const TDspDevice* destination = sideChain ? sideChain->FindTargetDevice() : nullptr;
      const int target = ChainIndexOf(destination);
      // A null destination gives -1, so in this branch the cast is known to have succeeded.
      if (target > chain) {
        // The latencies in front of the destination device in its own chain.
        const TPlayerSampleDspDeviceChain& targetDevices = *Chain(target);
        int inFront = 0;
        for (int position = 0; position < targetDevices.DeviceCount(); ++position) {
          if (targetDevices.Device(position) == destination) {
            break;
          }
          inFront += targetDevices.Device(position)->LatencyInSamples();
        }
        // The target's own signal reaches the destination after its input delay plus inFront. With
        // largest 150, target latency 50 and inFront 30 that is 130, so a sender with sum 100 and
        // compensation 0 is held back by 30.
        sideChain->SetSendDelay(inFront + largest - sum - ChainLatency(memo, target) - compensation);
      }
    } else if (device->IsInputDevice()) {
      auto* input = dynamic_cast<TRoutingDspDevice*>(device);
      // Compared first so that the device is notified only when its value really changes, not at
      // every update.
      if (input && input->ChainCompensation() != sum + compensation) {
        input->SetChainCompensation(sum + compensation);
        input->OnChainCompensationChanged();
      }
    }
    sum += std::max(0, device->LatencyInSamples());
  }
  // Fills the gap left when a send path, not the devices, decided the chain's latency: largest
  // 150, sum 100 and compensation 0 leave 50.
  devices.OutputDelay().SetLatency(std::max(0, largest - sum - compensation), kCrossfade);
}

// Input delay 20, engine offset 10 and two devices of 100 and 50 samples give the offsets 30 and
// 130. With compensation off both devices get 10.
void TPlayerSampleDspPdcEngine::UpdateDeviceLatencyOffsets(int chain) {
  TPlayerSampleDspDeviceChain& devices = *Chain(chain);
  int offset = devices.InputDelay().Latency() + mLatencyOffset;
  for (int index = 0; index < devices.DeviceCount(); ++index) {
    TDspDevice* device = devices.Device(index);
    device->SetLatencyOffset(offset);
    if (mCompensationIsOn) {
      offset += device->LatencyInSamples();
    }
  }
}

// The offset moves all chains alike, so the delays between them stay right and no new measurement
// is needed.
void TPlayerSampleDspPdcEngine::SetLatencyOffset(int offset) {
  if (!AssignIfChanged(mLatencyOffset, offset)) {
    return;
  }
  for (int chain = 0; chain < ChainCount(); ++chain) {
    UpdateDeviceLatencyOffsets(chain);
  }
}
