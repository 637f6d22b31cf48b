// The remote plug-in's server process: started and connected for an instance of the plug-in,
// released and shut down with it, or given up when it stops answering.

#include "hosting/remote/RemoteAudioPlugin.h"
#include "hosting/remote/RemoteAudioPluginExchange.h"

#include "base/desktop/StatusMessages.h"
#include "base/files/Path.h"
#include "base/core/LogEntry.h"
#include "base/platform/ChildSpawn.h"
#include "base/process/ChildProcess.h"
#include "base/process/ProcessPipe.h"
#include "base/text/Formatting.h"
#include "base/system/Clock.h"
#include "base/threads/Thread.h"
#include "base/threads/ThreadManager.h"
#include "hosting/remote/RemoteAudioPluginProcessWatchDog.h"
#include "model/devices/AudioPluginEditor.h"
#include "hosting/remote/RemotePluginProtocol.h"

#include <unistd.h>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

using namespace RemotePluginProtocol;

namespace {

// Bounds both waits on the server event thread: for its start in Instantiate and for its end in
// Release. Running out of time is only logged, and the work goes on.
constexpr int kRapEventThreadTimeoutMilliseconds = 5000;

// Shared by the whole process, so a missing server program is reported once even when many
// plug-ins fail for it. Later failures return false without a message.
std::atomic<bool> gRapMissingServerShown{false};

// Polls about once a millisecond. The flag is tested before the clock, so one that is already set
// returns true at once, whatever the timeout.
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

}  // namespace

// ---- the server's life

bool TRemoteAudioPlugin::Instantiate(const TString& path, const TString& subIdentifier, int forUse) {
  RapLog(u"Instantiating '%s'...", subIdentifier.IsEmpty() ? path : path + u":" + subIdentifier);
  // A file with a 64-bit image runs in the 64-bit server; one with only an i386 image in the
  // 32-bit server.
  const std::vector<ECpuType> types = PluginCpuTypes(path);
  const bool has64 = std::find(types.begin(), types.end(), ECpuType::kX86_64) != types.end();
  const bool has32 = std::find(types.begin(), types.end(), ECpuType::kI386) != types.end();
  // With neither image this is true, but then x86-64 is missing from the types as well and the
  // check below refuses the file. With types {i386}, has64 is false and has32 true, so the 32-bit
  // server is picked; with both images, the 64-bit one.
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
  // Kept in a member at once, so that Release, which each later failure goes through, closes the
  // pipe and deletes its file. A pipe whose Create failed is reset first, and Release then skips
  // it.
  mMainChannel = std::make_unique<TProcessPipe>();
  if (!mMainChannel->Create(kMainChannelSize)) {
    mMainChannel.reset();
    return FailInstantiating(
        TString(u"Internal Error: Failed to create the event communication pipe for a bridged audio "
                u"plugin. Please make sure that enough disk space is available for temporary files."));
  }
  mAudioChannel = std::make_unique<TProcessPipe>();
  if (!mAudioChannel->Create(kAudioChannelSize)) {
    mAudioChannel.reset();
    return FailInstantiating(
        TString(u"Internal Error: Failed to create the audio process communication pipe for a "
                u"bridged audio plugin. Please make sure that enough disk space is available for "
                u"temporary files."));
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
  // A failed launch isn't reported here: no process id is stored, the connect request below is
  // skipped, and the common connection failure covers it.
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
    return FailInstantiating(
        TString(u"Internal Error: Failed to connect to the external audio plugin process (could not "
                u"establish a connection to the server)."));
  }
  mEventChannel = std::make_unique<TProcessPipe>();
  // These tests end in the same failure: no path in the reply, a pipe that can't be opened, or one
  // too small for a single event message.
  if (eventNames.mPath.IsEmpty() ||
      !mEventChannel->Open(eventNames.mPath, eventNames.mTriggerEventName, eventNames.mWaitEventName) ||
      mEventChannel->Size() < kEventMessageSize) {
    mEventChannel.reset();
    return FailInstantiating(
        TString(u"Internal Error: Failed to connect to the external audio plugin process (failed to "
                u"connect to the server's event queue pipe)."));
  }
  // Remembered because a contained-plug-ins file is accepted from this folder only.
  mServerFolder = ExtractDirectory(eventNames.mPath).Path();

  RapLog(TString(u"Creating server event thread..."));
  // Reset before the thread starts, since resetting afterwards could wipe out a flag the new
  // thread had already set.
  mEventThreadStarted.store(false);
  mEventThreadStopped.store(false);
  mEventThreadRunning.store(true);
  if (StartThread(&ServerEventThreadEntry, this, kThreadRoleNone, 0, TString(u"RemotePlugin Events")) == 0) {
    // No thread will set the stopped flag now, so it is set here; otherwise Release would find the
    // event channel and wait out the full five seconds.
    mEventThreadRunning.store(false);
    mEventThreadStopped.store(true);
    return FailInstantiating(
        TString(u"Internal Error: Failed to connect to the external audio plugin process (failed to "
                u"create a thread for the server's event queue pipe)."));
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
  // mInstantiated is already set here, so Release can still ask the server to drop the instance it
  // made. Negative counts need no test, as ReadCreateReply raises them to 0.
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
  mCreated = reply;
  mParameterCount.store(reply.mParameterCount);
  mProgramCount = reply.mProgramCount;
  SetCanAutoSuspend(reply.mAutoSuspend);
  AdoptSupportsMultiProcessing(reply.mMultiProcessors);
  SetForcesStereoBuses(reply.mForceStereoBuses);

  // A path here marks a shell, which holds several plug-ins. Their names are collected and the
  // method returns early, so no bus cache is built.
  if (!reply.mContainedPluginsPath.IsEmpty()) {
    mIsShell = true;
    const TString listPath = reply.mContainedPluginsPath;
    // The path comes from the other process. One outside the folder is neither read nor deleted;
    // the shell is kept, with nothing added to its list.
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

// Asks for the bus layout once and keeps it as lists plus totals. Buses of 2, 2 and 1 channels
// give the list {2, 2, 1} and a total of 5. The valid flag is down while the lists change and goes
// up last. The limits of 256 buses and 1024 channels keep a total at 262144 or less.
void TRemoteAudioPlugin::BuildBusCache() {
  mBusCacheValid = false;
  mInputChannelsPerBus.clear();
  mOutputChannelsPerBus.clear();
  mInputChannelTotal = 0;
  mOutputChannelTotal = 0;
  const int inputs = std::clamp(InputBusCount(), 0, 256);
  for (int bus = 0; bus < inputs; ++bus) {
    // A negative count becomes 0 but still gets an entry, so list index and bus number stay equal.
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

// Cleans up whatever Instantiate has built so far and then shows the message, so the pipes are
// already gone when the user reads it. Returns false so that callers can return its result
// directly.
bool TRemoteAudioPlugin::FailInstantiating(const TString& message) {
  Release();
  ShowStatusMessage(message, 2);
  return false;
}

// Takes down whatever exists, so it serves a full instance as well as an Instantiate that stopped
// halfway. The order matters: requests need the main pipe, so processing is stopped, the instance
// released and the server disconnected before the process and the pipes are dropped.
void TRemoteAudioPlugin::Release() {
  // The editor speaks to the server: it goes before the connection.
  mEditorEventHandler = nullptr;
  mEditor.reset();
  const bool wasBusy = mBusy.exchange(true);
  RapLog(u"Releasing '%s'...", mCreated.mName.IsEmpty() ? PluginPath() : mCreated.mName);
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
  // Empty if Instantiate failed before the event pipe was open. Then no thread was started, and no
  // disconnect is sent.
  if (mEventChannel) {
    // Cleared before the signal; a thread woken first could still read true and go back to
    // waiting.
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
      // With no watchdog, the id and descriptor go to ReapChildWhenEnded to collect the child once
      // it ends, and the descriptor isn't closed here.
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
    // Both locks are held while the pipes go, so code working under either one can't lose its
    // channel midway. Main is taken before audio; taking them the other way round elsewhere could
    // deadlock.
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
    // The whole list is detached in one exchange, so no other thread can take the same entries
    // from the head. The next pointer is read before Release, which may destroy the command.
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

// Kills the server process at most once per launch. The exchange lets one caller through, and a
// zero id returns before the flag is touched. Id and descriptor stay in place; Release clears them
// later.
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
