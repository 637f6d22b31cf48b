/*
 * Opens, reads, feeds and closes the MIDI ports of the music interface. Input runs from the port's
 * notification event through the reader thread's ReadLoop to DeliverEvents, which hands each event
 * to TMidiIO's static dispatch. Output runs from SendMessage or SendSysex into the shared Send
 * template, which turns a delay into a stamp on the port's clock. In both classes Open sets mOpen
 * as its last step and Close clears it before it touches the port. The reader's two events and the
 * mReaderInside flag decide when Close may destroy what the reader uses.
 */
#include "audio_io/midi/DirectMusicMidiPorts.h"

#include "audio_io/common/DeviceLogText.h"
#include "audio_io/midi/MidiIO.h"
#include "base/core/LogEntry.h"
#include "base/system/Clock.h"
#include "base/threads/Thread.h"
#include "base/threads/ThreadEvent.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

// Taken around every send to any WDM output, before the port's lock.
std::mutex& DirectMusicOutputLock() {
  // One lock for the whole process, made on first use; C++ guarantees that a local static is
  // initialised once even when several threads arrive together.
  static std::mutex lock;
  return lock;
}

void LogDirectMusic(const TString& text) { WriteLogEntry(TString(u"MIDI"), text); }

void LogDirectMusic(const char16_t* pattern, std::initializer_list<TDeviceLogArgument> arguments) {
  LogDirectMusic(DeviceLogText(pattern, arguments));
}

// The port of the identifier, active, and its buffer; a failing step is logged with its text
// and undoes the steps before it.
bool OpenDirectMusicPort(TDirectMusicInterface& music, const TString& identifier, const char16_t* activateFailed,
                         std::unique_ptr<TDirectMusicPort>& port, std::unique_ptr<TDirectMusicBuffer>& buffer) {
  // Both device classes open through here. A success code without an object counts as a failure
  // too, so after true the caller may use port and buffer without a null test.
  int result = music.CreatePort(identifier, port);
  if (result != 0 || !port) {
    port.reset();
    LogDirectMusic(u"Open FAILED (CreatePort hr=%d)", {result});
    return false;
  }
  result = port->Activate(true);
  if (result != 0) {
    LogDirectMusic(activateFailed, {result});
    port.reset();
    return false;
  }
  result = music.CreateMusicBuffer(TDirectMusicMidiInDevice::kBufferBytes, buffer);
  if (result != 0 || !buffer) {
    LogDirectMusic(u"Open FAILED (CreateMusicBuffer hr=%d)", {result});
    // The port is active by now, so it is deactivated before it is released; the earlier failure
    // paths have no activation to undo.
    port->Activate(false);
    port.reset();
    buffer.reset();
    return false;
  }
  return true;
}

}  // namespace

// ---- input

TDirectMusicMidiInDevice::TDirectMusicMidiInDevice(std::shared_ptr<TDirectMusicInterface> music,
                                                   const TString& identifier, const TString& name)
    : TMidiInDevice(name), mpMusic(std::move(music)), mIdentifier(identifier) {}

TDirectMusicMidiInDevice::~TDirectMusicMidiInDevice() {
  if (IsOpen()) {
    Close();
  }
}

TString TDirectMusicMidiInDevice::KindName() const { return TString(u"WDM"); }

// mOpen turns true only once the port is active and the reader thread has started. When the reader
// can't start, StartReader has already taken back its events and the notification, so ReleasePort
// has just the port and the buffer left to undo.
bool TDirectMusicMidiInDevice::Open() {
  LogDirectMusic(u"Opening WDM Midi-In device '%s'", {Name()});
  mOpen.store(false, std::memory_order_release);
  if (!mpMusic || !OpenDirectMusicPort(*mpMusic, mIdentifier, u"Open FAILED (Activate hr=%d)", mpPort, mpBuffer)) {
    return false;
  }
  if (!StartReader()) {
    ReleasePort();
    return false;
  }
  mOpen.store(true, std::memory_order_release);
  return true;
}

bool TDirectMusicMidiInDevice::StartReader() {
  // The order matters: the event must exist before the port is told of it, and both events must
  // exist before the thread that uses them starts. Each failure below undoes the steps in reverse.
  mpReadEvent = TThreadEvent::TryCreate();
  if (!mpReadEvent) {
    LogDirectMusic(TString(u"Open FAILED (CreateEvent)"));
    return false;
  }
  const int result = mpPort->SetReadNotificationHandle(mpReadEvent.get());
  if (result != 0) {
    LogDirectMusic(u"Open FAILED (SetReadNotificationHandle hr=%d)", {result});
    mpReadEvent.reset();
    return false;
  }
  mpReaderFinished = TThreadEvent::TryCreate();
  if (!mpReaderFinished) {
    LogDirectMusic(TString(u"Open FAILED (CreateEvent)"));
    // The port lets go of the event before the event is destroyed, otherwise it would be left with
    // a dangling pointer.
    mpPort->SetReadNotificationHandle(nullptr);
    mpReadEvent.reset();
    return false;
  }
  // Both flags are set before the thread exists. ReadLoop tests mRunning at once and would end
  // straight away on 0, and Close must count a thread that has started but not yet run as reading.
  mRunning.store(1, std::memory_order_release);
  mReaderInside.store(true, std::memory_order_release);
  // Time critical; a refusal is logged by the start and the port opens all the same.
  if (StartThread(&ReaderThread, this, kThreadRoleNone, kThreadPriorityTimeCritical, TString(u"MIDI Input")) == 0) {
    LogDirectMusic(TString(u"Open FAILED (CreateThread)"));
    // No thread exists that would clear the flag, so it is taken back here; left set, IsReading
    // would stay true and Close would keep the port.
    mReaderInside.store(false, std::memory_order_release);
    mRunning.store(0, std::memory_order_release);
    mpPort->SetReadNotificationHandle(nullptr);
    mpReadEvent.reset();
    mpReaderFinished.reset();
    return false;
  }
  mReaderStarted = true;
  return true;
}

void TDirectMusicMidiInDevice::ReleasePort() {
  if (mpPort) {
    mpPort->Activate(false);
  }
  mpPort.reset();
  mpBuffer.reset();
}

uint32_t TDirectMusicMidiInDevice::ReaderThread(void* argument) {
  auto* port = static_cast<TDirectMusicMidiInDevice*>(argument);
  port->ReadLoop();
  // Signalled while mReaderInside is still set, so that Close does not destroy the event during
  // this call.
  port->mpReaderFinished->Signal();
  // The last touch of the port: its close may release it once this is clear.
  port->mReaderInside.store(false, std::memory_order_release);
  return 0;
}

void TDirectMusicMidiInDevice::ReadLoop() {
  while (mRunning.load(std::memory_order_acquire) != 0) {
    // Close wakes this wait by signalling the same event after it has cleared mRunning, so the
    // loop condition then ends the thread.
    mpReadEvent->Wait(-1);
    // One wake-up may stand for several buffers, so the port is read until Read returns something
    // other than 0. Testing mRunning before each read keeps a steady stream of input from holding
    // up Close.
    while (mRunning.load(std::memory_order_acquire) != 0 && mpPort->Read(*mpBuffer) == 0) {
      mpBuffer->ResetReadPtr();
      DeliverEvents();
    }
  }
}

void TDirectMusicMidiInDevice::DeliverEvents() {
  int64_t time = 0;
  int channelGroup = 0;
  const uint8_t* data = nullptr;
  int length = 0;
  while (mpBuffer->GetNextEvent(time, channelGroup, data, length) == 0) {
    // An empty event is passed over, and the loop goes on with the next one in the buffer.
    if (!data || length <= 0) {
      continue;
    }
    // Event times are in 100-ns units, 10000 to the millisecond: 25000 becomes 2.5. The division
    // is done in double, and only the result is narrowed to float.
    const float milliseconds = static_cast<float>(static_cast<double>(time) / 10000.0);
    // The length alone decides, not the status byte: four bytes or more go out as system-exclusive
    // data.
    if (length > 3) {
      TMidiSysexMessage sysex;
      // No copy is made here: the message points at the bytes GetNextEvent returned.
      sysex.mData = data;
      sysex.mLength = static_cast<uint64_t>(length);
      sysex.mChunkClass = SysexChunkClass(data, length);
      sysex.mTime = milliseconds;
      TMidiIO::DispatchInputSysex(*this, sysex);
    } else {
      // The zeros stand in for bytes the event lacks: the two bytes C0 05 give status C0, data 05
      // and 0.
      uint8_t bytes[3] = {0, 0, 0};
      std::memcpy(bytes, data, static_cast<std::size_t>(length));
      TMidiMessage message;
      message.mStatus = bytes[0];
      message.mData1 = bytes[1];
      message.mData2 = bytes[2];
      message.mTime = milliseconds;
      TMidiIO::DispatchInputMessage(*this, message);
    }
  }
}

void TDirectMusicMidiInDevice::Close() {
  LogDirectMusic(u"Closing WDM Midi-in device '%s'", {Name()});
  mOpen.store(false, std::memory_order_release);
  if (mReaderStarted) {
    // The port stops notifying first; a failure here is logged and the close goes on.
    if (mpPort->SetReadNotificationHandle(nullptr) != 0) {
      LogDirectMusic(TString(u"Close FAILED (SetReadNotificationHandle)"));
    }
    // Cleared before the signal: a reader woken while mRunning is still 1 could go back to
    // waiting.
    mRunning.store(0, std::memory_order_release);
    mpReadEvent->Signal();
    // The events go only once the reader has left them.
    mpReaderFinished->Wait(kReaderWaitMilliseconds);
    // The finished event is signalled shortly before mReaderInside is cleared, so the short gap
    // between the two is bridged by yielding.
    const TStopwatch stopwatch;
    while (IsReading() && stopwatch.ElapsedMilliseconds() <= kReaderWaitMilliseconds) {
      std::this_thread::yield();
    }
    if (!IsReading()) {
      mpReadEvent.reset();
      mpReaderFinished.reset();
    }
    mReaderStarted = false;
  }
  if (mpPort) {
    const int result = mpPort->Activate(false);
    if (result != 0) {
      LogDirectMusic(u"Close FAILED (Activate hr=%d)", {result});
    }
  }
  // A reader that never finished still reads through them: they stay with the port.
  if (!IsReading()) {
    mpPort.reset();
    mpBuffer.reset();
  }
}

// ---- output

TDirectMusicMidiOutDevice::TDirectMusicMidiOutDevice(std::shared_ptr<TDirectMusicInterface> music,
                                                     const TString& identifier, const TString& name)
    : TMidiOutDevice(name), mpMusic(std::move(music)), mIdentifier(identifier) {}

TDirectMusicMidiOutDevice::~TDirectMusicMidiOutDevice() {
  if (IsOpen()) {
    Close();
  }
}

TString TDirectMusicMidiOutDevice::KindName() const { return TString(u"WDM"); }

// In effect the length plus 20, rounded up to a multiple of 8, may be at most 32. For 12 bytes, 39
// rounds down to 32 and fits; for 13, 40 does not.
bool TDirectMusicMidiOutDevice::SysexFits(uint64_t length) { return ((length + 27) & ~uint64_t{7}) <= 32; }

int64_t TDirectMusicMidiOutDevice::LatestScheduledTime() const {
  // Close holds this lock while scheduled messages play out, so a call during a close may wait as
  // long as that does.
  const TCriticalSection::TScopedLock lock(mPortLock);
  return mLatestScheduledTime;
}

// Undoes a failed Open, with mPortLock held by the caller. Close deactivates the port itself
// because it logs a failure.
void TDirectMusicMidiOutDevice::ReleasePort() {
  if (mpPort) {
    mpPort->Activate(false);
  }
  mpPort.reset();
  mpBuffer.reset();
  mpClock.reset();
}

bool TDirectMusicMidiOutDevice::Open() {
  const TCriticalSection::TScopedLock lock(mPortLock);
  mOpen.store(false, std::memory_order_release);
  // A stamp left from an earlier opening must not make the next Close wait for it.
  mLatestScheduledTime = 0;
  if (!mpMusic || !OpenDirectMusicPort(*mpMusic, mIdentifier, u"Open FAILED (activate hr=%d)", mpPort, mpBuffer)) {
    return false;
  }
  const int result = mpPort->GetLatencyClock(mpClock);
  if (result != 0 || !mpClock) {
    LogDirectMusic(u"Open FAILED (GetLatencyClock hr=%d)", {result});
    ReleasePort();
    return false;
  }
  mOpen.store(true, std::memory_order_release);
  return true;
}

void TDirectMusicMidiOutDevice::Close() {
  LogDirectMusic(u"Closing WDM Midi-out device '%s'", {Name()});
  // Cleared before the lock is taken: a send that is waiting for the lock finds the port closed
  // when it gets in, while one already inside finishes first.
  mOpen.store(false, std::memory_order_release);
  const TCriticalSection::TScopedLock lock(mPortLock);
  if (mpClock) {
    // What is scheduled plays out first.
    const TStopwatch stopwatch;
    int64_t now = 0;
    // With a latest stamp of 50000000 the wait ends when the clock reaches 53000000, 300 ms later.
    // A clock that fails ends it at once.
    while (mpClock->GetTime(now) == 0 && now < mLatestScheduledTime + kCloseAfterLatestStamp) {
      if (stopwatch.ElapsedMilliseconds() > kCloseWaitMilliseconds) {
        LogDirectMusic(TString(u"Close Device Timeout!"));
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(kClosePollMilliseconds));
    }
  }
  if (mpPort) {
    const int result = mpPort->Activate(false);
    if (result != 0) {
      LogDirectMusic(u"Close FAILED (Activate hr=%d)", {result});
    }
  }
  mpPort.reset();
  mpBuffer.reset();
  mpClock.reset();
}

template <class TPack>
void TDirectMusicMidiOutDevice::Send(float delayMilliseconds, const char16_t* packFailed, TPack pack) {
  const std::lock_guard<std::mutex> kind(DirectMusicOutputLock());
  const TCriticalSection::TScopedLock lock(mPortLock);
  // Tested under the port's lock, so Close can't release the objects between this test and their
  // use below.
  if (!IsOpen() || !mpClock || !mpBuffer || !mpPort) {
    return;
  }
  int64_t now = 0;
  int result = mpClock->GetTime(now);
  if (result != 0) {
    LogDirectMusic(u"Send MIDI message FAILED (GetTime hr=%d)", {result});
    return;
  }
  // The delay is in milliseconds and the clock in 100-ns units: at 1000000, a delay of 2.5 ms
  // gives the stamp 1025000.
  const int64_t eventTime = now + static_cast<int64_t>(static_cast<double>(delayMilliseconds) * 10000.0);
  // A later call may carry a shorter delay, so the maximum is kept for Close to wait on.
  mLatestScheduledTime = std::max(mLatestScheduledTime, eventTime);
  result = pack(*mpBuffer, eventTime);
  if (result != 0) {
    LogDirectMusic(packFailed, {result});
    return;
  }
  result = mpPort->PlayBuffer(*mpBuffer);
  if (result != 0) {
    LogDirectMusic(u"Send MIDI message FAILED (PlayBuffer hr=%d)", {result});
    return;
  }
  // Empties the buffer, so the next message is again packed alone.
  result = mpBuffer->Flush();
  if (result != 0) {
    LogDirectMusic(u"Send MIDI message FAILED (Flush hr=%d)", {result});
  }
}

void TDirectMusicMidiOutDevice::SendMessage(const TMidiMessage& message, void*, float delayMilliseconds) {
  const uint32_t packed = message.PackedWord();
  Send(delayMilliseconds, u"Send MIDI message FAILED (PackStructured hr=%d)",
       [packed](TDirectMusicBuffer& buffer, int64_t time) { return buffer.PackStructured(time, 0, packed); });
}

void TDirectMusicMidiOutDevice::SendSysex(const TMidiSysexMessage& sysex, void*, float delayMilliseconds) {
  // Longer data does not fit the port's buffer.
  if (!sysex.mData || sysex.mLength == 0 || !SysexFits(sysex.mLength)) {
    return;
  }
  // Capturing the message by reference is enough, because Send runs the packing step before it
  // returns.
  Send(delayMilliseconds, u"Send MIDI message FAILED (PackUnstructured hr=%d)",
       [&sysex](TDirectMusicBuffer& buffer, int64_t time) {
         return buffer.PackUnstructured(time, 0, sysex.mData, static_cast<int>(sysex.mLength));
       });
}
