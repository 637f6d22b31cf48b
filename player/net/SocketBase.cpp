/*
 * Wraps one IPv4 descriptor from creation to close and turns failed system calls into a
 * TSocketException once their error is recorded. The value of mSocket decides ownership: the
 * destructor and Close both skip kInvalidSocket. SetNonBlocking and SetPortReusable update their
 * flags only after the system accepted the change, so a failed call can be repeated.
 */
#include "player/net/SocketBase.h"

#include "model/prefs/SocketProtocol.h"
#include "player/net/Sockets.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

// Must directly follow the failed call, before anything else can overwrite errno.
[[noreturn]] void ThrowSocketFailure(const char16_t* text) {
  RecordLastSocketError();
  throw TSocketException(TString(text), true);
}

int CreateSocket(int protocol) {
  if (!SocketsReady()) {
    SetLastSocketError(kSocketErrorNotStarted);
    throw TSocketException(TString(u"Socket creation failed"), true);
  }
  const int socket = protocol == kSocketProtocolUdp ? ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP)
                                              : ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
  if (socket < 0) {
    ThrowSocketFailure(u"Socket creation failed");
  }
  return socket;
}

}  // namespace

TString Ipv4AddressText(uint32_t networkOrderAddress) {
  in_addr address{};
  address.s_addr = networkOrderAddress;
  char text[INET_ADDRSTRLEN] = {};
  if (!inet_ntop(AF_INET, &address, text, sizeof text)) {
    return TString();
  }
  return TString(text);
}

TSocketBase::TSocketBase(int protocol) : mProtocol(protocol), mSocket(CreateSocket(protocol)) {
  // The destructor does not run for an object whose constructor throws, so the new descriptor is
  // closed here.
  try {
    QueryReceiveSize();
  } catch (...) {
    ::close(mSocket);
    mSocket = kInvalidSocket;
    throw;
  }
}

// Nothing is queried here: mReceiveSize stays 8192 until QueryReceiveSize is called.
TSocketBase::TSocketBase(int protocol, int socket) : mProtocol(protocol), mSocket(socket) {}

TSocketBase::~TSocketBase() {
  if (mSocket != kInvalidSocket) {
    ::close(mSocket);
  }
}

void TSocketBase::QueryReceiveSize() {
  int size = 0;
  socklen_t length = sizeof size;
  if (getsockopt(mSocket, SOL_SOCKET, SO_RCVBUF, &size, &length) != 0) {
    ThrowSocketFailure(u"Socket message length query failed");
  }
  // A TCP socket reporting 0 gets 8192; a UDP socket reporting 8192 is raised to 65536 below,
  // while one reporting 212992 keeps that.
  mReceiveSize = size > 0 ? size : kDefaultReceiveSize;
  if (mProtocol == kSocketProtocolUdp) {
    // A datagram longer than the buffer would arrive cut short.
    mReceiveSize = std::max(mReceiveSize, static_cast<int32_t>(kLeastDatagramReceiveSize));
  }
}

void TSocketBase::SetPortReusable() {
  if (mIsPortReusable || mProtocol == kSocketProtocolUdp) {
    return;
  }
  const int on = 1;
  if (setsockopt(mSocket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
    ThrowSocketFailure(u"Socket set port reusable failed");
  }
  mIsPortReusable = true;
}

void TSocketBase::SetNonBlocking() {
  if (!mIsBlocking) {
    return;
  }
  // The present flags are read first so that adding O_NONBLOCK keeps the others.
  const int flags = fcntl(mSocket, F_GETFL, 0);
  if (flags < 0 || fcntl(mSocket, F_SETFL, flags | O_NONBLOCK) != 0) {
    ThrowSocketFailure(u"Socket failed to change blocking mode");
  }
  mIsBlocking = false;
}

void TSocketBase::Bind(uint32_t address, uint16_t port) {
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(address);
  local.sin_port = htons(port);
  if (bind(mSocket, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
    ThrowSocketFailure(u"Socket set of local port failed");
  }
}

void TSocketBase::FetchLocalAddress() {
  sockaddr_in local{};
  socklen_t length = sizeof local;
  if (getsockname(mSocket, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
    ThrowSocketFailure(u"Socket fetch of foreign address failed");
  }
  // The address stays in network order, as Ipv4AddressText takes it; only the port is converted.
  mAddress = Ipv4AddressText(local.sin_addr.s_addr);
  mPort = ntohs(local.sin_port);
}

void TSocketBase::Close() {
  const int socket = mSocket;
  // The descriptor is gone whatever close answers: it must never be closed twice.
  const bool failed = socket != kInvalidSocket && ::close(socket) != 0 && errno != EINTR;
  // Saved at once, since the resets below may change errno.
  const int error = errno;
  // The fields are reset before the throw, so a failed close still leaves a closed object and a
  // second Close finds no descriptor.
  mSocket = kInvalidSocket;
  mIsBlocking = true;
  mIsPortReusable = false;
  mPort = kNoPort;
  mAddress = TString();
  // Assigning a new vector frees the memory, which clear() would keep.
  mReceiveBuffer = std::vector<uint8_t>();
  if (failed) {
    SetLastSocketError(error);
    throw TSocketException(TString(u"Socket shut down failed"), true);
  }
}

std::vector<uint8_t>& TSocketBase::ReceiveBuffer() {
  // Sized again after Close emptied it or a query changed mReceiveSize; resizing may move the
  // bytes, so earlier data pointers become invalid.
  if (mReceiveBuffer.size() != static_cast<std::size_t>(mReceiveSize)) {
    mReceiveBuffer.resize(static_cast<std::size_t>(mReceiveSize));
  }
  return mReceiveBuffer;
}
