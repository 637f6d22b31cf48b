// The socket server's thread against real peers (python3) on 127.0.0.1: datagrams and their
// senders, connections, their data and their end, the bounds on peers and connections, events
// posted to a role, the thread's name, its start with the start-up not in force, and a stop
// that times out.

#include "base/threads/Thread.h"
#include "base/threads/ThreadCommunicator.h"
#include "player/net/SocketServerRegistry.h"
#include "tests/document/ObservationTestSupport.h"
#include "tests/player/net/SocketTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <thread>

namespace {

class SocketServerConcurrencyTest : public ObservationTest {
protected:
  void SetUp() override {
    ObservationTest::SetUp();
    // The process start-up's look-up of the thread naming, which the tests' start-up skips.
    LookUpOptionalThreadFunctions();
    if (!HasPython()) {
      GTEST_SKIP() << "python3 is missing";
    }
  }
  void TearDown() override {
    for (const TPtr<TRecordingSocketServer>& server : mServers) {
      // The gate is opened before the close, because a thread held in its handler could not end
      // and the close would wait for it.
      server->SetGateOpen(true);
      server->Close();
    }
    mServers.clear();
    // Commands the servers posted to a role may still be waiting; they run here, before the base
    // class takes its part down.
    PumpUntilIdle();
    ObservationTest::TearDown();
  }

  // The reference stays valid when more servers are added, because the vector holds pointers. It
  // ends when the last pointer to the server goes. Without a role, events are handled on the
  // server's own thread.
  TRecordingSocketServer& Started(int protocol, EThreadRole role = kThreadRoleNone, bool oscPackets = false) {
    mServers.emplace_back(new TRecordingSocketServer(protocol, role, oscPackets));
    mServers.back()->Start();
    return *mServers.back();
  }
  static std::string Port(const TSocketServer& server) { return std::to_string(server.Port()); }

  TSocketsReadyScope mReady;
  std::vector<TPtr<TRecordingSocketServer>> mServers;
};

}  // namespace

TEST_F(SocketServerConcurrencyTest, DatagramsArriveAsMessagesOfTheirSendersClients) {
  TRecordingSocketServer& server = Started(0);
  const std::vector<std::string> threads = ThreadNames();
  EXPECT_NE(std::find(threads.begin(), threads.end(), "Socket Server"), threads.end());
  // The first datagram is empty on purpose: with UDP that is a message like any other and not the
  // end of a connection. The script prints both local ports for the comparison with the events.
  const std::string ports = RunPython("two-senders", R"(
import socket, sys
port = int(sys.argv[1])
one = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
two = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
one.sendto(b'', ('127.0.0.1', port))
one.sendto(b'first', ('127.0.0.1', port))
two.sendto(b'second', ('127.0.0.1', port))
print(one.getsockname()[1], two.getsockname()[1])
)",
                                      Port(server));
  ASSERT_TRUE(server.WaitForCount(TSocketTestEvent::kMessage, 3)) << ports;
  const std::vector<TSocketTestEvent> events = server.Events();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].mBytes, "");
  EXPECT_EQ(events[1].mBytes, "first");
  EXPECT_EQ(events[2].mBytes, "second");
  // One address on two ports: two clients; the empty datagram and the next are one sender's.
  EXPECT_EQ(events[0].mpClient, events[1].mpClient);
  EXPECT_NE(events[1].mpClient, events[2].mpClient);
  EXPECT_EQ(std::to_string(events[1].mPeerPort) + " " + std::to_string(events[2].mPeerPort), ports);
  for (const TSocketTestEvent& event : events) {
    EXPECT_EQ(event.mPeerAddress, "127.0.0.1");
    // Without a target role the events come on the server's thread.
    EXPECT_EQ(event.mRole, kThreadRoleNone);
    // A sender's record holds no socket.
    EXPECT_FALSE(event.mpClient->IsOpen());
  }
}

TEST_F(SocketServerConcurrencyTest, ManySendersUseNoDescriptorsAndTheLeastRecentlyHeardIsForgotten) {
  TRecordingSocketServer& server = Started(0);
  // Counted with the server's own descriptors already open, so any increase would come from the
  // senders.
  const int descriptors = OpenDescriptorCount();
  // All 200 sockets stay open in the list, so that no two senders share a port.
  const std::string output = RunPython("many-senders", R"(
import socket, sys, time
port = int(sys.argv[1])
senders = [socket.socket(socket.AF_INET, socket.SOCK_DGRAM) for i in range(200)]
for i, sender in enumerate(senders):
    sender.sendto(b'%d' % i, ('127.0.0.1', port))
    if i % 20 == 19:
        # Room for the server to read: the system's buffer holds fewer datagrams than this.
        time.sleep(0.002)
senders[0].sendto(b'again 0', ('127.0.0.1', port))
senders[199].sendto(b'again 199', ('127.0.0.1', port))
)",
                                       Port(server));
  // 200 numbered datagrams and the two repeated ones.
  ASSERT_TRUE(server.WaitForCount(TSocketTestEvent::kMessage, 202)) << output;
  EXPECT_EQ(OpenDescriptorCount(), descriptors);
  const std::vector<TSocketTestEvent> events = server.Events();
  ASSERT_EQ(events.size(), 202u);
  // Comparing plain pointers works because the events still hold their clients; the address of a
  // forgotten client cannot be given to a new one meanwhile.
  std::set<TSocketClient*> clients;
  for (int i = 0; i < 200; ++i) {
    EXPECT_EQ(events[i].mBytes, std::to_string(i));
    clients.insert(events[i].mpClient.Get());
  }
  EXPECT_EQ(clients.size(), 200u);
  // The newest 64 senders are known; the first was forgotten and comes back as a new client.
  EXPECT_EQ(events[200].mBytes, "again 0");
  // After 200 senders the newest 64 are numbers 136 to 199. Sender 0 gets a new record although
  // its port is the same, while sender 199 still finds its old one.
  EXPECT_NE(events[200].mpClient, events[0].mpClient);
  EXPECT_EQ(events[200].mPeerPort, events[0].mPeerPort);
  EXPECT_EQ(events[201].mBytes, "again 199");
  EXPECT_EQ(events[201].mpClient, events[199].mpClient);
}

TEST_F(SocketServerConcurrencyTest, AClosingPeerHasItsDataDeliveredAndItsConnectionClosed) {
  TRecordingSocketServer& server = Started(1);
  // Taken before the peer connects, as the count to which the server must return once it has
  // closed its end.
  const int descriptors = OpenDescriptorCount();
  const std::string port = RunPython("closing-peer", R"(
import socket, sys
peer = socket.create_connection(('127.0.0.1', int(sys.argv[1])))
peer.sendall(b'hello')
print(peer.getsockname()[1])
peer.close()
)",
                                     Port(server));
  ASSERT_TRUE(server.WaitForCount(TSocketTestEvent::kMessage, 1)) << port;
  const std::vector<TSocketTestEvent> events = server.Events();
  // The connection is reported before its data, and both events carry the same client.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].mKind, TSocketTestEvent::kAccepted);
  EXPECT_EQ(events[0].mPeerAddress, "127.0.0.1");
  EXPECT_EQ(std::to_string(events[0].mPeerPort), port);
  EXPECT_EQ(events[1].mBytes, "hello");
  EXPECT_EQ(events[1].mpClient, events[0].mpClient);
  // Then the server closes its end: the descriptor goes.
  EXPECT_TRUE(EventuallyTrue([&] { return OpenDescriptorCount() == descriptors; }));
}

TEST_F(SocketServerConcurrencyTest, ConnectionsBeyondTheReadOnesAreClosedAtOnce) {
  TRecordingSocketServer& server = Started(1);
  const TLogRecording log;
  // The script's output goes to a file because popen in write mode gives access to its input only.
  const std::string outputPath = SocketTestFolder() + "seventy-connections.txt";
  const std::string script = SocketTestFolder() + "seventy-connections.py";
  // The peers stay connected until a line arrives on the script's input. A refused one shows as an
  // end of data or as a reset, since closing a socket with unread data resets the connection; one
  // that would block is still open.
  std::ofstream(script) << R"(
import socket, sys
port = int(sys.argv[1])
peers = []
for i in range(70):
    peer = socket.create_connection(('127.0.0.1', port))
    peer.sendall(b'%02d' % i)
    peers.append(peer)
sys.stdin.readline()
closed = 0
for peer in peers:
    peer.setblocking(False)
    try:
        if peer.recv(1) == b'':
            closed += 1
    except BlockingIOError:
        pass
    except ConnectionResetError:
        closed += 1
print(closed, len(peers) - closed)
)";
  FILE* peer = popen(("python3 " + script + " " + Port(server) + " > " + outputPath + " 2>&1").c_str(), "w");
  ASSERT_NE(peer, nullptr);
  // The two results are kept instead of asserted at once, because leaving here would skip the
  // release of the script and the pclose.
  const bool read = server.WaitForCount(TSocketTestEvent::kMessage, 64);
  const bool closed = EventuallyTrue([] { return TLogRecording::CountContaining("connections are read already") >= 6; });
  std::fputs("go\n", peer);
  // Waits for the script to end, so the file read below is complete.
  pclose(peer);
  ASSERT_TRUE(read && closed);
  std::string verdict;
  std::getline(std::ifstream(outputPath), verdict);
  // 70 connections less the 64 that are read leaves 6 closed ones.
  EXPECT_EQ(verdict, "6 64");
  const std::vector<TSocketTestEvent> events = server.Events();
  EXPECT_EQ(TRecordingSocketServer::CountOf(events, TSocketTestEvent::kAccepted), 64u);
  std::set<std::string> texts;
  for (const std::string& text : server.MessageTexts()) {
    texts.insert(text);
  }
  // 64 different two-digit texts between "00" and "63" can only be the first 64 connections. The
  // leading zero makes the order of the texts that of the numbers.
  EXPECT_EQ(texts.size(), 64u);
  EXPECT_EQ(*texts.begin(), "00");
  EXPECT_EQ(*texts.rbegin(), "63");
  EXPECT_EQ(TLogRecording::CountContaining("Socket: Closed the connection of 127.0.0.1:"), 6u);
}

TEST_F(SocketServerConcurrencyTest, EventsOfATargetRoleAreCommandsThatAStoppedServerIgnores) {
  TRecordingSocketServer& server = Started(0, kThreadRoleGui);
  const std::string send = R"(
import socket, sys
socket.socket(socket.AF_INET, socket.SOCK_DGRAM).sendto(sys.argv[2].encode(), ('127.0.0.1', int(sys.argv[1])))
)";
  RunPython("send-one", send, Port(server) + " one");
  // The datagram arrives in its own time, so the role is pumped again in each round until the
  // event shows.
  ASSERT_TRUE(EventuallyTrue([&] {
    PumpRole(kThreadRoleGui);
    return !server.Events().empty();
  }));
  EXPECT_EQ(server.Events()[0].mBytes, "one");
  EXPECT_EQ(server.Events()[0].mRole, kThreadRoleGui);
  EXPECT_EQ(server.UndeliveredEventCount(), 0);
  // A datagram whose command waits while the server stops finds it stopped.
  RunPython("send-one", send, Port(server) + " two");
  // The role is not pumped in this wait, so the command is certain to be pending when the server
  // stops.
  ASSERT_TRUE(EventuallyTrue([&] { return server.UndeliveredEventCount() == 1; }));
  server.Stop();
  PumpUntilIdle();
  EXPECT_EQ(server.Events().size(), 1u);
  // An ignored command still gives its place in the count back.
  EXPECT_EQ(server.UndeliveredEventCount(), 0);
  // The last reference takes the server out of the registry.
  const uint32_t id = server.Id();
  EXPECT_TRUE(IsSocketServerRegistered(id));
  server.Close();
  mServers.clear();
  EXPECT_FALSE(IsSocketServerRegistered(id));
}

TEST_F(SocketServerConcurrencyTest, UndeliveredEventsAreBoundedAndTheDropsAreLoggedOnce) {
  TRecordingSocketServer& server = Started(0, kThreadRoleGui);
  const TLogRecording log;
  // 20000 datagrams with a short pause after every hundred, so that the server reads enough of
  // them to go past its bound.
  const std::string output = RunPython("flood", R"(
import socket, sys, time
sender = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
for i in range(20000):
    sender.sendto(b'x', ('127.0.0.1', int(sys.argv[1])))
    if i % 100 == 99:
        # Room for the server to read: the system's buffer holds fewer datagrams than this.
        time.sleep(0.002)
)",
                                       Port(server));
  // Nobody serves the role: the events wait, at most the bound of them.
  ASSERT_TRUE(EventuallyTrue([&] { return server.DroppedEventCount() > 0; })) << output;
  // Exact and not just a limit: nobody takes events out, so the count stays at the bound after the
  // first drop.
  EXPECT_EQ(server.UndeliveredEventCount(), TSocketServer::kMaximumUndeliveredEvents);
  // Stops the server before its log lines are counted, so the number cannot grow between the two
  // checks.
  server.Stop();
  EXPECT_GE(TLogRecording::CountContaining("received events: their receiver does not keep up"), 1u);
  // The limit is far below the number of datagrams sent, so one line per dropped event would fail
  // here.
  EXPECT_LE(TLogRecording::CountContaining("received events: their receiver does not keep up"), 40u);
  PumpUntilIdle();
  EXPECT_EQ(server.UndeliveredEventCount(), 0);
}

TEST_F(SocketServerConcurrencyTest, StreamsAreCutIntoPacketsPerConnection) {
  // The last argument turns on the cutting into packets. The halves are cut at awkward places: 7
  // bytes of the first packet end before the last padding byte of "/first", and 9 bytes of the
  // second end just behind the comma of its type tags.
  TRecordingSocketServer& server = Started(1, kThreadRoleNone, true);
  // Two connections interleave the halves of their packets; a malformed packet in the first
  // spoils nothing after it; 0xDB 0xDC stands for 0xC0, and leading or doubled ends are none.
  const std::string output = RunPython("interleaved", R"(
import socket, sys, time
port = int(sys.argv[1])
def message(address, argument):
    def padded(text):
        text += b'\0'
        return text + b'\0' * (-len(text) % 4)
    return padded(address) + padded(b',s') + padded(argument)
def slip(packet):
    return packet.replace(b'\xdb', b'\xdb\xdd').replace(b'\xc0', b'\xdb\xdc')
first = socket.create_connection(('127.0.0.1', port))
second = socket.create_connection(('127.0.0.1', port))
for peer in (first, second):
    peer.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
a = slip(message(b'/first', b'\xc0\xc0'))
b = slip(message(b'/second', b'two'))
first.sendall(b'\xc0' + a[:7])
time.sleep(0.05)
second.sendall(b'\xc0\xc0' + b[:9])
time.sleep(0.05)
first.sendall(a[7:] + b'\xc0\xc0' + b'/bad' + b'\xc0' + slip(message(b'/after', b'x')) + b'\xc0')
time.sleep(0.05)
second.sendall(b[9:] + b'\xc0')
time.sleep(0.05)
first.close()
second.close()
)",
                                       Port(server));
  // Four packets are sent but three messages awaited: "/bad" has neither a closing zero nor type
  // tags and is dropped.
  ASSERT_TRUE(server.WaitForCount(TSocketTestEvent::kMessage, 3)) << output;
  std::vector<std::string> texts = server.MessageTexts();
  // Sorted because the order between the two connections is not what is tested.
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(texts, (std::vector<std::string>{"/after 1", "/first 1", "/second 1"}));
}

TEST_F(SocketServerConcurrencyTest, AServerStartedWhileTheStartUpIsNotInForceEndsAfterOneWait) {
  // Not made with Started(), since the socket has to be created while the start-up is in force and
  // the thread started only after it is withdrawn.
  mServers.emplace_back(new TRecordingSocketServer(0, kThreadRoleNone));
  TRecordingSocketServer& server = *mServers.back();
  SetSocketsReady(false);
  server.Start();
  EXPECT_TRUE(EventuallyTrue([&] { return !server.IsThreadAlive(); }));
  // Stopping a server whose thread has already ended must return without an exception.
  server.Stop();
  // Put back before TearDown closes the server.
  SetSocketsReady(true);
}

TEST_F(SocketServerConcurrencyTest, AStopThatTimesOutKeepsTheClientsAndLeavesTheServerToItsThread) {
  TRecordingSocketServer& server = Started(0);
  // Closed before anything is sent, so the handler of the first message is certain to hold the
  // server's thread.
  server.SetGateOpen(false);
  RunPython("held", R"(
import socket, sys
socket.socket(socket.AF_INET, socket.SOCK_DGRAM).sendto(b'held', ('127.0.0.1', int(sys.argv[1])))
)",
            Port(server));
  // Only from here on is the thread known to be inside the handler, where it cannot notice the
  // request to stop.
  ASSERT_TRUE(server.WaitUntilAMessageWaitsAtTheGate());
  server.SetStopTimeout(20);
  try {
    server.Stop();
    FAIL() << "the stop did not time out";
  } catch (const TSocketException& exception) {
    EXPECT_EQ(Utf8Of(exception.Message()), "Timeout while stopping the server socket");
  }
  // The thread may still be using the client, so a stop that timed out must not clear the list.
  EXPECT_EQ(server.ClientCount(), 1u);
  EXPECT_TRUE(server.IsThreadAlive());
  // The owner lets go; the thread still holds the server and ends it when it ends.
  const TPtr<TRecordingSocketServer> held = mServers.back();
  mServers.clear();
  // TearDown no longer knows this server, so the gate has to be opened and the server closed here.
  held->SetGateOpen(true);
  EXPECT_TRUE(EventuallyTrue([&] { return !held->IsThreadAlive(); }));
  // The message held at the gate is still delivered after the failed stop.
  EXPECT_EQ(held->MessageTexts(), std::vector<std::string>{"held"});
  held->Close();
}
