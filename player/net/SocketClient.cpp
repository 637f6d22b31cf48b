/*
 * Keeps a peer's address, port and connected state beside its socket.
 */
#include "player/net/SocketClient.h"

TSocketClient::TSocketClient(int protocol, int connectedSocket) : TSocketBase(protocol, connectedSocket) {}

void TSocketClient::Close() {
  // Cleared first, because the base Close may throw.
  mIsConnected.store(false, std::memory_order_release);
  TSocketBase::Close();
}

void TSocketClient::SetPeer(const TString& address, uint16_t port, bool connected) {
  mIsConnected.store(connected, std::memory_order_release);
  mPeerAddress = address;
  mPeerPort = port;
}
