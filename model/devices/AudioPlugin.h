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
// (or processing on another thread) gives a silent block. SetProcessing(false) waits for a
// running process call to end. The MIDI queue is guarded by its own one-byte spin lock, so
// events may be queued from the engine while another thread processes.
//
// The parameter cache holds the last known normalised value of every parameter. It is written
// from the GUI thread and from the thread that processes, without a lock: each value is a
// relaxed atomic. It is resized only on the GUI side while processing is switched off (Open,
// UpdateParameterValues after a change of the parameter set), so a resize never races a reader.
//
// Real time: ProcessBlock, QueueMidiEvent and the queries allocate nothing; the queue has a
// fixed capacity (events past it are dropped and counted).

#include "base/core/ReferenceCountable.h"
#include "base/core/WeakPtr.h"
#include "base/text/String.h"
#include "base/threads/SpinLock.h"
#include "document/Observable.h"
#include "document/ObservableEnum.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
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

// The names it also goes by, so that a search under either finds it.
using TAudioPluginChannelContext = TAudioPluginChannelInfo;

// A parameter change the plug-in reports (automation from its editor or its processing), with
// the program that was current.
class TAudioPluginAutomatedObservable : public TObservableOneShotBang {
public:
  TAudioPluginAutomatedObservable() = default;
  TAudioPluginAutomatedObservable(int index, float value, int program = -1)
      : mProgram(program), mIndex(index), mValue(value) {}
  int mProgram = -1;
  int mIndex = -1;
  float mValue = 0.0f;
};

// The user grabbed (kBegin) or released (kEnd) a control in the plug-in's own editor.
class TAudioPluginParameterGestureObservable : public TObservableOneShotBang {
public:
  enum TKind : int { kBegin = 0, kEnd = 1 };
  TAudioPluginParameterGestureObservable(TKind kind, int index) : mKind(kind), mIndex(index) {}
  TKind mKind = kBegin;
  int mIndex = -1;
};

// What the plug-in cache remembers of a plug-in and hands to Open: the options found for it
// and the folders last used for its banks and presets.
struct TAudioPluginCachedSettings {
  bool mDpiAware = true;
  bool mNeedsStaticProcessingBuffer = false;
  bool mAutoSuspend = true;
  bool mSupportsMultiProcessors = true;
  TString mBankFolder;
  TString mPresetFolder;
};

// One short MIDI message for the plug-in, at a frame offset of the block it is due in.
struct TMidiEvent {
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
  // 0 for an event played live (the plug-in is told it is a real-time event).
  int32_t mMarker = 0;

  bool HasTag(const void* source, int column, int phraseColumn) const {
    return mTagSource == source && mTagColumn == column && mTagPhraseColumn == phraseColumn;
  }
};

// Weak pointers may watch it (the instrument devices that follow a linked plug-in).
class TAudioPlugin : public TReferenceCountable, public TWeakReferenceable {
public:
  // The plug-in formats a host knows; -1 for none.
  enum TPluginType : int { kPluginTypeNone = -1, kAU = 0, kVST = 1, kVST3 = 2, kLADSPA = 3, kDSSI = 4 };

  // Whether continuous processing was started or stopped; neither before the first switch.
  enum class TProcessingState : int { kNotSet = 0, kStarted = 1, kStopped = 2 };
  // What an input bus carries.
  static constexpr int kMainBus = 0;
  static constexpr int kAuxiliaryBus = 1;
  static constexpr int kDefaultStaticBlockSize = 256;
  // The most parameters an instance takes. Plug-ins are outside code: a count beyond this is
  // refused (or, reported later, cut to it), and nothing is made for parameters past it.
  static constexpr int kMaxParameterCount = 100000;
  // The count as taken: negative ones as none, larger ones cut to the maximum.
  static int AcceptedParameterCount(int64_t count) {
    return count < 0 ? 0 : (count > kMaxParameterCount ? kMaxParameterCount : static_cast<int>(count));
  }
  // "The plug-in reports %s parameters; at most %s are supported."
  static TString TooManyParametersText(int64_t count);
  static constexpr int kMidiQueueCapacity = 1024;
  // SetProcessing's flags: the low byte is "keep processing stopped", used only when the high
  // byte says the flags were given (else the auto-suspend option decides).
  static constexpr uint16_t kProcessingFlagsGiven = 0x100;
  static constexpr uint16_t kKeepStopped = 0x01;
  // Undo steps for changes made in the plug-in's own editor.
  static constexpr const char16_t* kParameterChangeManeuverName = u"Plugin Parameter Change";

  TAudioPlugin() = default;
  ~TAudioPlugin() override;

  // ---- opening, on the GUI side
  // Stores the arguments and the cached settings (the defaults stay without a record), runs
  // Instantiate and, when it succeeded on a plug-in that is no container, reads the latency; a
  // synth never auto-suspends. An exception from Instantiate propagates after the flag is
  // restored.
  bool Open(const TString& path, const TString& subIdentifier, const TAudioPluginCachedSettings* cached, int forUse,
            int sampleRate, int blockSize);
  // Releases the plug-in (Release with the releasing flag set, also on exceptions).
  void Close();
  bool IsOpened() const { return mOpened.load(std::memory_order_relaxed); }
  bool IsReleasing() const { return mReleasing.load(std::memory_order_relaxed); }
  bool IsInstantiating() const { return mInstantiating; }
  // 1 when opened for playing, 0 when opened only to be scanned.
  int ForUse() const { return mForUse; }
  const TString& PluginPath() const { return mPluginPath; }
  const TString& SubIdentifier() const { return mSubIdentifier; }
  int OpenSampleRate() const { return mOpenSampleRate; }
  int RequestedBlockSize() const { return mRequestedBlockSize; }
  bool IsDpiAware() const { return mDpiAware; }
  // The options of the plug-in's settings; each tells the kind through its On*Changed slot.
  void SetNeedsStaticProcessingBuffer(bool on);
  const TString& BankFolder() const { return mBankFolder; }
  const TString& PresetFolderUsed() const { return mPresetFolder; }

  // ---- the back end's loading
  // Loads and opens the plug-in (`forUse` 0: only to be scanned); false when it cannot.
  virtual bool Instantiate(const TString& path, const TString& subIdentifier, int forUse) { return false; }
  virtual void Release() {}
  // The file is a container of several plug-ins, opened only to list them.
  virtual bool IsShell() const { return false; }
  virtual bool ReceivesMidi() const { return true; }
  // The output buffers may be left as they are while the plug-in does not process (in-place
  // effects); else they are cleared.
  virtual bool PassesThroughWhenInactive() const { return false; }
  virtual void OnStaticProcessingBufferChanged(bool on) {}

  // ---- bus layout, answered by the back end
  virtual bool IsSynth() const { return false; }
  virtual int InputBusCount() const { return 0; }
  virtual int InputBusChannelCount(int bus) const { return 0; }
  // kMainBus or kAuxiliaryBus.
  virtual int InputBusType(int bus) const { return kMainBus; }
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
  virtual void OnMultiProcessorSupportChanged() {}
  // The kind found that the plug-in must be driven with a plain stereo bus layout.
  bool ForcesStereoBuses() const { return mForceStereoBuses; }
  void SetForcesStereoBuses(bool on) { mForceStereoBuses = on; }
  virtual void OnForceStereoBusesChanged() {}

  virtual void SetOutputBusActive(int bus, bool active) {}
  // The plug-in's name of an output bus; empty when it names none.
  virtual TString OutputBusName(int bus) const { return TString(); }
  // The plug-in sends MIDI events of its own.
  virtual bool HasMidiOutput() const { return false; }

  // The first input bus of the kind; -1 when none.
  int FindInputBusOfType(int kind) const;

  // ---- identity, parameters, programs and state, answered by the back end
  // 0 "AU", 1 "VST", 2 "VST3", 3 "LADSPA", 4 "DSSI".
  virtual int PluginType() const { return 1; }
  // The plug-in's unique name, which documents store to find it again.
  virtual TString PluginName() const { return TString(); }
  // The name shown to users (vendor and product), and the product's name alone.
  virtual TString DisplayName() const { return PluginName(); }
  virtual TString ProductName() const { return PluginName(); }
  // The plug-in's capabilities, one line each: name, vendor, unique ID, where it was loaded
  // from, parameter and bus counts, latency and flags, as each kind reads them from its plug-in;
  // here the name, path, counts and latency the base knows.
  virtual TString LogInfo() const;
  // What the device's options button tells of the plug-in: LogInfo, or the base's lines while
  // the kind answers nothing (a server plug-in that is not connected).
  TString InfoText() const;
  // The sub identifiers of the plug-ins a container file (IsShell) holds.
  virtual TStringDeque ContainedPlugins() const { return {}; }
  // The plug-in wants Idle on the GUI thread now and then.
  virtual bool NeedsIdle() const { return false; }
  virtual void Idle() {}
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
  // The name of any program of the plug-in (empty when it has none to tell).
  virtual TString ProgramName(int index) const { return TString(); }
  // Whether the current program's name can be changed (VST3 programs cannot).
  virtual bool CanRenamePrograms() const { return false; }
  // False while an instance exists but cannot be reached (a server plug-in that is not
  // connected): the device then offers its ordinary presets.
  virtual bool IsAvailable() const { return true; }
  // The plug-in's own current program.
  virtual int CurrentProgram() const { return 0; }
  virtual void SetCurrentProgram(int program) {}
  virtual TString CurrentProgramName() const { return TString(); }
  virtual void SetCurrentProgramName(const TString& name) {}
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
  // Every change notifies a fresh TAudioPluginAutomatedObservable (code 3), on any thread.
  TObservableBang& AutomatedObservable() { return mAutomated; }
  // Code 3 when the plug-in switched its program, on any thread.
  TObservableBang& ProgramChangedObservable() { return mProgramChanged; }
  // Every gesture notifies a fresh TAudioPluginParameterGestureObservable (code 3).
  TObservableBang& GestureObservable() { return mGesture; }
  // Code 3 when many values changed at once (program change, preset load).
  TObservableBang& ParameterValuesChangedObservable() { return mParameterValuesChanged; }
  // A TAudioPluginAutomatedObservable to the automation observers on the calling thread.
  void NotifyAutomated(int index, float value);

  // ---- the parameter cache and the changes of parameters and programs
  // Sets a parameter from the host side: cached, passed to the plug-in, notified.
  void HandleParameterAutomated(int index, float value);
  // The plug-in reports a changed value; an index outside the cache is ignored.
  void HandlePluginParameterChange(int index, float value);
  // A value changed in the plug-in's own editor: on the GUI role one undo step of the current
  // song (unless a maneuver is open already), then as HandlePluginParameterChange.
  void HandleEditorParameterChange(int index, float value);
  // The user grabbed or released a control of the plug-in's editor (GUI role only): the
  // gesture is one undo step; another open maneuver of the song ends first.
  void BeginParameterGesture(int index);
  void EndParameterGesture(int index);
  int CachedParameterCount() const { return mParameterCacheSize.load(std::memory_order_acquire); }
  // The cached value; 0 for an index outside the cache.
  float CachedParameterValue(int index) const;
  // Re-reads every value (resizing the cache to ParameterCount when asked or empty), notifies
  // changes, then the program and the latency.
  void UpdateParameterValues(bool resize, bool notifyAll);
  void UpdateCurrentProgram();
  // The program index last known.
  int KnownProgram() const { return mKnownProgram.load(std::memory_order_relaxed); }
  // Passes the program on when it differs from the plug-in's (or when forced).
  void SelectProgram(int index, bool force = false);
  void RenameCurrentProgram(const TString& name);
  // Moves every parameter a tenth of the way towards a draw of the shared random state.
  void RandomizeParameters();
  // The shared state RandomizeParameters draws from.
  static uint32_t RandomState();
  static void SetRandomState(uint32_t state);

  // ---- options and states
  bool IsBridged() const { return mBridged; }
  // The plug-in runs in the plug-in server process, which always takes blocks of one size.
  virtual bool RunsInPluginServer() const { return false; }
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
  // A changed setting is passed on to the back end (OnMultiProcessorSupportChanged), whoever
  // changes it: the options dialog, the audio-side device or the kind's own exclusion list.
  void SetSupportsMultiProcessing(bool value) {
    if (mMultiProcessing.exchange(value, std::memory_order_relaxed) != value) {
      OnMultiProcessorSupportChanged();
    }
  }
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
  // On: switched on, processing started unless it is to stay stopped (kKeepStopped with
  // kProcessingFlagsGiven, or without them the auto-suspend option), processing allowed,
  // latency read. Off: waits for the processing flag, forbids processing, stops a started
  // processing, switches off. On the audio thread while the flag is held, only the active flag
  // is recorded.
  void SetProcessing(bool on, uint16_t flags = 0);
  // Restarts an active plug-in (off and on again) under the processing flag, keeping whether
  // it processed.
  void Reset();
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
  void QueueMidiEvent(const TMidiEvent& event);
  int QueuedMidiEventCount() const;
  // The queued event at `index` (0 <= index < QueuedMidiEventCount), in queue order.
  TMidiEvent QueuedMidiEventAt(int index) const;
  // Removes the queued events with the tag whose offset lies after `afterOffset` and copies
  // them, in queue order, into `taken` (at most `capacity`; the rest are removed as well).
  // Answers how many were copied.
  int TakeQueuedMidiEvents(const void* source, int column, int phraseColumn, int afterOffset,
                           TMidiEvent* taken, int capacity);
  // Removes every queued event the predicate answers true for, keeping the order of the rest.
  template <class TPredicate>
  void RemoveQueuedMidiEvents(TPredicate&& remove);
  // Events dropped because the queue was full.
  int DroppedMidiEventCount() const { return mDroppedMidiEvents.load(std::memory_order_relaxed); }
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

  virtual int LatencyInSamples() const { return 0; }

  // ---- preset and bank files
  virtual bool SupportsPresetFiles() const { return false; }
  virtual TString PresetFileFilter() const { return TString(); }
  virtual TString BankFileFilter() const { return TString(); }
  // The plug-in's own preset folder.
  virtual TString PresetFolder() const { return TString(); }
  // These may throw TReadableException.
  virtual bool LoadPreset(const TString& path) { return false; }
  virtual bool SavePreset(const TString& path) { return false; }
  virtual bool LoadBank(const TString& path) { return false; }
  virtual bool SaveBank(const TString& path) { return false; }
  bool CanLoadPresets() const { return SupportsPresetFiles() && !PresetFileFilter().IsEmpty(); }
  bool CanLoadBanks() const { return SupportsPresetFiles() && !BankFileFilter().IsEmpty(); }
  // The folder used last when it still exists, else the plug-in's own.
  TString PresetFolderToUse() const;
  // Stores a folder the user chose (nothing for an empty one).
  void RememberPresetFolder(const TString& folder);
  // A file error becomes an error status message with the exception's text and answers false.
  bool TryLoadPreset(const TString& path);
  bool TrySavePreset(const TString& path);
  bool TryLoadBank(const TString& path);
  bool TrySaveBank(const TString& path);

protected:
  // ---- the back end
  virtual void SetActive(bool on) {}
  virtual void SetSampleRate(int rate) {}
  virtual void SetBlockSize(int size) {}
  virtual void SendMidiEvents(const TMidiEvent* events, int count) {}
  virtual void Process(float* const* inputs, float* const* outputs, int frames) = 0;
  // Silences the first OutputChannelCount output channels (null channels are skipped).
  void ZeroOutputs(float* const* outputs, int frames) const;

  // Takes the setting a back end already holds (the plug-in server's answer), so nothing is
  // passed back to it.
  void AdoptSupportsMultiProcessing(bool value) { mMultiProcessing.store(value, std::memory_order_relaxed); }

  // Set by the kinds when they open the plug-in.
  bool mBridged = false;
  bool mStaticBuffers = false;
  int mStaticBlockSize = kDefaultStaticBlockSize;

private:
  void ResizeParameterCache(int count);
  void StoreCachedValue(int index, float value);
  void NotifyGesture(TAudioPluginParameterGestureObservable::TKind kind, int index);
  // Whether the parameter is one the gesture and editor calls may touch now.
  bool AcceptsEditorChange(int index) const;
  bool TryFileOperation(bool (TAudioPlugin::*operation)(const TString&), const TString& path);
  // An active plug-in is switched off around the change and on again in its processing state.
  template <class TApply>
  void ApplyWhileSwitchedOff(TApply&& apply);

  std::atomic<bool> mActive{false};
  std::atomic<bool> mProcessingAllowed{false};
  std::atomic<bool> mSwitching{false};
  std::atomic<TProcessingState> mProcessingState{TProcessingState::kNotSet};
  std::atomic<int> mBypassedState{-1};
  std::atomic<bool> mAutoSuspend{true};
  std::atomic<bool> mMultiProcessing{true};
  std::atomic<int> mLatency{0};
  int mSampleRate = 0;
  int mRequestedBlockSize = -1;
  std::atomic<bool> mOpened{false};
  std::atomic<bool> mReleasing{false};
  bool mInstantiating = false;
  std::atomic<bool> mResetting{false};
  int mForUse = 1;
  int mOpenSampleRate = -1;
  TString mPluginPath;
  TString mSubIdentifier;
  bool mDpiAware = true;
  bool mForceStereoBuses = false;
  TString mBankFolder;
  TString mPresetFolder;
  std::atomic<int> mKnownProgram{0};
  bool mGestureUndoOpen = false;
  std::unique_ptr<std::atomic<float>[]> mParameterCache;
  std::atomic<int> mParameterCacheSize{0};
  std::atomic<int> mDroppedMidiEvents{0};
  TObservableBang mGesture;
  TObservableBang mParameterValuesChanged;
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
  std::array<TMidiEvent, kMidiQueueCapacity> mMidiQueue{};
  int mMidiQueueCount = 0;
};

template <class TPredicate>
void TAudioPlugin::RemoveQueuedMidiEvents(TPredicate&& remove) {
  TSpinLockGuard guard(&mMidiQueueLock);
  int kept = 0;
  for (int index = 0; index < mMidiQueueCount; ++index) {
    if (!remove(static_cast<const TMidiEvent&>(mMidiQueue[index]))) {
      mMidiQueue[kept++] = mMidiQueue[index];
    }
  }
  mMidiQueueCount = kept;
}

template <>
struct TEnumValueNames<TAudioPlugin::TPluginType> {
  // -1 is written as a number, like every value outside the names.
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"AU", "VST", "VST3", "LADSPA", "DSSI"};
    return kNames;
  }
};
