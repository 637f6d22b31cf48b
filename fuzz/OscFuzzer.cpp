// The OSC packet parser on any bytes, as a datagram and as a SLIP-framed stream: every message
// it hands on lies within the bytes, and reading each argument stays inside its message.

#include "fuzz/support/FuzzSupport.h"
#include "player/net/OpenSoundControl.h"
#include "player/net/SlipDecoder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Walks the input as one OSC packet, then feeds the same bytes to a SLIP decoder and walks each
// packet it hands out. Each walk makes fresh bounds and passes them through the parser's context
// pointer to a callback, which checks addresses and counts messages. The count is compared with
// the parser's own when the walk ends.
struct TOscFuzzBounds {
  const uint8_t* mBegin;
  const uint8_t* mEnd;
  int mMessages = 0;
};

void CheckOscMessage(void* context, const TOpenSoundControl::TReceivedMessage& message) {
  TOscFuzzBounds& bounds = *static_cast<TOscFuzzBounds*>(context);
  ++bounds.mMessages;
  fuzz::Require(message.mAddressPattern >= bounds.mBegin && message.mEnd <= bounds.mEnd,
                "a message outside the packet");
  TOpenSoundControl::TArgumentReader reader(message);
  TOpenSoundControl::TReceivedArgument argument;
  int32_t value = 0;
  while (reader.Next(argument)) {
    fuzz::Require(argument.mData + argument.DataSize() <= message.mEnd, "an argument past its message");
    fuzz::Require(argument.ValueBytes() + argument.ValueSize() <= message.mEnd, "a value past its message");
    // The value is dropped and the result ignored: the read is tried on arguments of whatever type
    // came up.
    argument.ReadInt32(value);
  }
}

void WalkOscPacket(const uint8_t* data, std::size_t size) {
  TOscFuzzBounds bounds{data, data + size};
  const TOpenSoundControl::TPacketRefusal refusal =
      TOpenSoundControl::WalkPacket(data, size, &CheckOscMessage, &bounds);
  fuzz::Require(refusal.mMessagesBefore == bounds.mMessages, "the walk miscounted its messages");
}

// OSC strings end in at least one zero and fill whole four-byte words, hence the do loop: "text"
// grows from 4 bytes to 8, not 4.
std::vector<uint8_t> Padded(const std::string& text) {
  std::vector<uint8_t> bytes(text.begin(), text.end());
  do {
    bytes.push_back(0);
  } while (bytes.size() % 4 != 0);
  return bytes;
}

void Append(std::vector<uint8_t>& bytes, const std::vector<uint8_t>& more) {
  bytes.insert(bytes.end(), more.begin(), more.end());
}

void AppendWord(std::vector<uint8_t>& bytes, uint32_t word) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    bytes.push_back(static_cast<uint8_t>(word >> shift));
  }
}

void WriteOscSeeds(const std::string& folder) {
  std::vector<uint8_t> note = Padded("/korvane lumbo/trigger/note_on");
  Append(note, Padded(",iiii"));
  for (const uint32_t value : {1u, 1u, 60u, 100u}) {
    AppendWord(note, value);
  }
  fuzz::WriteSeed(folder, "note_on.osc", note);
  std::vector<uint8_t> mixed = Padded("/mixed");
  Append(mixed, Padded(",sbfdTm"));
  Append(mixed, Padded("text"));
  AppendWord(mixed, 5);
  // A five-byte blob follows its length word and takes three zeros to reach a word boundary.
  Append(mixed, {'a', 'b', 'c', 'd', 'e', 0, 0, 0});
  AppendWord(mixed, 0x3F800000);
  AppendWord(mixed, 0x40000000);
  // Second half of the big-endian double 2.0. The T tag before m has no data, so the next word
  // belongs to m.
  AppendWord(mixed, 0);
  AppendWord(mixed, 0x00903C7F);
  fuzz::WriteSeed(folder, "mixed.osc", mixed);
  std::vector<uint8_t> bundle = Padded("#bundle");
  AppendWord(bundle, 0);
  AppendWord(bundle, 1);
  // Each bundle element is preceded by its byte count, here 32 + 8 + 16 = 56.
  AppendWord(bundle, static_cast<uint32_t>(note.size()));
  Append(bundle, note);
  std::vector<uint8_t> nested = Padded("#bundle");
  AppendWord(nested, 0);
  AppendWord(nested, 1);
  AppendWord(nested, static_cast<uint32_t>(bundle.size()));
  Append(nested, bundle);
  fuzz::WriteSeed(folder, "nested.osc", nested);
  std::vector<uint8_t> stream = {0xC0};
  Append(stream, note);
  stream.push_back(0xC0);
  // SLIP escapes: DB DC stands for a C0 byte and DB DD for a DB byte. The note holds neither
  // value, so it needed no escaping.
  Append(stream, {0xDB, 0xDC, 0xDB, 0xDD, 0xC0});
  fuzz::WriteSeed(folder, "stream.slip", stream);
}

}  // namespace

LUMBO_FUZZ_TARGET(&WriteOscSeeds, true)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const fuzz::TAllocationBound bound(size);
  WalkOscPacket(data, size);
  TSlipDecoder decoder;
  decoder.Feed(data, size, [](std::vector<uint8_t>&& packet) { WalkOscPacket(packet.data(), packet.size()); });
  return 0;
}
