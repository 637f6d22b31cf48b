#pragma once

// The wire format between the library and its plug-in server program: the command line, the
// requests on the main and audio channels with their replies, the audio block, the MIDI batch
// and the server's 24-byte event messages. Both ends use this one codec, so a layout lives in
// one place.
//
// Every number is little-endian (this is an x86-64-only format); values are read and written
// through memcpy, because the transport record puts doubles at offsets that are not 8-aligned.
// A text field is 2048 bytes of UTF-16 code units, NUL-terminated, holding at most 1022 units.
//
// The other end is another program: everything read from a block is outside input. Every
// access goes through TRemoteBlock, which checks the offset and size against the block it
// views; a read outside answers the empty value, a write outside does nothing.

#include "base/text/String.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct THostTimeInfo;
struct TMidiEvent;

namespace RemotePluginProtocol {

inline constexpr int64_t kMainChannelSize = 135192;
inline constexpr int64_t kAudioChannelSize = 135208;
// Audio-channel requests start here (after the block kind).
inline constexpr int kAudioRequestOffset = 16;
inline constexpr int kTextFieldBytes = 2048;
inline constexpr int kTextMaxUnits = 1022;
inline constexpr int kEventMessageSize = 24;
inline constexpr int kMaxBlockFrames = 256;
inline constexpr int kMaxBlockChannels = 64;
inline constexpr int kMidiBatchCapacity = 256;
inline constexpr int kMidiSlotSize = 28;
inline constexpr int kMidiCountOffset = 7176;
// The audio-channel block kinds.
inline constexpr int32_t kBlockKindRequest = 0;
inline constexpr int32_t kBlockKindAudio = 1;

enum class ERequest : int32_t {
  kConnect = 5,
  kDisconnect = 6,
  kCreateInstance = 17,
  kReleaseInstance = 19,
  kSetActive = 22,
  kIdle = 32,
  kLogInfo = 33,
  kParameterName = 39,
  kParameterValue = 42,
  kSetParameterValue = 45,
  kCanConvertParameterValues = 48,
  kParameterDisplay = 50,
  kSetParameterFromString = 53,
  kParameterDisplayForValue = 57,
  kParameterValueFromString = 61,
  kCurrentProgram = 66,
  kSetCurrentProgram = 68,
  kCanRenamePrograms = 70,
  kProgramName = 73,
  kCurrentProgramName = 74,
  kSetCurrentProgramName = 77,
  kPresetFolder = 79,
  kDefaultPresetFolder = 80,
  kBankFileFilter = 82,
  kLoadBank = 84,
  kSaveBank = 86,
  kPresetFileFilter = 88,
  kLoadPreset = 90,
  kSavePreset = 92,
  kBeginSetProgram = 94,
  kEndSetProgram = 95,
  kUsesChunks = 97,
  kGetStateChunk = 98,
  kSetStateChunk = 100,
  kChannelContextChanged = 106,
  kForceStereoBusesChanged = 109,
  kStaticProcessingBufferChanged = 111,
  kStaticBlockSizeChanged = 113,
  kMultiProcessorSupportChanged = 115,
  kAutoSuspendChanged = 117,
  kOpenEditor = 124,
  kCloseEditor = 125,
  kEditorKeyboardAccess = 129,
  kEditorPosition = 131,
  kMoveEditor = 133,
  kNoSoundInStop = 138,
  kLatencyInSamples = 139,
  kInputBusCount = 141,
  kInputBusType = 143,
  kInputBusName = 145,
  kInputBusChannelCount = 147,
  kSetInputBusActive = 150,
  kOutputBusCount = 152,
  kOutputBusName = 154,
  kOutputBusChannelCount = 156,
  kSetOutputBusActive = 159,
  kSetSampleRate = 162,
  kSetBlockSize = 164,
  kSetBypass = 167,
  kStartProcess = 168,
  kStopProcess = 169,
  kReset = 171,
  kSendMidiEvents = 177,
};

enum class EServerEvent : int32_t {
  kParameterChanged = 5,
  kParameterCountChanged = 7,
  kParameterValuesChanged = 9,
  kCurrentProgramChanged = 10,
  kLatencyChanged = 11,
  kBusSetupChanged = 12,
  kMidiOutput = 16,
  kWakeUp = 18,
  kEditorOpened = 20,
  kEditorClosed = 22,
  kEditorKeyboardAccessChanged = 24,
  kGestureBegin = 26,
  kGestureEnd = 28,
};

// A bounds-checked view of a channel block (or of a request inside it, at a base offset).
class TRemoteBlock {
public:
  TRemoteBlock() = default;
  TRemoteBlock(void* data, int64_t size) : mData(static_cast<uint8_t*>(data)), mSize(size < 0 ? 0 : size) {}

  // The view from `offset` on (empty when outside).
  TRemoteBlock At(int64_t offset) const;
  bool Fits(int64_t offset, int64_t size) const { return offset >= 0 && size >= 0 && offset <= mSize - size; }
  int64_t Size() const { return mSize; }
  uint8_t* Data() const { return mData; }

  int32_t Int32(int64_t offset) const;
  uint16_t UInt16(int64_t offset) const;
  float Float(int64_t offset) const;
  double Double(int64_t offset) const;
  bool Bool(int64_t offset) const { return Byte(offset) != 0; }
  uint8_t Byte(int64_t offset) const;
  // Up to the first NUL of the 2048-byte field (or of what of it lies in the block).
  TString Text(int64_t offset) const;

  void SetInt32(int64_t offset, int32_t value) const;
  void SetUInt16(int64_t offset, uint16_t value) const;
  void SetFloat(int64_t offset, float value) const;
  void SetDouble(int64_t offset, double value) const;
  void SetBool(int64_t offset, bool value) const { SetByte(offset, value ? 1 : 0); }
  void SetByte(int64_t offset, uint8_t value) const;
  // The first 1022 units (one less when that would split a surrogate pair), then NUL; the
  // rest of the field is zeroed.
  void SetText(int64_t offset, const TString& text) const;
  void Zero(int64_t offset, int64_t size) const;

private:
  bool Read(int64_t offset, void* out, int64_t size) const;
  void Write(int64_t offset, const void* in, int64_t size) const;
  // The value of the type at the offset; zero when it does not fit.
  template <class T>
  T Value(int64_t offset) const;

  uint8_t* mData = nullptr;
  int64_t mSize = 0;
};

// The request of a channel block: main channel at 0; audio channel at 16 after kind 0.
TRemoteBlock MainRequest(void* block, int64_t size);
TRemoteBlock AudioRequest(void* block, int64_t size);
// Writes code and role (offsets 0 and 4) and zeroes the argument area the request uses.
void BeginRequest(const TRemoteBlock& request, ERequest code, int32_t role);

// ---- create instance (17)
struct TCreateRequest {
  int32_t mPluginType = 1;
  TString mPath;
  TString mSubIdentifier;
  bool mForUse = true;
  int32_t mSampleRate = 44100;
  int32_t mBlockSize = 256;
  bool mDpiAware = false;
  bool mAutoSuspend = false;
  bool mMultiProcessors = false;
};
void WriteCreateRequest(const TRemoteBlock& request, const TCreateRequest& create);
TCreateRequest ReadCreateRequest(const TRemoteBlock& request);

struct TCreateReply {
  bool mExists = false;
  TString mName;
  TString mDisplayName;
  TString mProductName;
  TString mContainedPluginsPath;
  bool mIsSynth = false;
  bool mPassesThroughWhenInactive = false;
  bool mDpiAware = false;
  bool mSendsMidi = false;
  bool mReceivesMidi = false;
  int32_t mParameterCount = 0;
  int32_t mProgramCount = 0;
  bool mForceStereoBuses = false;
  bool mAutoSuspend = false;
  bool mMultiProcessors = false;
  bool mSupportsPresetFiles = false;
  bool mHasEditor = false;
};
void WriteCreateReply(const TRemoteBlock& request, const TCreateReply& reply);
// Counts below 0 are taken as 0.
TCreateReply ReadCreateReply(const TRemoteBlock& request);

// ---- parameter description (39)
struct TParameterDescription {
  TString mName = u"Parameter";
  TString mUnitLabel;
  float mDefaultValue = 0.0f;
  bool mToggle = false;
  bool mStepped = false;
  bool mList = false;
  TStringDeque mValueNames;
  // The count written as N; -1 writes the number of names (a plug-in may announce more
  // names than it gives).
  int mAnnouncedValueNames = -1;
  bool mAutomatable = true;
};
void WriteParameterDescription(const TRemoteBlock& request, const TParameterDescription& description);
// Empty names are skipped; when fewer than the announced count were found, "???" fills up.
// The list is read only inside the block and at most 65535 units far.
TParameterDescription ReadParameterDescription(const TRemoteBlock& request);

// ---- connect reply (5): the event channel's names
struct TChannelNames {
  TString mPath;
  TString mTriggerEventName;
  TString mWaitEventName;
};
void WriteConnectReply(const TRemoteBlock& request, const TChannelNames& names);
TChannelNames ReadConnectReply(const TRemoteBlock& request);

// ---- audio block (audio channel, kind 1), at the start of the channel block
inline constexpr int kAudioTransportOffset = 16;
inline constexpr int kAudioFramesOffset = 116;
inline constexpr int kAudioInputCountOffset = 120;
inline constexpr int kAudioOutputCountOffset = 124;
inline constexpr int kAudioInputsOffset = 128;
inline constexpr int kAudioOutputsOffset = 65664;
inline constexpr int kAudioChannelStride = 1024;

// Kind 1, the transport (all 100 bytes; flags 0 and zeros without a record), the counts
// clamped to 256 frames and 64 channels each.
void WriteAudioBlockHeader(const TRemoteBlock& block, const THostTimeInfo* timeInfo, int frames, int inputs,
                           int outputs);
// The transport fields into a record; false when the flags are 0 (no transport).
bool ReadTransport(const TRemoteBlock& block, THostTimeInfo& timeInfo);
// The counts of a block, clamped to what the slots hold (negative gives 0).
int AudioBlockFrames(const TRemoteBlock& block);
int AudioBlockInputs(const TRemoteBlock& block);
int AudioBlockOutputs(const TRemoteBlock& block);
// A channel's 256 samples (c below 64); null when the block is too small.
float* AudioInputSlot(const TRemoteBlock& block, int channel);
float* AudioOutputSlot(const TRemoteBlock& block, int channel);

// ---- MIDI batch (177)
// Writes up to 256 of the events (in their order) as one batch and answers how many.
int WriteMidiBatch(const TRemoteBlock& request, const TMidiEvent* events, int count);
// The batch's events; a count outside 1..256 gives none.
std::vector<TMidiEvent> ReadMidiBatch(const TRemoteBlock& request);

// ---- event messages
struct TEventMessage {
  uint8_t mBytes[kEventMessageSize] = {};

  int32_t Code() const;
  int32_t Role() const;
  TRemoteBlock Arguments() { return TRemoteBlock(mBytes, kEventMessageSize); }
  TRemoteBlock View() const { return TRemoteBlock(const_cast<uint8_t*>(mBytes), kEventMessageSize); }
};
TEventMessage MakeEventMessage(EServerEvent code, int32_t role);

// ---- the command line
// The nine arguments after the program: the library's process id, the main channel's three
// names, the audio channel's three names, "--dpiawareness" and "1" or "0". Each is one element
// of the argument vector (the child gets them as they are; no shell parses them).
TStringDeque ServerArguments(uint32_t processId, const TChannelNames& main, const TChannelNames& audio,
                             bool highDpi);

// ---- state files
// True when `path` names a plain file (no link) whose folder, resolved, is `folder` resolved.
// The library deletes the state files the server names only when this holds.
bool IsFileDirectlyInsideFolder(const TString& path, const TString& folder);
// Writes `bytes` to the open file until all are written or a write fails; answers how many
// were written.
size_t WriteStateBytes(int descriptor, const std::vector<uint8_t>& bytes);

}  // namespace RemotePluginProtocol
