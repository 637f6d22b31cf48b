#pragma once

// TDspDevice: the audio side of one device document (a native effect, a meta or routing
// device, a mixer, a hosted plug-in). Subclasses implement Process and the notifications they
// care about; this base runs the per-block protocol around Process:
//
//   - the activity test (SelectActivityTest) the chain runs before each block decides whether
//     the device runs at all, and wakes a sleeping device when signal arrives;
//   - ProcessBlock cuts the block into sub-blocks at the device's scheduled commands (parameter
//     changes on a 16-frame grid), processes, bypasses or only ramps, and decides after the
//     block whether the device goes to sleep (the sleep modes below);
//   - parameter changes from commands, macros, meta devices and automation land at the sample
//     they belong to: the device's latency offset, the engine's position in its timing step
//     and the line delay count (SetParameterValueAt and its two siblings);
//   - side-chain senders mix into the side-chain input before the device processes;
//   - the device view reads the load figure and the side-chain indicator through the
//     document's queries; the output level meter runs once someone reads it (OutputLevel).
//
// Audio in the engine is 32-bit float at full scale +-32768, processed in place as a left and
// a right buffer.
//
// Threads. A device is made on the Audio role, reached by document notifications there and
// destroyed on the GUI role (its last release elsewhere posts the deletion there). It
// processes on the thread that processes its chain: the Audio role thread or one engine mixing
// thread, one at a time. Other threads schedule into its command scheduler only under the
// scheduler's one-byte spin lock (meta and side-chain sources on other mixing threads); the
// owner advances it without the lock, because the engine orders every source before the
// tracks it affects. The view's queries read relaxed atomics and the load meter, which is
// itself safe against the writer.
//
// Real time: ProcessBlock, the activity tests, the scheduling calls and the side-chain mixing
// allocate nothing (commands come from the command pool); buffers are sized only in
// ChangeMaxBlockSize.
//
//   class TGainDspDevice : public TDspDevice {
//   public:
//     explicit TGainDspDevice(TFilterDevice* document) : TDspDevice(document, kSleepAtOnce) {}
//     void Process(float* left, float* right, int frames) override { ... }
//   };

#include "base/core/Ptr.h"
#include "base/threads/SpinLock.h"
#include "document/Observable.h"
#include "dsp/audio/AudioObject.h"
#include "dsp/audio/DspLoadMeter.h"
#include "dsp/audio/StereoBuffer.h"
#include "player/chains/DspDeviceChainLink.h"
#include "player/chains/PlayerMeterLevels.h"
#include "player/common/RelaxedAtomic.h"

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <memory_resource>
#include <type_traits>
#include <vector>

class TCommand;
class TCommandScheduler;
class TFilterDevice;
class TFilterDeviceParameter;
class TPlayerDspDeviceChain;
class TPlayerSongEngine;
class TRampableBase;

class TDspDevice : public TAudioObject {
public:
  // How a device decides to go to sleep; fixed at construction.
  enum TSleepMode : int {
    // Stateless devices: asleep as soon as a block without signal arrives, which is skipped.
    kSleepAtOnce = 0,
    // Long tails: asleep after more than two seconds without signal, side-chain data or tail.
    kSleepAfterTwoSeconds = 1,
    // Known tails: as kSleepAfterTwoSeconds with the tail length (0: two seconds).
    kSleepAfterTail = 2,
    // Always processes and passes the signal flag that reached it (sub-chain devices).
    kNeverSleep = 3,
    // Control devices without audio: run only while ramping or while commands are pending.
    kControlOnly = 4,
  };

  // Which occasions make a registered rampable jump to its target.
  static constexpr int kSnapOnPlaybackStart = 1;
  static constexpr int kSnapOnWakeUp = 2;

  // (device, signal flag reaching it) -> whether the device runs in this block.
  using TActivityTest = bool (*)(TDspDevice* device, bool inputSignal);

  // Asleep, active as the document says, at the engine's rate and block size (else the running
  // audio device's, else 44100 Hz and 256 frames).
  TDspDevice(TFilterDevice* document, TSleepMode sleepMode);
  ~TDspDevice() override;

  // ---- operations of the subclasses, in slot order; all do nothing or answer the neutral
  // value here
  virtual int InnerDeviceCount() const { return 0; }
  virtual TObservable* SendTargetsChangedObservable() { return nullptr; }
  // Adds the indices of the tracks the device sends to. The caller reserves the list.
  virtual void CollectSendTargetTracks(std::vector<int>& tracks) {}
  virtual TObservable* ModulationTargetsChangedObservable() { return nullptr; }
  // Adds the devices the device modulates or feeds and their tracks; `devices` holds those
  // already walked. Both lists live in the caller's scratch memory (the audio thread's stack).
  virtual void CollectAffectedTracks(std::pmr::vector<TDspDevice*>& devices, std::pmr::vector<int32_t>& tracks) {}
  virtual void BeginBlock() {}
  virtual void EndBlock() {}
  virtual bool HasSideChainInput() const { return false; }
  virtual void Process(float* left, float* right, int frames) {}
  virtual void ProcessWithoutBuffers(int frames) {}
  virtual void ProcessBypassed(float* left, float* right, int frames) {}
  virtual void ProcessWithoutBuffersBypassed(int frames) {}
  // A sleeping device whose smoothed values still move.
  virtual void AdvanceIdle(float* left, float* right, int frames) {}
  virtual void AdvanceIdleWithoutBuffers(int frames) {}
  virtual bool IsSendDevice() const { return false; }
  virtual bool IsMetaDevice() const { return false; }
  virtual bool IsInputDevice() const { return false; }
  virtual bool IsSideChainDevice() const { return false; }
  virtual int LatencyInSamples() const { return 0; }
  // The largest latency the device may report at its current rate whatever its parameters
  // are set to; the delay compensation's lines are given room for it where the device is made,
  // so a latency that follows a parameter changes on the Audio role without allocating. A
  // plug-in knows only the latency it reports now.
  virtual int LatencyBoundInSamples() const { return LatencyInSamples(); }
  virtual bool SupportsMultiProcessing() const { return true; }
  // An inactive device that still runs through ProcessBypassed (devices with latency keep
  // their delay lines going, so that the chain's timing stays).
  virtual bool RunsWhileBypassed() const { return false; }
  // A smoothed value has not reached its target.
  virtual bool IsRamping() const { return false; }
  virtual void SetMaxBlockSize(int frames) {}
  virtual void SetSampleRate(int rate) {}
  virtual void OnTempoChanged(double beatsPerMinute) {}
  virtual void OnTickTimingChanged(int linesPerBeat, int ticksPerLine) {}
  virtual void OnLatencyOffsetChanged(int latencyOffset) {}
  // Clears the processing state (delay lines, filter states, envelopes).
  virtual void Reset() {}
  virtual void OnSuspended() {}
  virtual void OnResumed() {}
  virtual void OnWakeUp() {}
  virtual void OnProcessingStopped() {}
  virtual void ResendAllOutputs() {}
  virtual void OnFlushed() {}
  virtual void OnLineStarted() {}
  virtual void OnTick() {}
  virtual void OnPlaybackStarted(double position) {}
  virtual void OnPlaybackStopped() {}
  virtual void OnPlayPositionChanged(double position) {}
  // The source is the instrument index in a track chain, the sample index in a sample effect
  // chain; note 0..119, velocity 0..127, line delay in 1/256 line.
  virtual void OnNoteOn(int source, int note, int velocity, int lineDelay) {}
  // The same sources; release velocity 0..127.
  virtual void OnNoteOff(int source, int releaseVelocity, int lineDelay) {}
  virtual void OnAftertouch(int source, int pressure, int lineDelay) {}
  virtual void OnMidiIoReenabled() {}
  virtual void OnAttachedToChain() {}
  virtual void OnDetachedFromChain() {}
  virtual void OnParameterListChanged() {}

  // ---- the block protocol (the chain's thread)
  // Processes a block in place; returns the output signal flag.
  bool ProcessBlock(bool inputSignal, float* left, float* right, int frames);
  // The same for devices that render without buffers; true when awake in any sub-block.
  bool ProcessBlockWithoutBuffers(int frames);
  // A block of a chain whose sub-chain device is inactive but runs while bypassed: only
  // ProcessBypassed (awake) or AdvanceIdle (ramping) per sub-block, without the block hooks,
  // the sleep decision or the side-chain clearing. True when ProcessBypassed ran.
  bool ProcessBlockBypassed(bool inputSignal, float* left, float* right, int frames);
  // The test the chain runs before ProcessBlock; chains fetch it again when the
  // activity-changed observable fires.
  TActivityTest SelectActivityTest() const;

  // ---- state steps
  void WakeUp();
  // Asleep at once (no fade), and cleared unless the device runs while bypassed.
  void StopProcessing();
  // Drops the pending commands unrun, then StopProcessing.
  void Flush();
  // False: the device never goes to sleep by itself.
  void SetAutoSuspend(bool autoSuspend);
  void NotifyPlaybackStarted(double position);
  void ChangeSampleRate(int rate);
  // Also zeroes the side-chain input of a side-chain receiver when the size is unchanged.
  void ChangeMaxBlockSize(int frames);
  // Active, and so is every sub-chain device above it.
  bool IsEffectivelyActive() const;
  // The rampable stays owned by the subclass; flags are kSnapOnPlaybackStart and
  // kSnapOnWakeUp. Allocates (construction time).
  void RegisterRampable(TRampableBase* rampable, int flags);
  void SnapRampables(int mask);

  // ---- parameter changes at their sample (any thread that processes audio)
  // Index into the parameter table; an index outside it is ignored. The line delay is in
  // 1/256 line; the value and pattern-value variants count none.
  void SetParameterValueAt(int index, float value, int lineDelay);
  void SetParameterNormalizedAt(int index, float normalized, int lineDelay);
  void SetParameterPatternValueAt(int index, int patternValue, int lineDelay);
  // Runs the command at once, or schedules it at the 16-frame position of the offset.
  void ScheduleCommandAt(TCommand* command, int lineDelay);
  void ScheduleCommandAtFrame(TCommand* command, int frames);
  // What the parameter commands do when they fall due.
  void ApplyParameterValue(int index, float value);
  void ApplyParameterNormalized(int index, float normalized);
  void ApplyParameterPatternValue(int index, int patternValue);

  // ---- side-chain input (senders run before the receiver in the same block)
  // Adds left x (gain x leftFactor) and right x (gain x rightFactor) from frame `offset` on.
  void MixIntoSideChainInput(const float* left, const float* right, int frames, int offset, float gain,
                             float leftFactor, float rightFactor);
  void ClearSideChainInput();
  // A sender that is fed but sends nothing in this block (a bypassed send without tail) still
  // counts as input: the received and seen flags are set, no data is marked.
  void MarkSideChainInputFed() {
    mSideChainReceived = true;
    mSideChainSeen = true;
  }
  // Input arrived in this or the previous block. Any thread.
  bool SideChainInputSeen() const { return mSideChainSeen; }
  TStereoBuffer& SideChainInput() { return mSideChainInput; }
  // Points `left` and `right` at the side-chain input's frames from `offset` on when a sender
  // wrote into it in this block and it holds `frames` of them there; else leaves them and
  // answers false. Audio role.
  bool ReceivedSideChainFrames(int offset, int frames, const float*& left, const float*& right) {
    if (!mSideChainReceived || mSideChainInput.NumFrames() < offset + frames) {
      return false;
    }
    left = mSideChainInput.Left() + offset;
    right = mSideChainInput.Right() + offset;
    return true;
  }

  // ---- the load figure of the device view, in percent with a step of 0.1; -1 while inactive
  // or asleep without signal or wake-up. Any thread; the first call starts the measuring.
  float DspLoadPercent() const;

  // ---- the output level meter: the larger RMS level of the two output channels (engine
  // scale), -1 while inactive, or asleep without a pending wake-up. Any thread; the first call
  // switches the metering on, so devices nobody watches measure nothing.
  float OutputLevel() const;
  bool MetersOutput() const { return mMeterOutput; }

  // ---- state
  TFilterDevice* Document() const { return mpDocument.Get(); }
  int ParameterCount() const { return static_cast<int>(mParameters.size()); }
  TFilterDeviceParameter* Parameter(int index) const { return mParameters[index].Get(); }
  TSleepMode SleepMode() const { return mSleepMode; }
  bool IsActive() const { return mActive; }
  bool IsAwake() const { return mAwake; }
  // The signal flag the last activity test was given, and a wake-up not yet consumed.
  bool InputSignal() const { return mInputSignal; }
  bool IsWoken() const { return mWoken; }
  bool AutoSuspend() const { return mAutoSuspend; }
  int SampleRate() const { return mSampleRate; }
  int MaxBlockSize() const { return mMaxBlockSize; }
  int SilenceCounter() const { return mSilenceCounter; }
  int TailLength() const { return mTailLength; }
  int LatencyOffset() const { return mLatencyOffset; }
  // Set by the owner of the chain's delay compensation; a change reaches OnLatencyOffsetChanged.
  void SetLatencyOffset(int frames);
  TPlayerDspDeviceChain* ParentChain() const { return mpParentChain; }
  // Set by the chain when it takes the device in (null when it lets it go).
  void SetParentChain(TDspDeviceChainLink* chain) {
    mpChainLink = chain;
    mpParentChain = chain ? chain->Chain() : nullptr;
  }
  TPlayerSongEngine* Engine() const { return mpEngine; }
  TCommandScheduler& CommandScheduler() const { return *mpCommandScheduler; }
  bool HasPendingCommands() const;
  // Code 3 when the auto-suspend flag was set: the chain selects the activity test again.
  TObservableBang& ActivityChangedObservable() { return mActivityChanged; }
  // Fired by subclasses when LatencyInSamples changes.
  TObservableBang& LatencyChangedObservable() { return mLatencyChanged; }

  // ---- the buffers every device shares, grown to the largest maximum block size any device
  // was given: silence (plug-ins read it as a silent side-chain input) and scratch.
  static const TStereoBuffer* SharedSilentBuffer();
  static TStereoBuffer* SharedScratchBuffer();
  static int LiveDeviceCount();

protected:
  // Devices of kSleepAfterTail set it in their constructor and in SetSampleRate.
  void SetTailLength(int frames) { mTailLength = frames; }
  // Called from Process while the output still rings; cleared at the start of every block.
  void SetTailRinging() { mTailRinging = true; }
  // A sender wrote into the side-chain input during this block.
  bool SideChainInputReceived() const { return mSideChainReceived; }
  // The signal flag of the block being processed, and what a kNeverSleep device reports as
  // its output flag (the input's flag unless the device sets another while it processes).
  bool BlockInputSignal() const { return mBlockInputSignal; }
  void SetBlockOutputSignal(bool signal) { mBlockOutputSignal = signal; }
  // Devices that process without buffers give the meter what they put out, while it is on;
  // ProcessBlock meters the buffers itself. Allocates nothing.
  void MeterOutput(const float* left, const float* right, int frames);
  // Attaches the device's OnValue to a parameter's observable: it reads the value once at the
  // attachment and again after each change, and hears no other code. OnValue takes the sender,
  // or the sender and whether the call is the attachment's (where a ramp takes the value at once
  // instead of gliding to it).
  //   AddParameterNotifier<&TGainDspDevice::OnParameterChanged>(document->Volume().AudioValue());
  template <auto OnValue>
  void AddParameterNotifier(TObservable& observable) {
    observable.AddNotifier(this, &TDspDevice::CallOnParameterValue<OnValue>);
  }
  // The same for several, attached (and so read) in the order given.
  template <auto OnValue>
  void AddParameterNotifiers(std::initializer_list<TObservable*> observables) {
    for (TObservable* observable : observables) {
      AddParameterNotifier<OnValue>(*observable);
    }
  }

private:
  template <class TDevice>
  static TDevice* OwnerOf(void (TDevice::*)(TObservable*));
  template <class TDevice>
  static TDevice* OwnerOf(void (TDevice::*)(TObservable*, bool));
  template <auto OnValue>
  void CallOnParameterValue(TObservable* sender, int code) {
    if (code != TObservable::kNotifierAttached && code != TObservable::kDidChange) {
      return;
    }
    auto* device = static_cast<decltype(OwnerOf(OnValue))>(this);
    if constexpr (std::is_invocable_v<decltype(OnValue), decltype(device), TObservable*, bool>) {
      (device->*OnValue)(sender, code == TObservable::kNotifierAttached);
    } else {
      (device->*OnValue)(sender);
    }
  }

  static bool ControlOnlyActivityTest(TDspDevice* device, bool inputSignal);
  static bool NeverSleepActivityTest(TDspDevice* device, bool inputSignal);
  static bool NoAutoSuspendActivityTest(TDspDevice* device, bool inputSignal);
  static bool SleepAfterSilenceActivityTest(TDspDevice* device, bool inputSignal);
  static bool SleepAtOnceActivityTest(TDspDevice* device, bool inputSignal);
  static float AnswerDspLoad(const void* device);
  static bool AnswerSideChainInputSeen(const void* device);

  // The protocol around the sub-blocks: (offset, length, runs bypassed, ramping) -> whether
  // the sub-block gives output.
  template <class TSubBlock>
  bool RunBlock(int frames, TSubBlock&& subBlock);
  // Awake, rampables flagged for wake-up settled, OnResumed.
  void Resume();
  void GoToSleep();
  void DecideSleep(int frames);
  bool RunsThisBlock() const;
  // The latency offset, the engine's position in its timing step and the line delay.
  int64_t ParameterChangeOffset(int lineDelay) const;
  // Applies at once with the chain's pending line delay set to `lineDelay` meanwhile.
  template <class TApply>
  void ApplyImmediately(int lineDelay, TApply&& apply);
  void ScheduleLocked(TCommand* command, int32_t frames);
  void CopyParameterTable(const std::vector<TPtr<TFilterDeviceParameter>>& parameters);
  void FollowActiveParameter();
  void OnParameterSetChanged(TObservable* sender, int code);

  TSleepMode mSleepMode;
  TRelaxedAtomic<bool> mActive{false};
  TRelaxedAtomic<bool> mAwake{false};
  TRelaxedAtomic<bool> mWoken{false};
  TRelaxedAtomic<bool> mInputSignal{false};
  bool mBlockInputSignal = false;
  bool mBlockOutputSignal = false;
  bool mTailRinging = false;
  int mSilenceCounter = 0;
  int mTailLength = 128;
  int mSampleRate;
  int mLatencyOffset = 0;
  bool mAutoSuspend = true;
  TDspLoadMeter mDspLoadMeter;
  mutable TRelaxedAtomic<bool> mMeasureLoad{false};
  mutable TRelaxedAtomic<bool> mMeterOutput{false};
  TPlayerMeterLevels mOutputMeters;
  int mMaxBlockSize;
  TObservableBang mActivityChanged;
  TObservableBang mLatencyChanged;
  TStereoBuffer mSideChainInput;
  bool mSideChainReceived = false;
  bool mSideChainData = false;
  TRelaxedAtomic<bool> mSideChainSeen{false};
  TPtr<TFilterDevice> mpDocument;
  std::vector<TPtr<TFilterDeviceParameter>> mParameters;
  std::vector<std::pair<TRampableBase*, int>> mRampables;
  TPlayerSongEngine* mpEngine;
  TPlayerDspDeviceChain* mpParentChain = nullptr;
  TDspDeviceChainLink* mpChainLink = nullptr;
  TSpinLock mSchedulerLock;
  TPtr<TCommandScheduler> mpCommandScheduler;
};
