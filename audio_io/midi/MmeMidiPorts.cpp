/*
 * Drives MME ports through the platform interface. Driver callbacks go from the static Callback to
 * Receive, which unpacks short messages or classifies sysex bytes, passes them to TMidiIO on the
 * same thread and then queues the single buffer again. Sends go straight to the driver under the
 * shared output lock and the port's own lock, and sysex bytes stay in the port until the driver
 * releases them. The open flag is set last in Open and cleared in Close before the driver object
 * goes.
 */
#include "audio_io/midi/MmeMidiPorts.h"

#include "audio_io/common/DeviceLogText.h"
#include "audio_io/midi/MidiIO.h"
#include "base/core/LogEntry.h"
#include "base/threads/Thread.h"
#include "base/threads/ThreadManager.h"

#include <chrono>
#include <cstring>
#include <mutex>

namespace {

// Taken around every send to any MME output, before the port's lock.
std::mutex& MmeOutputLock() {
  // Made on first use; the language lets only one thread construct it.
  static std::mutex lock;
  return lock;
}

void LogMmeMidi(const char16_t* pattern, const TString& portName) {
  WriteLogEntry(TString(u"MIDI"), DeviceLogText(pattern, {portName}));
}

void LogMmeMidi(const char16_t* text) { WriteLogEntry(TString(u"MIDI"), TString(text)); }

}  // namespace

// ---- input

TMmeMidiInDevice::TMmeMidiInDevice(TMidiPortPlatform& platform, int deviceIndex, const TString& name)
    : TMidiInDevice(name), mPlatform(platform), mDeviceIndex(deviceIndex) {}

// Closing has to happen here, while the members exist: a virtual call from the base destructor
// would no longer reach this Close.
TMmeMidiInDevice::~TMmeMidiInDevice() {
  if (IsOpen()) {
    Close();
  }
}

TString TMmeMidiInDevice::KindName() const { return TString(u"MME"); }

bool TMmeMidiInDevice::Open() {
  LogMmeMidi(u"Opening MME Midi-In device '%s'", Name());
  try {
    // The driver keeps the bare address of this port as its context, so the port must stay in
    // place until the input is closed.
    if (mPlatform.OpenMmeInput(mDeviceIndex, &TMmeMidiInDevice::Callback, this, mpInput) == 0 && mpInput) {
      mSysexBytes.fill(0);
      mSysexBuffer = TMmeSysexBuffer{mSysexBytes.data(), kSysexBufferBytes, 0, 0};
      // The order matters: a buffer is prepared before it is queued, and queued before input
      // starts. The first non-zero answer skips the rest and falls through to the cleanup.
      if (mpInput->PrepareHeader(mSysexBuffer) == 0 && mpInput->AddBuffer(mSysexBuffer) == 0 && mpInput->Start() == 0) {
        mOpen.store(true, std::memory_order_release);
        return true;
      }
    }
  } catch (...) {
    LogMmeMidi(u"Caught exception in MidiInDevice::Open");
  }
  LogMmeMidi(u"OpenIn FAILED");
  // Error codes and exceptions both end here; the input is null when the platform gave none.
  if (mpInput) {
    mpInput->Reset();
    mpInput->Close();
    mpInput.reset();
  }
  return false;
}

void TMmeMidiInDevice::Close() {
  LogMmeMidi(u"Closing MME Midi-In device '%s'", Name());
  // A Receive that checks the flag after this does not queue its buffer again.
  mOpen.store(false, std::memory_order_release);
  // The input stays in place until it closed: callbacks still running may look at it, and
  // none comes after its close.
  try {
    if (mpInput) {
      mpInput->Stop();
      mpInput->UnprepareHeader(mSysexBuffer);
      mpInput->Reset();
      mpInput->Close();
    }
  } catch (...) {
    LogMmeMidi(u"Close FAILED (caught exception)");
  }
  mpInput.reset();
  // Forgetting the thread makes the first callback after a reopen go through the priority check
  // again, even on the same thread.
  mCallbackThread.store(std::thread::id(), std::memory_order_release);
}

void TMmeMidiInDevice::Callback(void* context, int message, uint32_t parameter1, uint32_t parameter2,
                                TMmeSysexBuffer* buffer) {
  static_cast<TMmeMidiInDevice*>(context)->Receive(message, parameter1, parameter2, buffer);
}

void TMmeMidiInDevice::RaiseCallbackThread() {
  const std::thread::id thread = std::this_thread::get_id();
  // Stores and compares in one step, so repeated callbacks on one thread cost only this exchange.
  // If the system alternates between two threads, each change runs the checks below.
  if (mCallbackThread.exchange(thread, std::memory_order_acq_rel) == thread) {
    return;
  }
  if (CurrentThreadRole() != kThreadRoleNone) {
    return;
  }
  // The system's thread keeps the raise for its life.
  if (!RegisterProAudioThread(ProAudioPriorityForKind(kThreadPriorityTimeCritical))) {
    LogMmeMidi(u"Failed to set the RT thread priority for the MIDI input thread!");
  }
}

void TMmeMidiInDevice::Receive(int message, uint32_t parameter1, uint32_t parameter2, TMmeSysexBuffer* buffer) {
  RaiseCallbackThread();
  if (message == kMmeInputData) {
    TMidiMessage received;
    // The casts keep one byte each: 0x00643C90 gives status 0x90, data 0x3C and 0x64.
    received.mStatus = static_cast<uint8_t>(parameter1);
    received.mData1 = static_cast<uint8_t>(parameter1 >> 8);
    received.mData2 = static_cast<uint8_t>(parameter1 >> 16);
    received.mTime = static_cast<float>(parameter2);
    TMidiIO::DispatchInputMessage(*this, received);
    return;
  }
  // A buffer handed back empty (as by a reset) is neither delivered nor queued again.
  if (message != kMmeInputLongData || !buffer || buffer->mRecorded < 1 || !buffer->mData) {
    return;
  }
  // Capped at the buffer's size, so a larger count from the driver never makes the dispatch read
  // past the bytes.
  const int recorded = std::min(buffer->mRecorded, buffer->mLength);
  TMidiSysexMessage sysex;
  sysex.mData = buffer->mData;
  sysex.mLength = static_cast<uint64_t>(recorded);
  // A 2500-byte message that fills the buffer twice goes out as 1024, 1024 and 452 bytes: start,
  // middle, end.
  sysex.mChunkClass = SysexChunkClass(buffer->mData, recorded);
  sysex.mTime = static_cast<float>(parameter2);
  TMidiIO::DispatchInputSysex(*this, sysex);
  // Only now may the buffer be reused: the dispatched record pointed straight into it.
  buffer->mRecorded = 0;
  // The input may be closing meanwhile: then the buffer stays with it.
  TMmeMidiInput* input = mpInput.get();
  if (!IsOpen() || !input || input->PrepareHeader(*buffer) != 0 || input->AddBuffer(*buffer) != 0) {
    // A port that was closed meanwhile also comes here, which is no failure and is not logged.
    if (IsOpen()) {
      LogMmeMidi(u"Failed to (re)prepare a MIDI sysex buffer!");
    }
  }
}

// ---- output

TMmeMidiOutDevice::TMmeMidiOutDevice(TMidiPortPlatform& platform, int deviceIndex, const TString& name)
    : TMidiOutDevice(name), mPlatform(platform), mDeviceIndex(deviceIndex) {}

TMmeMidiOutDevice::~TMmeMidiOutDevice() {
  if (IsOpen()) {
    Close();
  }
}

TString TMmeMidiOutDevice::KindName() const { return TString(u"MME"); }

bool TMmeMidiOutDevice::Open() {
  LogMmeMidi(u"Opening MME Midi-Out device '%s'", Name());
  const TCriticalSection::TScopedLock lock(mPortLock);
  if (mPlatform.OpenMmeOutput(mDeviceIndex, mpOutput) != 0 || !mpOutput) {
    mpOutput.reset();
    return false;
  }
  // Room for common messages up front, so that a send seldom allocates.
  mSysexBytes.reserve(1024);
  mOpen.store(true, std::memory_order_release);
  return true;
}

void TMmeMidiOutDevice::Close() {
  LogMmeMidi(u"Closing MME Midi-Out device '%s'", Name());
  const TCriticalSection::TScopedLock lock(mPortLock);
  mOpen.store(false, std::memory_order_release);
  if (mpOutput) {
    FinishPendingSysex(kUnprepareWaitMilliseconds);
    mpOutput->Close();
    mpOutput.reset();
  }
  mSysexPending = false;
}

void TMmeMidiOutDevice::SendMessage(const TMidiMessage& message, void*, float) {
  const std::lock_guard<std::mutex> kind(MmeOutputLock());
  const TCriticalSection::TScopedLock lock(mPortLock);
  // Tested again under the lock, because Close may have run since the caller last looked at
  // IsOpen.
  if (!IsOpen() || !mpOutput) {
    return;
  }
  if (mpOutput->ShortMessage(message.PackedWord()) != 0) {
    LogMmeMidi(u"Failed to send MIDI message to device '%s', error", Name());
  }
}

// Asks the driver every 10 ms until it answers anything but still playing; other error codes also
// count as finished. With a wait of 100 that is about ten sleeps. On a time-out the pending flag
// stays set, so the next send or Close resumes the wait.
bool TMmeMidiOutDevice::FinishPendingSysex(int waitMilliseconds) {
  if (!mSysexPending) {
    return true;
  }
  const auto start = std::chrono::steady_clock::now();
  const int length = static_cast<int>(mSysexBytes.size());
  while (mpOutput->UnprepareHeader(mSysexBytes.data(), length) == kMmeStillPlaying) {
    if (std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(waitMilliseconds)) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(kUnprepareIntervalMilliseconds));
  }
  mSysexPending = false;
  return true;
}

void TMmeMidiOutDevice::SendSysex(const TMidiSysexMessage& sysex, void*, float) {
  const std::lock_guard<std::mutex> kind(MmeOutputLock());
  const TCriticalSection::TScopedLock lock(mPortLock);
  if (!IsOpen() || !mpOutput || !sysex.mData || sysex.mLength == 0) {
    return;
  }
  // The driver still holding the last bytes keeps them: this message is dropped.
  if (!FinishPendingSysex(kUnprepareWaitMilliseconds)) {
    return;
  }
  // Must follow the wait above: assigning may overwrite or move the storage the driver was
  // reading.
  mSysexBytes.assign(sysex.mData, sysex.mData + sysex.mLength);
  const int length = static_cast<int>(mSysexBytes.size());
  if (mpOutput->PrepareHeader(mSysexBytes.data(), length) != 0) {
    return;
  }
  mpOutput->LongMessage(mSysexBytes.data(), length);
  // Set whatever LongMessage answered, since the header is prepared by now and has to be
  // unprepared.
  mSysexPending = true;
  // Both locks are held during this wait, so sends to other MME ports wait too.
  FinishPendingSysex(kUnprepareWaitMilliseconds);
}
