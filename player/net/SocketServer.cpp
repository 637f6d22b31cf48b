#include "player/net/SocketServer.h"

#include "base/core/LogEntry.h"
#include "base/text/Formatting.h"
#include "base/text/NumberFormatting.h"
#include "base/threads/Thread.h"
#include "base/threads/ThreadCommunicator.h"
#include "model/prefs/SocketProtocol.h"
#include "player/net/SocketEventCommands.h"
#include "player/net/SocketServerRegistry.h"
#include "player/net/Sockets.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace {

constexpr float kDropLogIntervalMilliseconds = 1000.0f;

void LogSocketServer(const TString& text) { WriteLogEntry(TString(u"Socket"), text); }

TString SocketPeerText(const TString& address, uint16_t port) {
  return address + TString(":") + IntToString(static_cast<int32_t>(port), TString(u"%u"));
}

// Failures of accept that concern the one connection, not the listening socket: a peer that
// gave up or a network error already pending on the new connection. Accepting goes on.
bool IsConnectionOnlyAcceptFailure(int error) {
  switch (error) {
    case ECONNABORTED:
    case EPROTO:
    case ENETDOWN:
    case ENOPROTOOPT:
    case EHOSTDOWN:
    case ENONET:
    case EHOSTUNREACH:
    case EOPNOTSUPP:
    case ENETUNREACH:
    case EPERM:
      return true;
    default:
      return false;
  }
}

// The server an event is for, when it is to see the event: registered (its place among the
// undelivered events is given back) and running.
TSocketServer* ReceivingSocketServer(const TSocketServerLookup& lookup) {
  TSocketServer* server = lookup.Server();
  if (!server) {
    return nullptr;
  }
  server->FinishEvent();
  return server->IsRunning() ? server : nullptr;
}

}  // namespace

TSocketServer::TSocketServer(int protocol) : TSocketBase(protocol) {}

TSocketServer::~TSocketServer() {
  // A server that dies without a last release (a subclass's constructor failed) leaves here.
  if (mId != 0) {
    UnregisterSocketServer(mId);
  }
  mClients.clear();
}

bool TSocketServer::MayBeDeletedNow() {
  if (mId != 0) {
    UnregisterSocketServer(mId);
    mId = 0;
  }
  return true;
}

void TSocketServer::Register() { mId = RegisterSocketServer(this); }

void TSocketServer::Listen() {
  if (mProtocol == kSocketProtocolUdp) {
    return;
  }
  if (listen(mSocket, kListenBacklog) != 0) {
    RecordLastSocketError();
    throw TSocketException(TString(u"Socket set listening failed"), true);
  }
}

void TSocketServer::Start() {
  if (IsRunning()) {
    return;
  }
  mIsRunning.exchange(true, std::memory_order_acq_rel);
  mThreadAlive.store(true, std::memory_order_release);
  // The thread's own reference, released by the thread as the last thing it does.
  AddReference();
  if (StartThread(&ServerThread, this, kThreadRoleNone, kThreadPriorityNormal, TString(u"Socket Server")) == 0) {
    mIsRunning.exchange(false, std::memory_order_acq_rel);
    mThreadAlive.store(false, std::memory_order_release);
    Release();
    throw TSocketException(TString(u"Failed to create a socket server thread"));
  }
  mAwaitingStop = true;
  if (!mStartedEvent.Wait(kStartTimeoutMilliseconds)) {
    mIsRunning.exchange(false, std::memory_order_acq_rel);
    throw TSocketException(TString(u"Failed to start a socket server thread"));
  }
}

void TSocketServer::Stop() {
  mIsRunning.exchange(false, std::memory_order_acq_rel);
  if (mAwaitingStop) {
    if (!mStoppedEvent.Wait(mStopTimeoutMilliseconds)) {
      throw TSocketException(TString(u"Timeout while stopping the server socket"));
    }
    mAwaitingStop = false;
  }
  // The events still queued for the target role find the server stopped and call nothing, so
  // they are left to their role's next run.
  ReleaseClients();
}

void TSocketServer::Close() {
  Stop();
  TSocketBase::Close();
  ReleaseClients();
}

void TSocketServer::ReleaseClients() {
  std::deque<TPtr<TSocketClient>> clients;
  clients.swap(mClients);
  for (const TPtr<TSocketClient>& client : clients) {
    // A connection closes now, even when an event still holds its record.
    if (client->IsOpen()) {
      try {
        client->Close();
      } catch (const TSocketException&) {
        // The descriptor is gone all the same; the failure was logged.
      }
    }
  }
}

uint32_t TSocketServer::ServerThread(void* argument) {
  TSocketServer* server = static_cast<TSocketServer*>(argument);
  server->mStartedEvent.Signal();
  try {
    if (server->mProtocol == kSocketProtocolUdp) {
      server->RunUdpLoop();
    } else {
      server->RunTcpLoop();
    }
  } catch (...) {
    // Out of memory while handing on what arrived: the server cannot go on.
    server->mIsRunning.exchange(false, std::memory_order_acq_rel);
  }
  server->LogDroppedEvents();
  server->mThreadAlive.store(false, std::memory_order_release);
  server->mStoppedEvent.Signal();
  server->Release();
  return 0;
}

bool TSocketServer::Wait(std::vector<pollfd>& sockets) {
  for (;;) {
    const int ready = poll(sockets.data(), static_cast<nfds_t>(sockets.size()), kWaitMilliseconds);
    const int error = errno;
    if (!IsRunning() || !SocketsReady()) {
      return false;
    }
    if (ready >= 0) {
      return true;
    }
    if (error != EINTR) {
      SetLastSocketError(error);
      StopForFatal(TSocketException(TString(u"Socket select failed"), true));
      return false;
    }
  }
}

void TSocketServer::StopForFatal(const TSocketException& error) {
  // Cleared before the delivery: a server with a target role drops the error.
  mIsRunning.exchange(false, std::memory_order_acq_rel);
  DeliverError(error);
}

// ---- UDP

void TSocketServer::RunUdpLoop() {
  std::vector<pollfd> sockets(1);
  while (IsRunning()) {
    sockets[0] = pollfd{mSocket, POLLIN, 0};
    if (!Wait(sockets)) {
      return;
    }
    if (sockets[0].revents != 0) {
      ReadDatagrams();
      LogDroppedEvents();
    }
  }
}

void TSocketServer::ReadDatagrams() {
  struct TDatagram {
    TPtr<TSocketMessageBuffer> mBuffer;
    uint32_t mAddress;
    uint16_t mPort;
  };
  std::vector<TDatagram> datagrams;
  std::vector<uint8_t>& receive = ReceiveBuffer();
  for (int reads = 0; reads < kMaximumReadsPerWake; ++reads) {
    sockaddr_in sender{};
    socklen_t senderLength = sizeof sender;
    // MSG_TRUNC answers the datagram's whole length, so a cut one is seen.
    const ssize_t length = recvfrom(mSocket, receive.data(), receive.size(), MSG_TRUNC,
                                    reinterpret_cast<sockaddr*>(&sender), &senderLength);
    if (length < 0) {
      const EReadFailure failure = ReadFailed();
      if (failure == EReadFailure::kInterrupted) {
        continue;
      }
      if (failure == EReadFailure::kWouldBlock) {
        break;
      }
      // The datagrams of this pass go with the failure.
      return;
    }
    if (static_cast<std::size_t>(length) > receive.size()) {
      LogSocketServer(FormatWithArguments(TString(u"Dropped a datagram of %s bytes: longer than the %s bytes it may have"),
                                          IntToString(static_cast<int32_t>(std::min<ssize_t>(length, INT32_MAX))),
                                          IntToString(static_cast<int32_t>(receive.size()))));
      continue;
    }
    datagrams.push_back({TPtr<TSocketMessageBuffer>(new TSocketMessageBuffer(receive.data(), static_cast<std::size_t>(length))),
                         sender.sin_addr.s_addr, ntohs(sender.sin_port)});
    if (length == 0) {
      // An empty datagram ends the pass.
      break;
    }
  }
  TBuffers buffers;
  for (const TDatagram& datagram : datagrams) {
    const TPtr<TSocketClient> client = PeerClient(Ipv4AddressText(datagram.mAddress), datagram.mPort);
    buffers.clear();
    SplitReceived(*client, datagram.mBuffer->Data(), datagram.mBuffer->Size(), buffers);
    for (const TPtr<TSocketMessageBuffer>& buffer : buffers) {
      DeliverMessage(client, buffer);
    }
  }
}

TSocketServer::EReadFailure TSocketServer::ReadFailed() {
  const int error = errno;
  if (error == EAGAIN || error == EWOULDBLOCK) {
    return EReadFailure::kWouldBlock;
  }
  if (error == EINTR) {
    return EReadFailure::kInterrupted;
  }
  SetLastSocketError(error);
  DeliverError(TSocketException(TString(u"Socket receive call failed"), true));
  return EReadFailure::kFailed;
}

TPtr<TSocketClient> TSocketServer::PeerClient(const TString& address, uint16_t port) {
  for (auto it = mClients.begin(); it != mClients.end(); ++it) {
    if ((*it)->PeerPort() == port && (*it)->PeerAddress() == address) {
      TPtr<TSocketClient> client = *it;
      // The most recently heard sender goes last; the first is the one to forget.
      mClients.erase(it);
      mClients.push_back(client);
      return client;
    }
  }
  if (mClients.size() >= kMaximumPeers) {
    mClients.pop_front();
  }
  TPtr<TSocketClient> client(new TSocketClient(mProtocol, kInvalidSocket));
  client->SetPeer(address, port, false);
  mClients.push_back(client);
  return client;
}

// ---- TCP

void TSocketServer::RunTcpLoop() {
  std::vector<pollfd> sockets;
  std::vector<TPtr<TSocketClient>> watched;
  while (IsRunning()) {
    sockets.clear();
    watched.assign(mClients.begin(), mClients.end());
    sockets.push_back(pollfd{mSocket, POLLIN, 0});
    for (const TPtr<TSocketClient>& client : watched) {
      sockets.push_back(pollfd{client->Socket(), POLLIN, 0});
    }
    if (!Wait(sockets)) {
      return;
    }
    int reads = 0;
    for (std::size_t i = 0; i < watched.size(); ++i) {
      if (sockets[i + 1].revents != 0 && reads < kMaximumReadsPerWake) {
        ReadConnection(watched[i], reads);
      }
    }
    if (sockets[0].revents != 0 && !AcceptConnections(reads)) {
      return;
    }
    LogDroppedEvents();
  }
}

bool TSocketServer::AcceptConnections(int& reads) {
  while (reads < kMaximumReadsPerWake) {
    ++reads;
    sockaddr_in peer{};
    socklen_t peerLength = sizeof peer;
    const int connection = accept4(mSocket, reinterpret_cast<sockaddr*>(&peer), &peerLength, SOCK_CLOEXEC);
    if (connection < 0) {
      const int error = errno;
      if (error == EAGAIN || error == EWOULDBLOCK) {
        return true;
      }
      if (error == EINTR || IsConnectionOnlyAcceptFailure(error)) {
        continue;
      }
      SetLastSocketError(error);
      StopForFatal(TSocketException(TString(u"Socket accept call failed"), true));
      return false;
    }
    const TString peerAddress = Ipv4AddressText(peer.sin_addr.s_addr);
    const uint16_t peerPort = ntohs(peer.sin_port);
    if (mClients.size() >= kMaximumConnections) {
      ::close(connection);
      LogSocketServer(FormatWithArguments(TString(u"Closed the connection of %s: %s connections are read already"),
                                          SocketPeerText(peerAddress, peerPort),
                                          IntToString(static_cast<int32_t>(kMaximumConnections))));
      continue;
    }
    TPtr<TSocketClient> client(new TSocketClient(mProtocol, connection));
    try {
      client->FetchLocalAddress();
      client->QueryReceiveSize();
      client->SetPortReusable();
      client->SetNonBlocking();
    } catch (const TSocketException& error) {
      StopForFatal(error);
      return false;
    }
    client->SetPeer(peerAddress, peerPort, true);
    mClients.push_back(client);
    DeliverAccepted(client);
  }
  return true;
}

void TSocketServer::ReadConnection(const TPtr<TSocketClient>& client, int& reads) {
  std::vector<uint8_t>& receive = ReceiveBuffer();
  TBuffers buffers;
  bool ended = false;
  while (reads < kMaximumReadsPerWake) {
    const ssize_t length = recv(client->Socket(), receive.data(), receive.size(), 0);
    if (length > 0) {
      ++reads;
      SplitReceived(*client, receive.data(), static_cast<std::size_t>(length), buffers);
      continue;
    }
    if (length == 0) {
      // The peer closed: what it sent before still goes.
      ended = true;
      break;
    }
    const EReadFailure failure = ReadFailed();
    if (failure == EReadFailure::kInterrupted) {
      continue;
    }
    if (failure == EReadFailure::kWouldBlock) {
      break;
    }
    // The buffers of this pass go with the failure, and so does the connection.
    RemoveClient(client);
    return;
  }
  for (const TPtr<TSocketMessageBuffer>& buffer : buffers) {
    DeliverMessage(client, buffer);
  }
  if (ended) {
    RemoveClient(client);
  }
}

void TSocketServer::RemoveClient(const TPtr<TSocketClient>& client) {
  try {
    client->Close();
  } catch (const TSocketException& error) {
    DeliverError(error);
  }
  const auto found = std::find(mClients.begin(), mClients.end(), client);
  if (found != mClients.end()) {
    mClients.erase(found);
  }
}

void TSocketServer::SplitReceived(TSocketClient&, const uint8_t* bytes, std::size_t count, TBuffers& buffers) {
  buffers.emplace_back(new TSocketMessageBuffer(bytes, count));
}

// ---- delivery

bool TSocketServer::ReserveEvent() {
  // Counted up only below the bound, so that the count a reader sees never passes it (an add
  // taken back at once would show one too many for a moment).
  int undelivered = mUndeliveredEvents.load(std::memory_order_acquire);
  while (undelivered < kMaximumUndeliveredEvents) {
    if (mUndeliveredEvents.compare_exchange_weak(undelivered, undelivered + 1, std::memory_order_acq_rel)) {
      return true;
    }
  }
  mDroppedEventCount.fetch_add(1, std::memory_order_acq_rel);
  return false;
}

void TSocketServer::PostEvent(TCommand* command) {
  TThreadCommunicator* communicator = TThreadCommunicator::Instance();
  if (command && communicator) {
    communicator->PostCommand(mTargetRole, command);
    return;
  }
  // A command that could not be made, or has nowhere to go, is no undelivered event.
  const TPtr<TCommand> discarded(command);
  FinishEvent();
  mDroppedEventCount.fetch_add(1, std::memory_order_acq_rel);
}

template <class TCall, class TMakeCommand>
void TSocketServer::Deliver(TCall&& call, TMakeCommand&& makeCommand) {
  if (!IsThreadRole(mTargetRole)) {
    try {
      call();
    } catch (const TReadableException&) {
      // Logged when it was made; the server goes on.
    }
    return;
  }
  if (ReserveEvent()) {
    PostEvent(makeCommand());
  }
}

void TSocketServer::DeliverError(const TSocketException& error) {
  Deliver(
      [&] {
        try {
          OnError(error);
        } catch (const TReadableException& exception) {
          LogSocketServer(FormatWithString(TString(u"Unhandled socket error: %s"), exception.Message()));
        }
      },
      [&] { return new TSocketErrorCommand(mId, error); });
}

void TSocketServer::DeliverAccepted(const TPtr<TSocketClient>& client) {
  Deliver([&] { OnAccepted(*client); }, [&] { return new TSocketAcceptedCommand(mId, client.Get()); });
}

void TSocketServer::DeliverMessage(const TPtr<TSocketClient>& client, const TPtr<TSocketMessageBuffer>& buffer) {
  Deliver([&] { OnMessage(*client, *buffer); },
          [&] { return new TSocketMessageCommand(mId, client.Get(), buffer.Get()); });
}

void TSocketServer::LogDroppedEvents() {
  const int64_t dropped = mDroppedEventCount.load(std::memory_order_acquire);
  if (dropped == mLoggedDroppedEventCount ||
      (mDropLogged && mDropLogClock.ElapsedMilliseconds() < kDropLogIntervalMilliseconds && IsRunning())) {
    return;
  }
  LogSocketServer(FormatWithString(TString(u"Dropped %s received events: their receiver does not keep up"),
                                   UInt64ToString(static_cast<uint64_t>(dropped - mLoggedDroppedEventCount))));
  mLoggedDroppedEventCount = dropped;
  mDropLogged = true;
  mDropLogClock.Restart();
}

// ---- the event commands, which run the server's operations in its target role

void TSocketErrorCommand::Execute() {
  const TSocketServerLookup lookup(mServerId);
  if (TSocketServer* server = ReceivingSocketServer(lookup)) {
    try {
      server->OnError(mError);
    } catch (const TReadableException& exception) {
      LogSocketServer(FormatWithString(TString(u"Unhandled socket error: %s"), exception.Message()));
    }
  }
}

void TSocketAcceptedCommand::Execute() {
  const TSocketServerLookup lookup(mServerId);
  if (TSocketServer* server = ReceivingSocketServer(lookup)) {
    server->OnAccepted(*mpClient);
  }
}

void TSocketMessageCommand::Execute() {
  const TSocketServerLookup lookup(mServerId);
  if (TSocketServer* server = ReceivingSocketServer(lookup)) {
    server->OnMessage(*mpClient, *mpBuffer);
  }
}
