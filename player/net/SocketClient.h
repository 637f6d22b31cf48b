#pragma once

// TSocketClient: a socket server's record of one peer. A TCP client owns its accepted
// connection and the SLIP state of that connection's stream, so that connections never mix
// their bytes. A UDP client is only the sender's address and port: it holds no socket (nothing
// is ever sent, and a socket per sender would run out of descriptors).
//
// Threads: the server's thread alone uses a client's socket and framing. The peer's address and
// port are set before the client is handed to anybody and never change afterwards, closing
// included, so events that still hold a client read them on any thread; whether it is
// connected is an atomic.

#include "player/net/SlipDecoder.h"
#include "player/net/SocketBase.h"

#include <atomic>

class TSocketClient : public TSocketBase {
public:
  // A peer record of the protocol that takes over the connected socket (TCP), or holds none
  // (kInvalidSocket, UDP).
  TSocketClient(int protocol, int connectedSocket);

  // TSocketBase::Close, then not connected; the peer's address and port stay.
  void Close() override;

  // The sender's address and port; a TCP client whose peer was read is connected.
  void SetPeer(const TString& address, uint16_t port, bool connected);
  bool IsConnected() const { return mIsConnected.load(std::memory_order_acquire); }
  const TString& PeerAddress() const { return mPeerAddress; }
  uint16_t PeerPort() const { return mPeerPort; }

  // The connection's stream framing (server thread).
  TSlipDecoder& Slip() { return mSlip; }

private:
  std::atomic<bool> mIsConnected{false};
  TString mPeerAddress;
  uint16_t mPeerPort = kNoPort;
  TSlipDecoder mSlip;
};
