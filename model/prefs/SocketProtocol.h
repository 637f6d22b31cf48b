#pragma once

// The transport of the OSC server's socket: datagrams or a SLIP-framed stream.

#include "document/ObservableEnum.h"

enum TSocketProtocol : int {
  kSocketProtocolUdp = 0,
  kSocketProtocolTcp = 1,
};

template <>
struct TEnumValueNames<TSocketProtocol> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"Udp", "Tcp"};
    return kNames;
  }
};
