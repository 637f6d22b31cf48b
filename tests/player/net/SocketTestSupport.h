#pragma once

// What the socket layer's and the OSC server's tests share: a server on 127.0.0.1 that records
// its events, real peers written in python3 (run from a script file of the test's folder),
// and looks at the process's descriptors and thread names.

#include "base/core/LogEntry.h"
#include "base/core/Ptr.h"
#include "base/text/String.h"
#include "base/threads/ThreadManager.h"
#include "base/threads/ThreadRole.h"
#include "player/net/OpenSoundControl.h"
#include "player/net/SocketServer.h"
#include "player/net/Sockets.h"
#include "tests/support/CommandOutput.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// How long a test waits for what a peer sent: long, as a loaded machine may be slow; a test
// that passes never waits it out.
inline constexpr auto kSocketTestDeadline = std::chrono::seconds(30);

inline std::string Utf8Of(const TString& text) { return text.ToStdString(TString::kEncodingUtf8); }

// Waits (with the deadline) until the condition holds, giving the processor away meanwhile: for
// what the server's thread or a peer does, never for the test's own queues (those are pumped).
template <class TCondition>
bool EventuallyTrue(TCondition condition) {
  const auto deadline = std::chrono::steady_clock::now() + kSocketTestDeadline;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    std::this_thread::yield();
  }
  return true;
}

// The bytes of an OSC fixture, written out piece by piece.
class TOscBytes {
public:
  // A NUL-terminated string padded to a multiple of 4.
  TOscBytes& String(const std::string& text) {
    mBytes.insert(mBytes.end(), text.begin(), text.end());
    do {
      mBytes.push_back(0);
    } while (mBytes.size() % 4 != 0);
    return *this;
  }
  TOscBytes& Int(int32_t value) { return Word(static_cast<uint32_t>(value)); }
  TOscBytes& Word(uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
      mBytes.push_back(static_cast<uint8_t>(value >> shift));
    }
    return *this;
  }
  TOscBytes& Float(float value) {
    uint32_t bits = 0;
    static_assert(sizeof bits == sizeof value);
    std::memcpy(&bits, &value, sizeof bits);
    return Word(bits);
  }
  TOscBytes& Double(double value) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    Word(static_cast<uint32_t>(bits >> 32));
    return Word(static_cast<uint32_t>(bits));
  }
  TOscBytes& Bytes(const std::vector<uint8_t>& bytes) {
    mBytes.insert(mBytes.end(), bytes.begin(), bytes.end());
    return *this;
  }
  // "#bundle", a time tag of 1 (at once).
  TOscBytes& BundleHeader() { return String("#bundle").Word(0).Word(1); }
  // A bundle element: its size, then the contents.
  TOscBytes& Element(const std::vector<uint8_t>& contents) {
    Int(static_cast<int32_t>(contents.size()));
    return Bytes(contents);
  }
  const std::vector<uint8_t>& Get() const { return mBytes; }
  operator const std::vector<uint8_t>&() const { return mBytes; }

private:
  std::vector<uint8_t> mBytes;
};

// The message of an address and tagged arguments (already encoded).
inline std::vector<uint8_t> OscMessage(const std::string& address, const std::string& tags = std::string(),
                                       const std::vector<uint8_t>& arguments = {}) {
  TOscBytes bytes;
  bytes.String(address);
  if (!tags.empty()) {
    bytes.String("," + tags);
  }
  return bytes.Bytes(arguments).Get();
}

// One event a recording server received.
struct TSocketTestEvent {
  enum EKind { kError, kAccepted, kMessage } mKind = kMessage;
  TPtr<TSocketClient> mpClient;
  std::string mBytes;
  std::string mText;
  std::string mPeerAddress;
  uint16_t mPeerPort = 0;
  EThreadRole mRole = kThreadRoleNone;
};

// A server bound to 127.0.0.1 at a port the system chose (read back), recording its events.
// Without a target role the events arrive on the server's thread; OnMessage then waits while
// the test holds the gate closed. With `oscPackets`, what clients send is cut into OSC packets
// as the OSC server cuts it, and each message is recorded as "<address> <argument count>".
class TRecordingSocketServer : public TSocketServer, public TOpenSoundControl::TSocketPacketListener {
public:
  TRecordingSocketServer(int protocol, EThreadRole targetRole, bool oscPackets = false, uint16_t port = 0)
      : TSocketServer(protocol), mOscPackets(oscPackets) {
    SetTargetRole(targetRole);
    Register();
    SetPortReusable();
    SetNonBlocking();
    Bind(INADDR_LOOPBACK, port);
    FetchLocalAddress();
    Listen();
  }

  void OnError(const TSocketException& error) override {
    TSocketTestEvent event;
    event.mKind = TSocketTestEvent::kError;
    event.mText = error.Message().ToStdString(TString::kEncodingUtf8);
    Record(std::move(event));
  }
  void OnAccepted(TSocketClient& client) override {
    TSocketTestEvent event;
    event.mKind = TSocketTestEvent::kAccepted;
    Describe(event, client);
    Record(std::move(event));
  }
  void OnMessage(TSocketClient& client, TSocketMessageBuffer& buffer) override {
    {
      std::unique_lock<std::mutex> lock(mLock);
      ++mMessagesEntered;
      mChanged.notify_all();
      mChanged.wait(lock, [this] { return mGateOpen; });
    }
    if (mOscPackets) {
      mpCurrentClient = &client;
      ProcessPacket(buffer);
      return;
    }
    TSocketTestEvent event;
    Describe(event, client);
    event.mBytes.assign(buffer.Bytes().begin(), buffer.Bytes().end());
    Record(std::move(event));
  }
  void ProcessMessage(TSocketMessageBuffer&, const TOpenSoundControl::TReceivedMessage& message) override {
    TSocketTestEvent event;
    Describe(event, *mpCurrentClient);
    event.mBytes = std::string(message.AddressPattern()) + " " + std::to_string(message.ArgumentCount());
    Record(std::move(event));
  }
  void SplitReceived(TSocketClient& client, const uint8_t* bytes, std::size_t count, TBuffers& buffers) override {
    if (mOscPackets) {
      TOpenSoundControl::CutReceivedPackets(client, bytes, count, buffers);
    } else {
      TSocketServer::SplitReceived(client, bytes, count, buffers);
    }
  }

  // Waits until the events satisfy the condition; false at the deadline.
  bool WaitFor(const std::function<bool(const std::vector<TSocketTestEvent>&)>& condition) {
    std::unique_lock<std::mutex> lock(mLock);
    return mChanged.wait_for(lock, kSocketTestDeadline, [&] { return condition(mEvents); });
  }
  bool WaitForCount(TSocketTestEvent::EKind kind, std::size_t count) {
    return WaitFor([&](const std::vector<TSocketTestEvent>& events) { return CountOf(events, kind) >= count; });
  }
  static std::size_t CountOf(const std::vector<TSocketTestEvent>& events, TSocketTestEvent::EKind kind) {
    std::size_t count = 0;
    for (const TSocketTestEvent& event : events) {
      count += event.mKind == kind ? 1 : 0;
    }
    return count;
  }
  std::vector<TSocketTestEvent> Events() const {
    std::lock_guard<std::mutex> lock(mLock);
    return mEvents;
  }
  std::vector<std::string> MessageTexts() const {
    std::vector<std::string> texts;
    for (const TSocketTestEvent& event : Events()) {
      if (event.mKind == TSocketTestEvent::kMessage) {
        texts.push_back(event.mBytes);
      }
    }
    return texts;
  }

  // While closed, OnMessage waits (on the server's thread) until it opens again.
  void SetGateOpen(bool open) {
    std::lock_guard<std::mutex> lock(mLock);
    mGateOpen = open;
    mChanged.notify_all();
  }
  bool WaitUntilAMessageWaitsAtTheGate() {
    std::unique_lock<std::mutex> lock(mLock);
    return mChanged.wait_for(lock, kSocketTestDeadline, [this] { return mMessagesEntered > 0; });
  }

private:
  static void Describe(TSocketTestEvent& event, TSocketClient& client) {
    event.mpClient = &client;
    event.mPeerAddress = client.PeerAddress().ToStdString(TString::kEncodingUtf8);
    event.mPeerPort = client.PeerPort();
    event.mRole = CurrentThreadRole();
  }
  void Record(TSocketTestEvent event) {
    std::lock_guard<std::mutex> lock(mLock);
    mEvents.push_back(std::move(event));
    mChanged.notify_all();
  }

  bool mOscPackets;
  TSocketClient* mpCurrentClient = nullptr;
  mutable std::mutex mLock;
  std::condition_variable mChanged;
  std::vector<TSocketTestEvent> mEvents;
  bool mGateOpen = true;
  int mMessagesEntered = 0;
};

// The process's open descriptors.
inline int OpenDescriptorCount() {
  int count = 0;
  if (DIR* folder = opendir("/proc/self/fd")) {
    while (const dirent* entry = readdir(folder)) {
      count += entry->d_name[0] != '.' ? 1 : 0;
    }
    closedir(folder);
  }
  // The listing's own descriptor.
  return count - 1;
}

// The names of the process's threads.
inline std::vector<std::string> ThreadNames() {
  std::vector<std::string> names;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    names.push_back(name);
  }
  return names;
}

inline bool HasPython() { return std::system("python3 -c 'pass' > /dev/null 2>&1") == 0; }

// A folder of the test program's sandboxed configuration home for scripts and their output.
inline std::string SocketTestFolder() {
  const char* home = std::getenv("XDG_CONFIG_HOME");
  const std::string folder = std::string(home ? home : "/tmp") + "/socket-tests/";
  std::filesystem::create_directories(folder);
  return folder;
}

// Runs the python3 script with the arguments and answers what it printed (stdout and stderr).
inline std::string RunPython(const std::string& name, const std::string& script, const std::string& arguments) {
  const std::string path = SocketTestFolder() + name + ".py";
  std::ofstream(path) << script;
  return CommandOutput("python3 " + path + " " + arguments + " 2>&1");
}

// Records the log entries made while it lives, on any thread, as "<category>: <text>".
class TLogRecording {
public:
  TLogRecording() {
    Clear();
    SetLogEntryObserver(&Observe);
  }
  ~TLogRecording() { SetLogEntryObserver(nullptr); }
  TLogRecording(const TLogRecording&) = delete;
  TLogRecording& operator=(const TLogRecording&) = delete;

  static std::vector<std::string> Entries() {
    std::lock_guard<std::mutex> lock(Lock());
    return Recorded();
  }
  static std::size_t CountContaining(const std::string& part) {
    std::size_t count = 0;
    for (const std::string& entry : Entries()) {
      count += entry.find(part) != std::string::npos ? 1 : 0;
    }
    return count;
  }
  static void Clear() {
    std::lock_guard<std::mutex> lock(Lock());
    Recorded().clear();
  }

private:
  static void Observe(const TString& category, const TString& text) {
    std::string entry = category.ToStdString(TString::kEncodingUtf8) + ": " + text.ToStdString(TString::kEncodingUtf8);
    std::lock_guard<std::mutex> lock(Lock());
    Recorded().push_back(std::move(entry));
  }
  static std::mutex& Lock() {
    static std::mutex lock;
    return lock;
  }
  static std::vector<std::string>& Recorded() {
    static std::vector<std::string> entries;
    return entries;
  }
};

// Raises the sockets-ready flag for a test and puts the old state back.
class TSocketsReadyScope {
public:
  TSocketsReadyScope() : mWasReady(SocketsReady()) { SetSocketsReady(true); }
  ~TSocketsReadyScope() { SetSocketsReady(mWasReady); }

private:
  bool mWasReady;
};
