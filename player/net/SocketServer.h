#pragma once

// TSocketServer: a receive-only IPv4 server, the base of the OSC server. It owns one receiving
// (UDP) or listening (TCP) socket and one thread, "Socket Server" (no role, normal priority),
// which waits on its sockets in polls of kWaitMilliseconds and leaves as soon as a poll ends
// with the server stopped or the sockets-ready flag down. Nothing is ever sent.
//
// What the thread receives goes to three operations of the subclass, the events: an error, a
// new connection, a received buffer. With a target role (a thread role) each event is a
// command posted to that role (SocketEventCommands.h), which reaches the server through the
// registry and calls the operation only while the server is registered and running; without
// one (-1 or -2) the operation is called on the server's thread.
//
//   UDP  each datagram (an empty one too) is a message of the client of its sender; the
//        server knows at most kMaximumPeers senders and forgets the least recently heard.
//   TCP  each connection is a client, announced as accepted; its reads are its messages, and
//        the peer's close ends it after its data was delivered. At most kMaximumConnections
//        are read; one beyond them is closed at once, with a log line.
//
// A subclass cuts what a client sent into the buffers delivered (SplitReceived, on the server's
// thread): the base delivers each read as it came.
//
// Bounds, so that a flood cannot grow the process: a wake-up reads at most kMaximumReadsPerWake
// times, and at most kMaximumUndeliveredEvents posted events wait for their role; further
// events are dropped, counted, and told in one log line per second under "Socket".
//
// Failures raise TSocketException. On the thread a receive failure is delivered as an error
// and keeps the server (UDP) or ends only the connection (TCP); a failed poll, a failed accept
// and a failure while setting up an accepted connection stop the server and are delivered then
// (a server with a target role never sees those: they find it stopped).
//
// Life: the subclass sets the target role, registers the server, binds and prepares the socket.
// Start runs the thread, Stop (or a fatal failure) ends it. The thread holds a counted
// reference to its server for its whole life, so a server is never freed under its thread: a
// stop that times out leaves the server to the thread, which frees it when it ends. The last
// reference takes the server out of the registry before anything of it goes.
//
// Threads: Start, Stop and Close on one thread (the owner's); the thread alone reads the
// sockets and changes the clients while it runs; Stop touches the clients only after it
// ended. The running flag is an atomic any thread reads.

#include "base/core/Ptr.h"
#include "base/system/Clock.h"
#include "base/threads/ThreadEvent.h"
#include "base/threads/ThreadRole.h"
#include "player/net/SocketBase.h"
#include "player/net/SocketClient.h"
#include "player/net/SocketMessageBuffer.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

class TSocketException;

class TSocketServer : public TSocketBase {
public:
  static constexpr int kWaitMilliseconds = 10;
  static constexpr int kStartTimeoutMilliseconds = 5000;
  static constexpr int kStopTimeoutMilliseconds = 5000;
  static constexpr int kListenBacklog = 5;
  static constexpr std::size_t kMaximumPeers = 64;
  static constexpr std::size_t kMaximumConnections = 64;
  static constexpr int kMaximumReadsPerWake = 256;
  static constexpr int kMaximumUndeliveredEvents = 1024;

  using TBuffers = std::vector<TPtr<TSocketMessageBuffer>>;

  // Not running, no clients, no target role, not registered.
  explicit TSocketServer(int protocol);
  ~TSocketServer() override;

  // The last reference went: leaves the registry, so that no event finds the server any more.
  bool MayBeDeletedNow() override;

  // TCP only ("Socket set listening failed").
  void Listen();
  // Runs the thread and waits until it began ("Failed to create a socket server thread",
  // "Failed to start a socket server thread"); nothing while it runs.
  void Start();
  // Stops the thread and waits for its end ("Timeout while stopping the server socket", and
  // the clients stay), then releases the clients.
  void Stop();
  // Stops a running server, closes the socket, releases the clients. After a stop that timed
  // out the socket stays open for the thread, which still reads it.
  void Close() override;

  bool IsRunning() const { return mIsRunning.load(std::memory_order_acquire); }
  uint32_t Id() const { return mId; }
  EThreadRole TargetRole() const { return mTargetRole; }
  // True from Start until the thread ended.
  bool IsThreadAlive() const { return mThreadAlive.load(std::memory_order_acquire); }
  // Read only while the thread does not run.
  std::size_t ClientCount() const { return mClients.size(); }
  int UndeliveredEventCount() const { return mUndeliveredEvents.load(std::memory_order_acquire); }
  int64_t DroppedEventCount() const { return mDroppedEventCount.load(std::memory_order_acquire); }
  // How long Stop waits for the thread (tests shorten it).
  void SetStopTimeout(int milliseconds) { mStopTimeoutMilliseconds = milliseconds; }

  // The events.
  virtual void OnError(const TSocketException& error) = 0;
  virtual void OnAccepted(TSocketClient& client) = 0;
  virtual void OnMessage(TSocketClient& client, TSocketMessageBuffer& buffer) = 0;

  // Server thread: the buffers that the bytes read from the client make, appended to `buffers`.
  // The base appends one buffer holding the bytes.
  virtual void SplitReceived(TSocketClient& client, const uint8_t* bytes, std::size_t count, TBuffers& buffers);

  // An event command of this server ran (or found it stopped).
  void FinishEvent() { mUndeliveredEvents.fetch_sub(1, std::memory_order_acq_rel); }

protected:
  // The subclass's construction: the role its events go to, and the registration.
  void SetTargetRole(EThreadRole role) { mTargetRole = role; }
  void Register();

private:
  static uint32_t ServerThread(void* argument);
  void RunUdpLoop();
  void RunTcpLoop();
  // False when the loop must end: the server stopped, the sockets-ready flag is down, or the
  // poll failed (a fatal failure).
  bool Wait(std::vector<struct pollfd>& sockets);
  void ReadDatagrams();
  // After a read that failed: stop reading for now, read again, or the failure ("Socket receive
  // call failed"), which is delivered as an error.
  enum class EReadFailure { kWouldBlock, kInterrupted, kFailed };
  EReadFailure ReadFailed();
  TPtr<TSocketClient> PeerClient(const TString& address, uint16_t port);
  // False after a fatal failure.
  bool AcceptConnections(int& reads);
  void ReadConnection(const TPtr<TSocketClient>& client, int& reads);
  void RemoveClient(const TPtr<TSocketClient>& client);
  void StopForFatal(const TSocketException& error);
  void ReleaseClients();

  // Calls the operation at once without a target role, else posts the command it makes.
  template <class TCall, class TMakeCommand>
  void Deliver(TCall&& call, TMakeCommand&& makeCommand);
  void DeliverError(const TSocketException& error);
  void DeliverAccepted(const TPtr<TSocketClient>& client);
  void DeliverMessage(const TPtr<TSocketClient>& client, const TPtr<TSocketMessageBuffer>& buffer);
  // Takes a place among the undelivered events; false (counted as dropped) when none is left.
  bool ReserveEvent();
  void PostEvent(class TCommand* command);
  void LogDroppedEvents();

  std::atomic<bool> mIsRunning{false};
  TThreadEvent mStartedEvent;
  TThreadEvent mStoppedEvent;
  std::deque<TPtr<TSocketClient>> mClients;
  EThreadRole mTargetRole = kThreadRoleNone;
  uint32_t mId = 0;

  std::atomic<bool> mThreadAlive{false};
  // A thread was started and its end not yet waited for.
  bool mAwaitingStop = false;
  int mStopTimeoutMilliseconds = kStopTimeoutMilliseconds;
  std::atomic<int> mUndeliveredEvents{0};
  std::atomic<int64_t> mDroppedEventCount{0};
  int64_t mLoggedDroppedEventCount = 0;
  TStopwatch mDropLogClock;
  bool mDropLogged = false;
};
