#pragma once

// TVstPlug: a VST 2.4 plug-in hosted in process: a shared object exporting "VSTPluginMain" (or
// "main") that answers through its effect record. Instantiate loads it and opens it in a fixed
// order (entry function, names, analysis, rate and block size, effOpen, rate and block size
// again); Release switches it off, closes and unloads it. It also holds the state the host
// callback (TVstHost::AudioMaster) reads and writes for the instance: the flags the plug-in
// asked for, its interface version level, and the two time records.
//
// The plug-in is outside code and its texts outside input: every text is read into a zeroed
// buffer with a terminator forced at the interface's limit. Every call into it is guarded
// (GuardedCall): a hardware fault or an exception in the plug-in is caught, logged and answers
// the call's failure value; the first one of an instance (unless it was made while the back
// end scanned) posts the fatal message to the GUI role. The instance stays usable as far as
// the plug-in allows: recovery after a fault is best effort, as whatever the plug-in held at
// the fault (locks, half-written state) stays as it was.

#include "hosting/host/PluginEditorPorts.h"
#include "hosting/host/PluginFloatingPointStates.h"
#include "hosting/vst2/Vst2Interface.h"
#include "model/devices/AudioPlugin.h"

#include <array>
#include <atomic>
#include <memory>
#include <vector>

class TVstPlugEditor;

class TVstPlug : public TAudioPlugin, public TVstEditorPort {
public:
  TVstPlug();
  ~TVstPlug() override;

  int PluginType() const override { return kVST; }
  bool NeedsIdle() const override;
  // On the audio or a mixing thread.
  void Process(float* const* inputs, float* const* outputs, int frames) override;

  bool Instantiate(const TString& path, const TString& subIdentifier, int forUse) override;
  void Release() override;
  TString PluginName() const override { return mName; }
  TString DisplayName() const override { return mDisplayName; }
  TString ProductName() const override { return mProductName; }
  const TString& Vendor() const { return mVendor; }
  bool IsSynth() const override;
  bool IsShell() const override { return mCategory == kPlugCategShell; }
  TStringDeque ContainedPlugins() const override { return mShellPlugins; }
  // A synth always does; an effect when it said so (effCanDo or audioMasterWantMidi).
  bool ReceivesMidi() const override { return IsSynth() || mReceivesMidi.load(std::memory_order_relaxed); }
  int InputBusCount() const override;
  int InputBusChannelCount(int bus) const override;
  int OutputBusCount() const override;
  int OutputBusChannelCount(int bus) const override;
  bool ReplacesOutputs() const override;
  // ---- processing, MIDI, buses, idle and the editor (VstPlugProcessing.cpp)
  struct TBus {
    bool mActive = true;
    TString mName;
    // Indices of the plug-in's input or output pins.
    std::vector<int32_t> mChannels;
    bool operator==(const TBus& other) const = default;
  };
  void Idle() override;
  bool HasEditor() const;
  TAudioPluginEditor* Editor() const override;
  bool NoSoundInStop() const override;
  bool PassesThroughWhenInactive() const override;
  int InputBusType(int bus) const override;
  TString InputBusName(int bus) const;
  TString OutputBusName(int bus) const override;
  void SetInputBusActive(int bus, bool active) override;
  void SetOutputBusActive(int bus, bool active) override;
  bool InputBusActive(int bus) const;
  bool OutputBusActive(int bus) const;
  void SetBypass(bool bypassed) override;
  bool HasMidiOutput() const override { return mSendsMidi; }
  // Reads the bus layout from the plug-in's pins; `initial` also proposes the speaker
  // arrangements. Not initial (the plug-in reported changed pins): a changed layout is applied
  // with processing switched off around it.
  void UpdateBuses(bool initial);
  // The events the plug-in sends (its audioMasterProcessEvents); null is ignored.
  void ReceivePluginEvents(const VstEvents* events);
  int ProcessCrashCount() const { return mProcessCrashCount.load(std::memory_order_relaxed); }
  // Set by a crash in the process function: from then on blocks are silent without calling
  // the plug-in (nor handing it events), until the device is switched on again (SetBypass
  // false) or the plug-in is opened anew.
  bool IsProcessFaulted() const { return mProcessFaulted.load(std::memory_order_relaxed); }
  // ---- preset and bank files (VstPresetFiles.cpp); these throw TReadableException
  bool SupportsPresetFiles() const override { return true; }
  TString PresetFileFilter() const override;
  TString BankFileFilter() const override;
  bool LoadPreset(const TString& path) override;
  bool SavePreset(const TString& path) override;
  bool LoadBank(const TString& path) override;
  bool SaveBank(const TString& path) override;
  int ParameterCount() const override;
  float ParameterValue(int index) const override;
  void ApplyParameterValue(int index, float value) override;
  TAudioPluginParameterInfo ParameterInfo(int index) const override;
  // The unit label of a parameter; "unknown" in any letter case reads as none.
  TString ParameterLabel(int index) const;
  bool HasParameterDisplay(int index) const override { return index >= 0 && index < ParameterCount(); }
  TString ParameterDisplay(int index, float value) const override;
  // The plug-in converts any value of any parameter to text and back (its vendor calls 7 and
  // 27) without touching the parameter.
  bool CanConvertParameterValues(int index) const { return mExtendedValueConversions; }
  TString ParameterDisplayForValue(int index, float value) const;
  bool ParameterValueFromString(int index, const TString& text, float& value) const;
  bool SetParameterFromString(int index, const TString& text);
  // The name of any program; programs the plug-in cannot name by index are visited (and the
  // current program's state is brought back through a temporary preset file).
  TString ProgramName(int index);
  TString ProgramName(int index) const override { return const_cast<TVstPlug*>(this)->ProgramName(index); }
  bool CanRenamePrograms() const override { return true; }
  // The plug-in's capabilities, one "Key: 'value'" line each.
  TString LogInfo() const override;
  TString CurrentProgramName() const override;
  void SetCurrentProgramName(const TString& name) override;
  bool UsesChunks() const override;
  std::vector<uint8_t> GetStateChunk() override;
  void SetStateChunk(const std::vector<uint8_t>& chunk) override;
  int ProgramCount() const override;
  int CurrentProgram() const override;
  void SetCurrentProgram(int program) override;
  void StartProcess() override;
  void StopProcess() override;
  void BeginSetProgram() override;
  void EndSetProgram() override;
  int LatencyInSamples() const override;

  // Whether the shared object's dynamic symbol table defines "VSTPluginMain" or "main", read from
  // the file without loading it (no code of the file runs). False for files that are no 64-bit
  // ELF objects or whose tables do not fit the file.
  static bool ExportsVstEntry(const TString& path);
  // What reading the file's dynamic symbol table (without loading it) found.
  enum class EProbe : int {
    kPlugin = 0,    // defines "VSTPluginMain" or "main"
    kNoEntry = 1,   // a 64-bit ELF object defining neither
    kBridge = 2,    // the loader of an outside bridging tool ("JBridgeBootstrap")
    kUnreadable = 3 // no 64-bit ELF object, or its tables do not fit the file
  };
  // `error` gets the system's error number when the file cannot be read (0 otherwise).
  static EProbe ProbeFile(const TString& path, int* error = nullptr);

  // The dispatcher call; 0 without an effect, or when the plug-in crashes or throws.
  VstIntPtr Dispatch(int32_t opcode, int32_t index, VstIntPtr value, void* ptr, float opt) const override;
  // ---- the editor's port
  TAudioPlugin& EditedPlugin() override { return *this; }
  // Runs function(context) as a call into the plug-in: under the plug-in's floating-point
  // state of the calling thread, with faults and exceptions caught. A caught one resets that
  // state, logs `logText` under "VstPlugs" and, the first time, reports a crash in
  // `functionName`. False when one was caught.
  bool GuardedCall(void (*function)(void*), void* context, const char16_t* logText,
                   const char16_t* functionName) const;
  template <class TCall>
  bool GuardedCall(TCall& call, const char16_t* logText, const char16_t* functionName) const {
    return GuardedCall([](void* context) { (*static_cast<TCall*>(context))(); }, &call, logText, functionName);
  }
  // The DPI awareness the plug-in is called under on the GUI thread: the process's mode when
  // the plug-in is DPI aware, else 0 (unaware).
  int DpiMode() const { return mDpiMode; }
  // Whether the fatal message would still be shown for a crash.
  bool IsFatalReportArmed() const { return mFatalReportArmed.load(std::memory_order_relaxed); }
  int SynthEditVersion() const { return mSynthEditVersion; }

  // The vendor text as shown: trimmed, without ':' and without the common company endings.
  static TString CleanVendorString(const TString& vendor);
  // The vendor a plug-in without a vendor text probably has, from its name's prefix.
  static TString GuessVendorFromName(const TString& name);
  // "vendor: product", leaving out a vendor prefix the product already carries.
  static TString BuildDisplayName(const TString& product, const TString& vendor);
  // The rules for plug-ins known to need other processing settings, by unique identifier,
  // vendor and name: a forced static processing buffer (1) or none (-1), else 0; whether auto
  // suspending and the processing on several threads must stay off.
  static int StaticBufferRule(int32_t uniqueId, const TString& vendor, const TString& name);
  static bool DisablesAutoSuspend(int32_t uniqueId, const TString& vendor, const TString& name);
  static bool DisablesMultiProcessing(int32_t uniqueId);

  AEffect* Effect() const { return mEffect.load(std::memory_order_acquire); }
  void SetEffect(AEffect* effect) { mEffect.store(effect, std::memory_order_release); }

  // 0 .. 5 from the plug-in's effGetVstVersion answer: 0 → 0, 2 → 1, 2100 → 2, 2200 → 3,
  // 2300 → 4, 2400 and above → 5, anything else → 0.
  static int VstVersionLevelFor(VstIntPtr version);
  int VstVersionLevel() const override { return mVstVersionLevel; }
  void SetVstVersionLevel(int level) { mVstVersionLevel = level; }

  std::atomic<bool> mReceivesMidi{false};
  std::atomic<bool> mNeedsIdle{false};
  // Set by the plug-in's first time request; from then on the record is prepared every block.
  std::atomic<bool> mUsesTransport{false};
  // Written by the thread that processes the plug-in and by its time requests, without locks.
  VstTimeInfo mPreparedTimeInfo;
  VstTimeInfo mHandedTimeInfo;

  // Hands the events to the plug-in in lists of at most 512 (public for the tests, which
  // hand over more than the base's queue holds).
  void SendMidiEvents(const TMidiEvent* events, int count) override;

protected:
  void SetActive(bool on) override;
  void SetSampleRate(int rate) override;
  void SetBlockSize(int size) override;

private:
  bool ReadNames(const TString& path);
  void Analyse();
  void ApplyCompatibilityRules();
  // Posts the fatal message of a crash in `function` to the GUI role.
  void ReportCrash(const char16_t* function) const;
  // The rules asked by vendor calls: extended value conversions and the editor's scale.
  void AnalyseVendorExtensions();
  // The plug-in is freed (its destructors may crash: guarded).
  void FreeModule();
  // A text of the plug-in: the opcode's answer in a zeroed buffer, cut after 64 characters,
  // line breaks as spaces, trimmed.
  TString ReadText(int32_t opcode, int32_t index) const;
  void EnumerateShellPlugins();
  // A crash while loading: logged, and what was loaded is closed and freed (guarded again).
  bool FailLoading();
  void Unload();
  // Instantiate's last steps of the processing side: the event block, the editor object and
  // the initial bus layout; CloseProcessing closes and drops the editor.
  void OpenProcessing();
  void CloseProcessing();
  // The editor object when the plug-in has an editor of its own: the installed creator's
  // (AudioPluginEditorCreators.h), else a TVstPlugEditor; none otherwise (the views' generic
  // slider editor is not at this layer).
  void CreateEditor();
  std::vector<TBus> ReadBuses(bool inputs) const;
  // Marks the bus of the list active or not; a plug-in below version level 5 also hears it as a
  // connection of each of its channels (connectOpcode: effConnectInput or effConnectOutput).
  void SetBusActive(std::vector<TBus>& buses, int bus, bool active, int32_t connectOpcode);
  void ProposeSpeakerArrangements();

  std::atomic<AEffect*> mEffect{nullptr};
  // The floating-point control state (MXCSR) the plug-in last left on a thread of each role;
  // threads without a role call it under the caller's state and record nothing.
  TPluginFloatingPointStates mFpuStates;
  void* mModule = nullptr;
  mutable std::atomic<bool> mFatalReportArmed{true};
  int mVstVersionLevel = 0;
  int32_t mCategory = 0;
  int mDpiMode = 0;
  int mSynthEditVersion = 0;
  bool mExtendedValueConversions = false;
  bool mSendsMidi = false;
  bool mRegistered = false;
  TString mName;
  TString mDisplayName;
  TString mProductName;
  TString mVendor;
  TStringDeque mShellPlugins;
  // The list handed to effProcessEvents and its 512 events, made once at open.
  std::unique_ptr<VstEventBlock> mEventBlock;
  std::unique_ptr<VstMidiEvent[]> mMidiEvents;
  std::unique_ptr<TAudioPluginEditor> mEditor;
  std::vector<TBus> mInputBuses;
  std::vector<TBus> mOutputBuses;
  std::atomic<int> mProcessCrashCount{0};
  std::atomic<bool> mProcessFaulted{false};
  std::atomic<bool> mProgramChangeSeen{false};
};
