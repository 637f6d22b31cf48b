/*
 * Runs the server side of a two-channel request protocol over shared memory blocks. The calling
 * thread serves the main channel while a second thread serves the audio channel, and both follow
 * the same cycle: wait for the library's signal, work on the block in place, then signal back.
 * Requests from either channel end up in one dispatcher, which writes the reply over the request;
 * audio blocks go straight to the plug-in. Notifications travel the other way, through a third
 * channel that exists only after a connect request. The threads share the plug-in pointer and a
 * running flag, and clearing the flag makes both loops end.
 */
#include "hosting/remote/RemotePluginServer.h"

#include "base/folders/TemporaryFolders.h"
#include "base/process/ProcessPipe.h"
#include "model/devices/AudioPlugin.h"
#include "player/HostTimeInfo.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

using namespace RemotePluginProtocol;

namespace {

// The event channel holds one message at a time.
constexpr int64_t kRpsEventChannelSize = 64;
// How long a wait lasts before the server looks whether the library still lives.
constexpr int kRpsWaitStepMilliseconds = 1000;
// How long a notification waits for the library to take the previous one.
constexpr int kRpsEventTimeoutMilliseconds = 5000;

// Accepts plain decimal digits only, so signs and spaces fail. Ten digits are enough for the
// largest accepted id, 2147483647, and cannot overflow a 64-bit long; "4294967295" passes the
// digit test but fails the range test. Zero is refused because kill() would take it as the whole
// process group. On failure the output stays untouched.
bool RpsParseProcessId(const std::string& text, pid_t& processId) {
  if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  const long value = std::strtol(text.c_str(), nullptr, 10);
  if (value <= 0 || value > 0x7FFFFFFF) {
    return false;
  }
  processId = static_cast<pid_t>(value);
  return true;
}

TString RpsText(const std::string& utf8) { return TString(utf8.c_str(), TString::kEncodingUtf8); }

}  // namespace

class TRemotePluginServer::TImpl {
public:
  explicit TImpl(TRemoteServedPluginFactory factory) : mFactory(std::move(factory)) {}

  int Run(const std::vector<std::string>& arguments);

private:
  // Both tests are needed: when the library dies this process gets another parent, so a process
  // that later reuses the id is not mistaken for it. Signal 0 delivers nothing and only checks
  // that the process exists.
  bool LibraryAlive() const { return ::getppid() == mLibraryProcessId && ::kill(mLibraryProcessId, 0) == 0; }
  // Waits for the next block on the channel; false when the server is to end.
  bool WaitForBlock(TProcessPipe& pipe);
  void ServeAudio();
  // Answers one request; false after the disconnect.
  bool HandleRequest(const TRemoteBlock& request);
  void HandleAudioBlock(const TRemoteBlock& block);
  void SendEvent(const TEventMessage& message);
  TString WriteStateFile(const std::vector<uint8_t>& bytes);
  static std::vector<uint8_t> ReadStateFile(const TString& path);

  TRemoteServedPluginFactory mFactory;
  std::unique_ptr<TRemoteServedPlugin> mPlugin;
  pid_t mLibraryProcessId = 0;
  TProcessPipe mMain;
  TProcessPipe mAudio;
  TProcessPipe mEvents;
  std::mutex mEventLock;
  std::mutex mPluginLock;  // guards mPlugin's creation and release against the audio thread
  // Cleared by whichever thread first sees the end; the other notices at its next wait step, at
  // most about a second later.
  std::atomic<bool> mRunning{true};
  std::atomic<int> mStateFileCounter{0};
};

int TRemotePluginServer::TImpl::Run(const std::vector<std::string>& arguments) {
  if (arguments.size() != 9 || !RpsParseProcessId(arguments[0], mLibraryProcessId) ||
      arguments[7] != "--dpiawareness") {
    std::fprintf(stderr, "Brindle: bad command line\n");
    return 1;
  }
  // The size tests guarantee that the fixed layout fits. For audio, the last output slot ends at
  // 65664 + 64 * 1024 = 131200, inside the required 135208 bytes.
  if (!mMain.Open(RpsText(arguments[1]), RpsText(arguments[2]), RpsText(arguments[3])) ||
      mMain.Size() < kMainChannelSize ||
      !mAudio.Open(RpsText(arguments[4]), RpsText(arguments[5]), RpsText(arguments[6])) ||
      mAudio.Size() < kAudioChannelSize) {
    std::fprintf(stderr, "Brindle: cannot open the channels\n");
    return 1;
  }
  // Started only once both channels are open, so the early returns above have no thread to join.
  std::thread audio([this] { ServeAudio(); });
  // Stays 2 unless a disconnect request ends the loop.
  int exitCode = 2;
  while (mRunning.load() && WaitForBlock(mMain)) {
    if (!HandleRequest(MainRequest(mMain.View(), mMain.Size()))) {
      exitCode = 0;
      mRunning.store(false);
    }
    // Also signalled after a disconnect, so the library gets its answer before the channels close.
    mMain.TriggerEvent().Signal();
  }
  mRunning.store(false);
  // The audio thread works directly on the mapped block and the plug-in, so it has to be gone
  // before either is torn down.
  audio.join();
  {
    std::lock_guard<std::mutex> lock(mPluginLock);
    mPlugin.reset();
  }
  // Closed after the plug-in is destroyed, because its event sink writes into this channel.
  // Without a connect there is nothing to close.
  if (mEvents.View() != nullptr) {
    mEvents.Close();
    mEvents.DeleteFile();
  }
  mMain.Close();
  mAudio.Close();
  std::error_code ignored;
  // With the error code passed in, a failed removal does not throw and leaves the exit code as it
  // is.
  std::filesystem::remove_all(StateFolder().ToStdString(TString::kEncodingUtf8), ignored);
  return exitCode;
}

// The library's process is checked only when a step passes without a signal, so a busy channel
// pays nothing for it.
bool TRemotePluginServer::TImpl::WaitForBlock(TProcessPipe& pipe) {
  while (mRunning.load()) {
    if (pipe.WaitEvent().Wait(kRpsWaitStepMilliseconds)) {
      return true;
    }
    if (!LibraryAlive()) {
      mRunning.store(false);
    }
  }
  return false;
}

void TRemotePluginServer::TImpl::ServeAudio() {
  while (WaitForBlock(mAudio)) {
    const TRemoteBlock block(mAudio.View(), mAudio.Size());
    if (block.Int32(0) == kBlockKindAudio) {
      HandleAudioBlock(block);
    } else if (block.Int32(0) == kBlockKindRequest) {
      const TRemoteBlock request = AudioRequest(mAudio.View(), mAudio.Size());
      // The connection and the instance belong to the main channel; here they are answered
      // empty. Other requests run under the plug-in lock, since the main thread may release
      // the plug-in meanwhile.
      const ERequest code = static_cast<ERequest>(request.Int32(0));
      // Create and release lock mPluginLock inside HandleRequest. Letting them through here would
      // lock the same non-recursive mutex twice on this thread.
      if (code != ERequest::kConnect && code != ERequest::kDisconnect && code != ERequest::kCreateInstance &&
          code != ERequest::kReleaseInstance) {
        std::lock_guard<std::mutex> lock(mPluginLock);
        HandleRequest(request);
      }
    }
    // Signalled for every block, even one of unknown kind or a skipped request, so that the
    // library is not left waiting.
    mAudio.TriggerEvent().Signal();
  }
}

// The pointers lead into the channel block itself, so the plug-in reads and writes shared memory
// without a copy. The counts come clamped to 64, which keeps both loops inside the arrays.
void TRemotePluginServer::TImpl::HandleAudioBlock(const TRemoteBlock& block) {
  const int frames = AudioBlockFrames(block);
  const int inputs = AudioBlockInputs(block);
  const int outputs = AudioBlockOutputs(block);
  const float* inputPointers[kMaxBlockChannels] = {};
  float* outputPointers[kMaxBlockChannels] = {};
  for (int c = 0; c < inputs; ++c) {
    inputPointers[c] = AudioInputSlot(block, c);
  }
  for (int c = 0; c < outputs; ++c) {
    outputPointers[c] = AudioOutputSlot(block, c);
  }
  THostTimeInfo transport;
  const bool hasTransport = ReadTransport(block, transport);
  std::lock_guard<std::mutex> lock(mPluginLock);
  // Without a plug-in the output slots keep what they held.
  if (mPlugin) {
    mPlugin->Process(inputPointers, inputs, outputPointers, outputs, frames, hasTransport ? &transport : nullptr);
  }
}

// The lock is held until the library has answered or five seconds have passed, so a second
// notifying thread cannot overwrite a message still being read. The calling thread is blocked for
// that time. Before a connect, messages are dropped.
void TRemotePluginServer::TImpl::SendEvent(const TEventMessage& message) {
  std::lock_guard<std::mutex> lock(mEventLock);
  if (mEvents.View() == nullptr || mEvents.Size() < kEventMessageSize) {
    return;
  }
  std::memcpy(mEvents.View(), message.mBytes, kEventMessageSize);
  mEvents.TriggerEvent().Signal();
  // The library copies the message, then lets the next one come.
  mEvents.WaitEvent().Wait(kRpsEventTimeoutMilliseconds);
}

// Answers the path of the new file, or an empty text on failure. In process 4242 the second file
// is named state-4242-1.tmp. The counter is atomic because requests on both channels can get here.
TString TRemotePluginServer::TImpl::WriteStateFile(const std::vector<uint8_t>& bytes) {
  const std::string path = StateFolder().ToStdString(TString::kEncodingUtf8) + "state-" +
                           std::to_string(::getpid()) + "-" + std::to_string(mStateFileCounter++) + ".tmp";
  // O_EXCL makes an existing file or link of that name an error instead of writing into it; mode
  // 0600 keeps the state readable by this user only.
  const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (descriptor < 0) {
    return TString();
  }
  const size_t written = WriteStateBytes(descriptor, bytes);
  ::close(descriptor);
  // A partly written file is removed, so the library never receives the path of a truncated state.
  if (written != bytes.size()) {
    ::unlink(path.c_str());
    return TString();
  }
  return RpsText(path);
}

// A file that cannot be opened gives an empty vector, just as an empty file does.
std::vector<uint8_t> TRemotePluginServer::TImpl::ReadStateFile(const TString& path) {
  std::ifstream file(path.ToStdString(TString::kEncodingUtf8), std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool TRemotePluginServer::TImpl::HandleRequest(const TRemoteBlock& request) {
  const ERequest code = static_cast<ERequest>(request.Int32(0));
  const int32_t role = request.Int32(4);
  if (code == ERequest::kConnect) {
    // A repeated connect keeps the existing channel and answers the same names.
    if (mEvents.View() == nullptr) {
      mEvents.Create(kRpsEventChannelSize);
    }
    const TProcessPipe::TNames names = mEvents.Names();
    WriteConnectReply(request, TChannelNames{names.mPath, names.mTriggerEventName, names.mWaitEventName});
    return true;
  }
  if (code == ERequest::kDisconnect) {
    return false;
  }
  if (code == ERequest::kCreateInstance) {
    const TCreateRequest create = ReadCreateRequest(request);
    std::unique_ptr<TRemoteServedPlugin> plugin = mFactory ? mFactory(create) : nullptr;
    TCreateReply reply;
    if (plugin) {
      // The sink is set before Create, so the plug-in can already notify while it is opening.
      plugin->SetEventSink([this](const TEventMessage& message) { SendEvent(message); });
      reply.mExists = plugin->Create(create, reply);
    }
    WriteCreateReply(request, reply);
    // The new plug-in was built without the lock, so audio kept running on the old one; only the
    // swap excludes the audio thread. A failed create also drops the previous plug-in.
    std::lock_guard<std::mutex> lock(mPluginLock);
    mPlugin = reply.mExists ? std::move(plugin) : nullptr;
    return true;
  }
  if (code == ERequest::kReleaseInstance) {
    std::lock_guard<std::mutex> lock(mPluginLock);
    mPlugin.reset();
    return true;
  }
  // The pointer stays valid without a lock here: only the main thread replaces the plug-in, and
  // the audio thread calls with mPluginLock held.
  TRemoteServedPlugin* plugin = mPlugin.get();
  if (plugin == nullptr) {
    return true;
  }
  // Arguments start at offset 8. A reply goes to 8 when the request has no argument, and to 12
  // when an index occupies 8, as in the parameter value: index at 8, float at 12.
  switch (code) {
    case ERequest::kSetActive: plugin->SetActive(request.Bool(8)); break;
    case ERequest::kLogInfo: request.SetText(8, plugin->LogInfo()); break;
    case ERequest::kParameterName:
      WriteParameterDescription(request, plugin->ParameterDescription(request.Int32(8)));
      break;
    case ERequest::kParameterValue: request.SetFloat(12, plugin->ParameterValue(request.Int32(8))); break;
    case ERequest::kSetParameterValue: plugin->SetParameterValue(request.Int32(8), request.Float(12), role); break;
    case ERequest::kParameterDisplay: request.SetText(12, plugin->ParameterDisplay(request.Int32(8))); break;
    case ERequest::kCurrentProgram: request.SetInt32(8, plugin->CurrentProgram()); break;
    case ERequest::kSetCurrentProgram: plugin->SetCurrentProgram(request.Int32(8), role); break;
    case ERequest::kProgramName: request.SetText(12, plugin->ProgramName(request.Int32(8))); break;
    case ERequest::kCurrentProgramName: request.SetText(8, plugin->ProgramName(plugin->CurrentProgram())); break;
    case ERequest::kUsesChunks: request.SetBool(8, plugin->UsesChunks()); break;
    case ERequest::kGetStateChunk: {
      const std::vector<uint8_t> bytes = plugin->StateChunk();
      // An empty path stands for both no state and a failed write.
      request.SetText(8, bytes.empty() ? TString() : WriteStateFile(bytes));
      break;
    }
    case ERequest::kSetStateChunk: plugin->SetStateChunk(ReadStateFile(request.Text(8))); break;
    case ERequest::kLatencyInSamples: request.SetInt32(8, plugin->LatencyInSamples()); break;
    case ERequest::kInputBusCount: request.SetInt32(8, plugin->InputBusCount()); break;
    case ERequest::kInputBusChannelCount: request.SetInt32(12, plugin->InputBusChannelCount(request.Int32(8))); break;
    case ERequest::kOutputBusCount: request.SetInt32(8, plugin->OutputBusCount()); break;
    case ERequest::kOutputBusChannelCount:
      request.SetInt32(12, plugin->OutputBusChannelCount(request.Int32(8)));
      break;
    case ERequest::kSetSampleRate: plugin->SetSampleRate(request.Int32(8)); break;
    case ERequest::kReset: plugin->Reset(); break;
    case ERequest::kSendMidiEvents: plugin->SendMidiEvents(ReadMidiBatch(request)); break;
    default: break;  // requests the served plug-in has no use for answer their empty reply
  }
  return true;
}

TRemotePluginServer::TRemotePluginServer(TRemoteServedPluginFactory factory)
    : mImpl(std::make_unique<TImpl>(std::move(factory))) {}

// Defined here because unique_ptr needs the complete TImpl to delete it, and the header only
// declares that class.
TRemotePluginServer::~TRemotePluginServer() = default;

int TRemotePluginServer::Run(const std::vector<std::string>& arguments) { return mImpl->Run(arguments); }

TString TRemotePluginServer::StateFolder() { return TemporaryDirectory().Path(); }
