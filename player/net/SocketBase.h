#pragma once

// TSocketBase: one IPv4 socket of the receive-only socket layer, UDP (protocol 0) or TCP (1),
// the values of TSocketProtocol. It owns its descriptor: closing the socket, or destroying the
// object, closes it. Every failing operation raises TSocketException with the system part.
//
// Sockets are made close-on-exec, so that programs the instance starts never inherit them.
// The receive buffer is a UDP socket's room for the largest datagram at least (65536 bytes);
// a TCP socket's is its system receive buffer's size, or 8192 when the system reports none.
//
// Threads: a socket is used by one thread at a time (its server's thread while that runs).

#include "base/core/ReferenceCountable.h"
#include "base/text/String.h"

#include <cstdint>
#include <vector>

class TSocketBase : public TReferenceCountable {
public:
  static constexpr int kInvalidSocket = -1;
  static constexpr int kNoPort = 65535;
  static constexpr int kDefaultReceiveSize = 8192;
  static constexpr int kLeastDatagramReceiveSize = 65536;

  // A new socket of the protocol ("Socket creation failed"), then QueryReceiveSize.
  explicit TSocketBase(int protocol);
  ~TSocketBase() override;
  TSocketBase(const TSocketBase&) = delete;
  TSocketBase& operator=(const TSocketBase&) = delete;

  bool DeleteInGuiThread() const override { return true; }
  bool MayBeDeletedNow() override { return true; }

  // Reads the system receive buffer size ("Socket message length query failed").
  void QueryReceiveSize();
  // Once per socket: the address may be bound again while old connections linger ("Socket set
  // port reusable failed"). Only for TCP: on a Linux UDP socket the same option would let a
  // second server share a busy port, where its start must fail instead.
  void SetPortReusable();
  // Once per socket ("Socket failed to change blocking mode").
  void SetNonBlocking();
  // Binds to the IPv4 address (host byte order) and port ("Socket set of local port failed").
  void Bind(uint32_t address, uint16_t port);
  // Reads the bound address and port into mAddress and mPort ("Socket fetch of foreign address
  // failed").
  void FetchLocalAddress();
  // Closes the socket ("Socket shut down failed"); the fields go back to those of a closed one.
  virtual void Close();

  bool IsOpen() const { return mSocket != kInvalidSocket; }
  int Protocol() const { return mProtocol; }
  int Socket() const { return mSocket; }
  bool IsBlocking() const { return mIsBlocking; }
  bool IsPortReusable() const { return mIsPortReusable; }
  const TString& Address() const { return mAddress; }
  uint16_t Port() const { return mPort; }
  int ReceiveSize() const { return mReceiveSize; }

protected:
  // Takes over an open descriptor (an accepted connection), or none.
  TSocketBase(int protocol, int socket);
  // The receive buffer, sized to the receive size on first use.
  std::vector<uint8_t>& ReceiveBuffer();

  int32_t mProtocol;
  int mSocket = kInvalidSocket;
  bool mIsBlocking = true;
  bool mIsPortReusable = false;
  TString mAddress;
  uint16_t mPort = kNoPort;
  int32_t mReceiveSize = kDefaultReceiveSize;
  std::vector<uint8_t> mReceiveBuffer;
};

// The dotted text of an IPv4 address in network byte order ("127.0.0.1").
TString Ipv4AddressText(uint32_t networkOrderAddress);
