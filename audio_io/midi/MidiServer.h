#pragma once

// TMidiServer: the MIDI output timing thread ("MIDI Server", time critical, in the MIDI Server
// role while it runs). Output ports that cannot delay a message themselves still get messages
// with a delay: the MIDI device manager queues them here, and the thread sends each one at its
// due time. The manager makes a server when one of its output ports needs it and holds the only
// lasting reference.
//
// Queueing (any thread, the audio thread included) allocates only from the command pools,
// bumps an atomic count, pushes onto the role's lock-free queue and signals the thread's
// event. The thread alone touches its scheduler, whose clock counts tenths of milliseconds of
// the server's stopwatch: a delay below 0.1 ms is sent in the thread's next pass, messages due
// at the same time keep their queueing order. A sysex's bytes are copied into the command's own
// pool memory when it is queued, so the caller may free them at once (one too large for a pool
// block is not queued: QueueSysex answers false and the caller sends it itself).
//
// A send finds its port closed: the message is dropped. When the thread cannot start the
// server does not run and the manager sends directly.

#include "audio_io/midi/MidiMessage.h"
#include "audio_io/midi/MidiSysexMessage.h"
#include "base/core/ReferenceCountable.h"
#include "base/system/Clock.h"
#include "base/threads/CommandScheduler.h"
#include "base/threads/ThreadEvent.h"

#include <atomic>
#include <cstdint>

class TCommand;
class TMidiOutDevice;

class TMidiServer : public TReferenceCountable {
public:
  static constexpr float kStopWaitMilliseconds = 1000.0f;
  static constexpr float kShutDownWaitMilliseconds = 1000.0f;

  // Starts the thread.
  TMidiServer();
  // Stops (sends what is queued) and ends the thread, each waiting at most about a second.
  ~TMidiServer() override;
  TMidiServer(const TMidiServer&) = delete;
  TMidiServer& operator=(const TMidiServer&) = delete;

  // The thread runs and takes messages.
  bool IsRunning() const { return mRunning.load(std::memory_order_acquire) != 0; }
  // The thread is inside its loop.
  bool IsAlive() const { return mAlive.load(std::memory_order_acquire) != 0; }

  void QueueMessage(TMidiOutDevice* port, const TMidiMessage& message, void* context, float delayMilliseconds);
  // False when the bytes do not fit a command (nothing was queued).
  bool QueueSysex(TMidiOutDevice* port, const TMidiSysexMessage& sysex, void* context, float delayMilliseconds);
  // Waits until every queued message was sent, at most the stop wait.
  void Stop();
  // Server thread: sends what is due by now, then schedules the command by its delay.
  void Schedule(TCommand* command, float delayMilliseconds);
  // Server thread, after a queue command ran.
  void FinishQueueing() { mPending.fetch_sub(1, std::memory_order_acq_rel); }

  // Server time in scheduler units (tenths of milliseconds).
  int64_t Now() const;

private:
  static uint32_t ServerThread(void* argument);
  void ServerLoop();
  void Post(TCommand* sendCommand);
  bool IsBusy() const;

  TStopwatch mClock;
  TCommandScheduler mScheduler;
  // Queue commands posted to the thread and not yet run.
  std::atomic<int32_t> mPending{0};
  // Whether the scheduler holds a command, published by the thread for Stop.
  std::atomic<bool> mHasScheduled{false};
  TThreadEvent mWakeEvent;
  std::atomic<uint8_t> mRunning{0};
  std::atomic<uint8_t> mAlive{0};
};
