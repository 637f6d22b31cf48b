/*
 * Checks and reads Open Sound Control packets and hands their messages to listeners. Received
 * bytes are cut into packets, each packet is walked once without a visitor to check it, and the
 * buffers kept are walked again to deliver their messages. Both walks share the same parsing, in
 * which a null text means success and any other text is the refusal. Parsed messages and bundles
 * point into the packet's bytes and copy nothing, so the bytes must outlive them.
 */
#include "player/net/OpenSoundControl.h"

#include "base/files/BoundedReading.h"
#include "dsp/DspRounding.h"
#include "model/prefs/SocketProtocol.h"
#include "player/net/SocketClient.h"
#include "player/net/SocketMessageBuffer.h"

#include <bit>
#include <climits>
#include <cstring>
#include <utility>

namespace TOpenSoundControl {

namespace {

// The text and its NUL fill 8 bytes exactly, so the size of this array is also the offset of the
// time tag.
const uint8_t kBundleTag[8] = {'#', 'b', 'u', 'n', 'd', 'l', 'e', 0};
// "#bundle" and its time tag.
constexpr std::size_t kBundleHeaderSize = 16;

// Steps past the argument of the tag: null when it lies within the bytes left, else the
// refusal.
const char* TakeArgument(char tag, TBoundedByteReader& reader) {
  const auto take = [&reader](std::size_t size) {
    return reader.TryTake(size) ? nullptr : kRefusedArgumentsExceedMessage;
  };
  switch (tag) {
    // These tags are the whole value and take no argument bytes.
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
      return take(4);
    case 'd':
    case 'h':
    case 't':
      return take(8);
    case 's':
    case 'S':
      // No bytes left means the argument is missing; bytes without a closing NUL are a different
      // refusal, given below.
      if (reader.AtEnd()) {
        return kRefusedArgumentsExceedMessage;
      }
      return reader.TryTakePaddedText() ? nullptr : kRefusedUnterminatedString;
    case 'b': {
      uint32_t size = 0;
      // A size with the top bit set is refused as negative, which also keeps the rounding below
      // from wrapping around.
      if (!reader.TryBigUInt32(size) || static_cast<int32_t>(size) < 0) {
        return kRefusedArgumentsExceedMessage;
      }
      // Blob contents are padded to whole groups of 4 bytes: size 5 takes 8 bytes, and size 8
      // takes 8.
      return take((static_cast<std::size_t>(size) + 3) & ~static_cast<std::size_t>(3));
    }
    default:
      // The length of an unknown argument cannot be told, so nothing after it could be found
      // either.
      return kRefusedUnknownTypeTag;
  }
}

// The elements of a bundle whose size was checked to hold its header.
TBoundedByteReader BundleElements(const uint8_t* bytes, std::size_t size) {
  return TBoundedByteReader(bytes + kBundleHeaderSize, size - kBundleHeaderSize);
}

// Steps past the next element of a bundle and gives its contents and their size: null, or the
// refusal.
const char* TakeBundleElement(TBoundedByteReader& reader, const uint8_t*& contents, std::size_t& size) {
  uint32_t word = 0;
  if (!reader.TryBigUInt32(word)) {
    return kRefusedShortElement;
  }
  const auto elementSize = static_cast<int32_t>(word);
  // Tested before the sign, so -3 is refused for its size and -4 as a short element. Zero passes
  // here.
  if (elementSize % 4 != 0) {
    return kRefusedElementSize;
  }
  if (elementSize < 0 || !(contents = reader.TryTake(static_cast<std::size_t>(elementSize)))) {
    return kRefusedShortElement;
  }
  size = static_cast<std::size_t>(elementSize);
  return nullptr;
}

bool IsCSpace(uint8_t byte) { return byte == ' ' || (byte >= '\t' && byte <= '\r'); }

// The decimal integer the NUL-terminated text begins with, after white space and an optional
// sign (as "%d" reads it); false when it holds none or one outside the int range.
bool ReadDecimalInt(const uint8_t* text, int32_t& value) {
  const uint8_t* at = text;
  // The closing NUL is neither space, sign nor digit, so it ends each loop and no length is
  // needed.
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
    // Checked after each digit, so the 64-bit count cannot overflow however long the text is. The
    // limit is 2147483648, which is valid only with a minus sign; the test after the loop refuses
    // it without one.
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

// The state of one walk: the visitor, its context, and the refusal that ended the walk together
// with the number of messages before it. Every step returns false once a refusal is set, and this
// passes up through all nested bundles.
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
    // The whole message is parsed before the visitor sees it. A null visitor still counts
    // messages, which is how a packet is only checked.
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
    // The outermost bundle has depth 1. Another level costs a packet only 20 bytes, a size and a
    // header, so this limit is what bounds the recursion.
    if (depth > kMaximumBundleNesting) {
      return Refuse(kRefusedNestingTooDeep, true);
    }
    TReceivedBundle bundle;
    // This steps over every element size first, so a bad size near the end refuses the bundle
    // before any of its messages is visited.
    if (const char* refusal = ParseBundle(bytes, size, bundle)) {
      return Refuse(refusal, true);
    }
    TBoundedByteReader elements = BundleElements(bytes, size);
    while (!elements.AtEnd()) {
      const uint8_t* contents = nullptr;
      std::size_t elementSize = 0;
      if (const char* refusal = TakeBundleElement(elements, contents, elementSize)) {
        return Refuse(refusal, true);
      }
      // The first byte tells a bundle from a message. An empty element has no first byte and goes
      // to Message, which refuses it as zero length.
      const bool ok = elementSize > 0 && contents[0] == '#' ? Bundle(contents, elementSize, depth + 1)
                                                            : Message(contents, elementSize);
      if (!ok) {
        return false;
      }
    }
    return true;
  }
};

}  // namespace

// ---- arguments

std::size_t TReceivedArgument::DataSize() const { return mSize; }

// A blob's data begins with its 4-byte size, which is not part of the value.
const uint8_t* TReceivedArgument::ValueBytes() const { return Tag() == 'b' ? mData + 4 : mData; }

// The value without padding or blob size: the text "hi" has 4 bytes of data and a value of 2, a
// 5-byte blob has 12 and 5.
std::size_t TReceivedArgument::ValueSize() const {
  switch (Tag()) {
    case 's':
    case 'S':
      return std::strlen(reinterpret_cast<const char*>(mData));
    case 'b':
      return BigEndianUInt32(mData);
    default:
      return mSize;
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
      value = static_cast<int32_t>(BigEndianUInt32(mData));
      return true;
    case 'h':
      // Keeps the low 32 bits, so 4294967297 reads as 1.
      value = static_cast<int32_t>(static_cast<uint32_t>(BigEndianUInt64(mData)));
      return true;
    case 'c':
      // The character is the last of the four big-endian bytes and is read as signed, so 0xFF
      // gives -1.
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

// The tag is not looked at here or in AsDouble: the caller has to know that the argument holds 4
// bytes for this one and 8 for the other.
float TReceivedArgument::AsFloat() const { return std::bit_cast<float>(BigEndianUInt32(mData)); }

double TReceivedArgument::AsDouble() const { return std::bit_cast<double>(BigEndianUInt64(mData)); }

uint32_t TReceivedArgument::BigEndian32() const { return BigEndianUInt32(mData); }

bool TArgumentReader::Next(TReceivedArgument& argument) {
  if (!mTag || mTag >= mTagsEnd) {
    return false;
  }
  argument.mTypeTag = mTag;
  // Noted before the reader moves on; the distance it then moves is the data size, including
  // padding and a blob's size.
  argument.mData = mArguments.Here();
  // Never refused in a parsed message; what was not parsed ends at its first fault.
  if (TakeArgument(static_cast<char>(*mTag), mArguments)) {
    // Moving to the end makes every later call return false as well.
    mTag = mTagsEnd;
    return false;
  }
  argument.mSize = static_cast<std::size_t>(mArguments.Here() - argument.mData);
  ++mTag;
  return true;
}

// ---- parsing

const char* ParseMessage(const uint8_t* bytes, std::size_t size, TReceivedMessage& message) {
  // Emptied at the start and again on each later refusal, so a refused message never keeps
  // pointers from a partial parse.
  message = TReceivedMessage();
  if (size == 0) {
    return kRefusedZeroLength;
  }
  if (size % 4 != 0) {
    return kRefusedMessageSize;
  }
  TBoundedByteReader reader(bytes, size);
  if (!reader.TryTakePaddedText()) {
    return kRefusedUnterminatedAddress;
  }
  message.mAddressPattern = bytes;
  message.mEnd = bytes + size;
  // An address alone is accepted. The tag pointers stay null, which the argument reader takes as
  // no arguments.
  if (reader.AtEnd()) {
    return nullptr;
  }
  // Whole groups: at least 4 bytes follow the address when any do.
  const uint8_t* comma = reader.Here();
  if (reader.Left() < 4 || comma[0] != ',') {
    message = TReceivedMessage();
    return kRefusedNoTypeTags;
  }
  if (comma[1] == 0) {
    return nullptr;
  }
  if (!reader.TryTakePaddedText()) {
    message = TReceivedMessage();
    return kRefusedUnterminatedTypeTags;
  }
  const uint8_t* tagsBegin = comma + 1;
  // The padded text just taken holds a NUL, so the search finds one. For the 12 bytes of "/a",
  // ",i" and one integer, the tags run from offset 5 to 6 and the arguments start at 8.
  const auto* tagsEnd = static_cast<const uint8_t*>(
      std::memchr(tagsBegin, 0, static_cast<std::size_t>(reader.Here() - tagsBegin)));
  const uint8_t* arguments = reader.Here();
  // Every argument is measured against the bytes left before the message is accepted, so reading
  // it later meets no refusal.
  for (const uint8_t* tag = tagsBegin; tag < tagsEnd; ++tag) {
    if (const char* refusal = TakeArgument(static_cast<char>(*tag), reader)) {
      message = TReceivedMessage();
      return refusal;
    }
  }
  message.mTypeTagsBegin = tagsBegin;
  message.mTypeTagsEnd = tagsEnd;
  message.mArguments = arguments;
  return nullptr;
}

// Checks the header and the element sizes but not what the elements contain. A bare header of 16
// bytes is a valid bundle with no elements.
const char* ParseBundle(const uint8_t* bytes, std::size_t size, TReceivedBundle& bundle) {
  bundle = TReceivedBundle();
  if (size < kBundleHeaderSize) {
    return kRefusedShortBundle;
  }
  if (size % 4 != 0) {
    return kRefusedBundleSize;
  }
  if (std::memcmp(bytes, kBundleTag, sizeof kBundleTag) != 0) {
    return kRefusedBundleAddress;
  }
  TBoundedByteReader elements = BundleElements(bytes, size);
  unsigned count = 0;
  while (!elements.AtEnd()) {
    const uint8_t* contents = nullptr;
    std::size_t elementSize = 0;
    if (const char* refusal = TakeBundleElement(elements, contents, elementSize)) {
      return refusal;
    }
    ++count;
  }
  bundle.mTimeTag = bytes + sizeof kBundleTag;
  bundle.mEnd = bytes + size;
  bundle.mElementCount = count;
  return nullptr;
}

// An empty packet takes the message branch, so it is refused as zero length and its first byte is
// never read.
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
  // A faulty packet is still kept when messages came before the fault: a bundle whose third
  // message is bad counts 2. An empty bundle has no fault but counts 0 and is dropped.
  return refusal.mMessagesBefore > 0;
}

void CutReceivedPackets(TSocketClient& client, const uint8_t* bytes, std::size_t count,
                        std::vector<TPtr<TSocketMessageBuffer>>& packets) {
  // A datagram is one whole packet. On other protocols a read may end inside a packet or hold
  // several, so the bytes go through the client's SLIP decoder.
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

// Carries the listener and its buffer through the visitor's untyped context. It lives on the
// caller's stack, which suffices because the walk ends before the caller returns.
struct TListenerVisit {
  TSocketPacketListener* mListener;
  TSocketMessageBuffer* mBuffer;
};

void VisitListener(void* context, const TReceivedMessage& message) {
  const TListenerVisit& visit = *static_cast<const TListenerVisit*>(context);
  visit.mListener->ProcessMessage(*visit.mBuffer, message);
}

}  // namespace

// Messages before a fault have already reached the listener when the refusal is thrown.
void TSocketPacketListener::ProcessPacket(TSocketMessageBuffer& buffer) {
  TListenerVisit visit{this, &buffer};
  const TPacketRefusal refusal = WalkPacket(buffer.Data(), buffer.Size(), &VisitListener, &visit);
  if (refusal) {
    RaiseRefusal(refusal);
  }
}

// For buffers that CheckReceivedPacket has passed: their fault was reported there, so the refusal
// is dropped and the messages before it are delivered.
void TSocketPacketListener::ProcessCheckedPacket(TSocketMessageBuffer& buffer) {
  TListenerVisit visit{this, &buffer};
  WalkPacket(buffer.Data(), buffer.Size(), &VisitListener, &visit);
}

}  // namespace TOpenSoundControl
