#pragma once

// TVst3Plug: one class of a VST3 module hosted in process. It owns the loaded module and the
// plug-in's component, controller and processor, and is itself the component handler and unit
// handler the plug-in calls back. Every call into plug-in code runs through GuardedCall: a
// crash, or a C++ exception the plug-in lets out, is caught and logged (the first one of an
// instance also posts one fatal-error box to the GUI role, never for an instance made while the
// VST3 back end scans), and the plug-in's floating-point control word (MXCSR) is kept apart
// from the host's per thread role, so the host never runs with a plug-in's word and a plug-in
// finds its own again on its next call on that role. On a real-time thread (the audio thread,
// the mixing threads) the report is only recorded: the GUI side's next idle call writes the
// log lines and posts the box, so that a failing block allocates and writes nothing.
//
// Threads: Instantiate and Release on the GUI thread, the editor view on the GUI role, Process
// on the audio or a mixing thread; guarded calls on any role.

#include "base/threads/ThreadManager.h"
#include "hosting/host/PluginFloatingPointStates.h"
#include "hosting/host/Vst3EditorPort.h"
#include "hosting/vst3/Vst3PlugPendingCommands.h"
#include "model/devices/AudioPlugin.h"

class TVst3PlugFrame;

#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstchannelcontextinfo.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstmidicontrollers.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>
#include <pluginterfaces/vst/ivstunits.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

class TVst3Module;
class TVst3MidiEventList;
class TVst3ParamValueQueueList;
class TVst3PresetMemoryStream;
struct TVst3ClassInfo;

// What the host shows of one exposed parameter.
struct TVst3ParameterDescription {
  TString mName{u"Parameter"};
  TString mLabel;
  float mDefaultValue = 0.0f;
  bool mToggle = false;
  bool mStepped = false;
  bool mList = false;
  std::vector<TString> mValueTexts;
  bool mAutomatable = true;
};

// The preset folder of a plug-in: documents + "VST3 Presets/" + vendor + "/" + name + "/",
// each of the two made one safe folder name (no '/' or '\\', no control characters, no
// leading dots, so no "." or ".."; "Unknown" when nothing is left): a plug-in's texts never
// lead outside "VST3 Presets".
TString Vst3PresetFolderPath(const TString& documentsFolder, const TString& vendor, const TString& name);

struct THostTimeInfo;

// The VST3 transport of a block from the host's record: false (nothing to take) when the
// record has no flags. The bar start is moved back in whole bars while it lies after the
// musical position.
bool FillVst3ProcessContext(const THostTimeInfo& time, Steinberg::Vst::ProcessContext& context);

class TVst3Plug : public TAudioPlugin,
                  public TVst3EditorPort,
                  public Steinberg::Vst::IComponentHandler,
                  public Steinberg::Vst::IUnitHandler {
public:
  // What a guarded call was calling: names the crash's log message and box.
  enum class TCallKind : int {
    kComponent,
    kController,
    kProcessor,
    kProcess,
    kPresetFile,
    kPluginFactory,
  };

  TVst3Plug();
  ~TVst3Plug() override;

  // ---- TAudioPlugin
  bool Instantiate(const TString& path, const TString& subIdentifier, int forUse) override;
  void Release() override;
  int PluginType() const override { return kVST3; }
  // The class identifier (the 32-digit text of the class id).
  TString PluginName() const override { return mClassIdentifier; }
  bool IsSynth() const override { return mIsSynth; }
  bool IsShell() const override { return !mContainedClassIdentifiers.empty(); }

  const TString& ClassIdentifier() const { return mClassIdentifier; }
  // "vendor: name".
  TString DisplayName() const override { return mDisplayName; }
  TString ProductName() const override { return mName; }
  const TString& VendorName() const { return mVendor; }
  TStringDeque ContainedPlugins() const override {
    return TStringDeque(mContainedClassIdentifiers.begin(), mContainedClassIdentifiers.end());
  }
  // The capability text of the plug-in's log.
  TString LogInfo() const override;
  bool NeedsIdle() const override { return mGuiCommands != nullptr; }
  // Runs the commands posted to the GUI side.
  void Idle() override;

  bool HasComponent() const { return mComponent != nullptr; }
  bool IsSingleComponent() const { return mComponent != nullptr && mSingleComponent; }
  bool ShowsFatalErrors() const { return mShowFatalError; }
  Steinberg::Vst::IAudioProcessor* Processor() const { return mProcessor; }
  Steinberg::Vst::IComponent* Component() const { return mComponent; }
  Steinberg::Vst::IEditController* Controller() const { return mController; }

  // ---- the guard
  // Runs call() (answering a tresult) under the guard; kInternalError after a crash or an
  // exception.
  template <class TCall>
  Steinberg::tresult GuardedCall(TCallKind kind, TCall&& call);
  // Runs function() under the guard; a crash names the label in its log line and box.
  template <class TFunction>
  bool GuardedFunctionCall(const char* label, TFunction&& function);
  // Posts the fatal error box for the crash to the GUI role, naming the calling thread.
  static void PostFatalError(const TString& displayName, const TString& vendor, const char* label);
  // The same for a crash on the thread of that name.
  static void PostFatalErrorFrom(const TString& displayName, const TString& vendor, const char* label,
                                 const TString& threadName);

  // The plug-in's word on a role; the load-time word with flush-to-zero before its first call.
  uint32_t FloatingPointState(int role) const { return mFloatingPointStates.State(static_cast<EThreadRole>(role)); }

  // ---- parameters (Vst3PlugParameters.cpp)
  int ParameterCount() const override { return static_cast<int>(mParameters.size()); }
  TAudioPluginParameterInfo ParameterInfo(int index) const override;
  float ParameterValue(int index) const override;
  void ApplyParameterValue(int index, float value) override;
  bool HasParameterDisplay(int index) const override { return index >= 0 && index < ParameterCount(); }
  TString ParameterDisplay(int index, float value) const override;
  TVst3ParameterDescription ParameterDescription(int index) const;
  // The plug-in's text for the parameter as a value; false when it has none.
  bool ParameterValueFromString(int index, const TString& text, float& value) const;
  const std::vector<Steinberg::Vst::ParameterInfo>& ExposedParameters() const { return mParameters; }
  // The id of the parameter mapped to the controller (0..129) on the channel; -1 for none.
  int64_t MidiControllerParameter(int channel, int controller) const;
  TVst3ParamValueQueueList* InputParameterChanges() const { return mInputParameterChanges; }
  TVst3ParamValueQueueList* OutputParameterChanges() const { return mOutputParameterChanges; }
  // Reads the parameters anew; true when ids, the controller map or the queues changed.
  bool UpdateParameterInfos(bool firstTime);
  bool UpdatePrograms(bool firstTime);
  // To the processor (a point at offset 0 on the Audio role, else posted there) and, unless it
  // comes from the controller, to the controller (on the GUI role, else posted there).
  void SetParameterNormalized(Steinberg::Vst::ParamID id, double value, bool fromController);
  // After each block: the last value of every output queue to the controller, then emptied.
  void ForwardOutputParameterChanges();
  // Runs the commands posted to the audio side (before each block).
  void RunAudioCommands();

  // ---- programs
  int ProgramCount() const override { return static_cast<int>(mProgramNames.size()); }
  int CurrentProgram() const override;
  void SetCurrentProgram(int program) override;
  TString ProgramName(int index) const override;
  TString CurrentProgramName() const override;
  void SetCurrentProgramName(const TString& name) override;

  // ---- state and preset files (Vst3PlugState.cpp)
  bool UsesChunks() const override { return true; }
  std::vector<uint8_t> GetStateChunk() override;
  void SetStateChunk(const std::vector<uint8_t>& chunk) override;
  bool SupportsPresetFiles() const override { return true; }
  TString PresetFileFilter() const override { return TString(u"*.vstpreset"); }
  // Documents/"VST3 Presets"/vendor/name, made when missing.
  TString PresetFolder() const override;
  bool LoadPreset(const TString& path) override;
  bool SavePreset(const TString& path) override;

  // ---- buses and processing (Vst3PlugProcessing.cpp)
  struct TBus {
    bool mActive = false;
    int32_t mType = 0;  // 0 main, 1 auxiliary
    TString mName;
    int32_t mChannelCount = 0;
  };
  // Reads the buses (the first time also proposing arrangements and switching the default
  // buses on); true when they changed.
  bool UpdateBuses(bool firstTime);
  int InputBusCount() const override { return static_cast<int>(mInputBuses.size()); }
  int InputBusChannelCount(int bus) const override;
  int InputBusType(int bus) const override;
  int OutputBusCount() const override { return static_cast<int>(mOutputBuses.size()); }
  int OutputBusChannelCount(int bus) const override;
  TString OutputBusName(int bus) const override;
  const std::vector<TBus>& InputBuses() const { return mInputBuses; }
  // Bus buffer records exist for the buses of the first reading only.
  int InputBusBufferCount() const { return static_cast<int>(mInputBusBuffers.size()); }
  const std::vector<TBus>& OutputBuses() const { return mOutputBuses; }
  void SetInputBusActive(int bus, bool active) override;
  void SetOutputBusActive(int bus, bool active) override;
  bool ReceivesMidi() const override { return mEventInputBusCount > 0; }
  bool HasMidiOutput() const override { return mEventOutputBusCount > 0; }
  int LatencyInSamples() const override;
  // Tells the plug-in its channel (track or instrument, name, colour) when it listens.
  void OnChannelInfoChanged() override;
  const Steinberg::Vst::ProcessContext& CurrentProcessContext() const { return mProcessContext; }
  int ProcessCrashCount() const { return mProcessCrashCount; }

  // ---- the plug-in's own view
  // createView("editor"), else createView(no name), else the controller's IPlugView; the
  // caller owns the reference. Null without one.
  Steinberg::IPlugView* CreatePlugView() override;
  // The editor's port: the plug-in itself, and a TVst3PlugFrame of this plug-in.
  TAudioPlugin& EditedPlugin() override { return *this; }
  TVst3EditorFrame* NewEditorFrame(int32_t storageIndex) override;
  // Whether the plug-in has a view of its own (read once at instantiation for use); the
  // editor windows that show it belong to the views above this layer.
  bool HasEditor() const { return mHasPlugView; }
  // Attaches a new view of the plug-in to the X11 window (platform type
  // "X11EmbedWindowID"), framed by a TVst3PlugFrame whose run loop the shell idle timer serves;
  // false (nothing kept) without a view, without X11 support or when attaching fails. One view
  // at a time: an open one is closed first.
  bool OpenEditorView(uint64_t x11WindowId);
  // removed(), the frame dropped, the view released; also part of releasing the instance.
  void CloseEditorView();
  bool IsEditorViewOpen() const { return mEditorView != nullptr; }
  // The editor object when the plug-in has a view (the installed creator's, else a
  // TVst3PlugEditor); none without.
  TAudioPluginEditor* Editor() const override { return mEditor; }
  TVst3PlugFrame* EditorFrame() const { return mEditorFrame; }

  // ---- the host context: queryInterface of both handlers
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** object) override;
  Steinberg::uint32 PLUGIN_API addRef() override { return 1000; }
  Steinberg::uint32 PLUGIN_API release() override { return 1000; }
  // ---- IComponentHandler
  Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID id) override;
  Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override;
  Steinberg::tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID id) override;
  // On the GUI role at once; from other roles posted to the GUI side (answering kResultOk).
  Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32 flags) override;
  // ---- IUnitHandler
  Steinberg::tresult PLUGIN_API notifyUnitSelection(Steinberg::Vst::UnitID) override;
  Steinberg::tresult PLUGIN_API notifyProgramListChange(Steinberg::Vst::ProgramListID, Steinberg::int32) override;

protected:
  void SetActive(bool on) override;
  void SetSampleRate(int rate) override;
  void SetBlockSize(int size) override;
  void StartProcess() override;
  void StopProcess() override;
  void SendMidiEvents(const TMidiEvent* events, int count) override;
  void Process(float* const* inputs, float* const* outputs, int frames) override;

private:
  // A pending command list with a closed state: posts to a closed list are refused.
  using TPendingCommands = TVst3PlugPendingCommands;

  // The guard's frame: the role's word in, the plug-in's word out, the crash reported.
  // Without logCrash the caller logs the crash itself (the box is still posted). The label and
  // the template are texts of static storage: a report made later still reads them.
  bool RunGuarded(const char* label, const char* logTemplate, void (*function)(void*), void* context,
                  bool logCrash = true);
  // Logs the crash of a call (unless the caller does) and posts the box for the instance's first.
  void ReportCrash(const char* label, const char* logTemplate, bool logCrash);
  // Runs report() now, or from a real-time thread posts it to the GUI command list (a command
  // of the thread's own pool: nothing allocated), where the next Idle runs it.
  template <class TReport>
  void ReportOffRealTime(TReport&& report);

  bool LoadModule(const TString& path, TString& error);
  void UnloadModule();
  void AdoptClassInfo(const TVst3ClassInfo& info);
  bool CreateComponentAndController(const TVst3ClassInfo& info);
  bool QueryPluginInterfaces();
  bool ConnectComponents();
  // Joins or parts the component's and the controller's connection points both ways, `first`
  // asked first; nothing without both, and a failure is only logged.
  using TConnectionCall =
      Steinberg::tresult (PLUGIN_API Steinberg::Vst::IConnectionPoint::*)(Steinberg::Vst::IConnectionPoint*);
  void CallConnectionPoints(const char* label, TConnectionCall call, Steinberg::Vst::IConnectionPoint* first,
                            Steinberg::Vst::IConnectionPoint* second, const char16_t* failureText);
  bool CheckProcessingSupport(const TVst3ClassInfo& info);
  // Switches one audio bus of either direction, pausing processing around the switch.
  void SetAudioBusActive(std::vector<TBus>& buses, Steinberg::Vst::BusDirection direction, int bus,
                         bool active, const char16_t* failureText);
  void ReleaseInstance();
  // The editor of a plug-in with a view of its own: the installed VST3 editor, else the least
  // one (Vst3PlugEditor.h); the generic editor, when one is installed, for a plug-in without.
  void MakeEditor();
  // Post a small function object (kept in the command itself, which comes from the posting
  // role's command pool, so the audio thread can post and run them without allocating).
  template <class TFunction>
  bool PostToAudio(TFunction&& function);
  template <class TFunction>
  bool PostToGui(TFunction&& function);
  template <class TFunction>
  static bool PostTo(TPendingCommands* commands, TFunction&& function);
  void AddProcessorPoint(Steinberg::Vst::ParamID id, double value);
  void SetControllerValue(Steinberg::Vst::ParamID id, double value);
  std::vector<Steinberg::Vst::ParameterInfo> ReadParameterInfos(std::vector<Steinberg::Vst::ParamID>* allIds) const;
  std::optional<Steinberg::Vst::UnitInfo> FindProgramUnit() const;
  // Program data of the state: 1 unit data, 2 program list data, 0 none.
  int ChosenProgramData(Steinberg::Vst::UnitInfo& unit) const;
  // The texts a state's failing chunks are reported with: the session's and the preset file's.
  struct TStateChunkFailures {
    const char16_t* mComponent;
    const char16_t* mController;
    const char16_t* mUnitData;
    const char16_t* mProgramData;
  };
  // Hands store(chunk id, failure text, fetch into a stream) each state the plug-in has: the
  // component's, the controller's and its program's (unit or program list data, behind the id).
  template <class TStore>
  void StoreStateChunks(const TStore& store, const TStateChunkFailures& failures);
  // Restores the program's chunk through restore(chunk id, bytes to skip, apply from a stream),
  // 0 for a chunk the plug-in refused, which calls fail with the failure text of its kind.
  template <class TRestore, class TFail>
  void RestoreProgramChunk(const TRestore& restore, const TFail& fail, const char16_t* unitDataFailure,
                           const char16_t* programDataFailure);
  bool HasParameterIndex(Steinberg::Vst::ParamID id, int& index) const;
  // The editor's beginEdit or endEdit: a parameter gesture begins or ends, on the GUI role only.
  Steinberg::tresult EditorGesture(Steinberg::Vst::ParamID id, bool begins);
  // Starts or stops the processor; a refusal is logged with the failure text.
  void SwitchProcessor(bool on, const char16_t* failure);

  std::shared_ptr<TVst3Module> mModule;
  Steinberg::Vst::IComponent* mComponent = nullptr;
  Steinberg::Vst::IEditController* mController = nullptr;
  Steinberg::Vst::IAudioProcessor* mProcessor = nullptr;
  Steinberg::Vst::IConnectionPoint* mComponentConnection = nullptr;
  Steinberg::Vst::IConnectionPoint* mControllerConnection = nullptr;
  Steinberg::Vst::IEditController2* mEditController2 = nullptr;
  Steinberg::Vst::IMidiMapping* mMidiMapping = nullptr;
  Steinberg::Vst::ChannelContext::IInfoListener* mChannelInfoListener = nullptr;
  Steinberg::Vst::IUnitInfo* mUnitInfo = nullptr;
  Steinberg::Vst::IUnitData* mUnitData = nullptr;
  Steinberg::Vst::IProgramListData* mProgramListData = nullptr;
  std::unique_ptr<TPendingCommands> mAudioCommands;
  std::unique_ptr<TPendingCommands> mGuiCommands;
  TString mClassIdentifier;
  TString mDisplayName;
  TString mName;
  TString mVendor;
  std::vector<TString> mContainedClassIdentifiers;
  std::vector<Steinberg::Vst::ParameterInfo> mParameters;
  std::unordered_map<Steinberg::Vst::ParamID, int> mParameterIndexById;
  std::unordered_map<int32_t, Steinberg::Vst::ParamID> mMidiControllerMap;  // channel * 130 + controller
  TVst3ParamValueQueueList* mInputParameterChanges = nullptr;
  TVst3ParamValueQueueList* mOutputParameterChanges = nullptr;
  std::optional<Steinberg::Vst::ParameterInfo> mProgramParameter;
  std::vector<TString> mProgramNames;
  TVst3PresetMemoryStream* mPresetStream = nullptr;
  std::vector<TBus> mInputBuses;
  std::vector<TBus> mOutputBuses;
  std::vector<Steinberg::Vst::AudioBusBuffers> mInputBusBuffers;
  std::vector<Steinberg::Vst::AudioBusBuffers> mOutputBusBuffers;
  int32_t mEventInputBusCount = 0;
  int32_t mEventOutputBusCount = 0;
  TVst3MidiEventList* mInputEvents = nullptr;
  TVst3MidiEventList* mOutputEvents = nullptr;
  Steinberg::Vst::ProcessContext mProcessContext{};
  int mProcessCrashCount = 0;
  bool mHasPlugView = false;
  Steinberg::IPlugView* mEditorView = nullptr;
  TVst3PlugFrame* mEditorFrame = nullptr;
  TAudioPluginEditor* mEditor = nullptr;
  bool mRegistered = false;
  bool mSingleComponent = false;
  bool mIsSynth = false;
  const bool mShowFatalError;
  std::atomic<bool> mFatalErrorPending{true};
  TPluginFloatingPointStates mFloatingPointStates;
};

template <class TCall>
Steinberg::tresult TVst3Plug::GuardedCall(TCallKind kind, TCall&& call) {
  static constexpr const char* kLabels[] = {"IComponent", "IEditController", "IAudioProcessor",
                                            "Process",    "IPresetFile",     "PluginFactory"};
  static constexpr const char* kMessages[] = {
      "Plugin '%s' crashed while calling one of its component functions!",
      "Plugin '%s' crashed while calling one of its controller functions!",
      "Plugin '%s' crashed while calling one of its processor functions!",
      "Plugin '%s' crashed while processing!",
      "Plugin '%s' crashed while calling one of its preset store/recall functions!",
      "Plugin '%s' crashed while calling one of its plugin factory functions!",
  };
  struct TContext {
    TCall* mCall;
    Steinberg::tresult mResult;
  } context{&call, Steinberg::kInternalError};
  const auto index = static_cast<size_t>(kind);
  RunGuarded(kLabels[index], kMessages[index],
             [](void* raw) {
               auto* own = static_cast<TContext*>(raw);
               own->mResult = (*own->mCall)();
             },
             &context);
  return context.mResult;
}

template <class TFunction>
bool TVst3Plug::GuardedFunctionCall(const char* label, TFunction&& function) {
  using TCallable = std::remove_reference_t<TFunction>;
  return RunGuarded(label, nullptr, [](void* raw) { (*static_cast<TCallable*>(raw))(); },
                    const_cast<void*>(static_cast<const void*>(&function)));
}

template <class TReport>
void TVst3Plug::ReportOffRealTime(TReport&& report) {
  if (IsRealTimeThread()) {
    PostToGui(std::forward<TReport>(report));
  } else {
    report();
  }
}

template <class TFunction>
bool TVst3Plug::PostTo(TPendingCommands* commands, TFunction&& function) {
  if (commands == nullptr) {
    return false;
  }
  using TStored = std::decay_t<TFunction>;
  return commands->Post(new TVst3FunctionCommand<TStored>(std::forward<TFunction>(function)));
}

template <class TFunction>
bool TVst3Plug::PostToAudio(TFunction&& function) {
  return PostTo(mAudioCommands.get(), std::forward<TFunction>(function));
}

template <class TFunction>
bool TVst3Plug::PostToGui(TFunction&& function) {
  return PostTo(mGuiCommands.get(), std::forward<TFunction>(function));
}
