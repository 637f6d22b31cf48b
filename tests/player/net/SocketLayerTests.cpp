// The socket layer without its thread: the texts of its failures, sockets while the start-up is
// not in force, a busy port, and what a new socket is.

#include "player/net/SocketBase.h"
#include "player/net/Sockets.h"
#include "tests/document/ObservationTestSupport.h"
#include "tests/player/net/SocketTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <cerrno>
#include <string>

namespace {

class SocketLayerTest : public ObservationTest {
protected:
  // Keeps the start-up in force while a test runs; a test that wants it otherwise switches it off
  // itself.
  TSocketsReadyScope mReady;
};

}  // namespace

TEST(SocketExceptionTest, TheSystemPartNamesTheLastSocketErrorAsTheLayersUsersKnowIt) {
  struct TCase {
    // The error set just before the exception is made, from which the text in brackets is built if
    // mAppend is true.
    int mError;
    bool mAppend;
    const char* mText;
    const char* mMessage;
  };
  // A code without a name falls back to its number, as ENOENT does with 2. The last case sets an
  // error too, but does not append it, so the text stays bare.
  const TCase cases[] = {
      {ENOTSOCK, true, "Socket select failed", "Socket select failed (WSAENOTSOCK: 'Socket operation on non-socket')"},
      {EADDRINUSE, true, "Socket set of local port failed",
       "Socket set of local port failed (WSAEADDRINUSE: 'Address already in use')"},
      {EAGAIN, true, "Socket receive call failed",
       "Socket receive call failed (WSAEWOULDBLOCK: 'Resource temporarily unavailable')"},
      {EWOULDBLOCK, true, "x", "x (WSAEWOULDBLOCK: 'Resource temporarily unavailable')"},
      {ECONNRESET, true, "x", "x (WSAECONNRESET: 'Connection reset by peer')"},
      {ETOOMANYREFS, true, "x", "x (WSAETOOMANYREFS: 'Too many references; can't splice')"},
      {kSocketErrorNotStarted, true, "Socket creation failed",
       "Socket creation failed (WSANOTINITIALISED: 'Successful WSAStartup() not yet performed')"},
      {ENOENT, true, "Socket creation failed", "Socket creation failed (Unknown Error: 2)"},
      {EDOM, true, "x", "x (Unknown Error: 33)"},
      {ENOTSOCK, false, "Timeout while stopping the server socket", "Timeout while stopping the server socket"},
  };
  // One recording covers all cases and each message must occur in it exactly once. Messages
  // therefore have to differ: EAGAIN and EWOULDBLOCK are the same number on Linux, and only their
  // different texts keep the counts at 1.
  const TLogRecording log;
  for (const TCase& test : cases) {
    // Must come directly before the exception, since another socket call in between could replace
    // the last error.
    SetLastSocketError(test.mError);
    const TSocketException exception(TString(test.mText), test.mAppend);
    EXPECT_EQ(Utf8Of(exception.Message()), test.mMessage) << test.mError;
    // Every one leaves its text in the log.
    EXPECT_EQ(TLogRecording::CountContaining(std::string("Exception: ") + test.mMessage), 1u) << test.mError;
  }
}

TEST_F(SocketLayerTest, ASocketMadeWhileTheStartUpIsNotInForceFails) {
  SetSocketsReady(false);
  try {
    const TPtr<TSocketBase> socket(new TSocketBase(0));
    // Reached only if the constructor did not throw. FAIL records the failure and returns, so the
    // catch below does not swallow it.
    FAIL() << "a socket was made";
  } catch (const TSocketException& exception) {
    EXPECT_EQ(Utf8Of(exception.Message()),
              "Socket creation failed (WSANOTINITIALISED: 'Successful WSAStartup() not yet performed')");
  }
}

TEST_F(SocketLayerTest, ASocketIsCloseOnExecAndAUdpOneReceivesTheLargestDatagram) {
  const TPtr<TSocketBase> udp(new TSocketBase(0));
  const TPtr<TSocketBase> tcp(new TSocketBase(1));
  // The largest UDP payload over IPv4 is 65507 bytes, so a datagram of that size fits in one
  // receive.
  EXPECT_GE(udp->ReceiveSize(), 65536);
  EXPECT_GT(tcp->ReceiveSize(), 0);
  for (const TPtr<TSocketBase>& socket : {udp, tcp}) {
    EXPECT_TRUE(socket->IsOpen());
    EXPECT_TRUE(socket->IsBlocking());
    // Asks the system as well as the object: close-on-exec is a descriptor flag and read with
    // F_GETFD, while O_NONBLOCK is a status flag and read with F_GETFL.
    EXPECT_NE(fcntl(socket->Socket(), F_GETFD) & FD_CLOEXEC, 0);
    socket->SetNonBlocking();
    EXPECT_FALSE(socket->IsBlocking());
    EXPECT_NE(fcntl(socket->Socket(), F_GETFL) & O_NONBLOCK, 0);
  }
  // Address reuse is for TCP only.
  udp->SetPortReusable();
  // Both sockets get the same call; the UDP one ignores it without an error.
  tcp->SetPortReusable();
  EXPECT_FALSE(udp->IsPortReusable());
  EXPECT_TRUE(tcp->IsPortReusable());
  udp->Bind(INADDR_LOOPBACK, 0);
  udp->FetchLocalAddress();
  EXPECT_EQ(Utf8Of(udp->Address()), "127.0.0.1");
  EXPECT_NE(udp->Port(), 0);
  udp->Close();
  EXPECT_FALSE(udp->IsOpen());
  // The socket was made non-blocking above, so this shows that Close() puts the object back into
  // its initial state, along with the port and the address.
  EXPECT_TRUE(udp->IsBlocking());
  EXPECT_EQ(udp->Port(), TSocketBase::kNoPort);
  EXPECT_TRUE(udp->Address().IsEmpty());
}

TEST_F(SocketLayerTest, ABusyPortFailsTheSecondServerOfEitherProtocol) {
  for (const int protocol : {0, 1}) {
    const TPtr<TRecordingSocketServer> first(new TRecordingSocketServer(protocol, kThreadRoleNone));
    try {
      // The constructor already binds, so the failure comes from here and neither server has to be
      // started.
      const TPtr<TRecordingSocketServer> second(new TRecordingSocketServer(protocol, kThreadRoleNone, false, first->Port()));
      // Unlike FAIL, this does not leave the test, so the first server is still closed and the
      // other protocol still tried.
      ADD_FAILURE() << "a second server shares the port of protocol " << protocol;
    } catch (const TSocketException& exception) {
      EXPECT_EQ(Utf8Of(exception.Message()), "Socket set of local port failed (WSAEADDRINUSE: 'Address already in use')");
    }
    first->Close();
  }
}
