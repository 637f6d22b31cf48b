#pragma once

// TSocketMessageBuffer: one chunk a socket server received, as its own copy of exactly the
// bytes (possibly none): a UDP datagram, a TCP read, or one packet a server cut from its
// stream. Made on the socket thread and handed on by counted references, so that views into
// the bytes stay valid while any holder lives; like every counted object but commands it dies
// on the GUI thread when a thread of another role drops it last (the audio thread frees none).

#include "base/core/ReferenceCountable.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

class TSocketMessageBuffer : public TReferenceCountable {
public:
  TSocketMessageBuffer() = default;
  TSocketMessageBuffer(const uint8_t* bytes, std::size_t count) : mBytes(bytes, bytes + count) {}
  explicit TSocketMessageBuffer(std::vector<uint8_t> bytes) : mBytes(std::move(bytes)) {}

  const uint8_t* Data() const { return mBytes.data(); }
  std::size_t Size() const { return mBytes.size(); }
  bool IsEmpty() const { return mBytes.empty(); }
  const std::vector<uint8_t>& Bytes() const { return mBytes; }

private:
  std::vector<uint8_t> mBytes;
};
