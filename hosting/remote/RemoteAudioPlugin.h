#pragma once

// TRemoteAudioPlugin: a hosted plug-in whose real plug-in runs in the plug-in server program
// (Brindle64, Brindle32). Every operation becomes one request of the server protocol
// (RemotePluginProtocol.h) or is answered from what the server reported when the instance was
// created; audio and MIDI pass per block through the audio channel; the server's
// notifications arrive on the thread "RemotePlugin Events" and run on the role they name.
//
// Channels and locks. Requests of the Audio role go over the audio channel under the audio
// lock (the audio thread only tries it: a held lock gives the block's fallback output); every
// other caller uses the main channel under the main lock. The order is main lock, then audio
// lock. A role that already waits in a request of this instance (re-entry through the GUI
// pump) answers empty at once. Events for a role that is waiting in a request are queued in a
// lock-free list and run by that thread right after its reply, before the main lock is let go.
//
// The server is outside code. A dead server (seen through its process descriptor, also while
// it is an unreaped zombie), a hung one, a malformed reply or a request that cannot be made
// answers the operation's empty value; nothing throws to callers. The audio thread never waits
// without bound: past a deadline of a few block lengths a block is silent (synth) or passes
// its input (effect), and the user is asked once whether to end the server. A crash is told
// once per death ("Ouch. The plugin ...") on the GUI role.
//
// Threads: Instantiate and Release on the GUI thread; Process on the audio or a mixing thread;
// the editor's requests (TRemoteEditorPort) on the GUI role; other operations from any role.

#include "hosting/host/PluginEditorPorts.h"
#include "hosting/remote/RemotePluginProtocol.h"
#include "model/devices/AudioPlugin.h"

#include "base/values/Point.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class TProcessPipe;
class TRemoteAudioPluginForwardServerCommand;
namespace RemotePluginProtocol {
enum class ERequest : int32_t;
class TRemoteBlock;
struct TEventMessage;
}

class TRemoteAudioPlugin : public TAudioPlugin, public TRemoteEditorPort {
public:
  // The CPU types of plug-in images and server programs.
  enum class ECpuType : int { kUnknown = -1, kI386 = 0, kX86_64 = 1, kPpc = 2, kArmhf = 3, kArm64 = 4 };

  explicit TRemoteAudioPlugin(int pluginType);

  bool RunsInPluginServer() const override { return true; }
  ~TRemoteAudioPlugin() override;
  TRemoteAudioPlugin(const TRemoteAudioPlugin&) = delete;
  TRemoteAudioPlugin& operator=(const TRemoteAudioPlugin&) = delete;

  // The program for a bitness: "Brindle64" or "Brindle32" beside the library, else on PATH;
  // empty when there is none.
  static TString ServerExecutable(bool is64Bit);
  // " (->64bit)" without the leading space: "(" + arrow + "64bit)", the arrow U+279C for texts
  // shown in the GUI and "->" for log texts.
  static TString BridgeArchitectureSuffix(bool is64Bit, bool useArrow);
  // The CPU types of the images a plug-in file (an ELF shared object, or a VST3 bundle folder
  // with Contents/<arch>-linux/) holds.
  static std::vector<ECpuType> PluginCpuTypes(const TString& path);
  // "i386", "x86_64", "ppc", "armhf", "arm64", "[Unknown Arch]".
  static TString CpuTypeName(ECpuType type);

  // While the GUI thread waits for a reply it runs this (the application's pump of the
  // instance's queued role events; never input events). Null: nothing.
  using TGuiWaitPump = void (*)(TRemoteAudioPlugin* plugin);
  static void SetGuiWaitPump(TGuiWaitPump pump);

  // ---- TAudioPlugin
  bool Instantiate(const TString& path, const TString& subIdentifier, int forUse) override;
  void Release() override;
  bool IsShell() const override { return mIsShell; }
  // These four match operations that the base is to declare virtual (add `override` then).
  TStringDeque ContainedPlugins() const override { return mContainedPlugins; }
  bool NeedsIdle() const override { return true; }
  bool ReceivesMidi() const override { return mCreated.mReceivesMidi; }
  bool PassesThroughWhenInactive() const override { return mCreated.mPassesThroughWhenInactive; }
  void OnStaticProcessingBufferChanged(bool on) override;
  bool IsSynth() const override { return mCreated.mIsSynth; }
  int InputBusCount() const override;
  int InputBusChannelCount(int bus) const override;
  int InputBusType(int bus) const override;
  int OutputBusCount() const override;
  int OutputBusChannelCount(int bus) const override;
  void SetInputBusActive(int bus, bool active) override;
  bool NoSoundInStop() const override;
  void StartProcess() override;
  void StopProcess() override;
  void SetBypass(bool bypassed) override;
  void OnAutoSuspendChanged() override;
  void OnMultiProcessorSupportChanged() override;
  void SetOutputBusActive(int bus, bool active) override;
  TString OutputBusName(int bus) const override;
  bool HasMidiOutput() const override { return mCreated.mSendsMidi; }
  int PluginType() const override { return mPluginType; }
  TString PluginName() const override { return mCreated.mName; }
  TString DisplayName() const override { return mCreated.mDisplayName; }
  TString ProductName() const override { return mCreated.mProductName; }
  int ParameterCount() const override { return mParameterCount.load(std::memory_order_relaxed); }
  TAudioPluginParameterInfo ParameterInfo(int index) const override;
  // The server's full description (defaults without a server).
  TAudioPluginParameterInfo ParameterName(int index) const { return ParameterInfo(index); }
  float ParameterValue(int index) const override;
  void ApplyParameterValue(int index, float value) override;
  bool HasParameterDisplay(int index) const override;
  TString ParameterDisplay(int index, float value) const override;
  int ProgramCount() const override { return mProgramCount; }
  int CurrentProgram() const override;
  void SetCurrentProgram(int program) override;
  TString CurrentProgramName() const override;
  void SetCurrentProgramName(const TString& name) override;
  void BeginSetProgram() override;
  void EndSetProgram() override;
  bool UsesChunks() const override;
  std::vector<uint8_t> GetStateChunk() override;
  void SetStateChunk(const std::vector<uint8_t>& chunk) override;
  void OnChannelInfoChanged() override;
  int LatencyInSamples() const override;
  bool SupportsPresetFiles() const override { return mCreated.mSupportsPresetFiles; }
  TString PresetFileFilter() const override;
  TString BankFileFilter() const override;
  TString PresetFolder() const override;
  bool LoadPreset(const TString& path) override;
  bool SavePreset(const TString& path) override;
  bool LoadBank(const TString& path) override;
  bool SaveBank(const TString& path) override;
  // Idle requests at most every 20 ms (editor open) or 100 ms.
  void Idle() override;
  TString LogInfo() const override;
  void SendEditorKeyboardAccess(bool value) override;

  // ---- the plug-in's own editor, which the server opens in its process
  // Null when the plug-in has no editor or no remote editor maker is installed
  // (AudioPluginEditorCreators.h); made on the first call.
  TAudioPluginEditor* Editor() const override;
  // Requests 124, 125, 131 and 133 over the caller's channel; nothing while not connected. The
  // parent is an X11 window id (32 bits).
  void SendOpenEditor(int x, int y, uint32_t parentWindow) override;
  void SendCloseEditor() override;
  // (0, 0) while not connected.
  TPointT<int> AskEditorPosition() const override;
  void SendMoveEditor(int x, int y) override;
  // The server's editor events: opened (with the window id of the plug-in's editor window) and
  // closed (with the window's last position). On the GUI role; null drops them.
  void SetEditorEventHandler(TEditorEventHandler handler) override {
    mEditorEventHandler = std::move(handler);
  }
  TAudioPlugin& EditedPlugin() override { return *this; }

  // ---- the exchange
  // Carries out one exchange for the request already written into the caller's channel
  // (RequestBlock): true when the reply is in the block.
  bool SendRequest(int32_t role);
  // Run between wait steps: false when the server is gone. The stopwatch times the wait.
  bool CheckServer(int32_t role, float waitedMilliseconds);
  void NotifyServerCrashed();
  void AskToTerminateServer();
  // A server that hangs while its instance is released is not waited for: it is killed
  // (through the process watchdog when there is one) and counts as gone, without the crash
  // message. GUI role.
  void GiveUpServer(const char16_t* reason);
  // Undoes what Instantiate made so far and tells the user why; answers false for Instantiate.
  bool FailInstantiating(const TString& message);
  void HandleServerEvent(const RemotePluginProtocol::TEventMessage& message);
  void RunQueuedServerEvents(int32_t role);

  uint32_t ServerProcessId() const { return mServerProcessId.load(std::memory_order_acquire); }
  bool IsServerGone() const { return mServerGone.load(std::memory_order_acquire); }
  bool IsAvailable() const override { return !IsServerGone(); }
  void SetEditorOpen(bool open) { mEditorOpen = open; }
  // Requests 32 sent (the idle throttle's proof).
  int IdleRequestCount() const { return mIdleRequests; }

  static constexpr int kMainWaitStepMilliseconds = 10;
  static constexpr int kScanQuestionMilliseconds = 10000;
  // The audio thread waits for a block's reply at most this many block lengths (and never
  // less than the floor).
  static constexpr int kAudioReplyDeadlineBlocks = 4;
  static constexpr int kAudioReplyDeadlineFloorMilliseconds = 50;
  // While an instance is released, the GUI role waits at most this long for each reply.
  static constexpr int kReleaseReplyMilliseconds = 5000;

protected:
  void SetActive(bool on) override;
  void SetSampleRate(int rate) override;
  void SetBlockSize(int size) override;
  void SendMidiEvents(const TMidiEvent* events, int count) override;
  void Process(float* const* inputs, float* const* outputs, int frames) override;

private:
  class TRequestScope;
  friend class TRemoteAudioPluginForwardServerCommand;

  static int32_t CallerRole();
  // Writes code and role into the caller's channel and answers the request view; the caller
  // holds the exchange (TRequestScope) while it fills and sends it.
  bool HasServer() const { return ServerProcessId() != 0 && !IsServerGone(); }
  void ServerGone();
  void ServerEventThread();
  static unsigned ServerEventThreadEntry(void* argument);
  void FallbackOutput(float* const* inputs, float* const* outputs, int frames) const;
  int CachedOrAskedCount(RemotePluginProtocol::ERequest request, int argument, bool hasArgument) const;
  // The bus counts answer from the bus cache while it is valid, else ask the server.
  int BusCount(const std::vector<int>& channelsPerBus, RemotePluginProtocol::ERequest request) const;
  int BusChannelCount(const std::vector<int>& channelsPerBus, RemotePluginProtocol::ERequest request,
                      int bus) const;
  void SendBusActive(RemotePluginProtocol::ERequest request, int bus, bool active) const;
  // The simple forms: a request with up to one int argument, answering an int, bool or text.
  int32_t AskInt(RemotePluginProtocol::ERequest request, int replyOffset) const;
  TString AskText(RemotePluginProtocol::ERequest request, int replyOffset) const;
  void Send(RemotePluginProtocol::ERequest request) const;
  void SendBool(RemotePluginProtocol::ERequest request, bool value) const;
  void SendInt(RemotePluginProtocol::ERequest request, int value) const;
  void SendText(RemotePluginProtocol::ERequest request, const TString& text) const;
  // A file the server reads or writes for the plug-in; true while the server is still there.
  bool SendFilePath(RemotePluginProtocol::ERequest request, const TString& path) const;
  void BuildBusCache();
  TString MessageName() const;
  TString MessageLocation() const;

  // Recursive: the events run after a reply, still under the lock, may make requests.
  std::recursive_mutex mMainLock;
  std::unique_ptr<TProcessPipe> mMainChannel;
  std::mutex mAudioLock;
  std::unique_ptr<TProcessPipe> mAudioChannel;
  std::unique_ptr<TProcessPipe> mEventChannel;
  TString mServerFolder;
  std::atomic<bool> mEventThreadRunning{false};
  std::atomic<bool> mEventThreadStarted{false};
  std::atomic<bool> mEventThreadStopped{false};
  std::array<std::atomic<bool>, 7> mWaitingInRequest{};
  std::array<bool, 7> mRunningQueuedEvents{};
  std::array<std::atomic<TRemoteAudioPluginForwardServerCommand*>, 7> mQueuedServerEvents{};

  // What the server answered when it made the instance (names, kind, MIDI, presets, editor);
  // the counts below are kept apart: none is known before (-1), and the parameters' is read
  // from any thread.
  RemotePluginProtocol::TCreateReply mCreated;
  bool mIsShell = false;
  TStringDeque mContainedPlugins;
  std::atomic<int> mParameterCount{-1};
  int mProgramCount = -1;
  bool mBusCacheValid = false;
  std::vector<int> mInputChannelsPerBus;
  int mInputChannelTotal = 0;
  std::vector<int> mOutputChannelsPerBus;
  int mOutputChannelTotal = 0;
  std::atomic<bool> mBusy{false};
  bool mCrashMessageShown = false;
  bool mHangQuestionShown = false;
  std::atomic<bool> mHangAsked{false};
  std::atomic<bool> mAudioReplyLate{false};
  bool mInstantiated = false;
  std::atomic<bool> mReleasingNow{false};
  // Set while Release runs: the GUI role's waits for replies are bounded.
  std::atomic<bool> mReleaseBounded{false};
  std::atomic<uint32_t> mServerProcessId{0};
  std::atomic<bool> mServerGone{false};
  int mServerProcessFd = -1;
  float mLastIdleMilliseconds = -1000.0f;
  int mIdleRequests = 0;
  bool mEditorOpen = false;
  mutable std::unique_ptr<TAudioPluginEditor> mEditor;
  TEditorEventHandler mEditorEventHandler;
  std::vector<uint8_t> mStateBuffer;
  int mPluginType = 1;
};
