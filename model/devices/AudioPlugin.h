#pragma once

// TAudioPlugin: a hosted VST2 or VST3 plug-in instance, in process or in the plug-in server.
// The plug-in device documents, the audio-side plug-in devices and the plug-in generator hold
// it and never see the concrete kind; the hosting layer derives the kinds and fills the
// back-end operations (the protected virtuals). This base keeps what every kind shares: the
// options and states the devices read, switching on and off under the processing flag, the
// block-size and rate changes, and the per-block processing frame with its MIDI queue sorted
// by frame offset.
//
// Threads. Options and bus queries are read on the Audio role and the mixing threads.
// ProcessBlock runs on the thread that processes the plug-in's chain; it takes the processing
// flag with one test-and-set and never waits: a plug-in busy with a switch on another thread
// (or processing on another thread) gives a silent block. SwitchActive(false) waits for a
// running process call to end. The MIDI queue is guarded by its own one-byte spin lock, so
// events may be queued from the engine while another thread processes.
//
// Real time: ProcessBlock, QueueMidiEvent and the queries allocate nothing; the queue has a
// fixed capacity (events past it are dropped).

#include "base/core/ReferenceCountable.h"
#include "base/text/String.h"
#include "base/threads/SpinLock.h"
#include "document/Observable.h"
#include "document/ObservableEnum.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

struct THostTimeInfo;
class TAudioPluginEditor;

// What the plug-in says about one of its parameters.
struct TAudioPluginParameterInfo {
  TString mName;
  // Normalised, as the plug-in reports it (not clamped).
  float mValue = 0.0f;
  bool mHasValueTexts = false;
  TStringDeque mValueTexts;
  bool mIsSwitch = false;
  bool mAutomatable = true;
};

// The owner of the plug-in as the plug-in is told: the track (or instrument), its name and
// colour.
struct TAudioPluginChannelInfo {
  int32_t mTrackIndex = -1;
  int32_t mInstrumentIndex = -1;
  TString mName;
  int32_t mRed = 0;
  int32_t mGreen = 0;
  int32_t mBlue = 0;
  bool mHasColor = false;

  // Indices, name and the colour flag, and with colour the three values.
  bool operator==(const TAudioPluginChannelInfo& other) const {
    return mTrackIndex == other.mTrackIndex && mInstrumentIndex == other.mInstrumentIndex && mName == other.mName &&
           mHasColor == other.mHasColor &&
           (!mHasColor || (mRed == other.mRed && mGreen == other.mGreen && mBlue == other.mBlue));
  }
};

// A parameter change the plug-in reports (automation from its editor or its processing).
class TAudioPluginAutomationEvent : public TObservableOneShotBang {
public:
  TAudioPluginAutomationEvent() = default;
  TAudioPluginAutomationEvent(int index, float value) : mIndex(index), mValue(value) {}
  int mIndex = -1;
  float mValue = 0.0f;
};

// One short MIDI message for the plug-in, at a frame offset of the block it is due in.
struct TAudioPluginMidiEvent {
  uint8_t mStatus = 0;
  uint8_t mData1 = 0;
  uint8_t mData2 = 0;
  int32_t mFrameOffset = 0;
  // Who queued it: a track player and the (column, phrase column) it played the note for
  // (-1, -1 for direct notes), so a released column can take its not yet due events back.
  const void* mTagSource = nullptr;
  int16_t mTagColumn = -1;
  int16_t mTagPhraseColumn = -1;
  // Whether the offset carries the latency compensation.
  bool mCompensate = false;

  bool HasTag(const void* source, int column, int phraseColumn) const {
    return mTagSource == source && mTagColumn == column && mTagPhraseColumn == phraseColumn;
  }
};

class TAudioPlugin : public TReferenceCountable {
public:
  // The plug-in formats a host knows; -1 for none.
  enum TPluginType : int { kPluginTypeNone = -1, kAU = 0, kVST = 1, kVST3 = 2, kLADSPA = 3, kDSSI = 4 };

  // Whether continuous processing was started or stopped; neither before the first switch.
  enum class TProcessingState : int { kNotSet = 0, kStarted = 1, kStopped = 2 };
  // What an input bus carries.
  static constexpr int kMainBus = 0;
  static constexpr int kAuxiliaryBus = 1;
  static constexpr int kDefaultStaticBlockSize = 256;
  static constexpr int kMidiQueueCapacity = 1024;

  TAudioPlugin() = default;
  ~TAudioPlugin() override = default;

  // ---- bus layout, answered by the back end
  virtual bool IsSynth() const { return false; }
  virtual int InputBusCount() const { return 0; }
  virtual int InputBusChannelCount(int bus) const { return 0; }
  // kMainBus or kAuxiliaryBus.
  virtual int InputBusKind(int bus) const { return kMainBus; }
  virtual int OutputBusCount() const { return 0; }
  virtual int OutputBusChannelCount(int bus) const { return 0; }
  virtual void SetInputBusActive(int bus, bool active) {}
  // The plug-in is silent while its input is (never for a synth).
  virtual bool NoSoundInStop() const { return false; }
  // Processing overwrites the outputs; callers clear them first when false.
  virtual bool ReplacesOutputs() const { return false; }
  virtual void StartProcess() {}
  virtual void StopProcess() {}
  // The back end's bypass (VST2 switches the plug-in off while bypassed).
  virtual void SetBypass(bool bypassed) {}
  // Forwarded to the plug-in server by plug-ins running there.
  virtual void OnAutoSuspendChanged() {}
  virtual void OnMultiProcessorChanged() {}

  virtual void SetOutputBusActive(int bus, bool active) {}
  // The plug-in's name of an output bus; empty when it names none.
  virtual TString OutputBusName(int bus) const { return TString(); }
  // The plug-in sends MIDI events of its own.
  virtual bool HasMidiOutput() const { return false; }

  // The first input bus of the kind; -1 when none.
  int FindInputBus(int kind) const;

  // ---- identity, parameters, programs and state, answered by the back end
  // 0 "AU", 1 "VST", 2 "VST3", 3 "LADSPA", 4 "DSSI".
  virtual int PluginType() const { return 1; }
  virtual TString PluginName() const { return TString(); }
  // The back end opened the plug-in itself (not only its description).
  virtual bool IsInstantiated() const { return true; }
  virtual int ParameterCount() const { return 0; }
  virtual TAudioPluginParameterInfo ParameterInfo(int index) const { return {}; }
  // The value last known of the parameter (normalised); any thread.
  virtual float ParameterValue(int index) const { return 0.0f; }
  // Passes a normalised value to the plug-in; any thread.
  virtual void ApplyParameterValue(int index, float value) {}
  // The plug-in writes the parameter's value texts itself.
  virtual bool HasParameterDisplay(int index) const { return false; }
  virtual TString ParameterDisplay(int index, float value) const { return TString(); }
  virtual int ProgramCount() const { return 0; }
  virtual int CurrentProgram() const { return 0; }
  virtual void SelectProgram(int program) {}
  virtual TString CurrentProgramName() const { return TString(); }
  virtual void RenameCurrentProgram(const TString& name) {}
  virtual void BeginSetProgram() {}
  virtual void EndSetProgram() {}
  virtual bool UsesChunks() const { return false; }
  virtual std::vector<uint8_t> GetStateChunk() { return {}; }
  virtual void SetStateChunk(const std::vector<uint8_t>& chunk) {}
  // Null when the plug-in has no editor of its own.
  virtual TAudioPluginEditor* Editor() const { return nullptr; }
  virtual void OnChannelInfoChanged() {}
  const TAudioPluginChannelInfo& ChannelInfo() const { return mChannelInfo; }
  void SetChannelInfoCopy(const TAudioPluginChannelInfo& info) { mChannelInfo = info; }

  // Codes 2 and 3 around a change of the parameter set; code 3 when names or texts changed.
  TObservableBang& ParameterSetChangedObservable() { return mParameterSetChanged; }
  TObservableBang& ParameterInfoChangedObservable() { return mParameterInfoChanged; }
  // Code 3 when the plug-in asks to be processed again.
  TObservableBang& WakeUpRequestObservable() { return mWakeUpRequest; }
  // Every change notifies a fresh TAudioPluginAutomationEvent (code 3), on any thread.
  TObservableBang& AutomatedObservable() { return mAutomated; }
  // Code 3 when the plug-in switched its program, on any thread.
  TObservableBang& ProgramChangedObservable() { return mProgramChanged; }
  // A TAudioPluginAutomationEvent to the automation observers on the calling thread.
  void NotifyAutomated(int index, float value);

  // ---- options and states
  bool IsBridged() const { return mBridged; }
  bool IsActive() const { return mActive.load(std::memory_order_relaxed); }
  TProcessingState ProcessingState() const { return mProcessingState.load(std::memory_order_relaxed); }
  void SetProcessingState(TProcessingState state) { mProcessingState.store(state, std::memory_order_relaxed); }
  // Not set until the first SetBypassed: -1, else 0 or 1.
  int BypassedState() const { return mBypassedState.load(std::memory_order_relaxed); }
  bool UsesStaticBuffers() const { return mStaticBuffers; }
  int StaticBlockSize() const { return mStaticBlockSize; }
  bool CanAutoSuspend() const { return mAutoSuspend.load(std::memory_order_relaxed); }
  void SetCanAutoSuspend(bool value) { mAutoSuspend.store(value, std::memory_order_relaxed); }
  bool SupportsMultiProcessing() const { return mMultiProcessing.load(std::memory_order_relaxed); }
  void SetSupportsMultiProcessing(bool value) { mMultiProcessing.store(value, std::memory_order_relaxed); }
  // Samples, never below 0.
  int Latency() const { return mLatency.load(std::memory_order_relaxed); }
  int SampleRate() const { return mSampleRate; }
  // The size last passed to the plug-in.
  int AppliedBlockSize() const { return mAppliedBlockSize; }
  // Code 3 when UpdateLatency saw a change.
  TObservableBang& LatencyChangedObservable() { return mLatencyChanged; }
  // Code 3 when the plug-in reports a changed input or output configuration.
  TObservableBang& BusLayoutChangedObservable() { return mBusLayoutChanged; }

  // ---- switching
  // On: resumed, processing started unless it is to stay stopped (`stayStopped` 1, or with -1
  // the auto-suspend option), processing allowed, latency read. Off: waits for the processing
  // flag, forbids processing, stops a started processing, suspends. On the audio thread while
  // the flag is held, only the active flag is recorded.
  void SwitchActive(bool on, int stayStopped = -1);
  // Reads the back end's latency; a change is stored and notified (code 3) unless switching.
  void UpdateLatency();
  void ChangeSampleRate(int rate);
  // -1 keeps the requested size; with static buffers the static block size is passed on.
  void ChangeBlockSize(int size);
  void SetBypassed(bool bypassed);

  // ---- processing (the chain's thread)
  // Stores the time information for the back end's host callbacks, hands over the events due
  // in this block and processes; without the flag or while processing is forbidden it zeroes
  // every output channel (the pointers give OutputChannelCount of them) and keeps the queue.
  void ProcessBlock(float* const* inputs, float* const* outputs, const THostTimeInfo* timeInfo, int frames);
  // Inserts in frame-offset order (after events of the same offset).
  void QueueMidiEvent(const TAudioPluginMidiEvent& event);
  int QueuedMidiEventCount() const;
  // The queued event at `index` (0 <= index < QueuedMidiEventCount), in queue order.
  TAudioPluginMidiEvent QueuedMidiEventAt(int index) const;
  // Removes the queued events with the tag whose offset lies after `afterOffset` and copies
  // them, in queue order, into `taken` (at most `capacity`; the rest are removed as well).
  // Answers how many were copied.
  int TakeQueuedMidiEvents(const void* source, int column, int phraseColumn, int afterOffset,
                           TAudioPluginMidiEvent* taken, int capacity);
  const THostTimeInfo* CurrentTimeInfo() const { return mpTimeInfo.load(std::memory_order_relaxed); }

  // ---- the MIDI the plug-in itself sends
  // The handler gets each message (status, data 1, data 2, frame offset in the plug-in's
  // block) on the thread that processes the plug-in. Replacing the receiver waits for a
  // delivery in progress, so after the call the old receiver gets nothing more. Null: dropped.
  using TMidiOutputHandler = void (*)(void* receiver, int status, int data1, int data2, int frameOffset);
  void SetMidiOutputReceiver(void* receiver, TMidiOutputHandler handler);
  bool HasMidiOutputReceiver(const void* receiver) const;
  // The back end's call for each message the plug-in sends.
  void DeliverMidiOutput(int status, int data1, int data2, int frameOffset);
  // All channels of all output buses.
  int OutputChannelCount() const;

protected:
  // ---- the back end
  virtual void Resume() {}
  virtual void Suspend() {}
  virtual int ReadLatency() const { return 0; }
  virtual void ApplySampleRate(int rate) {}
  virtual void ApplyBlockSize(int size) {}
  virtual void SendMidiEvents(const TAudioPluginMidiEvent* events, int count) {}
  virtual void ProcessReplacing(float* const* inputs, float* const* outputs, int frames) = 0;

  // Set by the kinds when they open the plug-in.
  bool mBridged = false;
  bool mStaticBuffers = false;
  int mStaticBlockSize = kDefaultStaticBlockSize;

private:
  void ZeroOutputs(float* const* outputs, int frames) const;
  // An active plug-in is switched off around the change and on again in its processing state.
  template <class TApply>
  void ApplyWhileSwitchedOff(TApply&& apply);

  std::atomic<bool> mActive{false};
  std::atomic<bool> mProcessingAllowed{false};
  std::atomic<bool> mSwitching{false};
  std::atomic<TProcessingState> mProcessingState{TProcessingState::kNotSet};
  std::atomic<int> mBypassedState{-1};
  std::atomic<bool> mAutoSuspend{false};
  std::atomic<bool> mMultiProcessing{true};
  std::atomic<int> mLatency{0};
  int mSampleRate = 0;
  int mRequestedBlockSize = -1;
  int mAppliedBlockSize = 0;
  std::atomic_flag mProcessing = ATOMIC_FLAG_INIT;
  std::atomic<const THostTimeInfo*> mpTimeInfo{nullptr};
  TObservableBang mLatencyChanged;
  TObservableBang mBusLayoutChanged;
  TObservableBang mParameterSetChanged;
  TObservableBang mParameterInfoChanged;
  TObservableBang mWakeUpRequest;
  TObservableBang mAutomated;
  TObservableBang mProgramChanged;
  TAudioPluginChannelInfo mChannelInfo;
  mutable TSpinLock mMidiQueueLock;
  mutable TSpinLock mMidiOutputLock;
  void* mpMidiOutputReceiver = nullptr;
  TMidiOutputHandler mpMidiOutputHandler = nullptr;
  std::array<TAudioPluginMidiEvent, kMidiQueueCapacity> mMidiQueue{};
  int mMidiQueueCount = 0;
};

template <>
struct TEnumValueNames<TAudioPlugin::TPluginType> {
  // -1 is written as a number, like every value outside the names.
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"AU", "VST", "VST3", "LADSPA", "DSSI"};
    return kNames;
  }
};
