#pragma once

// TSlipDecoder: cuts a byte stream into the packets that SLIP framing marks in it, as OSC over
// TCP sends them: the byte 0xC0 ends a packet; inside one, 0xDB 0xDC stands for 0xC0, 0xDB 0xDD
// for 0xDB, and 0xDB before any other byte for that byte. An end with nothing before it (a
// leading or doubled 0xC0) is no packet. A packet that grows to kMaximumPacketSize is dropped
// whole, and the bytes up to its end go with it.
//
// One decoder per connection, so that two connections never mix their bytes; the bytes of a
// packet not yet ended wait for the next Feed. Used by one thread at a time.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

class TSlipDecoder {
public:
  static constexpr uint8_t kEnd = 0xC0;
  static constexpr uint8_t kEscape = 0xDB;
  static constexpr uint8_t kEscapedEnd = 0xDC;
  static constexpr uint8_t kEscapedEscape = 0xDD;
  static constexpr std::size_t kMaximumPacketSize = 0x800000;

  // Feeds the bytes; every packet they end is handed to `packet` (moved out), in order.
  template <class TPacketSink>
  void Feed(const uint8_t* bytes, std::size_t count, TPacketSink&& packet) {
    for (std::size_t i = 0; i < count; ++i) {
      const uint8_t byte = bytes[i];
      if (mEscape) {
        mEscape = false;
        Append(byte == kEscapedEnd ? kEnd : byte == kEscapedEscape ? kEscape : byte);
      } else if (byte == kEscape) {
        mEscape = true;
      } else if (byte == kEnd) {
        if (mOverlong) {
          mOverlong = false;
        } else if (!mPacket.empty()) {
          std::vector<uint8_t> ended;
          ended.swap(mPacket);
          packet(std::move(ended));
        }
      } else {
        Append(byte);
      }
    }
  }

  // The bytes of the packet not yet ended, and whether an escape byte came last.
  std::size_t PendingSize() const { return mPacket.size(); }
  bool IsEscaping() const { return mEscape; }

private:
  void Append(uint8_t byte) {
    if (mOverlong) {
      return;
    }
    mPacket.push_back(byte);
    if (mPacket.size() >= kMaximumPacketSize) {
      std::vector<uint8_t>().swap(mPacket);
      mOverlong = true;
    }
  }

  std::vector<uint8_t> mPacket;
  bool mEscape = false;
  // Dropping the rest of a packet that grew too long, up to its end.
  bool mOverlong = false;
};
