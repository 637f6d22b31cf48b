#include "hosting/remote/RemoteAudioPlugin.h"

#include "base/desktop/MessageBoxes.h"
#include "base/desktop/StatusMessages.h"
#include "base/files/FileOperations.h"
#include "base/files/Path.h"
#include "base/folders/KnownFolders.h"
#include "base/folders/TemporaryFolders.h"
#include "base/core/LogEntry.h"
#include "base/platform/ChildSpawn.h"
#include "base/process/ChildProcess.h"
#include "base/process/ProcessPipe.h"
#include "base/text/Formatting.h"
#include "base/system/Clock.h"
#include "base/threads/Command.h"
#include "base/threads/Thread.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "hosting/host/AudioPluginEditorCreators.h"
#include "hosting/remote/RemoteAudioPluginProcessWatchDog.h"
#include "model/devices/AudioPluginEditor.h"
#include "hosting/remote/RemotePluginProtocol.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

using namespace RemotePluginProtocol;

namespace {

constexpr const char* kRapCategory = "RemoteAudioPlugin";
constexpr int kRapEventThreadTimeoutMilliseconds = 5000;
constexpr int kRapAudioWaitStepMilliseconds = 2;
constexpr float kRapIdleOpenEditorMilliseconds = 20.0f;
constexpr float kRapIdleClosedEditorMilliseconds = 100.0f;

std::atomic<TRemoteAudioPlugin::TGuiWaitPump> gRapGuiWaitPump{nullptr};
std::atomic<bool> gRapMissingServerShown{false};

void RapLog(const TString& text) { WriteLogEntry(TString(kRapCategory), text); }
void RapLog(const char16_t* messageTemplate, const TString& argument) {
  RapLog(FormatWithString(TString(messageTemplate), argument));
}

bool RapWaitFlag(const std::atomic<bool>& flag, int timeoutMilliseconds) {
  TStopwatch stopwatch;
  while (!flag.load(std::memory_order_acquire)) {
    if (stopwatch.ElapsedMilliseconds() > timeoutMilliseconds) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Runs a member of a plug-in on the GUI role, holding a reference until it has run.
class TRemoteAudioPluginGuiCall : public TCommand {
public:
  using TMember = void (TRemoteAudioPlugin::*)();
  TRemoteAudioPluginGuiCall(TRemoteAudioPlugin* plugin, TMember member, bool onlyWhileServed)
      : mPlugin(plugin), mMember(member), mOnlyWhileServed(onlyWhileServed) {
    mPlugin->AddReference();
  }
  ~TRemoteAudioPluginGuiCall() override { static_cast<const TReferenceCountable*>(mPlugin)->Release(); }
  void Execute() override {
    if (!mOnlyWhileServed || mPlugin->ServerProcessId() != 0) {
      (mPlugin->*mMember)();
    }
  }

private:
  TRemoteAudioPlugin* mPlugin;
  TMember mMember;
  bool mOnlyWhileServed;
};

}  // namespace

// A server event on its way to the role that handles it.
class TRemoteAudioPluginForwardServerCommand : public TCommand {
public:
  TRemoteAudioPluginForwardServerCommand(TRemoteAudioPlugin* plugin, bool holdsReference, const TEventMessage& message)
      : mPlugin(plugin), mHoldsReference(holdsReference), mMessage(message) {
    if (mHoldsReference) {
      mPlugin->AddReference();
    }
  }
  ~TRemoteAudioPluginForwardServerCommand() override {
    if (mHoldsReference) {
      static_cast<const TReferenceCountable*>(mPlugin)->Release();
    }
  }
  void Execute() override { mPlugin->HandleServerEvent(mMessage); }

  // The lock-free list of queued events (newest first).
  TRemoteAudioPluginForwardServerCommand* mNextQueued = nullptr;

private:
  TRemoteAudioPlugin* mPlugin;
  bool mHoldsReference;
  TEventMessage mMessage;
};

// One exchange on the caller's channel: takes the channel's lock, hands out the request view.
class TRemoteAudioPlugin::TRequestScope {
public:
  TRequestScope(const TRemoteAudioPlugin* plugin, ERequest code)
      : mPlugin(const_cast<TRemoteAudioPlugin*>(plugin)), mRole(CallerRole()) {
    if (!mPlugin->HasServer()) {
      return;
    }
    if (mRole == kThreadRoleAudio) {
      // The audio thread never waits for a lock.
      if (!mPlugin->mAudioLock.try_lock()) {
        return;
      }
      mAudioLocked = true;
      if (!mPlugin->mAudioChannel || mPlugin->mAudioReplyLate.load()) {
        return;
      }
      TRemoteBlock block(mPlugin->mAudioChannel->View(), mPlugin->mAudioChannel->Size());
      block.SetInt32(0, kBlockKindRequest);
      mRequest = AudioRequest(mPlugin->mAudioChannel->View(), mPlugin->mAudioChannel->Size());
    } else {
      mPlugin->mMainLock.lock();
      mMainLocked = true;
      if (!mPlugin->mMainChannel) {
        return;
      }
      if (IsThreadRole(static_cast<EThreadRole>(mRole)) && mPlugin->mWaitingInRequest[mRole].load()) {
        return;  // re-entered from this role's own wait: answer empty
      }
      mRequest = MainRequest(mPlugin->mMainChannel->View(), mPlugin->mMainChannel->Size());
    }
    BeginRequest(mRequest, code, mRole);
    mReady = true;
  }
  ~TRequestScope() {
    if (mAudioLocked) {
      mPlugin->mAudioLock.unlock();
    }
    if (mMainLocked) {
      mPlugin->mMainLock.unlock();
    }
  }
  TRequestScope(const TRequestScope&) = delete;
  TRequestScope& operator=(const TRequestScope&) = delete;

  bool Ready() const { return mReady; }
  const TRemoteBlock& Request() const { return mRequest; }
  // Sends the written request: true when the reply is in the block.
  bool Send() { return mReady && mPlugin->SendRequest(mRole); }

private:
  TRemoteAudioPlugin* mPlugin;
  int32_t mRole;
  bool mAudioLocked = false;
  bool mMainLocked = false;
  TRemoteBlock mRequest;
  bool mReady = false;
};

// ---- statics

TString TRemoteAudioPlugin::ServerExecutable(bool is64Bit) {
  const TString name(is64Bit ? u"Brindle64" : u"Brindle32");
  const TString beside = ModuleDirectory().Path() + name;
  if (::access(beside.ToStdString(TString::kEncodingUtf8).c_str(), X_OK) == 0) {
    return beside;
  }
  return FindExecutableInSearchPath(name);
}

TString TRemoteAudioPlugin::BridgeArchitectureSuffix(bool is64Bit, bool useArrow) {
  TString text(u"(");
  text += useArrow ? TString(u"\u279C") : TString(u"->");
  text += TString(is64Bit ? u"64bit)" : u"32bit)");
  return text;
}

std::vector<TRemoteAudioPlugin::ECpuType> TRemoteAudioPlugin::PluginCpuTypes(const TString& path) {
  std::vector<ECpuType> types;
  const std::string native = path.ToStdString(TString::kEncodingUtf8);
  struct stat status {};
  if (::stat(native.c_str(), &status) != 0) {
    return types;
  }
  if (S_ISDIR(status.st_mode)) {
    static const std::pair<const char*, ECpuType> kFolders[] = {
        {"x86_64-linux", ECpuType::kX86_64}, {"i386-linux", ECpuType::kI386}, {"armv7l-linux", ECpuType::kArmhf},
        {"aarch64-linux", ECpuType::kArm64}};
    for (const auto& [folder, type] : kFolders) {
      struct stat sub {};
      if (::stat((native + "/Contents/" + folder).c_str(), &sub) == 0 && S_ISDIR(sub.st_mode)) {
        types.push_back(type);
      }
    }
    return types;
  }
  unsigned char header[20] = {};
  std::ifstream file(native, std::ios::binary);
  if (!file.read(reinterpret_cast<char*>(header), sizeof header) || std::memcmp(header, "\x7f" "ELF", 4) != 0 ||
      header[5] != 1) {
    return types;
  }
  const int machine = header[18] | (header[19] << 8);
  switch (machine) {
    case 62: types.push_back(ECpuType::kX86_64); break;
    case 3: types.push_back(ECpuType::kI386); break;
    case 20: types.push_back(ECpuType::kPpc); break;
    case 40: types.push_back(ECpuType::kArmhf); break;
    case 183: types.push_back(ECpuType::kArm64); break;
    default: types.push_back(ECpuType::kUnknown); break;
  }
  return types;
}

TString TRemoteAudioPlugin::CpuTypeName(ECpuType type) {
  switch (type) {
    case ECpuType::kI386: return TString(u"i386");
    case ECpuType::kX86_64: return TString(u"x86_64");
    case ECpuType::kPpc: return TString(u"ppc");
    case ECpuType::kArmhf: return TString(u"armhf");
    case ECpuType::kArm64: return TString(u"arm64");
    default: return TString(u"[Unknown Arch]");
  }
}

void TRemoteAudioPlugin::SetGuiWaitPump(TGuiWaitPump pump) { gRapGuiWaitPump.store(pump); }

int32_t TRemoteAudioPlugin::CallerRole() { return CurrentThreadRole(); }

// ---- life

TRemoteAudioPlugin::TRemoteAudioPlugin(int pluginType) : mPluginType(pluginType) { mBridged = true; }

TRemoteAudioPlugin::~TRemoteAudioPlugin() {
  if (mInstantiated || mMainChannel || mAudioChannel || mEventChannel || ServerProcessId() != 0 ||
      mServerProcessFd >= 0) {
    try {
      Release();
    } catch (...) {
    }
  }
}

bool TRemoteAudioPlugin::Instantiate(const TString& path, const TString& subIdentifier, int forUse) {
  RapLog(u"Instantiating '%s'...", subIdentifier.IsEmpty() ? path : path + u":" + subIdentifier);
  // A file with a 64-bit image runs in the 64-bit server; one with only an i386 image in the
  // 32-bit server.
  const std::vector<ECpuType> types = PluginCpuTypes(path);
  const bool has64 = std::find(types.begin(), types.end(), ECpuType::kX86_64) != types.end();
  const bool has32 = std::find(types.begin(), types.end(), ECpuType::kI386) != types.end();
  const bool is64 = has64 || !has32;
  const ECpuType serverType = is64 ? ECpuType::kX86_64 : ECpuType::kI386;
  const TString program = (has64 || has32) ? ServerExecutable(is64) : TString();
  if (types.empty() || std::find(types.begin(), types.end(), serverType) == types.end() ||
      (program.IsEmpty() && !(has64 || has32))) {
    TStringDeque names;
    for (const ECpuType type : types) {
      names.push_back(CpuTypeName(type));
    }
    RapLog(u"FAILED to open plugin: unsupported, non bridgeable plugin architecture(s): '%s'",
           TString::Join(names, TString(u", ")));
    return false;
  }
  if (program.IsEmpty() || ::access(program.ToStdString(TString::kEncodingUtf8).c_str(), X_OK) != 0) {
    if (!gRapMissingServerShown.exchange(true)) {
      const TString shown = program.IsEmpty() ? TString(is64 ? u"Brindle64" : u"Brindle32") : program;
      ShowStatusMessage(
          FormatWithString(TString(u"Failed to access the executable file: '%s', which is necessary to load the "
                                   u"given plugin.\n\nPlease try to reinstall the application, using the latest "
                                   u"installer from $MProductHomeURL!"),
                           shown),
          2);
    }
    return false;
  }

  RapLog(TString(u"Creating pipes..."));
  mMainChannel = std::make_unique<TProcessPipe>();
  if (!mMainChannel->Create(kMainChannelSize)) {
    mMainChannel.reset();
    Release();
    ShowStatusMessage(TString(u"Internal Error: Failed to create the event communication pipe for a bridged audio "
                              u"plugin. Please make sure that enough disk space is available for temporary files."),
                      2);
    return false;
  }
  mAudioChannel = std::make_unique<TProcessPipe>();
  if (!mAudioChannel->Create(kAudioChannelSize)) {
    mAudioChannel.reset();
    Release();
    ShowStatusMessage(TString(u"Internal Error: Failed to create the audio process communication pipe for a "
                              u"bridged audio plugin. Please make sure that enough disk space is available for "
                              u"temporary files."),
                      2);
    return false;
  }

  RapLog(TString(u"Launching plugin server process..."));
  const TProcessPipe::TNames main = mMainChannel->Names();
  const TProcessPipe::TNames audio = mAudioChannel->Names();
  const TStringDeque arguments =
      ServerArguments(static_cast<uint32_t>(::getpid()), TChannelNames{main.mPath, main.mTriggerEventName, main.mWaitEventName},
                      TChannelNames{audio.mPath, audio.mTriggerEventName, audio.mWaitEventName}, IsDpiAware());
  RapLog(u"Launching child process: %s", BuildCommandLine(program, arguments));
  EnsureProcessCleanupJob();
  TSpawnPlan plan;
  plan.mExecutable = program.ToStdString(TString::kEncodingUtf8);
  for (const TString& argument : arguments) {
    plan.mArguments.push_back(argument.ToStdString(TString::kEncodingUtf8));
  }
  TSpawnedChild child;
  const int spawnError = SpawnChild(plan, child);
  if (spawnError == 0) {
    mServerProcessId.store(static_cast<uint32_t>(child.mProcessId), std::memory_order_release);
    mServerProcessFd = child.mProcessFd;
    mServerGone.store(false);
    if (TRemoteAudioPluginProcessWatchDog* watchDog = TRemoteAudioPluginProcessWatchDog::Instance()) {
      watchDog->AddProcess(static_cast<uint32_t>(child.mProcessId), child.mProcessFd);
    }
  }

  RapLog(TString(u"Connecting to the server..."));
  mBusy.store(true);
  bool connected = false;
  TChannelNames eventNames;
  if (ServerProcessId() != 0) {
    TRequestScope scope(this, ERequest::kConnect);
    if (scope.Send()) {
      eventNames = ReadConnectReply(scope.Request());
      connected = true;
    }
  }
  mBusy.store(false);
  if (!connected) {
    Release();
    ShowStatusMessage(TString(u"Internal Error: Failed to connect to the external audio plugin process (could not "
                              u"establish a connection to the server)."),
                      2);
    return false;
  }
  mEventChannel = std::make_unique<TProcessPipe>();
  if (eventNames.mPath.IsEmpty() ||
      !mEventChannel->Open(eventNames.mPath, eventNames.mTriggerEventName, eventNames.mWaitEventName) ||
      mEventChannel->Size() < kEventMessageSize) {
    mEventChannel.reset();
    Release();
    ShowStatusMessage(TString(u"Internal Error: Failed to connect to the external audio plugin process (failed to "
                              u"connect to the server's event queue pipe)."),
                      2);
    return false;
  }
  mServerFolder = ExtractDirectory(eventNames.mPath).Path();

  RapLog(TString(u"Creating server event thread..."));
  mEventThreadStarted.store(false);
  mEventThreadStopped.store(false);
  mEventThreadRunning.store(true);
  if (StartThread(&ServerEventThreadEntry, this, kThreadRoleNone, 0, TString(u"RemotePlugin Events")) == 0) {
    mEventThreadRunning.store(false);
    mEventThreadStopped.store(true);
    Release();
    ShowStatusMessage(TString(u"Internal Error: Failed to connect to the external audio plugin process (failed to "
                              u"create a thread for the server's event queue pipe)."),
                      2);
    return false;
  }
  if (!RapWaitFlag(mEventThreadStarted, kRapEventThreadTimeoutMilliseconds)) {
    RapLog(TString(u"Timeout while waiting for the event thread to start"));
  }

  RapLog(TString(u"Creating plugin instance in the server..."));
  mBusy.store(true);
  TCreateReply reply;
  {
    TRequestScope scope(this, ERequest::kCreateInstance);
    if (scope.Ready()) {
      TCreateRequest create;
      create.mPluginType = mPluginType;
      create.mPath = path;
      create.mSubIdentifier = subIdentifier;
      create.mForUse = forUse != 0;
      create.mSampleRate = OpenSampleRate();
      create.mBlockSize = RequestedBlockSize();
      create.mDpiAware = IsDpiAware();
      create.mAutoSuspend = CanAutoSuspend();
      create.mMultiProcessors = SupportsMultiProcessing();
      WriteCreateRequest(scope.Request(), create);
      if (scope.Send()) {
        reply = ReadCreateReply(scope.Request());
      }
    }
  }
  mBusy.store(false);
  mInstantiated = reply.mExists;
  if (mInstantiated && reply.mParameterCount > kMaxParameterCount) {
    RapLog(u"Refused the plug-in instance: %s", TooManyParametersText(reply.mParameterCount));
    Release();
    return false;
  }
  if (!mInstantiated) {
    Release();
    return false;
  }

  RapLog(TString(u"Initializing plugin instance..."));
  mName = reply.mName;
  mDisplayName = reply.mDisplayName;
  mProductName = reply.mProductName;
  mIsSynth = reply.mIsSynth;
  mPassesThroughWhenInactive = reply.mPassesThroughWhenInactive;
  mSendsMidi = reply.mSendsMidi;
  mReceivesMidi = reply.mReceivesMidi;
  mParameterCount.store(reply.mParameterCount);
  mProgramCount = reply.mProgramCount;
  mSupportsPresetFiles = reply.mSupportsPresetFiles;
  mHasEditor = reply.mHasEditor;
  SetCanAutoSuspend(reply.mAutoSuspend);
  AdoptSupportsMultiProcessing(reply.mMultiProcessors);
  SetForcesStereoBuses(reply.mForceStereoBuses);

  if (!reply.mContainedPluginsPath.IsEmpty()) {
    mIsShell = true;
    const TString listPath = reply.mContainedPluginsPath;
    if (!IsFileDirectlyInsideFolder(listPath, mServerFolder)) {
      RapLog(u"Refused a contained-plug-ins file outside the server's folder: %s", listPath);
      return true;
    }
    std::ifstream file(listPath.ToStdString(TString::kEncodingUtf8), std::ios::binary);
    if (!file) {
      RapLog(u"Failed to read a temp file for a shell plugin: %s", TString(u"Failed to open the file for reading"));
    } else {
      const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
      TString text;
      text.AssignBytes(bytes.data(), static_cast<int>(bytes.size()), TString::kEncodingUtf8);
      for (const TString& line : text.SplitLines()) {
        if (!line.IsEmpty()) {
          mContainedPlugins.push_back(line);
        }
      }
    }
    ::unlink(listPath.ToStdString(TString::kEncodingUtf8).c_str());
    return true;
  }

  if (forUse) {
    mStaticBuffers = true;
    mStaticBlockSize = RemotePluginProtocol::kMaxBlockFrames;
    BuildBusCache();
  }
  RapLog(TString(u"Successfully initialized"));
  return true;
}

void TRemoteAudioPlugin::BuildBusCache() {
  mBusCacheValid = false;
  mInputChannelsPerBus.clear();
  mOutputChannelsPerBus.clear();
  mInputChannelTotal = 0;
  mOutputChannelTotal = 0;
  const int inputs = std::clamp(InputBusCount(), 0, 256);
  for (int bus = 0; bus < inputs; ++bus) {
    const int channels = std::clamp(InputBusChannelCount(bus), 0, 1024);
    mInputChannelsPerBus.push_back(channels);
    mInputChannelTotal += channels;
  }
  const int outputs = std::clamp(OutputBusCount(), 0, 256);
  for (int bus = 0; bus < outputs; ++bus) {
    const int channels = std::clamp(OutputBusChannelCount(bus), 0, 1024);
    mOutputChannelsPerBus.push_back(channels);
    mOutputChannelTotal += channels;
  }
  mBusCacheValid = true;
}

void TRemoteAudioPlugin::Release() {
  // The editor speaks to the server: it goes before the connection.
  mEditorEventHandler = nullptr;
  mEditor.reset();
  const bool wasBusy = mBusy.exchange(true);
  RapLog(u"Releasing '%s'...", mName.IsEmpty() ? PluginPath() : mName);
  mReleaseBounded.store(true);
  if (mInstantiated && HasServer() && mAudioReplyLate.load()) {
    // Its last block never came back: it would not answer the release either.
    GiveUpServer(u"Giving up the plug-in server process %s: it stopped answering while processing.");
  }
  if (mInstantiated && IsActive() && ForUse()) {
    SetProcessing(false);
  }
  mReleasingNow.store(true);
  if (mInstantiated && HasServer()) {
    TRequestScope scope(this, ERequest::kReleaseInstance);
    scope.Send();
  }
  RapLog(TString(u"Stopping server thread..."));
  if (mEventChannel) {
    mEventThreadRunning.store(false);
    // Wakes the thread waiting for the next message.
    mEventChannel->WaitEvent().Signal();
    if (!RapWaitFlag(mEventThreadStopped, kRapEventThreadTimeoutMilliseconds)) {
      WriteLogEntry(TString("RemoteBrindle"), TString(u"Timeout while waiting for the server event thread to shut down"));
    }
    mEventChannel->Close();
    mEventChannel.reset();
    if (HasServer()) {
      TRequestScope scope(this, ERequest::kDisconnect);
      scope.Send();
    }
  }
  RapLog(TString(u"Shutting down server process..."));
  const uint32_t processId = mServerProcessId.exchange(0);
  if (processId != 0 || mServerProcessFd >= 0) {
    if (TRemoteAudioPluginProcessWatchDog* watchDog = TRemoteAudioPluginProcessWatchDog::Instance()) {
      watchDog->ProcessStopping(processId);
    }
  }
  if (mServerProcessFd >= 0) {
    if (TRemoteAudioPluginProcessWatchDog::Instance()) {
      ::close(mServerProcessFd);  // the watchdog follows its own copy
    } else {
      TSpawnedChild child;
      child.mProcessId = static_cast<pid_t>(processId);
      child.mProcessFd = mServerProcessFd;
      child.mTied = true;
      ReapChildWhenEnded(child);
    }
    mServerProcessFd = -1;
  }
  RapLog(TString(u"Disconnecting pipes..."));
  {
    std::lock_guard<std::recursive_mutex> mainLock(mMainLock);
    std::lock_guard<std::mutex> audioLock(mAudioLock);
    for (std::unique_ptr<TProcessPipe>* channel : {&mMainChannel, &mAudioChannel}) {
      if (*channel) {
        (*channel)->Close();
        (*channel)->DeleteFile();
        channel->reset();
      }
    }
  }
  // Events queued for a role that never got its reply die here.
  for (auto& head : mQueuedServerEvents) {
    TRemoteAudioPluginForwardServerCommand* command = head.exchange(nullptr);
    while (command) {
      TRemoteAudioPluginForwardServerCommand* next = command->mNextQueued;
      command->Release();
      command = next;
    }
  }
  mBusCacheValid = false;
  mInputChannelTotal = 0;
  mOutputChannelTotal = 0;
  mContainedPlugins.clear();
  mInstantiated = false;
  mAudioReplyLate.store(false);
  mHangAsked.store(false);
  mReleasingNow.store(false);
  mReleaseBounded.store(false);
  mBusy.store(wasBusy);
}

void TRemoteAudioPlugin::GiveUpServer(const char16_t* reason) {
  const uint32_t processId = ServerProcessId();
  if (processId == 0 || mServerGone.exchange(true)) {
    return;
  }
  RapLog(reason, TString(std::to_string(processId).c_str()));
  TRemoteAudioPluginProcessWatchDog* watchDog = TRemoteAudioPluginProcessWatchDog::Instance();
  if ((!watchDog || !watchDog->KillProcess(processId)) && mServerProcessFd >= 0) {
    KillChild(mServerProcessFd);
  }
}

// ---- exchanges

bool TRemoteAudioPlugin::SendRequest(int32_t role) {
  TStopwatch stopwatch;
  if (role == kThreadRoleAudio) {
    if (!mAudioChannel) {
      return false;
    }
    mAudioChannel->TriggerEvent().Signal();
    // The audio thread never waits without bound; a late reply is taken before the next use.
    const float deadline = static_cast<float>(kAudioReplyDeadlineFloorMilliseconds);
    while (!mAudioChannel->WaitEvent().Wait(kRapAudioWaitStepMilliseconds)) {
      if (!CheckServer(role, stopwatch.ElapsedMilliseconds())) {
        return false;
      }
      if (stopwatch.ElapsedMilliseconds() > deadline) {
        mAudioReplyLate.store(true);
        return false;
      }
    }
    return true;
  }
  if (!mMainChannel) {
    return false;
  }
  const bool hasRole = IsThreadRole(static_cast<EThreadRole>(role));
  if (hasRole) {
    mWaitingInRequest[role].store(true);
  }
  mMainChannel->TriggerEvent().Signal();
  TStopwatch questionStopwatch;
  const bool bounded = role == kThreadRoleGui && mReleaseBounded.load();
  while (!mMainChannel->WaitEvent().Wait(kMainWaitStepMilliseconds)) {
    if (bounded && stopwatch.ElapsedMilliseconds() > kReleaseReplyMilliseconds) {
      GiveUpServer(
          u"Giving up the plug-in server process %s: it did not answer while its plug-in was released.");
    }
    if (!CheckServer(role, questionStopwatch.ElapsedMilliseconds())) {
      if (hasRole) {
        mWaitingInRequest[role].store(false);
        RunQueuedServerEvents(role);
      }
      return false;
    }
    if (!ForUse() && questionStopwatch.ElapsedMilliseconds() > kScanQuestionMilliseconds) {
      questionStopwatch.Restart();
    }
  }
  if (hasRole) {
    RunQueuedServerEvents(role);
  }
  return true;
}

bool TRemoteAudioPlugin::CheckServer(int32_t role, float waitedMilliseconds) {
  // The process descriptor turns readable when the server ends, also while it is a zombie
  // that nobody reaped yet (which kill(pid, 0) would still find).
  const bool alive = mServerProcessFd >= 0 && !mServerGone.load() && !HasChildEnded(mServerProcessFd);
  if (alive) {
    if (!ForUse() && waitedMilliseconds > kScanQuestionMilliseconds) {
      AskToTerminateServer();
    } else if (role == kThreadRoleGui && ForUse()) {
      if (TGuiWaitPump pump = gRapGuiWaitPump.load()) {
        pump(this);
      }
    }
    return true;
  }
  ServerGone();
  return false;
}

void TRemoteAudioPlugin::ServerGone() {
  // Whoever sees the end first tells it; the others find it told.
  if (!mServerGone.exchange(true)) {
    NotifyServerCrashed();
  }
}

void TRemoteAudioPlugin::RunQueuedServerEvents(int32_t role) {
  if (!IsThreadRole(static_cast<EThreadRole>(role))) {
    return;
  }
  mWaitingInRequest[role].store(false);
  if (mRunningQueuedEvents[role]) {
    return;
  }
  mRunningQueuedEvents[role] = true;
  TRemoteAudioPluginForwardServerCommand* newestFirst = mQueuedServerEvents[role].exchange(nullptr);
  TRemoteAudioPluginForwardServerCommand* oldestFirst = nullptr;
  while (newestFirst) {
    TRemoteAudioPluginForwardServerCommand* next = newestFirst->mNextQueued;
    newestFirst->mNextQueued = oldestFirst;
    oldestFirst = newestFirst;
    newestFirst = next;
  }
  while (oldestFirst) {
    TRemoteAudioPluginForwardServerCommand* next = oldestFirst->mNextQueued;
    try {
      oldestFirst->Execute();
    } catch (...) {
    }
    oldestFirst->Release();
    oldestFirst = next;
  }
  mRunningQueuedEvents[role] = false;
}

unsigned TRemoteAudioPlugin::ServerEventThreadEntry(void* argument) {
  static_cast<TRemoteAudioPlugin*>(argument)->ServerEventThread();
  return 0;
}

void TRemoteAudioPlugin::ServerEventThread() {
  mEventThreadStarted.store(true, std::memory_order_release);
  TProcessPipe* channel = mEventChannel.get();
  while (mEventThreadRunning.load()) {
    if (!channel->WaitEvent().Wait(-1) || !mEventThreadRunning.load()) {
      break;
    }
    TEventMessage message;
    std::memcpy(message.mBytes, channel->View(), kEventMessageSize);
    const int32_t role = message.Role();
    TThreadCommunicator* communicator = TThreadCommunicator::Instance();
    if (role == kThreadRoleNone || !IsThreadRole(static_cast<EThreadRole>(role))) {
      if (communicator) {
        communicator->PostCommand(kThreadRoleGui, new TRemoteAudioPluginForwardServerCommand(this, true, message));
      }
    } else if (mWaitingInRequest[role].load()) {
      auto* command = new TRemoteAudioPluginForwardServerCommand(this, false, message);
      command->AddReference();
      TRemoteAudioPluginForwardServerCommand* head = mQueuedServerEvents[role].load();
      do {
        command->mNextQueued = head;
      } while (!mQueuedServerEvents[role].compare_exchange_weak(head, command));
    } else if (communicator) {
      communicator->PostCommand(static_cast<EThreadRole>(role),
                                new TRemoteAudioPluginForwardServerCommand(this, true, message));
    }
    channel->TriggerEvent().Signal();
  }
  mEventThreadStopped.store(true, std::memory_order_release);
}

void TRemoteAudioPlugin::HandleServerEvent(const TEventMessage& message) {
  if (mReleasingNow.load() || IsReleasing() || !mMainChannel || !mAudioChannel) {
    return;
  }
  const TRemoteBlock arguments = message.View();
  switch (static_cast<EServerEvent>(message.Code())) {
    case EServerEvent::kParameterChanged:
      if (arguments.Int32(8) == KnownProgram()) {
        HandlePluginParameterChange(arguments.Int32(12), arguments.Float(16));
      }
      break;
    case EServerEvent::kParameterCountChanged:
      if (arguments.Int32(8) > kMaxParameterCount) {
        // The parameters stay as they were.
        RapLog(u"Refused the plug-in's new parameter count: %s", TooManyParametersText(arguments.Int32(8)));
        break;
      }
      mParameterCount.store(AcceptedParameterCount(arguments.Int32(8)));
      ParameterSetChangedObservable().Notify(2);
      UpdateParameterValues(true, false);
      ParameterSetChangedObservable().Notify(3);
      break;
    case EServerEvent::kParameterValuesChanged:
      if (arguments.Int32(8) == KnownProgram()) {
        ParameterValuesChangedObservable().Notify(3);
      }
      break;
    case EServerEvent::kCurrentProgramChanged: UpdateCurrentProgram(); break;
    case EServerEvent::kLatencyChanged:
      if (IsOpened() && !IsReleasing()) {
        LatencyChangedObservable().Notify(3);
      }
      break;
    case EServerEvent::kBusSetupChanged: BusLayoutChangedObservable().Notify(3); break;
    case EServerEvent::kMidiOutput:
      if (IsActive()) {
        DeliverMidiOutput(arguments.Byte(8), arguments.Byte(9), arguments.Byte(10), std::max(0, arguments.Int32(12)));
      }
      break;
    case EServerEvent::kWakeUp: WakeUpRequestObservable().Notify(3); break;
    case EServerEvent::kGestureBegin: BeginParameterGesture(arguments.Int32(8)); break;
    case EServerEvent::kGestureEnd: EndParameterGesture(arguments.Int32(8)); break;
    case EServerEvent::kEditorOpened:
      mEditorOpen = true;
      if (mEditorEventHandler) {
        mEditorEventHandler(true, static_cast<uint32_t>(arguments.Int32(8)), TPointT<int>{0, 0});
      }
      break;
    case EServerEvent::kEditorClosed:
      mEditorOpen = false;
      if (mEditorEventHandler) {
        mEditorEventHandler(false, 0, TPointT<int>{arguments.Int32(8), arguments.Int32(12)});
      }
      break;
    default: break;
  }
}

// ---- crash and hang

TString TRemoteAudioPlugin::MessageName() const {
  return mDisplayName.IsEmpty() ? ExtractFileName(PluginPath()) : mDisplayName;
}

TString TRemoteAudioPlugin::MessageLocation() const {
  const TAudioPluginChannelInfo& info = ChannelInfo();
  char text[32];
  if (info.mInstrumentIndex != -1) {
    std::snprintf(text, sizeof text, "in instrument %02X", static_cast<unsigned>(info.mInstrumentIndex));
    return TString(text);
  }
  if (info.mTrackIndex != -1) {
    std::snprintf(text, sizeof text, "in track %02d", info.mTrackIndex + 1);
    return TString(text);
  }
  return TString(u"(unknown track or instrument)");
}

void TRemoteAudioPlugin::NotifyServerCrashed() {
  if (mBusy.load()) {
    return;
  }
  if (CallerRole() != kThreadRoleGui) {
    if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
      communicator->PostCommand(kThreadRoleGui,
                                new TRemoteAudioPluginGuiCall(this, &TRemoteAudioPlugin::NotifyServerCrashed, false));
    }
    return;
  }
  if (mCrashMessageShown) {
    return;
  }
  mCrashMessageShown = true;
  ShowStatusMessage(
      FormatWithStrings2(
          TString(u"Ouch. The plugin '%s' %s crashed.\n\n$MProductString and other plugins are not affected, but "
                  u"$MProductString can no longer access it and thus also not save it's actual state with the "
                  u"song.\n\nIt's most likely that this is a bug in the plugin, so please report this problem to "
                  u"the authors of this plugin in order to get the problem fixed."),
          MessageName(), MessageLocation()),
      2);
  mCrashMessageShown = false;
}

void TRemoteAudioPlugin::AskToTerminateServer() {
  if (CallerRole() != kThreadRoleGui) {
    if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
      communicator->PostCommand(kThreadRoleGui,
                                new TRemoteAudioPluginGuiCall(this, &TRemoteAudioPlugin::AskToTerminateServer, true));
    }
    return;
  }
  if (mHangQuestionShown || ServerProcessId() == 0) {
    return;
  }
  mHangQuestionShown = true;
  const int answer = AskOkCancel(
      FormatWithStrings2(TString(u"The plugin '%s' %s is no longer responding.\n\nClick on 'Okay' to terminate the "
                                 u"plugin or 'Cancel' to continue waiting until it responds again."),
                         MessageName(), MessageLocation()),
      TString(u"Plugin not responding"));
  mHangQuestionShown = false;
  if (answer == 1 && mServerProcessFd >= 0 && !AreMessageBoxesSuppressed()) {
    // Told by the user: no crash message follows.
    mServerGone.store(true);
    KillChild(mServerProcessFd);
  }
}

// ---- audio

void TRemoteAudioPlugin::FallbackOutput(float* const* inputs, float* const* outputs, int frames) const {
  const int outputCount = OutputChannelCount();
  const int inputCount = mInputChannelTotal;
  for (int c = 0; c < outputCount; ++c) {
    if (outputs[c] == nullptr) {
      continue;
    }
    if (!mIsSynth && c < inputCount && inputs != nullptr && inputs[c] != nullptr) {
      if (inputs[c] != outputs[c]) {
        std::memcpy(outputs[c], inputs[c], sizeof(float) * static_cast<size_t>(frames));
      }
    } else {
      std::memset(outputs[c], 0, sizeof(float) * static_cast<size_t>(frames));
    }
  }
}

void TRemoteAudioPlugin::Process(float* const* inputs, float* const* outputs, int frames) {
  LUMBO_ASSERT_AUDIO_PROCESSING();
  frames = std::max(0, frames);
  if (!HasServer() || !mAudioChannel) {
    FallbackOutput(inputs, outputs, frames);
    return;
  }
  if (!mAudioLock.try_lock()) {
    FallbackOutput(inputs, outputs, frames);
    return;
  }
  std::lock_guard<std::mutex> lock(mAudioLock, std::adopt_lock);
  TRemoteBlock block(mAudioChannel->View(), mAudioChannel->Size());
  if (mAudioReplyLate.load()) {
    // The reply of a block given up on: the channel is free again only once it came.
    if (!mAudioChannel->WaitEvent().Wait(0)) {
      if (!CheckServer(kThreadRoleAudio, 0.0f)) {
        FallbackOutput(inputs, outputs, frames);
        return;
      }
      FallbackOutput(inputs, outputs, frames);
      return;
    }
    mAudioReplyLate.store(false);
  }
  const int n = std::min(frames, kMaxBlockFrames);
  const int inputCount = std::min(mInputChannelTotal, kMaxBlockChannels);
  const int outputCount = std::min(OutputChannelCount(), kMaxBlockChannels);
  WriteAudioBlockHeader(block, CurrentTimeInfo(), n, inputCount, outputCount);
  for (int c = 0; c < inputCount; ++c) {
    float* slot = AudioInputSlot(block, c);
    if (slot && inputs && inputs[c]) {
      std::memcpy(slot, inputs[c], sizeof(float) * static_cast<size_t>(n));
    }
  }
  if (!mPassesThroughWhenInactive) {
    for (int c = 0; c < outputCount; ++c) {
      if (float* slot = AudioOutputSlot(block, c)) {
        std::memset(slot, 0, sizeof(float) * static_cast<size_t>(n));
      }
    }
  }
  // The deadline: a few block lengths, never below the floor.
  const int sampleRate = SampleRate() > 0 ? SampleRate() : (OpenSampleRate() > 0 ? OpenSampleRate() : 44100);
  const float deadline = std::max(static_cast<float>(kAudioReplyDeadlineFloorMilliseconds),
                                  1000.0f * kAudioReplyDeadlineBlocks * static_cast<float>(n) / sampleRate);
  TStopwatch stopwatch;
  mAudioChannel->TriggerEvent().Signal();
  while (!mAudioChannel->WaitEvent().Wait(kRapAudioWaitStepMilliseconds)) {
    if (!CheckServer(kThreadRoleAudio, stopwatch.ElapsedMilliseconds())) {
      FallbackOutput(inputs, outputs, frames);
      return;
    }
    if (stopwatch.ElapsedMilliseconds() > deadline) {
      mAudioReplyLate.store(true);
      FallbackOutput(inputs, outputs, frames);
      if (!mHangAsked.exchange(true)) {
        AskToTerminateServer();
      }
      return;
    }
  }
  for (int c = 0; c < outputCount; ++c) {
    const float* slot = AudioOutputSlot(block, c);
    if (slot && outputs[c]) {
      std::memcpy(outputs[c], slot, sizeof(float) * static_cast<size_t>(n));
      // A block holds 256 frames; callers hand no more, but a longer call gets silence after.
      std::memset(outputs[c] + n, 0, sizeof(float) * static_cast<size_t>(frames - n));
    }
  }
  // Channels beyond the block's 64 slots get silence.
  for (int c = outputCount; c < OutputChannelCount(); ++c) {
    if (outputs[c]) {
      std::memset(outputs[c], 0, sizeof(float) * static_cast<size_t>(frames));
    }
  }
}

void TRemoteAudioPlugin::SendMidiEvents(const TAudioPluginMidiEvent* events, int count) {
  for (int start = 0; start < count; start += kMidiBatchCapacity) {
    TRequestScope scope(this, ERequest::kSendMidiEvents);
    if (!scope.Ready()) {
      return;
    }
    WriteMidiBatch(scope.Request(), events + start, std::min(kMidiBatchCapacity, count - start));
    if (!scope.Send()) {
      return;
    }
  }
}

// ---- simple requests

int32_t TRemoteAudioPlugin::AskInt(ERequest request, int replyOffset) const {
  TRequestScope scope(this, request);
  return scope.Send() ? scope.Request().Int32(replyOffset) : 0;
}

TString TRemoteAudioPlugin::AskText(ERequest request, int replyOffset) const {
  TRequestScope scope(this, request);
  return scope.Send() ? scope.Request().Text(replyOffset) : TString();
}

void TRemoteAudioPlugin::Send(ERequest request) const {
  TRequestScope scope(this, request);
  scope.Send();
}

void TRemoteAudioPlugin::SendBool(ERequest request, bool value) const {
  TRequestScope scope(this, request);
  scope.Request().SetBool(8, value);
  scope.Send();
}

void TRemoteAudioPlugin::SendInt(ERequest request, int value) const {
  TRequestScope scope(this, request);
  scope.Request().SetInt32(8, value);
  scope.Send();
}

void TRemoteAudioPlugin::SendText(ERequest request, const TString& text) const {
  TRequestScope scope(this, request);
  scope.Request().SetText(8, text);
  scope.Send();
}

int TRemoteAudioPlugin::CachedOrAskedCount(ERequest request, int argument, bool hasArgument) const {
  TRequestScope scope(this, request);
  if (hasArgument) {
    scope.Request().SetInt32(8, argument);
  }
  return scope.Send() ? std::max(0, scope.Request().Int32(hasArgument ? 12 : 8)) : 0;
}

int TRemoteAudioPlugin::InputBusCount() const {
  return mBusCacheValid ? static_cast<int>(mInputChannelsPerBus.size())
                        : CachedOrAskedCount(ERequest::kInputBusCount, 0, false);
}
int TRemoteAudioPlugin::InputBusChannelCount(int bus) const {
  if (mBusCacheValid) {
    return bus >= 0 && bus < static_cast<int>(mInputChannelsPerBus.size()) ? mInputChannelsPerBus[bus] : 0;
  }
  return CachedOrAskedCount(ERequest::kInputBusChannelCount, bus, true);
}
int TRemoteAudioPlugin::OutputBusCount() const {
  return mBusCacheValid ? static_cast<int>(mOutputChannelsPerBus.size())
                        : CachedOrAskedCount(ERequest::kOutputBusCount, 0, false);
}
int TRemoteAudioPlugin::OutputBusChannelCount(int bus) const {
  if (mBusCacheValid) {
    return bus >= 0 && bus < static_cast<int>(mOutputChannelsPerBus.size()) ? mOutputChannelsPerBus[bus] : 0;
  }
  return CachedOrAskedCount(ERequest::kOutputBusChannelCount, bus, true);
}
int TRemoteAudioPlugin::InputBusType(int bus) const {
  TRequestScope scope(this, ERequest::kInputBusType);
  scope.Request().SetInt32(8, bus);
  return scope.Send() && scope.Request().Int32(12) == kAuxiliaryBus ? kAuxiliaryBus : kMainBus;
}
void TRemoteAudioPlugin::SetInputBusActive(int bus, bool active) {
  TRequestScope scope(this, ERequest::kSetInputBusActive);
  scope.Request().SetInt32(8, bus);
  scope.Request().SetBool(12, active);
  scope.Send();
}
void TRemoteAudioPlugin::SetOutputBusActive(int bus, bool active) {
  TRequestScope scope(this, ERequest::kSetOutputBusActive);
  scope.Request().SetInt32(8, bus);
  scope.Request().SetBool(12, active);
  scope.Send();
}
TString TRemoteAudioPlugin::OutputBusName(int bus) const {
  TRequestScope scope(this, ERequest::kOutputBusName);
  scope.Request().SetInt32(8, bus);
  return scope.Send() ? scope.Request().Text(12) : TString();
}

bool TRemoteAudioPlugin::NoSoundInStop() const { return AskInt(ERequest::kNoSoundInStop, 8) & 0xFF; }
void TRemoteAudioPlugin::StartProcess() { Send(ERequest::kStartProcess); }
void TRemoteAudioPlugin::StopProcess() { Send(ERequest::kStopProcess); }
void TRemoteAudioPlugin::SetBypass(bool bypassed) { SendBool(ERequest::kSetBypass, bypassed); }
void TRemoteAudioPlugin::OnAutoSuspendChanged() { SendBool(ERequest::kAutoSuspendChanged, CanAutoSuspend()); }
void TRemoteAudioPlugin::OnMultiProcessorSupportChanged() {
  SendBool(ERequest::kMultiProcessorSupportChanged, SupportsMultiProcessing());
}
void TRemoteAudioPlugin::OnStaticProcessingBufferChanged(bool) {
  mStaticBuffers = true;
  SendBool(ERequest::kStaticProcessingBufferChanged, true);
}
void TRemoteAudioPlugin::SetActive(bool on) { SendBool(ERequest::kSetActive, on); }
void TRemoteAudioPlugin::SetSampleRate(int rate) { SendInt(ERequest::kSetSampleRate, rate); }
void TRemoteAudioPlugin::SetBlockSize(int) {
  mStaticBlockSize = kMaxBlockFrames;
  SendInt(ERequest::kSetBlockSize, kMaxBlockFrames);
}

TAudioPluginParameterInfo TRemoteAudioPlugin::ParameterInfo(int index) const {
  TParameterDescription description;
  {
    TRequestScope scope(this, ERequest::kParameterName);
    scope.Request().SetInt32(8, index);
    if (scope.Send()) {
      description = ReadParameterDescription(scope.Request());
    }
  }
  TAudioPluginParameterInfo info;
  info.mName = description.mName;
  info.mValue = description.mDefaultValue;
  info.mIsSwitch = description.mToggle;
  info.mHasValueTexts = description.mList;
  info.mValueTexts = description.mValueNames;
  info.mAutomatable = description.mAutomatable;
  return info;
}

float TRemoteAudioPlugin::ParameterValue(int index) const {
  TRequestScope scope(this, ERequest::kParameterValue);
  scope.Request().SetInt32(8, index);
  return scope.Send() ? scope.Request().Float(12) : 0.0f;
}

void TRemoteAudioPlugin::ApplyParameterValue(int index, float value) {
  TRequestScope scope(this, ERequest::kSetParameterValue);
  scope.Request().SetInt32(8, index);
  scope.Request().SetFloat(12, value);
  scope.Send();
}

bool TRemoteAudioPlugin::HasParameterDisplay(int index) const {
  TRequestScope scope(this, ERequest::kCanConvertParameterValues);
  scope.Request().SetInt32(8, index);
  return scope.Send() && scope.Request().Bool(12);
}

TString TRemoteAudioPlugin::ParameterDisplay(int index, float value) const {
  TRequestScope scope(this, ERequest::kParameterDisplayForValue);
  scope.Request().SetInt32(8, index);
  scope.Request().SetFloat(12, value);
  return scope.Send() ? scope.Request().Text(16) : TString();
}

int TRemoteAudioPlugin::CurrentProgram() const { return AskInt(ERequest::kCurrentProgram, 8); }

void TRemoteAudioPlugin::SetCurrentProgram(int program) {
  SendInt(ERequest::kSetCurrentProgram, program);
  UpdateParameterValues(false, true);
}

TString TRemoteAudioPlugin::CurrentProgramName() const { return AskText(ERequest::kCurrentProgramName, 8); }
void TRemoteAudioPlugin::SetCurrentProgramName(const TString& name) { SendText(ERequest::kSetCurrentProgramName, name); }
void TRemoteAudioPlugin::BeginSetProgram() { Send(ERequest::kBeginSetProgram); }
void TRemoteAudioPlugin::EndSetProgram() { Send(ERequest::kEndSetProgram); }
bool TRemoteAudioPlugin::UsesChunks() const { return AskInt(ERequest::kUsesChunks, 8) & 0xFF; }
int TRemoteAudioPlugin::LatencyInSamples() const { return std::max(0, AskInt(ERequest::kLatencyInSamples, 8)); }
TString TRemoteAudioPlugin::PresetFileFilter() const { return AskText(ERequest::kPresetFileFilter, 8); }
TString TRemoteAudioPlugin::BankFileFilter() const { return AskText(ERequest::kBankFileFilter, 8); }
TString TRemoteAudioPlugin::PresetFolder() const { return AskText(ERequest::kPresetFolder, 8); }
bool TRemoteAudioPlugin::LoadPreset(const TString& path) {
  SendText(ERequest::kLoadPreset, path);
  return HasServer();
}
bool TRemoteAudioPlugin::SavePreset(const TString& path) {
  SendText(ERequest::kSavePreset, path);
  return HasServer();
}
bool TRemoteAudioPlugin::LoadBank(const TString& path) {
  SendText(ERequest::kLoadBank, path);
  return HasServer();
}
bool TRemoteAudioPlugin::SaveBank(const TString& path) {
  SendText(ERequest::kSaveBank, path);
  return HasServer();
}
TString TRemoteAudioPlugin::LogInfo() const { return AskText(ERequest::kLogInfo, 8); }
void TRemoteAudioPlugin::SendEditorKeyboardAccess(bool value) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  SendBool(ERequest::kEditorKeyboardAccess, value);
}

TAudioPluginEditor* TRemoteAudioPlugin::Editor() const {
  if (!mEditor && mHasEditor) {
    if (const TRemoteEditorCreator creator = InstalledRemoteEditorCreator()) {
      mEditor.reset(creator(*const_cast<TRemoteAudioPlugin*>(this)));
    }
  }
  return mEditor.get();
}

void TRemoteAudioPlugin::SendOpenEditor(int x, int y, uint32_t parentWindow) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TRequestScope scope(this, ERequest::kOpenEditor);
  scope.Request().SetInt32(8, x);
  scope.Request().SetInt32(12, y);
  scope.Request().SetInt32(16, static_cast<int32_t>(parentWindow));
  scope.Send();
}

void TRemoteAudioPlugin::SendCloseEditor() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  Send(ERequest::kCloseEditor);
}

TPointT<int> TRemoteAudioPlugin::AskEditorPosition() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TRequestScope scope(this, ERequest::kEditorPosition);
  if (!scope.Send()) {
    return {0, 0};
  }
  return {scope.Request().Int32(8), scope.Request().Int32(12)};
}

void TRemoteAudioPlugin::SendMoveEditor(int x, int y) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TRequestScope scope(this, ERequest::kMoveEditor);
  scope.Request().SetInt32(8, x);
  scope.Request().SetInt32(12, y);
  scope.Send();
}

void TRemoteAudioPlugin::OnChannelInfoChanged() {
  const TAudioPluginChannelInfo& info = ChannelInfo();
  TRequestScope scope(this, ERequest::kChannelContextChanged);
  scope.Request().SetInt32(8, info.mTrackIndex);
  scope.Request().SetInt32(12, info.mInstrumentIndex);
  scope.Request().SetText(16, info.mName);
  scope.Request().SetBool(2064, info.mHasColor);
  scope.Request().SetByte(2065, info.mHasColor ? static_cast<uint8_t>(info.mRed) : 0);
  scope.Request().SetByte(2066, info.mHasColor ? static_cast<uint8_t>(info.mGreen) : 0);
  scope.Request().SetByte(2067, info.mHasColor ? static_cast<uint8_t>(info.mBlue) : 0);
  scope.Send();
}

void TRemoteAudioPlugin::Idle() {
  static thread_local TStopwatch clock;  // one monotonic time base for every instance
  const float now = clock.ElapsedMilliseconds();
  const float interval = mEditorOpen ? kRapIdleOpenEditorMilliseconds : kRapIdleClosedEditorMilliseconds;
  if (now - mLastIdleMilliseconds < interval) {
    return;
  }
  mLastIdleMilliseconds = now;
  if (HasServer()) {
    ++mIdleRequests;
    Send(ERequest::kIdle);
  }
}

// ---- state

std::vector<uint8_t> TRemoteAudioPlugin::GetStateChunk() {
  mStateBuffer.clear();
  TString path;
  {
    TRequestScope scope(this, ERequest::kGetStateChunk);
    if (scope.Send()) {
      path = scope.Request().Text(8);
    }
  }
  if (path.IsEmpty()) {
    return mStateBuffer;
  }
  // The server names a file that is read and then deleted: only one of its own folder.
  if (!IsFileDirectlyInsideFolder(path, mServerFolder)) {
    RapLog(u"Refused a state file outside the server's folder: %s", path);
    return mStateBuffer;
  }
  const std::string native = path.ToStdString(TString::kEncodingUtf8);
  std::ifstream file(native, std::ios::binary);
  if (!file) {
    RapLog(u"Failed to read temp plugin chunk data: %s", TString(u"Failed to open the file for reading"));
  } else {
    mStateBuffer.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (file.bad()) {
      RapLog(u"Failed to read temp plugin chunk data: %s", TString(u"File I/O error"));
      mStateBuffer.clear();
    }
  }
  ::unlink(native.c_str());
  return mStateBuffer;
}

void TRemoteAudioPlugin::SetStateChunk(const std::vector<uint8_t>& chunk) {
  const TString path = UniqueTempFilePath(TemporaryDirectory(), TString(u".tmp"));
  const std::string native = path.ToStdString(TString::kEncodingUtf8);
  const int descriptor = ::open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  bool written = false;
  if (descriptor < 0) {
    RapLog(u"Failed to write temp plugin chunk data: %s", TString(u"Failed to open the file for writing"));
  } else {
    size_t done = 0;
    while (done < chunk.size()) {
      const ssize_t count = ::write(descriptor, chunk.data() + done, chunk.size() - done);
      if (count <= 0) {
        break;
      }
      done += static_cast<size_t>(count);
    }
    written = ::close(descriptor) == 0 && done == chunk.size();
    if (!written) {
      RapLog(u"Failed to write temp plugin chunk data: %s",
             ExpandProductPlaceholders(
                 TString(u"File I/O error: Please make sure that there is enough space available on the device!")));
    }
  }
  if (written && HasServer()) {
    SendText(ERequest::kSetStateChunk, path);
  }
  ::unlink(native.c_str());
}
