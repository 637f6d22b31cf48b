/*
 * Lays out, field by field, the messages that host and server process exchange through shared
 * blocks. BeginRequest clears the front of a block and sets code and role; write and read
 * functions in matching pairs then handle arguments or reply in that same block, so both must
 * agree on each offset. Fields go through TRemoteBlock, where reads outside the range give zeros
 * or empty text and writes outside are dropped. Separate helpers build the server's command line,
 * write state bytes and check where a file lies.
 */
#include "hosting/remote/RemotePluginProtocol.h"

#include "model/devices/AudioPlugin.h"
#include "player/HostTimeInfo.h"

#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace RemotePluginProtocol {

namespace {

// Create-instance reply offsets.
constexpr int kRppCreateExists = 4124;
// The text fields lie 2048 bytes apart: 4126 + 2048 = 6174, and so on up to the flags at 12318.
// Both processes must be built with the same offsets.
constexpr int kRppCreateName = 4126;
constexpr int kRppCreateDisplayName = 6174;
constexpr int kRppCreateProductName = 8222;
constexpr int kRppCreateContainedPath = 10270;
constexpr int kRppCreateFlags = 12318;
constexpr int kRppCreateParameterCount = 12324;
constexpr int kRppCreateProgramCount = 12328;
constexpr int kRppCreateLateFlags = 12332;

// Parameter description offsets.
constexpr int kRppParamName = 12;
constexpr int kRppParamLabel = 2060;
constexpr int kRppParamDefault = 4108;
constexpr int kRppParamToggle = 4112;
constexpr int kRppParamStepped = 4113;
constexpr int kRppParamList = 4114;
constexpr int kRppParamNameCount = 4116;
constexpr int kRppParamNames = 4118;
// Size of the value-name area in UTF-16 units. Starting at 4118 it takes 131070 bytes and ends at
// 135188, just where the automatable flag lies; changing one number means changing the other.
constexpr int kRppParamMaxNameUnits = 65535;
constexpr int kRppParamAutomatable = 135188;

constexpr const char16_t* kRppMissingValueName = u"???";

std::string RppNative(const TString& path) { return path.ToStdString(TString::kEncodingUtf8); }

bool RppResolve(const std::string& path, std::string& resolved) {
  char buffer[PATH_MAX];
  if (::realpath(path.c_str(), buffer) == nullptr) {
    return false;
  }
  resolved = buffer;
  return true;
}

}  // namespace

// ---- TRemoteBlock

TRemoteBlock TRemoteBlock::At(int64_t offset) const {
  // An offset outside yields an empty view, on which reads give zeros and writes do nothing, so
  // callers needn't test the result.
  if (!Fits(offset, 0)) {
    return TRemoteBlock();
  }
  return TRemoteBlock(mData + offset, mSize - offset);
}

// The output is filled either way: a range that doesn't fit entirely gives zeros, not the part
// that would fit. Value relies on this, since it ignores the result.
bool TRemoteBlock::Read(int64_t offset, void* out, int64_t size) const {
  if (mData == nullptr || !Fits(offset, size)) {
    std::memset(out, 0, static_cast<size_t>(size));
    return false;
  }
  std::memcpy(out, mData + offset, static_cast<size_t>(size));
  return true;
}

void TRemoteBlock::Write(int64_t offset, const void* in, int64_t size) const {
  if (mData != nullptr && Fits(offset, size)) {
    std::memcpy(mData + offset, in, static_cast<size_t>(size));
  }
}

// Copies through a local because fields aren't always aligned for their type; the double at offset
// 28 of the audio block, for one, isn't on a multiple of 8.
template <class T>
T TRemoteBlock::Value(int64_t offset) const {
  T value;
  Read(offset, &value, sizeof value);
  return value;
}

int32_t TRemoteBlock::Int32(int64_t offset) const { return Value<int32_t>(offset); }
uint16_t TRemoteBlock::UInt16(int64_t offset) const { return Value<uint16_t>(offset); }
float TRemoteBlock::Float(int64_t offset) const { return Value<float>(offset); }
double TRemoteBlock::Double(int64_t offset) const { return Value<double>(offset); }
uint8_t TRemoteBlock::Byte(int64_t offset) const { return Value<uint8_t>(offset); }

// Reads up to the first NUL, the end of the field or the end of the block, whichever comes first,
// so a missing terminator can't carry it further. With 7 bytes left in the block it reads at most
// 3 units.
TString TRemoteBlock::Text(int64_t offset) const {
  if (mData == nullptr || !Fits(offset, 0)) {
    return TString();
  }
  const int64_t available = std::min<int64_t>(kTextFieldBytes, mSize - offset) / 2;
  std::u16string units;
  for (int64_t i = 0; i < available; ++i) {
    char16_t unit;
    std::memcpy(&unit, mData + offset + 2 * i, 2);
    if (unit == 0) {
      break;
    }
    units.push_back(unit);
  }
  return TString(units.data(), static_cast<int>(units.size()));
}

void TRemoteBlock::SetInt32(int64_t offset, int32_t value) const { Write(offset, &value, sizeof value); }
void TRemoteBlock::SetUInt16(int64_t offset, uint16_t value) const { Write(offset, &value, sizeof value); }
void TRemoteBlock::SetFloat(int64_t offset, float value) const { Write(offset, &value, sizeof value); }
void TRemoteBlock::SetDouble(int64_t offset, double value) const { Write(offset, &value, sizeof value); }
void TRemoteBlock::SetByte(int64_t offset, uint8_t value) const { Write(offset, &value, sizeof value); }

void TRemoteBlock::SetText(int64_t offset, const TString& text) const {
  if (mData == nullptr || !Fits(offset, kTextFieldBytes)) {
    return;
  }
  int count = std::min(text.Length(), kTextMaxUnits);
  // Never leave half of a surrogate pair at the end.
  if (count > 0 && count < text.Length() && text[count - 1] >= 0xD800 && text[count - 1] <= 0xDBFF) {
    --count;
  }
  // Clears what an earlier, longer text left behind. The zeros also end a shorter text, since the
  // copy below brings no terminator.
  std::memset(mData + offset, 0, kTextFieldBytes);
  std::memcpy(mData + offset, text.Chars(), static_cast<size_t>(count) * 2);
}

// All or nothing: a range that runs past the end clears no byte, so callers cut the size
// themselves where a block may be smaller.
void TRemoteBlock::Zero(int64_t offset, int64_t size) const {
  if (mData != nullptr && Fits(offset, size)) {
    std::memset(mData + offset, 0, static_cast<size_t>(size));
  }
}

TRemoteBlock MainRequest(void* block, int64_t size) { return TRemoteBlock(block, size); }

TRemoteBlock AudioRequest(void* block, int64_t size) {
  return TRemoteBlock(block, size).At(kAudioRequestOffset);
}

// Has to run before the arguments are written, as it would wipe them. Clearing keeps values of the
// previous request from being read as arguments of this one. The size is limited to the block
// because Zero does nothing when the range is too long. Code and role take bytes 0 to 7, so
// arguments start at 8.
void BeginRequest(const TRemoteBlock& request, ERequest code, int32_t role) {
  // The largest arguments (a MIDI batch, texts) lie in the first 8 KB; a reply area beyond is
  // written whole by the server.
  request.Zero(0, std::min<int64_t>(request.Size(), kMidiCountOffset + 4));
  request.SetInt32(0, static_cast<int32_t>(code));
  request.SetInt32(4, role);
}

// ---- create instance

void WriteCreateRequest(const TRemoteBlock& request, const TCreateRequest& create) {
  // The arguments end at byte 4122 and the reply begins at 4124, so writing the reply leaves them
  // intact. Each text has 2048 bytes: 12 + 2048 = 2060, then 4108.
  request.SetInt32(8, create.mPluginType);
  request.SetText(12, create.mPath);
  request.SetText(2060, create.mSubIdentifier);
  request.SetInt32(4108, create.mForUse ? 1 : 0);
  request.SetInt32(4112, create.mSampleRate);
  request.SetInt32(4116, create.mBlockSize);
  request.SetBool(4120, create.mDpiAware);
  request.SetBool(4121, create.mAutoSuspend);
  request.SetBool(4122, create.mMultiProcessors);
}

TCreateRequest ReadCreateRequest(const TRemoteBlock& request) {
  TCreateRequest create;
  create.mPluginType = request.Int32(8);
  create.mPath = request.Text(12);
  create.mSubIdentifier = request.Text(2060);
  create.mForUse = request.Int32(4108) != 0;
  create.mSampleRate = request.Int32(4112);
  create.mBlockSize = request.Int32(4116);
  create.mDpiAware = request.Bool(4120);
  create.mAutoSuspend = request.Bool(4121);
  create.mMultiProcessors = request.Bool(4122);
  return create;
}

void WriteCreateReply(const TRemoteBlock& request, const TCreateReply& reply) {
  // BeginRequest clears only the front part of the block, so old bytes could otherwise stay in the
  // gaps between fields. The length is 12332 + 5 - 4124 = 8213 bytes, from the exists flag through
  // the last late flag.
  request.Zero(kRppCreateExists, kRppCreateLateFlags + 5 - kRppCreateExists);
  request.SetBool(kRppCreateExists, reply.mExists);
  request.SetText(kRppCreateName, reply.mName);
  request.SetText(kRppCreateDisplayName, reply.mDisplayName);
  request.SetText(kRppCreateProductName, reply.mProductName);
  request.SetText(kRppCreateContainedPath, reply.mContainedPluginsPath);
  request.SetBool(kRppCreateFlags + 0, reply.mIsSynth);
  request.SetBool(kRppCreateFlags + 1, reply.mPassesThroughWhenInactive);
  request.SetBool(kRppCreateFlags + 2, reply.mDpiAware);
  request.SetBool(kRppCreateFlags + 3, reply.mSendsMidi);
  request.SetBool(kRppCreateFlags + 4, reply.mReceivesMidi);
  request.SetInt32(kRppCreateParameterCount, reply.mParameterCount);
  request.SetInt32(kRppCreateProgramCount, reply.mProgramCount);
  request.SetBool(kRppCreateLateFlags + 0, reply.mForceStereoBuses);
  request.SetBool(kRppCreateLateFlags + 1, reply.mAutoSuspend);
  request.SetBool(kRppCreateLateFlags + 2, reply.mMultiProcessors);
  request.SetBool(kRppCreateLateFlags + 3, reply.mSupportsPresetFiles);
  request.SetBool(kRppCreateLateFlags + 4, reply.mHasEditor);
}

TCreateReply ReadCreateReply(const TRemoteBlock& request) {
  TCreateReply reply;
  reply.mExists = request.Bool(kRppCreateExists);
  reply.mName = request.Text(kRppCreateName);
  reply.mDisplayName = request.Text(kRppCreateDisplayName);
  reply.mProductName = request.Text(kRppCreateProductName);
  reply.mContainedPluginsPath = request.Text(kRppCreateContainedPath);
  reply.mIsSynth = request.Bool(kRppCreateFlags + 0);
  reply.mPassesThroughWhenInactive = request.Bool(kRppCreateFlags + 1);
  reply.mDpiAware = request.Bool(kRppCreateFlags + 2);
  reply.mSendsMidi = request.Bool(kRppCreateFlags + 3);
  reply.mReceivesMidi = request.Bool(kRppCreateFlags + 4);
  // A negative count is read as 0. The upper limit isn't applied here; Instantiate refuses a
  // plug-in with too many parameters.
  reply.mParameterCount = std::max(0, request.Int32(kRppCreateParameterCount));
  reply.mProgramCount = std::max(0, request.Int32(kRppCreateProgramCount));
  reply.mForceStereoBuses = request.Bool(kRppCreateLateFlags + 0);
  reply.mAutoSuspend = request.Bool(kRppCreateLateFlags + 1);
  reply.mMultiProcessors = request.Bool(kRppCreateLateFlags + 2);
  reply.mSupportsPresetFiles = request.Bool(kRppCreateLateFlags + 3);
  reply.mHasEditor = request.Bool(kRppCreateLateFlags + 4);
  return reply;
}

// ---- parameter description

void WriteParameterDescription(const TRemoteBlock& request, const TParameterDescription& description) {
  request.SetText(kRppParamName, description.mName);
  request.SetText(kRppParamLabel, description.mUnitLabel);
  request.SetFloat(kRppParamDefault, description.mDefaultValue);
  request.SetBool(kRppParamToggle, description.mToggle);
  request.SetBool(kRppParamStepped, description.mStepped);
  request.SetBool(kRppParamList, description.mList);
  const size_t announced = description.mAnnouncedValueNames >= 0
                               ? static_cast<size_t>(description.mAnnouncedValueNames)
                               : description.mValueNames.size();
  // Capped before the cast, which would turn 65536 into 0.
  request.SetUInt16(kRppParamNameCount, static_cast<uint16_t>(std::min<size_t>(announced, 65535)));
  int64_t offset = kRppParamNames;
  const int64_t end = kRppParamNames + 2 * int64_t{kRppParamMaxNameUnits};
  for (const TString& name : description.mValueNames) {
    const int64_t bytes = 2 * (int64_t{name.Length()} + 1);
    // The extra 2 keep room for the NUL that ends the list. The first name that doesn't fit stops
    // the loop, so later ones can't move into its place.
    if (offset + bytes + 2 > end) {
      break;
    }
    request.Zero(offset, bytes);
    if (request.Fits(offset, bytes)) {
      std::memcpy(request.Data() + offset, name.Chars(), static_cast<size_t>(bytes) - 2);
    }
    offset += bytes;
  }
  request.Zero(offset, 2);
  request.SetBool(kRppParamAutomatable, description.mAutomatable);
}

TParameterDescription ReadParameterDescription(const TRemoteBlock& request) {
  TParameterDescription description;
  description.mName = request.Text(kRppParamName);
  description.mUnitLabel = request.Text(kRppParamLabel);
  description.mDefaultValue = request.Float(kRppParamDefault);
  description.mToggle = request.Bool(kRppParamToggle);
  description.mStepped = request.Bool(kRppParamStepped);
  description.mList = request.Bool(kRppParamList);
  const int wanted = request.UInt16(kRppParamNameCount);
  std::u16string current;
  bool previousWasEnd = false;
  // Rebuilds the names unit by unit. Take "On", NUL, "Off", NUL, NUL with 3 names wanted: the
  // first NUL stores "On", the next one "Off", and the last follows a NUL directly and ends the
  // list, leaving one name to fill in below. The loop also ends at the wanted count and at the end
  // of the area or block.
  for (int unitIndex = 0; unitIndex < kRppParamMaxNameUnits; ++unitIndex) {
    const int64_t offset = kRppParamNames + 2 * int64_t{unitIndex};
    if (!request.Fits(offset, 2) || static_cast<int>(description.mValueNames.size()) >= wanted) {
      break;
    }
    const char16_t unit = request.UInt16(offset);
    if (unit == 0) {
      if (previousWasEnd) {
        break;  // the second NUL ends the list
      }
      if (!current.empty()) {
        description.mValueNames.push_back(TString(current.data(), static_cast<int>(current.size())));
        current.clear();
      }
      previousWasEnd = true;
    } else {
      current.push_back(unit);
      previousWasEnd = false;
    }
  }
  // Brings the list to exactly the announced length. A name cut off before its NUL was not stored
  // and is replaced too.
  while (static_cast<int>(description.mValueNames.size()) < wanted) {
    description.mValueNames.push_back(TString(kRppMissingValueName));
  }
  description.mAutomatable = request.Bool(kRppParamAutomatable);
  return description;
}

// ---- connect

void WriteConnectReply(const TRemoteBlock& request, const TChannelNames& names) {
  request.SetText(8, names.mPath);
  request.SetText(2056, names.mTriggerEventName);
  request.SetText(4104, names.mWaitEventName);
}

TChannelNames ReadConnectReply(const TRemoteBlock& request) {
  return TChannelNames{request.Text(8), request.Text(2056), request.Text(4104)};
}

// ---- audio block

void WriteAudioBlockHeader(const TRemoteBlock& block, const THostTimeInfo* timeInfo, int frames, int inputs,
                           int outputs) {
  block.SetInt32(0, kBlockKindAudio);
  // Clears old transport values first. Without time info the flags at 16 thus stay 0, which
  // ReadTransport reports as no transport.
  block.Zero(4, kAudioInputsOffset - 4);
  if (timeInfo != nullptr) {
    const THostTimeInfo& t = *timeInfo;
    block.SetInt32(16, static_cast<int32_t>(t.mFlags.Load()));
    block.SetInt32(20, t.mSampleRate.Load());
    block.SetInt32(24, t.mBlockSize.Load());
    block.SetDouble(28, t.mSystemTime.Load());
    block.SetDouble(36, t.mBeatPosition.Load());
    block.SetDouble(44, t.mSamplePosition.Load());
    block.SetBool(52, t.mPlaying.Load());
    block.SetBool(53, t.mRelocated.Load());
    block.SetInt32(56, t.mProcessMode.Load());
    block.SetFloat(60, t.mTempo.Load());
    block.SetInt32(64, t.mLinesPerBeat.Load());
    block.SetInt32(68, t.mTicksPerLine.Load());
    block.SetDouble(72, t.mSamplesPerLine.Load());
    block.SetInt32(80, t.mSignatureNumerator.Load());
    block.SetInt32(84, t.mSignatureDenominator.Load());
    block.SetDouble(88, t.mBarStart.Load());
    block.SetBool(96, t.mCycleActive.Load());
    block.SetDouble(100, t.mCycleStart.Load());
    block.SetDouble(108, t.mCycleEnd.Load());
  }
  block.SetInt32(kAudioFramesOffset, std::clamp(frames, 0, kMaxBlockFrames));
  block.SetInt32(kAudioInputCountOffset, std::clamp(inputs, 0, kMaxBlockChannels));
  block.SetInt32(kAudioOutputCountOffset, std::clamp(outputs, 0, kMaxBlockChannels));
}

bool ReadTransport(const TRemoteBlock& block, THostTimeInfo& t) {
  const uint32_t flags = static_cast<uint32_t>(block.Int32(16));
  // Stored even when 0; the other fields of t then keep their former values and the result is
  // false.
  t.mFlags.Store(flags);
  if (flags == 0) {
    return false;
  }
  t.mSampleRate.Store(block.Int32(20));
  t.mBlockSize.Store(block.Int32(24));
  t.mSystemTime.Store(block.Double(28));
  t.mBeatPosition.Store(block.Double(36));
  t.mSamplePosition.Store(block.Double(44));
  t.mPlaying.Store(block.Bool(52));
  t.mRelocated.Store(block.Bool(53));
  t.mProcessMode.Store(block.Int32(56));
  t.mTempo.Store(block.Float(60));
  t.mLinesPerBeat.Store(block.Int32(64));
  t.mTicksPerLine.Store(block.Int32(68));
  t.mSamplesPerLine.Store(block.Double(72));
  t.mSignatureNumerator.Store(block.Int32(80));
  t.mSignatureDenominator.Store(block.Int32(84));
  t.mBarStart.Store(block.Double(88));
  t.mCycleActive.Store(block.Bool(96));
  t.mCycleStart.Store(block.Double(100));
  t.mCycleEnd.Store(block.Double(108));
  return true;
}

// Limited on reading as well as on writing, since the value lies in memory another process can
// write: -5 gives 0, and a huge one kMaxBlockFrames.
int AudioBlockFrames(const TRemoteBlock& block) {
  return std::clamp(block.Int32(kAudioFramesOffset), 0, kMaxBlockFrames);
}
int AudioBlockInputs(const TRemoteBlock& block) {
  return std::clamp(block.Int32(kAudioInputCountOffset), 0, kMaxBlockChannels);
}
int AudioBlockOutputs(const TRemoteBlock& block) {
  return std::clamp(block.Int32(kAudioOutputCountOffset), 0, kMaxBlockChannels);
}

// Points into the shared block itself, so samples are used in place and the pointer lasts only as
// long as the block's memory. Slots have a fixed size, whatever the frame count. A channel out of
// range, or a slot that doesn't fit completely, gives null, which callers must test for.
float* AudioInputSlot(const TRemoteBlock& block, int channel) {
  const int64_t offset = kAudioInputsOffset + int64_t{kAudioChannelStride} * channel;
  if (channel < 0 || channel >= kMaxBlockChannels || !block.Fits(offset, kAudioChannelStride)) {
    return nullptr;
  }
  return reinterpret_cast<float*>(block.Data() + offset);
}

float* AudioOutputSlot(const TRemoteBlock& block, int channel) {
  const int64_t offset = kAudioOutputsOffset + int64_t{kAudioChannelStride} * channel;
  if (channel < 0 || channel >= kMaxBlockChannels || !block.Fits(offset, kAudioChannelStride)) {
    return nullptr;
  }
  return reinterpret_cast<float*>(block.Data() + offset);
}

// ---- MIDI

int WriteMidiBatch(const TRemoteBlock& request, const TMidiEvent* events, int count) {
  // More events than fit are not an error: the first kMidiBatchCapacity are written and their
  // number is returned, from which a caller can tell what is left. A negative count writes none.
  const int used = std::clamp(count, 0, kMidiBatchCapacity);
  request.Zero(8, int64_t{kMidiBatchCapacity} * kMidiSlotSize);
  for (int i = 0; i < used; ++i) {
    const TMidiEvent& event = events[i];
    const int64_t slot = 8 + int64_t{i} * kMidiSlotSize;
    request.SetByte(slot + 0, event.mStatus);
    request.SetByte(slot + 1, event.mData1);
    request.SetByte(slot + 2, event.mData2);
    // The sender's context travels unchanged; the server hands it back as it came.
    uint8_t context[16] = {};
    // The source starts at byte 0, the column at 8, the phrase column at 10 and the compensate
    // flag at 12; the unused bytes stay 0.
    std::memcpy(context, &event.mTagSource, sizeof event.mTagSource);
    std::memcpy(context + 8, &event.mTagColumn, 2);
    std::memcpy(context + 10, &event.mTagPhraseColumn, 2);
    context[12] = event.mCompensate ? 1 : 0;
    if (request.Fits(slot + 4, 16)) {
      std::memcpy(request.Data() + slot + 4, context, 16);
    }
    request.SetInt32(slot + 20, event.mFrameOffset);
    request.SetInt32(slot + 24, 0);
  }
  request.SetInt32(kMidiCountOffset, used);
  return used;
}

std::vector<TMidiEvent> ReadMidiBatch(const TRemoteBlock& request) {
  std::vector<TMidiEvent> events;
  const int count = request.Int32(kMidiCountOffset);
  // A count out of range discards the batch as a whole instead of being cut to fit; WriteMidiBatch
  // never sends one above the capacity.
  if (count < 1 || count > kMidiBatchCapacity) {
    return events;
  }
  for (int i = 0; i < count; ++i) {
    const int64_t slot = 8 + int64_t{i} * kMidiSlotSize;
    TMidiEvent event;
    event.mStatus = request.Byte(slot + 0);
    event.mData1 = request.Byte(slot + 1);
    event.mData2 = request.Byte(slot + 2);
    // The 16 context bytes before this offset are not read into the event.
    event.mFrameOffset = request.Int32(slot + 20);
    events.push_back(event);
  }
  return events;
}

// ---- events

int32_t TEventMessage::Code() const { return View().Int32(0); }
int32_t TEventMessage::Role() const { return View().Int32(4); }

TEventMessage MakeEventMessage(EServerEvent code, int32_t role) {
  TEventMessage message;
  message.Arguments().SetInt32(0, static_cast<int32_t>(code));
  message.Arguments().SetInt32(4, role);
  return message;
}

// ---- command line

TStringDeque ServerArguments(uint32_t processId, const TChannelNames& main, const TChannelNames& audio,
                             bool highDpi) {
  // The first seven arguments are known by position only: the process id, then path, trigger event
  // and wait event of the main channel, then the same for audio. The server has to read them in
  // this order. The switch and its value make nine.
  TStringDeque arguments;
  arguments.push_back(TString(std::to_string(processId).c_str()));
  for (const TChannelNames* names : {&main, &audio}) {
    arguments.push_back(names->mPath);
    arguments.push_back(names->mTriggerEventName);
    arguments.push_back(names->mWaitEventName);
  }
  arguments.push_back(TString(u"--dpiawareness"));
  arguments.push_back(TString(highDpi ? u"1" : u"0"));
  return arguments;
}

// ---- state files

size_t WriteStateBytes(int descriptor, const std::vector<uint8_t>& bytes) {
  // One write may take fewer bytes than asked. If 10000 bytes are wanted and 4096 taken, the next
  // round starts at 4096 with 5904 left. An error or a count of 0 ends the loop, so a result below
  // bytes.size() means the data is incomplete.
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t count = ::write(descriptor, bytes.data() + written, bytes.size() - written);
    if (count <= 0) {
      break;
    }
    written += static_cast<size_t>(count);
  }
  return written;
}

// True only for an existing regular file whose resolved parent is the folder itself. For the
// folder /tmp/b, the file /tmp/b/list passes, while /tmp/b/sub/list, with sub a plain folder,
// doesn't. Relative paths and paths ending in a slash are refused before the disk is touched.
bool IsFileDirectlyInsideFolder(const TString& path, const TString& folder) {
  const std::string native = RppNative(path);
  const size_t slash = native.rfind('/');
  if (native.empty() || native[0] != '/' || slash == std::string::npos || slash + 1 == native.size()) {
    return false;
  }
  const std::string leaf = native.substr(slash + 1);
  if (leaf == "." || leaf == "..") {
    return false;
  }
  struct stat status {};
  // lstat looks at the entry itself, so a symbolic link is refused. That matters because only the
  // parent is resolved below, and a link could lead out of the folder.
  if (::lstat(native.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
    return false;
  }
  std::string resolvedParent;
  std::string resolvedFolder;
  // For a file in the root the text before the slash is empty, which realpath rejects, so "/" is
  // passed instead.
  if (!RppResolve(slash == 0 ? "/" : native.substr(0, slash), resolvedParent) ||
      !RppResolve(RppNative(folder), resolvedFolder)) {
    return false;
  }
  return resolvedParent == resolvedFolder;
}

}  // namespace RemotePluginProtocol
