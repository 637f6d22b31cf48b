#pragma once

// TVst3PluginShell: the face one plug-in instance shows a VST3 host. It is the instance's host
// shell (it holds the document, the engine and the editor view) and one single-component VST3
// effect: component, audio processor, edit controller with units and program list, and MIDI
// controller mapping, in one object.
//
//   initialise (host context): "Main Input" (or "In 01" ... per input pair), "Out 01" ...
//     "Out 12" (or "Main Output"), "MIDI Input" and "MIDI Output" for an engine that takes and
//     sends MIDI; the parameters ("Preset", the macros, the MIDI controller parameters); the
//     shells' idle timer; the document's observers and the parameter map.
//   process: the Audio role for the call, its queued commands first; parameter changes, host
//     events in chunks of 256, the engine at 16-bit full scale, MIDI out to the host's list.
//   state: a 32-bit little-endian byte count, then the instrument file's bytes.
//
// Threads: every call but process, the latency, tail and sample-size queries and the reference
// counting runs with the instance's storage current and the GUI role taken for the call.
// Process runs in the Audio role; what the host must hear of from there (a latency change, a
// program change) is posted to the GUI role. The bypass flag is written by the controller and
// read by process on other threads: it is atomic. The MIDI lists belong to the audio thread.
//
// The VST3 reference count is the shell's own: the last release ends the instance through the
// VST3 entry (Vst3Factory.h).

#include "base/threads/Command.h"
#include "hosting/shell/ShellIdleTimers.h"
#include "player/HostTimeInfo.h"
#include "shell/engine/HostSampleScale.h"
#include "shell/instance/AudioPluginShell.h"
#include "shell/instance/PluginParameterMap.h"
#include "shell/vst3/SingleComponentEffect.h"

#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstevents.h>
#include <pluginterfaces/vst/ivstunits.h>
#include <public.sdk/source/vst/vstparameters.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <vector>

// The text in a VST3 text buffer: at most 127 units and the terminator.
void StringToString128(const TString& text, Steinberg::Vst::String128 buffer);

class TVst3PluginShell : public TAudioPluginShell,
                         public TSingleComponentEffect,
                         public Steinberg::Vst::IMidiMapping,
                         public TShellIdleClient {
public:
  class TPluginEditor;

  // Parameter identifiers beside the macros (0 .. count - 1).
  static constexpr Steinberg::Vst::ParamID kBypassId = 0x7FFFFFFE;
  static constexpr Steinberg::Vst::ParamID kPresetId = 0x7FFFFFFD;
  static constexpr Steinberg::Vst::ParamID kReservedId = 0x7FFFFFFC;
  static constexpr Steinberg::Vst::ParamID kPitchBendId = 0x7FFFFFFB;
  static constexpr Steinberg::Vst::ParamID kChannelPressureId = 0x7FFFFFFA;
  static constexpr Steinberg::Vst::ParamID kModulationWheelId = 0x7FFFFFF9;
  static constexpr Steinberg::Vst::ParamID kVolumeId = 0x7FFFFFF8;
  static constexpr Steinberg::Vst::ParamID kSustainId = 0x7FFFFFF7;
  // The one program list, named "Factory Presets".
  static constexpr Steinberg::Vst::ProgramListID kProgramListId = 0x7FFFFFFD;
  // Parameter values and titles changed.
  static constexpr Steinberg::int32 kParametersRestartFlags =
      Steinberg::Vst::kParamValuesChanged | Steinberg::Vst::kParamTitlesChanged;
  // The events a chunk of host MIDI holds; the MIDI lists reserve as many.
  static constexpr int kMidiChunk = 256;

  // A host parameter of the document (a macro): title and units from the document's
  // parameter information, texts through the document, plain and normalised values alike.
  class TPluginParameter : public Steinberg::Vst::Parameter {
  public:
    TPluginParameter(TDocument* document, int32_t index);
    // Refills title and units from the document.
    void RefreshInfo();
    void toString(Steinberg::Vst::ParamValue valueNormalized, Steinberg::Vst::String128 string) const override;
    bool fromString(const Steinberg::Vst::TChar* string, Steinberg::Vst::ParamValue& valueNormalized) const override;
    Steinberg::Vst::ParamValue toPlain(Steinberg::Vst::ParamValue value) const override { return value; }
    Steinberg::Vst::ParamValue toNormalized(Steinberg::Vst::ParamValue value) const override { return value; }

    OBJ_METHODS(TPluginParameter, Parameter)

  private:
    int32_t mStorageIndex;
    TDocument* mpDocument;
    int32_t mIndex;
  };

  TVst3PluginShell(TDocument* document, TEngine* engine, TGui* gui);
  ~TVst3PluginShell() override;

  // ---- TAudioPluginShell
  bool IsHostShell() const override { return true; }
  bool CanResizeEditor() const override { return true; }
  // Logged; the editor view asks its host frame to resize it (true when the frame agreed);
  // false without an editor view, a frame or the frame's consent (no forced resize). Inside a
  // host call (the gate owned) the frame is asked once the call released the gate and the
  // request is taken as granted; a refusal then forces the size, as the VST 2.4 shell does.
  bool RequestEditorResize(TEditorSize oldSize, TEditorSize newSize) override;
  // A refusal that came after the host call: the open editor's glue forces the size. GUI role.
  void ForceEditorSize(TEditorSize oldSize, TEditorSize newSize);
  // A batch of the instance's own parameter changes: its changes made on the GUI role reach
  // the host's component handler as begin, perform and end edit per parameter.
  void BeginParameterChanges() override { mGestureOpen = true; }
  void EndParameterChanges() override;
  // Converted to VST3 events for the host's output list of the current process call.
  void SendMidiEvents(std::span<const THostMidiEvent> events) override;

  // ---- FUnknown: the shell's own count
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** object) override;
  Steinberg::uint32 PLUGIN_API addRef() override;
  // The last release ends the instance (Vst3Factory.h).
  Steinberg::uint32 PLUGIN_API release() override;

  // ---- IPluginBase
  Steinberg::tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;
  Steinberg::tresult PLUGIN_API terminate() override;

  // ---- IComponent
  Steinberg::tresult PLUGIN_API setActive(Steinberg::TBool state) override;
  Steinberg::tresult ReadComponentState(Steinberg::IBStream* state) override;
  Steinberg::tresult WriteComponentState(Steinberg::IBStream* state) override;

  // ---- IAudioProcessor
  Steinberg::tresult PLUGIN_API setBusArrangements(Steinberg::Vst::SpeakerArrangement* inputs,
                                                   Steinberg::int32 numIns,
                                                   Steinberg::Vst::SpeakerArrangement* outputs,
                                                   Steinberg::int32 numOuts) override;
  Steinberg::uint32 PLUGIN_API getLatencySamples() override { return static_cast<Steinberg::uint32>(mLatency); }
  Steinberg::tresult PLUGIN_API setupProcessing(Steinberg::Vst::ProcessSetup& setup) override;
  Steinberg::tresult PLUGIN_API process(Steinberg::Vst::ProcessData& data) override;

  // ---- IEditController
  Steinberg::IPlugView* PLUGIN_API createView(Steinberg::FIDString name) override;
  Steinberg::Vst::ParamValue PLUGIN_API getParamNormalized(Steinberg::Vst::ParamID id) override;
  Steinberg::tresult PLUGIN_API setParamNormalized(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override;
  Steinberg::tresult PLUGIN_API getParamStringByValue(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value,
                                                      Steinberg::Vst::String128 string) override;
  Steinberg::tresult PLUGIN_API getParamValueByString(Steinberg::Vst::ParamID id, Steinberg::Vst::TChar* string,
                                                      Steinberg::Vst::ParamValue& value) override;
  Steinberg::Vst::ParamValue PLUGIN_API normalizedParamToPlain(Steinberg::Vst::ParamID id,
                                                               Steinberg::Vst::ParamValue value) override;
  Steinberg::Vst::ParamValue PLUGIN_API plainParamToNormalized(Steinberg::Vst::ParamID id,
                                                               Steinberg::Vst::ParamValue plain) override;
  Steinberg::int32 PLUGIN_API getParameterCount() override;
  Steinberg::tresult PLUGIN_API getParameterInfo(Steinberg::int32 index, Steinberg::Vst::ParameterInfo& info) override;
  Steinberg::tresult PLUGIN_API setComponentHandler(Steinberg::Vst::IComponentHandler* handler) override;

  // ---- IUnitInfo
  Steinberg::int32 PLUGIN_API getUnitCount() override { return 1; }
  Steinberg::tresult PLUGIN_API getUnitInfo(Steinberg::int32 unitIndex, Steinberg::Vst::UnitInfo& info) override;
  Steinberg::int32 PLUGIN_API getProgramListCount() override;
  Steinberg::tresult PLUGIN_API getProgramListInfo(Steinberg::int32 listIndex,
                                                   Steinberg::Vst::ProgramListInfo& info) override;
  Steinberg::tresult PLUGIN_API getProgramName(Steinberg::Vst::ProgramListID listId, Steinberg::int32 programIndex,
                                               Steinberg::Vst::String128 name) override;
  Steinberg::tresult PLUGIN_API getProgramInfo(Steinberg::Vst::ProgramListID listId, Steinberg::int32 programIndex,
                                               Steinberg::Vst::CString attributeId,
                                               Steinberg::Vst::String128 attributeValue) override;
  Steinberg::tresult PLUGIN_API hasProgramPitchNames(Steinberg::Vst::ProgramListID listId,
                                                     Steinberg::int32 programIndex) override;
  Steinberg::tresult PLUGIN_API getProgramPitchName(Steinberg::Vst::ProgramListID listId,
                                                    Steinberg::int32 programIndex, Steinberg::int16 midiPitch,
                                                    Steinberg::Vst::String128 name) override;
  Steinberg::Vst::UnitID PLUGIN_API getSelectedUnit() override { return Steinberg::Vst::kRootUnitId; }
  Steinberg::tresult PLUGIN_API selectUnit(Steinberg::Vst::UnitID unitId) override;
  Steinberg::tresult PLUGIN_API getUnitByBus(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir,
                                             Steinberg::int32 busIndex, Steinberg::int32 channel,
                                             Steinberg::Vst::UnitID& unitId) override;
  Steinberg::tresult PLUGIN_API setUnitProgramData(Steinberg::int32 listOrUnitId, Steinberg::int32 programIndex,
                                                   Steinberg::IBStream* data) override;

  // ---- IMidiMapping: an instrument's controllers 1, 7, 64, 128 and 129 on bus 0.
  Steinberg::tresult PLUGIN_API getMidiControllerAssignment(Steinberg::int32 busIndex, Steinberg::int16 channel,
                                                            Steinberg::Vst::CtrlNumber midiControllerNumber,
                                                            Steinberg::Vst::ParamID& id) override;

  // ---- the shells' idle timer (registered between initialise and terminate)
  int32_t IdleStorageIndex() const override { return GlobalStorageIndex(); }
  void OnIdleTick() override;
  // The open editor view's frames while the host offers no run loop.
  bool RunEditorIdle() override;
  // The view handed out by createView("editor") while it lives, else null.
  TPluginEditor* EditorView() const { return mpEditorView; }

  // The host's process context in the engine's record (cleared first; none: no flag set).
  static void FillTimeInfo(const Steinberg::Vst::ProcessContext* context, THostTimeInfo& record);
  // int(value × count) clamped to 0..count - 1; NaN counts as 0, infinities as the nearest end.
  static int ScaledIndex(double value, int count);

  bool IsBypassed() const { return mBypass.load(std::memory_order_acquire); }
  bool IsActive() const { return mActive; }
  const TString& HostName() const { return mHostName; }
  const THostTimeInfo& TimeInfo() const { return mTimeInfo; }

  // The program change of a host block, applied under the host-sets-program guard. Audio
  // thread (at once or from the engine's timed commands).
  void ApplyHostProgram(int program);
  // Tells the host: restart with the flags; and, for a program change, the program list.
  void RestartComponent(Steinberg::int32 flags);
  void NotifyProgramListChange();
  // The program-change reaction on the GUI role; hostMade: the host itself changed it (then
  // the host hears nothing back).
  void OnProgramChangedOnGuiRole(bool hostMade);
  // The reaction to a replaced parameter set on the GUI role: the map rebuilt when needed, the
  // parameter information refreshed, the host told.
  void OnParametersReplacedOnGuiRole();
  // Refills the titles and units of the macro parameters from the document.
  void RefreshParameterInfos();

  // ---- the host's component handler: an edit told inside a host call (while the calling
  // thread owns the host call gate) goes to the host once the call returned, as the restarts,
  // the program list's change and the dirty mark do (base/threads/HostCallGate.h).
  Steinberg::tresult beginEdit(Steinberg::Vst::ParamID id) override;
  Steinberg::tresult performEdit(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override;
  Steinberg::tresult endEdit(Steinberg::Vst::ParamID id) override;

protected:
  // A frame's edit that its parameter reports did not tell already: an edit of the
  // announcement parameter with its unchanged value (hosts that mark their project only on
  // one), then IComponentHandler2::setDirty.
  void OnGuiFrameEnded(bool stateChanged) override;

private:
  // Calls the function with the host's component handler now, or queues the call while the
  // calling thread owns the host call gate; kResultFalse without a handler.
  Steinberg::tresult TellHost(std::function<Steinberg::tresult(Steinberg::Vst::IComponentHandler&)> tell);
  void OnParameterChanged(TObservable* sender, int code);
  void OnProgramChanged(TObservable* sender, int code);
  void OnProgramNamesChanged(TObservable* sender, int code);
  void OnParametersReplaced();
  void OnParameterInfosChanged();
  void RegisterParameters();
  // The terminate's word to an editor view still open (Vst3PluginEditor.cpp, beside the view,
  // with the other members that reach it).
  void EndEditorView();
  // Posts the function's command to the GUI role, or runs it at once on that role.
  void RunOnGuiRole(TCommand* command);
  // Step by step through a process call.
  void ApplyParameterChanges(Steinberg::Vst::IParameterChanges* changes);
  // A point of a hidden MIDI parameter's queue: MIDI only when the value changed.
  void AddMidiParameterChange(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value, Steinberg::int32 offset);
  void AddControllerMidi(Steinberg::uint8 controller, Steinberg::Vst::ParamValue value, Steinberg::int32 offset,
                         bool pitchBend);
  // The host's event as MIDI for the engine (nothing for one that is none), the block handed on
  // first when it is full.
  void AddMidiInputEvent(const Steinberg::Vst::Event& event);
  void FlushMidiInput();
  void PostTimedChange(TCommand* command, Steinberg::int32 offset);
  void ReadInputEvents(Steinberg::Vst::IEventList* events);
  void ProcessBypassed(Steinberg::Vst::ProcessData& data, int frames);
  // The engine over `frames` frames of the host's buffers from `start` on.
  Steinberg::tresult ProcessEngine(Steinberg::Vst::ProcessData& data, int start, int frames);
  // The input copies sized for the engine's block; never on the audio thread.
  void SizeInputCopies();
  // Removes the document notifiers that initialize added; nothing when it did not.
  void StopObservingDocument();
  void SendPendingMidiOut();

  std::atomic<int32_t> mReferenceCount{1};
  std::atomic<bool> mBypass{false};
  bool mActive = false;
  int32_t mLatency = 0;
  std::vector<THostMidiEvent> mMidiInput;
  // The hidden MIDI parameters' values as MIDI last carried them (their defaults at first),
  // indexed from kSustainId; audio thread once processing. Hosts write every parameter back
  // after restoring a state: an unchanged value must not become MIDI.
  std::array<Steinberg::Vst::ParamValue, kPitchBendId - kSustainId + 1> mMidiParameterValues{};
  std::vector<Steinberg::Vst::Event> mMidiOutput;
  // The host's output list during a process call, else null.
  Steinberg::Vst::IEventList* mpOutputEvents = nullptr;
  TEnginePairChannels mPairs;
  // The host's input channels of a block (left and right of each bus in turn) and their copies
  // at the engine's scale, sized for the engine's block off the audio thread: a host may hand
  // one input buffer to several plug-ins on several threads, so its inputs are read once and
  // never written.
  std::vector<float*> mHostInputs;
  THostInputCopies mInputCopies;
  THostTimeInfo mTimeInfo;
  TPluginParameterMap mParameters;
  // Raised around the host's program change on the GUI role; GUI role only.
  bool mHostSetsProgram = false;
  // A host's program change that the document applies later on the GUI role; -1: none.
  std::atomic<int> mHostPostedProgram{-1};
  bool mLoadingState = false;
  bool mGestureOpen = false;
  // The instance reported parameter changes of its own since the last GUI frame.
  bool mParametersReported = false;
  bool mInitialized = false;
  bool mObserving = false;
  TString mHostName;
  std::vector<TPluginParameter*> mPluginParameters;
  // Registered by the view itself; the view keeps the shell alive. Set and cleared under the
  // lock, which the shells' timer holds while it uses the view (the host releases views on its
  // own thread); GUI-role code reads it without.
  TPluginEditor* mpEditorView = nullptr;
  std::mutex mEditorViewLock;
};

// What the shell tells the host on the GUI role, posted from other threads.
class TVst3ShellHostCommand : public TCommand {
public:
  enum EKind { kRestart, kProgramChanged, kParametersReplaced };
  TVst3ShellHostCommand(TVst3PluginShell* shell, EKind kind, Steinberg::int32 value)
      : mpShell(shell), mKind(kind), mValue(value) {}
  void Execute() override;

private:
  TPtr<TVst3PluginShell> mpShell;
  EKind mKind;
  Steinberg::int32 mValue;
};
