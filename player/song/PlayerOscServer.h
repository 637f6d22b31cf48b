#pragma once

// TPlayerOscServer: the instance's OSC server, in its own slot of the instance's storage while
// it exists. It listens on 127.0.0.1 only, at the port and protocol of the player preferences
// (mOscServerPort's low 16 bits, mOscServerProtocol): any host of the network could otherwise
// play notes, send raw MIDI and run the song's OSC actions.
//
//   socket thread  cuts what clients send into packets and drops refused ones, logging them
//                  (TOpenSoundControl::CutReceivedPackets)
//   Audio role     the server's events: a packet's messages without the address prefix
//                  "/korvane lumbo" (case counts) are logged under "OSC" and dropped; the rest
//                  go, without the prefix, to the attached mapper's Dispatch (the song's
//                  TPlayerOscMapper, through TPlayerOscMessageTarget), which plays the built-in
//                  ones and hands every message on to the song's TOscMapper
//   GUI role       the status lines of the mapping's log, the messages for the mapping, the
//                  log lines, the start and stop (StartOscServer, StopOscServer)
//
// Nothing of the Audio role's part allocates, logs or throws: texts are made where the GUI role
// runs the commands. What the Audio role posts to the GUI role is bounded like the server's own
// events (TOscPostBudget): beyond it lines are dropped and counted in one log line.
//
// While the process-wide OSC switch is off (always in the plug-in) StartOscServer opens no
// socket and only reports the server as not running.

#include "base/core/Ptr.h"
#include "base/core/ReferenceCountable.h"
#include "base/globals/Singleton.h"
#include "base/threads/Command.h"
#include "base/threads/SpinLock.h"
#include "player/PlayerGlobalStorageSlots.h"
#include "player/net/OpenSoundControl.h"
#include "player/net/SocketServer.h"

#include <atomic>
#include <cstdint>

class TOscMapper;

// A bound on the commands one sender keeps waiting for the GUI role: a post takes a place, the
// command gives it back when it ran (or died unrun); a post beyond the bound is dropped and
// counted. Any thread. Counted, so that the commands keep it and never their sender: a command
// made inside an event must not take a reference to the server or the mapper, which may
// already be on their way out (their last reference gone) while the event runs.
class TOscPostBudget : public TReferenceCountable {
public:
  static constexpr int kMaximumWaiting = 1024;

  bool Take() {
    if (mWaiting.fetch_add(1, std::memory_order_acq_rel) >= kMaximumWaiting) {
      mWaiting.fetch_sub(1, std::memory_order_acq_rel);
      mDropped.fetch_add(1, std::memory_order_acq_rel);
      return false;
    }
    return true;
  }
  void GiveBack() { mWaiting.fetch_sub(1, std::memory_order_acq_rel); }
  // The drops since the last call.
  int64_t TakeDropped() { return mDropped.exchange(0, std::memory_order_acq_rel); }
  int Waiting() const { return mWaiting.load(std::memory_order_acquire); }

private:
  std::atomic<int> mWaiting{0};
  std::atomic<int64_t> mDropped{0};
};

// What the server hands its messages to: the playing song's OSC mapper, which sits above the
// server and implements it, so that the server knows the mapper only through this. One call per
// received message, never per sample.
class TPlayerOscMessageTarget {
public:
  // The song's mapping, whose log and server-running value the server keeps.
  virtual TOscMapper& DocumentMapper() const = 0;
  // Audio role: the message's address without the prefix. False, with nothing played and
  // nothing posted, when an argument of a built-in message is no number.
  virtual bool Dispatch(TSocketMessageBuffer& buffer, const char* address,
                        const TOpenSoundControl::TReceivedMessage& message) = 0;

protected:
  TPlayerOscMessageTarget() = default;
  TPlayerOscMessageTarget(const TPlayerOscMessageTarget&) = default;
  TPlayerOscMessageTarget& operator=(const TPlayerOscMessageTarget&) = default;
  // Never deleted through the target: the song owns its mapper.
  ~TPlayerOscMessageTarget() = default;
};

class TPlayerOscServer : public TSingleton<TPlayerOscServer>,
                         public TSocketServer,
                         public TOpenSoundControl::TSocketPacketListener {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotPlayerOscServer;

  // Bound, prepared and (TCP) listening, but not started; its events go to the Audio role.
  // Raises TSocketException ("Socket set of local port failed" for a busy port).
  TPlayerOscServer();

  // The address prefix of the program's messages: "/" and the product name in lower case.
  static const char* AddressPrefix();

  // GUI role. With a mapper, its mapping's server-running value becomes whether the server
  // runs. The mapper is not owned; it detaches itself before it dies.
  void SetMapper(TPlayerOscMessageTarget* mapper);
  // Forgets the mapper when it is the attached one (waits for an event that uses it).
  void DetachMapper(TPlayerOscMessageTarget* mapper);
  TPlayerOscMessageTarget* Mapper();

  // The socket thread's cut into packets.
  void SplitReceived(TSocketClient& client, const uint8_t* bytes, std::size_t count, TBuffers& buffers) override;
  // Audio role.
  void OnError(const TSocketException& error) override;
  void OnAccepted(TSocketClient& client) override;
  void OnMessage(TSocketClient& client, TSocketMessageBuffer& buffer) override;
  void ProcessMessage(TSocketMessageBuffer& buffer, const TOpenSoundControl::TReceivedMessage& message) override;

  // The log lines posted from the Audio role.
  TOscPostBudget& LogLines() { return *mpLogLines; }

private:
  // The document mapper of the attached mapper, or null (mMapperLock held).
  TOscMapper* AttachedDocumentMapper() const;
  void PostParseError(TSocketMessageBuffer& buffer, const TOpenSoundControl::TReceivedMessage& message,
                      const char* reason);

  // Held by the Audio role while an event uses the mapper, and by the GUI role to change it.
  TSpinLock mMapperLock;
  TPlayerOscMessageTarget* mpMapper = nullptr;
  TPtr<TOscPostBudget> mpLogLines;
};

// The instance's server, or null.
TPlayerOscServer* GetOscServer();
// GUI role. Stops a server that runs; then, with the OSC switch on and mOscServerEnabled, makes
// the server, attaches the mapper (may be null) and starts it. Every step is told in the
// mapping's log; a failure also as a warning, and the mapping's server-running value is false.
void StartOscServer(TPlayerOscMessageTarget* mapper);
// GUI role. Stops the server and releases it (nothing without one); a failure is told as a
// warning.
void StopOscServer();

// The commands of the GUI role. A status line of the mapping's log (kind 0).
class TPlayerOscServerStatusLogCommand : public TCommand {
public:
  TPlayerOscServerStatusLogCommand(TOscMapper* mapper, int kind, const TString& text);
  void Execute() override;

private:
  TPtr<TOscMapper> mpMapper;
  int32_t mKind;
  TString mText;
};

// A message for the song's OSC mapping: its address without the prefix and its arguments, made
// from the view into the received bytes, which the command keeps alive.
class TPlayerOscServerProcessMessageCommand : public TCommand {
public:
  // Has taken its place in the budget.
  TPlayerOscServerProcessMessageCommand(TOscMapper* mapper, TOscPostBudget* budget, TSocketMessageBuffer* buffer,
                                        const char* address, const TOpenSoundControl::TReceivedMessage& message,
                                        bool handled);
  ~TPlayerOscServerProcessMessageCommand() override;
  void Execute() override;

private:
  TPtr<TOscMapper> mpMapper;
  TPtr<TOscPostBudget> mpBudget;
  TPtr<TSocketMessageBuffer> mpBuffer;
  const char* mAddress;
  TOpenSoundControl::TReceivedMessage mMessage;
  bool mHandled;
};

// Posts a command that took its place in the budget to the GUI role; one that could not be made
// (null) gives the place back, one that was made gives it back when it dies. Any role.
void PostBudgetedOscCommand(TOscPostBudget& budget, TCommand* command);

// Posts a status line to the mapping's log (GUI role).
void PostOscStatusLine(TOscMapper* mapper, const TString& text);
