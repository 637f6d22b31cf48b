#include "audio_io/midi/MidiServer.h"

#include "audio_io/midi/MidiOutDevice.h"
#include "base/core/LogEntry.h"
#include "base/core/Ptr.h"
#include "base/desktop/MessageBoxes.h"
#include "base/threads/Command.h"
#include "base/threads/Thread.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "base/threads/TimerResolutionRequest.h"

#include <chrono>
#include <cstring>
#include <new>
#include <thread>

namespace {

// Scheduler units per millisecond.
constexpr double kMidiServerUnitsPerMillisecond = 10.0;
constexpr auto kMidiServerPollInterval = std::chrono::milliseconds(5);

void LogMidiServer(const char16_t* text) { WriteLogEntry(TString(u"MIDI"), TString(text)); }

// One event for one port, sent when the scheduler reaches it; a closed port drops it. It holds
// no reference to the server: it lives in the server's own scheduler, and a reference from there
// would keep the server (and its thread) alive for ever.
class TSendMidiCommand : public TCommand {
public:
  TSendMidiCommand(TMidiOutDevice* port, float delayMilliseconds) : mpPort(port), mDelayMilliseconds(delayMilliseconds) {}
  float DelayMilliseconds() const { return mDelayMilliseconds; }

protected:
  TPtr<TMidiOutDevice> mpPort;
  float mDelayMilliseconds;
};

class TSendMidiMessageCommand : public TSendMidiCommand {
public:
  TSendMidiMessageCommand(TMidiOutDevice* port, float delayMilliseconds, const TMidiMessage& message, void* context)
      : TSendMidiCommand(port, delayMilliseconds), mMessage(message), mContext(context) {}
  void Execute() override {
    if (mpPort->IsOpen()) {
      mpPort->SendMessage(mMessage, mContext, 0.0f);
    }
  }

private:
  TMidiMessage mMessage;
  void* mContext;
};

// Keeps its own copy of the bytes right behind the object, in the same pool chunk.
class TSendMidiSysexCommand : public TSendMidiCommand {
public:
  // Null when the bytes do not fit a pool block.
  static TSendMidiSysexCommand* Make(TMidiOutDevice* port, float delayMilliseconds, const TMidiSysexMessage& sysex,
                                     void* context) {
    if (sysex.mLength > kLargestCopy) {
      return nullptr;
    }
    void* memory = TCommand::operator new(sizeof(TSendMidiSysexCommand) + static_cast<std::size_t>(sysex.mLength));
    if (!memory) {
      return nullptr;
    }
    return ::new (memory) TSendMidiSysexCommand(port, delayMilliseconds, sysex, context);
  }

  void Execute() override {
    if (mpPort->IsOpen()) {
      mpPort->SendSysex(mSysex, mContext, 0.0f);
    }
  }

private:
  static constexpr uint64_t kLargestCopy = 1u << 20;

  TSendMidiSysexCommand(TMidiOutDevice* port, float delayMilliseconds, const TMidiSysexMessage& sysex, void* context)
      : TSendMidiCommand(port, delayMilliseconds), mSysex(sysex), mContext(context) {
    uint8_t* bytes = reinterpret_cast<uint8_t*>(this + 1);
    if (sysex.mLength > 0) {
      std::memcpy(bytes, sysex.mData, static_cast<std::size_t>(sysex.mLength));
    }
    mSysex.mData = bytes;
  }

  TMidiSysexMessage mSysex;
  void* mContext;
};

// Hands a send command to the server thread, which schedules it. Its reference keeps the server
// alive while it waits in the role's queue.
class TQueMidiServerCommand : public TCommand {
public:
  TQueMidiServerCommand(TSendMidiCommand* send, TMidiServer* server) : mpSend(send), mpServer(server) {}
  void Execute() override {
    mpServer->Schedule(mpSend.Get(), mpSend->DelayMilliseconds());
    mpServer->FinishQueueing();
  }

private:
  TPtr<TSendMidiCommand> mpSend;
  TPtr<TMidiServer> mpServer;
};

}  // namespace

TMidiServer::TMidiServer() {
  LogMidiServer(u"Creating MIDI server...");
  mClock.Restart();
  mRunning.exchange(1, std::memory_order_acq_rel);
  // Set before the thread exists, so that a release right after the start waits for it.
  mAlive.exchange(1, std::memory_order_acq_rel);
  // The thread takes the MIDI Server role itself (ServerThread), so that it has left the role
  // when it reports that it ended; time critical without a role is that role's real-time level.
  if (StartThread(&ServerThread, this, kThreadRoleNone, kThreadPriorityTimeCritical, TString(u"MIDI Server")) == 0) {
    mRunning.exchange(0, std::memory_order_acq_rel);
    mAlive.exchange(0, std::memory_order_acq_rel);
    ShowErrorMessage(TString(u"Failed to start the MIDI server (failed to create MIDI thread - unknown reason). MIDI "
                             u"events will be sent, but will quite likely have wrong timing."),
                     TString(u"MIDI Server Error"));
  }
}

TMidiServer::~TMidiServer() {
  if (IsRunning()) {
    LogMidiServer(u"Shutting down MIDI server...");
    Stop();
    mRunning.exchange(0, std::memory_order_acq_rel);
  }
  const TStopwatch stopwatch;
  bool timeoutLogged = false;
  // The thread reads this object until it ended: past the time-out it is still waited for,
  // only the log line tells of it.
  while (IsAlive()) {
    if (!timeoutLogged && stopwatch.ElapsedMilliseconds() > kShutDownWaitMilliseconds) {
      LogMidiServer(u"Timeout while waiting for the MIDI server to shut down!!");
      timeoutLogged = true;
    }
    mWakeEvent.Signal();
    std::this_thread::sleep_for(kMidiServerPollInterval);
  }
  mScheduler.Clear();
}

int64_t TMidiServer::Now() const {
  return static_cast<int64_t>(static_cast<double>(mClock.ElapsedMilliseconds()) * kMidiServerUnitsPerMillisecond);
}

void TMidiServer::Post(TCommand* sendCommand) {
  // Holds the new command, so that it goes when it cannot be queued.
  const TPtr<TSendMidiCommand> send(static_cast<TSendMidiCommand*>(sendCommand));
  TCommand* queue = new TQueMidiServerCommand(send.Get(), this);
  TThreadCommunicator* communicator = TThreadCommunicator::Instance();
  if (!queue || !communicator) {
    const TPtr<TCommand> discarded(queue);
    return;
  }
  mPending.fetch_add(1, std::memory_order_acq_rel);
  communicator->PostCommand(kThreadRoleMidiServer, queue);
  mWakeEvent.Signal();
}

void TMidiServer::QueueMessage(TMidiOutDevice* port, const TMidiMessage& message, void* context,
                               float delayMilliseconds) {
  if (TCommand* send = new TSendMidiMessageCommand(port, delayMilliseconds, message, context)) {
    Post(send);
  }
}

bool TMidiServer::QueueSysex(TMidiOutDevice* port, const TMidiSysexMessage& sysex, void* context,
                             float delayMilliseconds) {
  TSendMidiSysexCommand* send = TSendMidiSysexCommand::Make(port, delayMilliseconds, sysex, context);
  if (!send) {
    return false;
  }
  Post(send);
  return true;
}

bool TMidiServer::IsBusy() const {
  return mPending.load(std::memory_order_acquire) > 0 || mHasScheduled.load(std::memory_order_acquire);
}

void TMidiServer::Stop() {
  const TStopwatch stopwatch;
  while (IsBusy()) {
    if (stopwatch.ElapsedMilliseconds() > kStopWaitMilliseconds) {
      LogMidiServer(u"Timeout while waiting for the MIDI server to stop!");
      return;
    }
    mWakeEvent.Signal();
    std::this_thread::sleep_for(kMidiServerPollInterval);
  }
}

void TMidiServer::Schedule(TCommand* command, float delayMilliseconds) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleMidiServer);
  mScheduler.RunUntil(Now());
  mScheduler.Schedule(command, static_cast<int32_t>(static_cast<double>(delayMilliseconds) *
                                                    kMidiServerUnitsPerMillisecond));
  mHasScheduled.store(!mScheduler.IsEmpty(), std::memory_order_release);
}

uint32_t TMidiServer::ServerThread(void* argument) {
  TMidiServer* server = static_cast<TMidiServer*>(argument);
  {
    const TScopedThreadRole role(kThreadRoleMidiServer);
    server->ServerLoop();
  }
  // The last touch of the server: its destructor may go on once this is clear.
  server->mAlive.exchange(0, std::memory_order_acq_rel);
  return 0;
}

void TMidiServer::ServerLoop() {
  while (IsRunning()) {
    if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
      communicator->ProcessCommands();
    }
    mScheduler.RunUntil(Now());
    mHasScheduled.store(!mScheduler.IsEmpty(), std::memory_order_release);
    if (mPending.load(std::memory_order_acquire) > 0) {
      continue;
    }
    if (!mScheduler.IsEmpty()) {
      const int wait = static_cast<int>(static_cast<double>(mScheduler.Distance()) / kMidiServerUnitsPerMillisecond);
      if (wait > 0) {
        const TTimerResolutionRequest resolution(1);
        mWakeEvent.Wait(wait);
      } else {
        std::this_thread::yield();
      }
    } else {
      mWakeEvent.Wait(-1);
    }
  }
}
