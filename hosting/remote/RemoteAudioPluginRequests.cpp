// What the remote plug-in answers by asking its server: buses, parameters, programs, presets,
// the editor and the state.

#include "hosting/remote/RemoteAudioPlugin.h"
#include "hosting/remote/RemoteAudioPluginExchange.h"

#include "base/files/FileOperations.h"
#include "base/folders/TemporaryFolders.h"
#include "base/system/Clock.h"
#include "base/threads/ThreadManager.h"
#include "hosting/host/AudioPluginEditorCreators.h"
#include "model/devices/AudioPluginEditor.h"
#include "hosting/remote/RemotePluginProtocol.h"

#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

using namespace RemotePluginProtocol;

namespace {

// These cap the idle requests at about 50 a second with the editor open and 10 with it closed.
constexpr float kRapIdleOpenEditorMilliseconds = 20.0f;
constexpr float kRapIdleClosedEditorMilliseconds = 100.0f;

}  // namespace

// ---- simple requests

int32_t TRemoteAudioPlugin::AskInt(ERequest request, int replyOffset) const {
  // The scope lives until the reply has been read, and its lock keeps other exchanges from
  // overwriting the block meanwhile. A failed exchange gives 0, which the caller cannot tell from
  // a real 0.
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
  // Arguments begin at offset 8, and a reply that comes with arguments follows them:
  // ParameterValue puts its index at 8 and reads the value at 12. They are written without asking
  // Ready() first; a scope that is not ready holds a default-constructed block instead of the
  // channel's.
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

bool TRemoteAudioPlugin::SendFilePath(ERequest request, const TString& path) const {
  SendText(request, path);
  // Tells whether a server is still there after the exchange. The outcome of loading or saving the
  // file is not part of it.
  return HasServer();
}

// Always asks the server; the cache is consulted by the callers. The reply stands at 12 behind an
// argument and at 8 without one. A negative reply and a failed exchange both give 0.
int TRemoteAudioPlugin::CachedOrAskedCount(ERequest request, int argument, bool hasArgument) const {
  TRequestScope scope(this, request);
  if (hasArgument) {
    scope.Request().SetInt32(8, argument);
  }
  return scope.Send() ? std::max(0, scope.Request().Int32(hasArgument ? 12 : 8)) : 0;
}

int TRemoteAudioPlugin::BusCount(const std::vector<int>& channelsPerBus, ERequest request) const {
  // With a valid cache no exchange takes place, so the answer neither waits for the server nor
  // takes a channel lock.
  return mBusCacheValid ? static_cast<int>(channelsPerBus.size()) : CachedOrAskedCount(request, 0, false);
}
int TRemoteAudioPlugin::BusChannelCount(const std::vector<int>& channelsPerBus, ERequest request,
                                        int bus) const {
  if (mBusCacheValid) {
    // An index outside the cached buses gives 0 channels. Without the cache the index goes to the
    // server unchecked.
    return bus >= 0 && bus < static_cast<int>(channelsPerBus.size()) ? channelsPerBus[bus] : 0;
  }
  return CachedOrAskedCount(request, bus, true);
}
void TRemoteAudioPlugin::SendBusActive(ERequest request, int bus, bool active) const {
  TRequestScope scope(this, request);
  scope.Request().SetInt32(8, bus);
  scope.Request().SetBool(12, active);
  scope.Send();
}

int TRemoteAudioPlugin::InputBusCount() const {
  return BusCount(mInputChannelsPerBus, ERequest::kInputBusCount);
}
int TRemoteAudioPlugin::InputBusChannelCount(int bus) const {
  return BusChannelCount(mInputChannelsPerBus, ERequest::kInputBusChannelCount, bus);
}
int TRemoteAudioPlugin::OutputBusCount() const {
  return BusCount(mOutputChannelsPerBus, ERequest::kOutputBusCount);
}
int TRemoteAudioPlugin::OutputBusChannelCount(int bus) const {
  return BusChannelCount(mOutputChannelsPerBus, ERequest::kOutputBusChannelCount, bus);
}
int TRemoteAudioPlugin::InputBusType(int bus) const {
  TRequestScope scope(this, ERequest::kInputBusType);
  scope.Request().SetInt32(8, bus);
  // A failed exchange, or a reply other than the auxiliary type, counts as a main bus.
  return scope.Send() && scope.Request().Int32(12) == kAuxiliaryBus ? kAuxiliaryBus : kMainBus;
}
void TRemoteAudioPlugin::SetInputBusActive(int bus, bool active) {
  SendBusActive(ERequest::kSetInputBusActive, bus, active);
}
void TRemoteAudioPlugin::SetOutputBusActive(int bus, bool active) {
  SendBusActive(ERequest::kSetOutputBusActive, bus, active);
}
TString TRemoteAudioPlugin::OutputBusName(int bus) const {
  TRequestScope scope(this, ERequest::kOutputBusName);
  scope.Request().SetInt32(8, bus);
  return scope.Send() ? scope.Request().Text(12) : TString();
}

// Only the lowest byte of the reply counts: 0x0100 gives false, 0x0101 gives true.
bool TRemoteAudioPlugin::NoSoundInStop() const { return AskInt(ERequest::kNoSoundInStop, 8) & 0xFF; }
void TRemoteAudioPlugin::StartProcess() { Send(ERequest::kStartProcess); }
void TRemoteAudioPlugin::StopProcess() { Send(ERequest::kStopProcess); }
void TRemoteAudioPlugin::SetBypass(bool bypassed) { SendBool(ERequest::kSetBypass, bypassed); }
void TRemoteAudioPlugin::OnAutoSuspendChanged() { SendBool(ERequest::kAutoSuspendChanged, CanAutoSuspend()); }
void TRemoteAudioPlugin::OnMultiProcessorSupportChanged() {
  SendBool(ERequest::kMultiProcessorSupportChanged, SupportsMultiProcessing());
}
// The argument is ignored: the server is told true whatever the caller passes.
void TRemoteAudioPlugin::OnStaticProcessingBufferChanged(bool) {
  mStaticBuffers = true;
  SendBool(ERequest::kStaticProcessingBufferChanged, true);
}
void TRemoteAudioPlugin::SetActive(bool on) { SendBool(ERequest::kSetActive, on); }
void TRemoteAudioPlugin::SetSampleRate(int rate) { SendInt(ERequest::kSetSampleRate, rate); }
// The requested size is ignored as well. The server is told the largest block, and Process never
// sends more than that; a shorter call states its own frame count in the block header.
void TRemoteAudioPlugin::SetBlockSize(int) {
  mStaticBlockSize = kMaxBlockFrames;
  SendInt(ERequest::kSetBlockSize, kMaxBlockFrames);
}

TAudioPluginParameterInfo TRemoteAudioPlugin::ParameterInfo(int index) const {
  // One exchange brings the whole description, not just the name. The inner scope ends before the
  // fields are copied, so the channel lock is not held for that. When the exchange fails, the
  // result is built from a default description.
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
  // This is the default value; the current one comes from ParameterValue.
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
  // The value travels with the request, so a text can be had for a value the parameter does not
  // currently have.
  scope.Request().SetFloat(12, value);
  return scope.Send() ? scope.Request().Text(16) : TString();
}

int TRemoteAudioPlugin::CurrentProgram() const { return AskInt(ERequest::kCurrentProgram, 8); }

void TRemoteAudioPlugin::SetCurrentProgram(int program) {
  // The server must switch first: the values refreshed next are those of the new program.
  SendInt(ERequest::kSetCurrentProgram, program);
  UpdateParameterValues(false, true);
}

TString TRemoteAudioPlugin::CurrentProgramName() const { return AskText(ERequest::kCurrentProgramName, 8); }
void TRemoteAudioPlugin::SetCurrentProgramName(const TString& name) { SendText(ERequest::kSetCurrentProgramName, name); }
void TRemoteAudioPlugin::BeginSetProgram() { Send(ERequest::kBeginSetProgram); }
void TRemoteAudioPlugin::EndSetProgram() { Send(ERequest::kEndSetProgram); }
bool TRemoteAudioPlugin::UsesChunks() const { return AskInt(ERequest::kUsesChunks, 8) & 0xFF; }
// A negative reply and a failed exchange both count as no latency.
int TRemoteAudioPlugin::LatencyInSamples() const { return std::max(0, AskInt(ERequest::kLatencyInSamples, 8)); }
TString TRemoteAudioPlugin::PresetFileFilter() const { return AskText(ERequest::kPresetFileFilter, 8); }
TString TRemoteAudioPlugin::BankFileFilter() const { return AskText(ERequest::kBankFileFilter, 8); }
TString TRemoteAudioPlugin::PresetFolder() const { return AskText(ERequest::kPresetFolder, 8); }
bool TRemoteAudioPlugin::LoadPreset(const TString& path) { return SendFilePath(ERequest::kLoadPreset, path); }
bool TRemoteAudioPlugin::SavePreset(const TString& path) { return SendFilePath(ERequest::kSavePreset, path); }
bool TRemoteAudioPlugin::LoadBank(const TString& path) { return SendFilePath(ERequest::kLoadBank, path); }
bool TRemoteAudioPlugin::SaveBank(const TString& path) { return SendFilePath(ERequest::kSaveBank, path); }
TString TRemoteAudioPlugin::LogInfo() const { return AskText(ERequest::kLogInfo, 8); }
void TRemoteAudioPlugin::SendEditorKeyboardAccess(bool value) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  SendBool(ERequest::kEditorKeyboardAccess, value);
}

TAudioPluginEditor* TRemoteAudioPlugin::Editor() const {
  // Created on the first call that finds an installed creator; until then null is returned and the
  // next call tries again. The plug-in keeps ownership, so callers must not delete the result.
  if (!mEditor && mCreated.mHasEditor) {
    if (const TRemoteEditorCreator creator = InstalledRemoteEditorCreator()) {
      mEditor.reset(creator(*const_cast<TRemoteAudioPlugin*>(this)));
    }
  }
  return mEditor.get();
}

void TRemoteAudioPlugin::SendOpenEditor(int x, int y, uint32_t parentWindow) {
  // The editor exchanges belong to the GUI role, which puts them on the main channel and lets
  // CheckServer run the GUI pump while they wait.
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TRequestScope scope(this, ERequest::kOpenEditor);
  scope.Request().SetInt32(8, x);
  scope.Request().SetInt32(12, y);
  // The cast keeps the bit pattern of the window number; HandleServerEvent casts the other way
  // when the editor reports its window.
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
    // A failed exchange looks the same as an editor at the origin.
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
  // The name begins at 16 and the colour flag stands at 2064, which leaves the text 2048 bytes.
  // The flag takes one byte, followed by red, green and blue, sent as 0 when there is no colour.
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
  // With the editor open and the last request at 1000 ms, a call at 1015 returns and one at 1020
  // goes on. The time is noted even without a server.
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
  // The server writes its state to a file and replies with the path. Every failure on the way
  // returns an empty chunk, and the buffer is cleared first so that no earlier state can be
  // returned instead.
  mStateBuffer.clear();
  TString path;
  {
    // The scope ends before the file is read, so other exchanges on the channel do not wait for
    // the disk.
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
    // A refused file is also left undeleted, since the path may name something that is not the
    // server's.
    RapLog(u"Refused a state file outside the server's folder: %s", path);
    return mStateBuffer;
  }
  const std::string native = path.ToStdString(TString::kEncodingUtf8);
  std::ifstream file(native, std::ios::binary);
  if (!file) {
    RapLog(u"Failed to read temp plugin chunk data: %s", TString(u"Failed to open the file for reading"));
  } else {
    mStateBuffer.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    // Reading ends the same way at the end of the file and on an error; bad() tells them apart.
    // The bytes read so far are thrown away, so a cut-off state is not returned as a whole one.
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
  // O_EXCL makes the open fail if the path already exists, rather than write into another file or
  // through a link. Mode 0600 keeps other users from reading the state, and O_CLOEXEC keeps the
  // descriptor out of programs started meanwhile.
  const int descriptor = ::open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  bool written = false;
  if (descriptor < 0) {
    RapLog(u"Failed to write temp plugin chunk data: %s", TString(u"Failed to open the file for writing"));
  } else {
    const size_t done = WriteStateBytes(descriptor, chunk);
    // close() stands first so that it runs even after a short write, and its result counts because
    // some write errors only show there. With 1000 of 4096 bytes written the chunk is not sent; an
    // empty chunk counts as written.
    written = ::close(descriptor) == 0 && done == chunk.size();
    if (!written) {
      RapLog(u"Failed to write temp plugin chunk data: %s",
             ExpandProductPlaceholders(
                 TString(u"File I/O error: Please make sure that there is enough space available on the device!")));
    }
  }
  if (written && HasServer()) {
    // SendText waits for the reply, so the file must stay in place until it returns and is removed
    // only afterwards. The removal also runs when nothing was sent.
    SendText(ERequest::kSetStateChunk, path);
  }
  ::unlink(native.c_str());
}
