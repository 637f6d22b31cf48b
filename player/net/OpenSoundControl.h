#pragma once

// Open Sound Control 1.0 packets as the OSC server receives them: messages and bundles are
// validated and handed on as views into the received bytes; nothing is ever encoded or sent.
//
// Wire format (all numbers big-endian, every size a multiple of 4 bytes):
//
//   packet   a bundle when it is not empty and begins with "#", else a message (an empty one
//            included)
//   message  the address pattern, NUL-terminated and padded with NULs to a multiple of 4;
//            optionally the type tags, "," then one tag per argument and a NUL, padded alike;
//            then the arguments in tag order
//   bundle   "#bundle" and a NUL, an 8-byte time tag (read past, never interpreted), then
//            elements: a signed 32-bit size and that many bytes, a bundle when its size is
//            above 0 and it begins with "#", else a message. Messages inside bundles are
//            handled at once, in order. Bundles nest at most kMaximumBundleNesting deep.
//
//   tags                 argument bytes
//   T F N I              none
//   i f c r m            4
//   d h t                8
//   s S                  a NUL-terminated string padded to a multiple of 4
//   b                    a 32-bit size, then that many bytes padded to a multiple of 4
//   anything else ("[" and "]" too) is refused
//
// The core is WalkPacket, a pure function over the bytes: it never throws, logs or allocates,
// and reads nothing past them (every read goes through the Try forms of the bounded reader,
// base/files/BoundedReading.h, the padded strings and the bundles' elements too). It hands
// every message to a visitor and ends at the first fault with its refusal text (the
// kRefused... texts); the messages before the fault were visited. RaiseRefusal turns a
// refusal into its exception, whose construction logs the text.
//
// The OSC server checks each packet on the socket thread (CheckReceivedPacket), so that a
// refused packet is logged there and only packets with something to deliver reach the audio
// thread, where TSocketPacketListener::ProcessCheckedPacket walks them without a failure.

#include "base/core/Ptr.h"
#include "base/files/BoundedReading.h"
#include "base/text/ReadableException.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class TSocketClient;
class TSocketMessageBuffer;

namespace TOpenSoundControl {

class TException : public TReadableException {
public:
  explicit TException(const TString& text) : TReadableException(text) {}
};
class TMalformedMessageException : public TException {
public:
  explicit TMalformedMessageException(const TString& text) : TException(text) {}
};
class TMalformedBundleException : public TException {
public:
  explicit TMalformedBundleException(const TString& text) : TException(text) {}
};
class TWrongArgumentTypeException : public TException {
public:
  explicit TWrongArgumentTypeException(const TString& text) : TException(text) {}
};
// Raised by the OSC server for a message that is not for this program.
class TWrongTypeOfMessageException : public TException {
public:
  explicit TWrongTypeOfMessageException(const TString& text) : TException(text) {}
};

inline constexpr int kMaximumBundleNesting = 64;

// The refusals of messages.
inline constexpr const char* kRefusedZeroLength = "zero length messages not permitted";
inline constexpr const char* kRefusedMessageSize = "message size must be multiple of four";
inline constexpr const char* kRefusedUnterminatedAddress = "unterminated address pattern";
inline constexpr const char* kRefusedNoTypeTags = "type tags not present";
inline constexpr const char* kRefusedUnterminatedTypeTags = "type tags were not terminated before end of message";
inline constexpr const char* kRefusedArgumentsExceedMessage = "arguments exceed message size";
inline constexpr const char* kRefusedUnterminatedString = "unterminated string argument";
inline constexpr const char* kRefusedUnknownTypeTag = "unknown type tag";
// The refusals of bundles.
inline constexpr const char* kRefusedShortBundle = "packet too short for bundle";
inline constexpr const char* kRefusedBundleSize = "bundle size must be multiple of four";
inline constexpr const char* kRefusedBundleAddress = "bad bundle address pattern";
inline constexpr const char* kRefusedElementSize = "bundle element size must be multiple of four";
inline constexpr const char* kRefusedShortElement = "packet too short for bundle element";
inline constexpr const char* kRefusedNestingTooDeep = "bundle nesting too deep";
// Of an argument that is no number.
inline constexpr const char* kWrongArgumentType = "wrong argument type";
// Of a message without the program's address prefix.
inline constexpr const char* kWrongTypeOfMessage = "wrong type of message";

// A view of one argument: its tag byte, its first data byte and the bytes it takes.
struct TReceivedArgument {
  const uint8_t* mTypeTag = nullptr;
  const uint8_t* mData = nullptr;
  std::size_t mSize = 0;

  char Tag() const { return static_cast<char>(*mTypeTag); }
  // The bytes the argument takes in the message, padding included (mSize, as the argument
  // reader stepped past them).
  std::size_t DataSize() const;
  // The bytes of its value without padding: a number's 4 or 8 bytes as on the wire, a
  // string's bytes before its NUL, a blob's bytes without its size, none for T F N I.
  const uint8_t* ValueBytes() const;
  std::size_t ValueSize() const;

  // By tag: T 1, F 0, i the value, h its low 32 bits, c the last of its 4 bytes as a signed
  // byte, f and d cut toward zero (beyond the int range they saturate, NaN gives INT_MIN),
  // s the decimal integer it begins with (after white space, as "%d" reads it). A string that
  // holds none, or one outside the int range, and every other tag are no number.
  // Real-time: false for no number, nothing thrown or allocated.
  bool ReadInt32(int32_t& value) const;
  // The same, raising TWrongArgumentTypeException ("wrong argument type") for no number.
  int32_t AsInt32() const;
  // The first 4 or 8 data bytes as a big-endian IEEE value, whatever the tag.
  float AsFloat() const;
  double AsDouble() const;
  uint32_t BigEndian32() const;
};

// A view of a validated message. The argument views are null when it has no arguments.
struct TReceivedMessage {
  const uint8_t* mAddressPattern = nullptr;
  const uint8_t* mTypeTagsBegin = nullptr;
  const uint8_t* mTypeTagsEnd = nullptr;
  const uint8_t* mArguments = nullptr;
  // Past the message's last byte.
  const uint8_t* mEnd = nullptr;

  const char* AddressPattern() const { return reinterpret_cast<const char*>(mAddressPattern); }
  int ArgumentCount() const { return mTypeTagsBegin ? static_cast<int>(mTypeTagsEnd - mTypeTagsBegin) : 0; }
};

// A view of a validated bundle.
struct TReceivedBundle {
  const uint8_t* mTimeTag = nullptr;
  const uint8_t* mEnd = nullptr;
  unsigned mElementCount = 0;
};

// The arguments of a validated message in tag order, read within the message's bytes.
class TArgumentReader {
public:
  explicit TArgumentReader(const TReceivedMessage& message)
      : mTag(message.mTypeTagsBegin),
        mTagsEnd(message.mTypeTagsEnd),
        mArguments(message.mArguments,
                   message.mArguments ? static_cast<std::size_t>(message.mEnd - message.mArguments) : 0) {}
  // The next argument; false after the last.
  bool Next(TReceivedArgument& argument);

private:
  const uint8_t* mTag;
  const uint8_t* mTagsEnd;
  TBoundedByteReader mArguments;
};

// Null for a valid message or bundle, else its refusal text.
const char* ParseMessage(const uint8_t* bytes, std::size_t size, TReceivedMessage& message);
const char* ParseBundle(const uint8_t* bytes, std::size_t size, TReceivedBundle& bundle);

struct TPacketRefusal {
  // Null when the packet was whole.
  const char* mText = nullptr;
  // The refusal of a bundle's frame (or its nesting), else of a message.
  bool mBundle = false;
  // The messages visited before the fault.
  int mMessagesBefore = 0;
  explicit operator bool() const { return mText != nullptr; }
};

using TMessageVisitor = void (*)(void* context, const TReceivedMessage& message);

// Visits every message of the packet in order (a null visitor only checks); what the visitor
// throws passes through.
TPacketRefusal WalkPacket(const uint8_t* bytes, std::size_t size, TMessageVisitor visit, void* context);

// Raises TMalformedBundleException or TMalformedMessageException with the refusal's text.
[[noreturn]] void RaiseRefusal(const TPacketRefusal& refusal);

// A packet arriving: a refused one has its exception made, which logs its text. True when the
// packet has a message to deliver (a refusal after its first messages keeps those).
bool CheckReceivedPacket(const uint8_t* bytes, std::size_t size);

// A server's cut of what a client sent into packets (socket thread): a UDP datagram is one
// packet, a TCP stream is cut by the connection's SLIP framing. Each packet that passes
// CheckReceivedPacket is appended to `packets`, with its own copy of the bytes.
void CutReceivedPackets(TSocketClient& client, const uint8_t* bytes, std::size_t count,
                        std::vector<TPtr<TSocketMessageBuffer>>& packets);

// The base of packet receivers.
class TSocketPacketListener {
public:
  virtual ~TSocketPacketListener() = default;

  // The buffer as one packet: its messages, in order, to ProcessMessage; a refusal is raised
  // after the messages before it.
  void ProcessPacket(TSocketMessageBuffer& buffer);
  // The same for a packet that passed CheckReceivedPacket: a refusal only ends the walk.
  // Real-time: nothing thrown, logged or allocated here.
  void ProcessCheckedPacket(TSocketMessageBuffer& buffer);

  virtual void ProcessMessage(TSocketMessageBuffer& buffer, const TReceivedMessage& message) = 0;
};

}  // namespace TOpenSoundControl
