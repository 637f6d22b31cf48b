#include "player/net/OpenSoundControl.h"

#include "dsp/DspRounding.h"
#include "model/prefs/SocketProtocol.h"
#include "player/net/SocketClient.h"
#include "player/net/SocketMessageBuffer.h"

#include <climits>
#include <cstring>
#include <utility>

namespace TOpenSoundControl {

namespace {

const uint8_t kBundleTag[8] = {'#', 'b', 'u', 'n', 'd', 'l', 'e', 0};

uint32_t ReadBig32(const uint8_t* bytes) {
  return (static_cast<uint32_t>(bytes[0]) << 24) | (static_cast<uint32_t>(bytes[1]) << 16) |
         (static_cast<uint32_t>(bytes[2]) << 8) | static_cast<uint32_t>(bytes[3]);
}

uint64_t ReadBig64(const uint8_t* bytes) {
  return (static_cast<uint64_t>(ReadBig32(bytes)) << 32) | ReadBig32(bytes + 4);
}

int32_t ReadSigned32(const uint8_t* bytes) { return static_cast<int32_t>(ReadBig32(bytes)); }

// Where a NUL-terminated, padded string that starts at `start` ends (past its padding): after
// the first 4-byte group, counted from `start`, whose last byte is NUL; 4 bytes when its first
// byte is NUL. Null when no such group ends before `end`.
const uint8_t* PaddedStringEnd(const uint8_t* start, const uint8_t* end) {
  if (start < end && *start == 0) {
    return end - start >= 4 ? start + 4 : nullptr;
  }
  for (const uint8_t* last = start + 3; last < end; last += 4) {
    if (*last == 0) {
      return last + 1;
    }
  }
  return nullptr;
}

// The bytes a tag's argument takes at `data` in a checked message (its padding included).
std::size_t CheckedArgumentSize(char tag, const uint8_t* data) {
  switch (tag) {
    case 'i':
    case 'f':
    case 'c':
    case 'r':
    case 'm':
      return 4;
    case 'd':
    case 'h':
    case 't':
      return 8;
    case 's':
    case 'S': {
      if (*data == 0) {
        return 4;
      }
      std::size_t size = 4;
      while (data[size - 1] != 0) {
        size += 4;
      }
      return size;
    }
    case 'b':
      return 4 + ((static_cast<std::size_t>(ReadBig32(data)) + 3) & ~static_cast<std::size_t>(3));
    default:
      return 0;
  }
}

// Null when the argument of the tag at `data` lies within the message, else the refusal.
const char* CheckArgument(char tag, const uint8_t* data, const uint8_t* end) {
  const auto fits = [&](std::size_t size) { return static_cast<std::size_t>(end - data) >= size; };
  switch (tag) {
    case 'T':
    case 'F':
    case 'N':
    case 'I':
      return nullptr;
    case 'i':
    case 'f':
    case 'c':
    case 'r':
    case 'm':
      return fits(4) ? nullptr : kRefusedArgumentsExceedMessage;
    case 'd':
    case 'h':
    case 't':
      return fits(8) ? nullptr : kRefusedArgumentsExceedMessage;
    case 's':
    case 'S':
      if (data >= end) {
        return kRefusedArgumentsExceedMessage;
      }
      return PaddedStringEnd(data, end) ? nullptr : kRefusedUnterminatedString;
    case 'b': {
      if (!fits(4)) {
        return kRefusedArgumentsExceedMessage;
      }
      const int32_t size = ReadSigned32(data);
      if (size < 0) {
        return kRefusedArgumentsExceedMessage;
      }
      const std::size_t padded = (static_cast<std::size_t>(size) + 3) & ~static_cast<std::size_t>(3);
      return static_cast<std::size_t>(end - data) - 4 >= padded ? nullptr : kRefusedArgumentsExceedMessage;
    }
    default:
      return kRefusedUnknownTypeTag;
  }
}

bool IsCSpace(uint8_t byte) { return byte == ' ' || (byte >= '\t' && byte <= '\r'); }

// The decimal integer the NUL-terminated text begins with, after white space and an optional
// sign (as "%d" reads it); false when it holds none or one outside the int range.
bool ReadDecimalInt(const uint8_t* text, int32_t& value) {
  const uint8_t* at = text;
  while (IsCSpace(*at)) {
    ++at;
  }
  const bool negative = *at == '-';
  if (*at == '-' || *at == '+') {
    ++at;
  }
  if (*at < '0' || *at > '9') {
    return false;
  }
  // Counted in the negative range, which holds INT_MIN.
  int64_t magnitude = 0;
  for (; *at >= '0' && *at <= '9'; ++at) {
    magnitude = magnitude * 10 + (*at - '0');
    if (magnitude > static_cast<int64_t>(INT_MAX) + 1) {
      return false;
    }
  }
  if (!negative && magnitude > INT_MAX) {
    return false;
  }
  value = static_cast<int32_t>(negative ? -magnitude : magnitude);
  return true;
}

struct TWalk {
  TMessageVisitor mVisit;
  void* mContext;
  TPacketRefusal mRefusal;

  bool Refuse(const char* text, bool bundle) {
    mRefusal.mText = text;
    mRefusal.mBundle = bundle;
    return false;
  }

  bool Message(const uint8_t* bytes, std::size_t size) {
    TReceivedMessage message;
    if (const char* refusal = ParseMessage(bytes, size, message)) {
      return Refuse(refusal, false);
    }
    if (mVisit) {
      mVisit(mContext, message);
    }
    ++mRefusal.mMessagesBefore;
    return true;
  }

  bool Bundle(const uint8_t* bytes, std::size_t size, int depth) {
    if (depth > kMaximumBundleNesting) {
      return Refuse(kRefusedNestingTooDeep, true);
    }
    TReceivedBundle bundle;
    if (const char* refusal = ParseBundle(bytes, size, bundle)) {
      return Refuse(refusal, true);
    }
    for (const uint8_t* element = bytes + 16; element < bundle.mEnd;) {
      const int32_t elementSize = ReadSigned32(element);
      const uint8_t* contents = element + 4;
      const bool ok = elementSize > 0 && contents[0] == '#'
                          ? Bundle(contents, static_cast<std::size_t>(elementSize), depth + 1)
                          : Message(contents, static_cast<std::size_t>(elementSize));
      if (!ok) {
        return false;
      }
      element = contents + elementSize;
    }
    return true;
  }
};

}  // namespace

// ---- arguments

std::size_t TReceivedArgument::DataSize() const { return CheckedArgumentSize(Tag(), mData); }

const uint8_t* TReceivedArgument::ValueBytes() const { return Tag() == 'b' ? mData + 4 : mData; }

std::size_t TReceivedArgument::ValueSize() const {
  switch (Tag()) {
    case 's':
    case 'S':
      return std::strlen(reinterpret_cast<const char*>(mData));
    case 'b':
      return ReadBig32(mData);
    default:
      return CheckedArgumentSize(Tag(), mData);
  }
}

bool TReceivedArgument::ReadInt32(int32_t& value) const {
  switch (Tag()) {
    case 'T':
      value = 1;
      return true;
    case 'F':
      value = 0;
      return true;
    case 'i':
      value = ReadSigned32(mData);
      return true;
    case 'h':
      value = static_cast<int32_t>(static_cast<uint32_t>(ReadBig64(mData)));
      return true;
    case 'c':
      value = static_cast<int8_t>(mData[3]);
      return true;
    case 'f':
      value = TruncateToInt(AsFloat());
      return true;
    case 'd':
      value = TruncateToInt(AsDouble());
      return true;
    case 's':
      return ReadDecimalInt(mData, value);
    default:
      return false;
  }
}

int32_t TReceivedArgument::AsInt32() const {
  int32_t value = 0;
  if (!ReadInt32(value)) {
    throw TWrongArgumentTypeException(TString(kWrongArgumentType));
  }
  return value;
}

float TReceivedArgument::AsFloat() const {
  const uint32_t bits = ReadBig32(mData);
  float value = 0.0f;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

double TReceivedArgument::AsDouble() const {
  const uint64_t bits = ReadBig64(mData);
  double value = 0.0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

uint32_t TReceivedArgument::BigEndian32() const { return ReadBig32(mData); }

bool TArgumentReader::Next(TReceivedArgument& argument) {
  if (!mTag || mTag >= mTagsEnd) {
    return false;
  }
  argument.mTypeTag = mTag;
  argument.mData = mData;
  mData += CheckedArgumentSize(static_cast<char>(*mTag), mData);
  ++mTag;
  return true;
}

// ---- parsing

const char* ParseMessage(const uint8_t* bytes, std::size_t size, TReceivedMessage& message) {
  message = TReceivedMessage();
  if (size == 0) {
    return kRefusedZeroLength;
  }
  if (size % 4 != 0) {
    return kRefusedMessageSize;
  }
  const uint8_t* end = bytes + size;
  const uint8_t* addressEnd = PaddedStringEnd(bytes, end);
  if (!addressEnd) {
    return kRefusedUnterminatedAddress;
  }
  message.mAddressPattern = bytes;
  message.mEnd = end;
  if (addressEnd == end) {
    return nullptr;
  }
  if (*addressEnd != ',') {
    message = TReceivedMessage();
    return kRefusedNoTypeTags;
  }
  if (addressEnd[1] == 0) {
    return nullptr;
  }
  const uint8_t* tagsEnd = PaddedStringEnd(addressEnd, end);
  if (!tagsEnd) {
    message = TReceivedMessage();
    return kRefusedUnterminatedTypeTags;
  }
  const uint8_t* tagsBegin = addressEnd + 1;
  const uint8_t* tagsNul = tagsBegin;
  while (*tagsNul != 0) {
    ++tagsNul;
  }
  const uint8_t* data = tagsEnd;
  for (const uint8_t* tag = tagsBegin; tag < tagsNul; ++tag) {
    if (const char* refusal = CheckArgument(static_cast<char>(*tag), data, end)) {
      message = TReceivedMessage();
      return refusal;
    }
    data += CheckedArgumentSize(static_cast<char>(*tag), data);
  }
  message.mTypeTagsBegin = tagsBegin;
  message.mTypeTagsEnd = tagsNul;
  message.mArguments = tagsEnd;
  return nullptr;
}

const char* ParseBundle(const uint8_t* bytes, std::size_t size, TReceivedBundle& bundle) {
  bundle = TReceivedBundle();
  if (size < 16) {
    return kRefusedShortBundle;
  }
  if (size % 4 != 0) {
    return kRefusedBundleSize;
  }
  if (std::memcmp(bytes, kBundleTag, sizeof kBundleTag) != 0) {
    return kRefusedBundleAddress;
  }
  const uint8_t* end = bytes + size;
  unsigned count = 0;
  for (const uint8_t* element = bytes + 16; element < end;) {
    const int32_t elementSize = ReadSigned32(element);
    if (elementSize % 4 != 0) {
      return kRefusedElementSize;
    }
    if (elementSize < 0 || static_cast<std::size_t>(end - element) - 4 < static_cast<std::size_t>(elementSize)) {
      return kRefusedShortElement;
    }
    ++count;
    element += 4 + elementSize;
  }
  bundle.mTimeTag = bytes + 8;
  bundle.mEnd = end;
  bundle.mElementCount = count;
  return nullptr;
}

TPacketRefusal WalkPacket(const uint8_t* bytes, std::size_t size, TMessageVisitor visit, void* context) {
  TWalk walk{visit, context, TPacketRefusal()};
  if (size > 0 && bytes[0] == '#') {
    walk.Bundle(bytes, size, 1);
  } else {
    walk.Message(bytes, size);
  }
  return walk.mRefusal;
}

void RaiseRefusal(const TPacketRefusal& refusal) {
  if (refusal.mBundle) {
    throw TMalformedBundleException(TString(refusal.mText));
  }
  throw TMalformedMessageException(TString(refusal.mText));
}

bool CheckReceivedPacket(const uint8_t* bytes, std::size_t size) {
  const TPacketRefusal refusal = WalkPacket(bytes, size, nullptr, nullptr);
  if (refusal) {
    try {
      RaiseRefusal(refusal);
    } catch (const TException&) {
      // Made for its log entry: the packet's fault is told once, here.
    }
  }
  return refusal.mMessagesBefore > 0;
}

void CutReceivedPackets(TSocketClient& client, const uint8_t* bytes, std::size_t count,
                        std::vector<TPtr<TSocketMessageBuffer>>& packets) {
  if (client.Protocol() == kSocketProtocolUdp) {
    if (CheckReceivedPacket(bytes, count)) {
      packets.emplace_back(new TSocketMessageBuffer(bytes, count));
    }
    return;
  }
  client.Slip().Feed(bytes, count, [&packets](std::vector<uint8_t>&& packet) {
    if (CheckReceivedPacket(packet.data(), packet.size())) {
      packets.emplace_back(new TSocketMessageBuffer(std::move(packet)));
    }
  });
}

// ---- listener

namespace {

struct TListenerVisit {
  TSocketPacketListener* mListener;
  TSocketMessageBuffer* mBuffer;
};

void VisitListener(void* context, const TReceivedMessage& message) {
  const TListenerVisit& visit = *static_cast<const TListenerVisit*>(context);
  visit.mListener->ProcessMessage(*visit.mBuffer, message);
}

}  // namespace

void TSocketPacketListener::ProcessPacket(TSocketMessageBuffer& buffer) {
  TListenerVisit visit{this, &buffer};
  const TPacketRefusal refusal = WalkPacket(buffer.Data(), buffer.Size(), &VisitListener, &visit);
  if (refusal) {
    RaiseRefusal(refusal);
  }
}

void TSocketPacketListener::ProcessCheckedPacket(TSocketMessageBuffer& buffer) {
  TListenerVisit visit{this, &buffer};
  WalkPacket(buffer.Data(), buffer.Size(), &VisitListener, &visit);
}

}  // namespace TOpenSoundControl
