#pragma once

// TVstPluginShell: the face one plug-in instance shows a VST 2.4 host. It is the instance's
// host shell (it holds the document, the engine and the editor view) and the VST 2.4 effect:
// the host's opcodes become calls on the parts, and the parts' wishes (MIDI out, automation,
// latency) become host callbacks.
//
// The effect record: 'VstP', the document's unique id ("KLBX"), version 144, the document's
// program and parameter counts, 2 inputs per input pair and 2 outputs per output pair of the
// engine, synth (for an instrument), replacing and program-chunk flags; the has-editor flag
// only with an editor view. Texts go to and come from the host as UTF-8, cut at whole
// characters to one byte less than the buffer and zero-terminated; out-of-range indices and
// null pointers answer 0 and change nothing.
//
// Threads: the dispatcher runs with the instance's storage current and the GUI role taken for
// the call (the entry point, VstEntry.cpp, does both); get and set parameter make the storage
// current themselves. The editor opcodes go to the editor (VstEditor.h). While the effect is open the shells' idle timer (hosting/shell/) serves
// the instance's GUI role between host calls.

#include "hosting/shell/ShellIdleTimers.h"
#include "shell/engine/HostSampleScale.h"
#include "shell/instance/AudioPluginShell.h"
#include "shell/instance/PluginParameterMap.h"
#include "base/threads/Command.h"
#include "player/HostTimeInfo.h"
#include "shell/vst2/AudioEffectX.h"

#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <thread>
#include <vector>

class TVstPluginShell;

// Tells the host that the effect's I/O set-up (its latency) changed, on the GUI role; nothing
// once the effect is closed.
class TVstPluginShellIoChangedCommand : public TCommand {
public:
  explicit TVstPluginShellIoChangedCommand(TVstPluginShell* shell);
  void Execute() override;

private:
  TPtr<TVstPluginShell> mpShell;
};

class TVstEditor;

class TVstPluginShell : public TAudioPluginShell, public AudioEffectX, public TShellIdleClient {
public:
  static constexpr int32_t kVstVersion = 144;
  // "SerP" and "sCeA", the first character in the lowest byte: the host announces that it
  // serialises parameters as texts.
  static constexpr int32_t kVendorSerializeIndex = 0x50726553;
  static constexpr VstIntPtr kVendorSerializeValue = 0x41654373;

  TVstPluginShell(audioMasterCallback audioMaster, TDocument* document, TEngine* engine, TGui* gui);
  ~TVstPluginShell() override;

  bool IsHostShell() const override { return true; }
  // A batch of the instance's own parameter changes: its changes made on the GUI role are
  // reported to the host as automation, bracketed by begin and end edit per parameter.
  void BeginParameterChanges() override { mGestureOpen = true; }
  void EndParameterChanges() override;
  bool CanResizeEditor() const override { return true; }
  // "Requesting new window size: %d, %d"; the host sizes its window (after canDo
  // "sizeWindow"), or the editor's glue forces the size ("Resize request failed. Force
  // resize..."). False without an open editor to force. Asked inside a host call (the gate
  // owned), audioMasterSizeWindow leaves once the call released the gate and the request is
  // taken as granted; a refusal then forces the size by a command to the GUI role.
  bool RequestEditorResize(TEditorSize oldSize, TEditorSize newSize) override;
  // The editor, made with the shell when the instance has a GUI; null without one.
  TVstEditor* Editor() const { return mpEditor.Get(); }

  VstIntPtr dispatcher(int32_t opcode, int32_t index, VstIntPtr value, void* ptr, float opt) override;

  void open() override;
  void close() override;
  void setProgram(int32_t program) override;
  int32_t getProgram() override;
  void setProgramName(char* name) override;
  void getProgramName(char* name) override;
  void getParameterLabel(int32_t index, char* label) override;
  void getParameterDisplay(int32_t index, char* text) override;
  void getParameterName(int32_t index, char* text) override;
  void suspend() override;
  void resume() override;
  // A rate that is not finite or lies outside the supported range is refused; a block size of
  // zero or less is refused and one above the largest clamped (HostProcessLimits.h).
  void setSampleRate(float rate) override;
  void setBlockSize(int32_t frames) override;
  // Audio thread (the host's processing): the Audio role for the call, its queued commands
  // first; a call before mains-on resumes first. A block longer than the engine's maximum is
  // processed in pieces of the maximum.
  void processReplacing(float** inputs, float** outputs, int32_t sampleFrames) override;
  // The accumulating entry: the block is added onto what the outputs hold.
  void process(float** inputs, float** outputs, int32_t sampleFrames) override;
  // Host MIDI of the block to the engine (MIDI events only); 1 when the engine takes MIDI.
  int32_t processEvents(VstEvents* events) override;
  // The engine's MIDI out to the host, in lists of at most 512 events.
  void SendMidiEvents(std::span<const THostMidiEvent> events) override;
  VstIntPtr getChunk(void** data, bool isPreset) override;
  VstIntPtr setChunk(void* data, int32_t byteSize, bool isPreset) override;
  void setParameter(int32_t index, float value) override;
  float getParameter(int32_t index) override;

  bool getProgramNameIndexed(int32_t category, int32_t index, char* text) override;
  bool getInputProperties(int32_t index, VstPinProperties* properties) override;
  bool getOutputProperties(int32_t index, VstPinProperties* properties) override;
  bool setSpeakerArrangement(VstSpeakerArrangement* input, VstSpeakerArrangement* output) override;
  bool getSpeakerArrangement(VstSpeakerArrangement** input, VstSpeakerArrangement** output) override;
  bool getEffectName(char* name) override;
  bool getVendorString(char* text) override;
  bool getProductString(char* text) override;
  int32_t getVendorVersion() override { return kVstVersion; }
  VstIntPtr vendorSpecific(int32_t index, VstIntPtr value, void* ptr, float opt) override;
  int32_t canDo(char* text) override;
  int32_t fxIdle() override;
  int32_t keysRequired() override;

  // The shells' idle timer (registered while the effect is open): the instance's storage, and
  // every tenth tick the application's idle step once the application runs.
  int32_t IdleStorageIndex() const override { return GlobalStorageIndex(); }
  // While the editor is open and the host stops idling, the editor's frames.
  bool RunEditorIdle() override;
  void OnIdleTick() override;

  // The host's time information in the engine's record: false without an answer or with a
  // sample rate of 0 (no record is passed then).
  bool FillTimeInfo(const VstTimeInfo* host, int32_t processLevel, THostTimeInfo& record) const;

  // Detaches from the parameters and attaches again, holding the map's lock. GUI role.
  void RebuildParameterMap();

  bool IsOpen() const { return mIsOpen; }
  bool IsResumed() const { return mIsResumed; }

private:
  // The refused resize's consequence: the editor's glue forces the size; false without an open
  // editor. GUI role.
  bool ForceEditorSize(TEditorSize oldSize, TEditorSize newSize);

  static constexpr int kMidiOutBlock = 512;
  // A host event list with room for a block of MIDI events.
  struct TMidiOutList {
    int32_t mNumEvents = 0;
    VstIntPtr mReserved = 0;
    VstEvent* mEvents[kMidiOutBlock] = {};
  };

  // The frame's display update and state announcement, each at most once: an edit that the
  // frame reported as automation already is not announced again; another reaches the host as
  // an edit of the announcement parameter with its unchanged value (hosts that mark their
  // project only on automation), and every one as a display update.
  void OnGuiFrameEnded(bool stateChanged) override;
  void OnParameterChanged(TObservable* sender, int code);
  void OnProgramChanged(TObservable* sender, int code);
  void OnProgramNamesChanged(TObservable* sender, int code);
  void OnParametersReplaced();
  void OnParameterInfosChanged();
  bool PinProperties(int pin, bool input, VstPinProperties* properties);
  void ReportLatencyChange();
  // While the engine is suspended the host's outputs are cleared (true) and nothing runs.
  bool ClearWhileSuspended(float** outputs, int32_t sampleFrames);
  // One piece of a host block, at most the engine's maximum: the frames it took.
  int ProcessPiece(float** inputs, float** outputs, int32_t sampleFrames);
  // A block's start, in the Audio role: its queued commands, then resume when needed.
  void StartBlock();
  // The engine's block size and rate and the shell's block buffers for the host's current
  // settings (the defaults where the host set none). Host threads outside processing: the
  // resume that a block makes for a host that never resumed then finds them sized.
  void PrepareForHostSettings();
  // Sizes the accumulating entry's copies and the input copies for the engine's block size (off
  // the audio thread).
  void PrepareAccumulation();
  void SendMidiOutList(int count);
  int ActiveInputPairs() const;
  int ActiveOutputPairs() const;

  TPtr<TVstEditor> mpEditor;
  bool mIsOpen = false;
  bool mIsResumed = false;
  // While the host's program change is applied, and while a chunk is restored.
  bool mHostSetsProgram = false;
  bool mLoadingChunk = false;
  // Set once the host asked "canSerializeParameters".
  bool mHostAskedSerialise = false;
  // The last state handed to the host; it must stay valid until the next request.
  std::vector<uint8_t> mChunk;
  VstSpeakerArrangement mInputArrangement{};
  VstSpeakerArrangement mOutputArrangement{};
  // Host MIDI of a block, reserved for 512 events.
  std::vector<THostMidiEvent> mMidiInput;
  // One block of MIDI out, made at construction.
  TMidiOutList mMidiOutList;
  VstMidiEvent mMidiOutEvents[kMidiOutBlock] = {};
  // The host's channel pointers advanced to a piece of a long block, sized at construction.
  std::vector<float*> mPieceInputs;
  std::vector<float*> mPieceOutputs;
  // Where the piece being processed starts in the host's block.
  int mPieceStart = 0;
  // The channel pointers of a block, sized for the most pairs at construction.
  TEnginePairChannels mPairs;
  // The accumulating entry's copy of the host's outputs and its piece pointers, sized for the
  // maximum block size when the plug-in resumes.
  std::vector<std::vector<float>> mAccumulate;
  int mAccumulateFrames = 0;
  std::vector<float*> mAccumulateInputs;
  std::vector<float*> mAccumulateOutputs;
  // The inputs at the engine's scale, sized for the block size when the plug-in resumes: the
  // host's input buffers are read once and never written.
  THostInputCopies mInputCopies;
  THostTimeInfo mTimeInfo;
  // The host parameters; setParameter, which any host thread may call (the audio thread too),
  // only tries the map's lock.
  TPluginParameterMap mParameters;
  bool mGestureOpen = false;
  // Since the last GUI frame: the host should read the display again; the instance reported
  // parameter changes of its own.
  bool mDisplayUpdatePending = false;
  bool mParametersReported = false;
  // The thread of the host's last processing call: a parameter set there is an automation
  // step of the processing thread and takes the Audio role, so that what it notifies comes
  // from the Audio role's command memory.
  std::atomic<std::thread::id> mProcessingThread{};
};
