#pragma once

// TMmeMidiInDevice and TMmeMidiOutDevice: the multimedia MIDI ports ("MME"), one per device
// index and direction, made closed by the platform's enumeration (TMidiIOPlatformImpl) with
// their unique names. Only the hardware run mode lists them, never a plug-in host.
//
// The input is called back on a thread the system chooses (raised to time critical when it
// serves no role): short messages come as their three low bytes with the driver's time stamp,
// system-exclusive data in one 1024-byte buffer that goes back to the driver after each chunk,
// so longer messages arrive as several chunks marked by their chunk class. A buffer handed back
// with nothing recorded (a reset) delivers nothing and is not queued again.
//
// The output cannot delay a message: it sends at once whatever the delay, and the manager times
// its messages with the MIDI server. Every send holds the process-wide MME output lock and then
// the port's lock, so no two sends to MME ports overlap, across ports and instances; open and
// close take the port's lock only. System-exclusive bytes are copied into the port, which keeps
// them until the driver stops using them: a send waits up to 100 ms for that, and one still
// playing then is finished by the next send or the close.

#include "audio_io/midi/MidiInDevice.h"
#include "audio_io/midi/MidiOutDevice.h"
#include "audio_io/midi/platform/MidiPortPlatform.h"
#include "base/core/CriticalSection.h"

#include <array>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

class TMmeMidiInDevice : public TMidiInDevice {
public:
  static constexpr int kSysexBufferBytes = 1024;

  // The platform outlives the port (it is the manager's).
  TMmeMidiInDevice(TMidiPortPlatform& platform, int deviceIndex, const TString& name);
  ~TMmeMidiInDevice() override;

  TString KindName() const override;
  bool IsOpen() const override { return mOpen.load(std::memory_order_acquire); }
  bool Open() override;
  void Close() override;

  int DeviceIndex() const { return mDeviceIndex; }

private:
  static void Callback(void* context, int message, uint32_t parameter1, uint32_t parameter2, TMmeSysexBuffer* buffer);
  void Receive(int message, uint32_t parameter1, uint32_t parameter2, TMmeSysexBuffer* buffer);
  void RaiseCallbackThread();

  TMidiPortPlatform& mPlatform;
  const int mDeviceIndex;
  std::unique_ptr<TMmeMidiInput> mpInput;
  std::atomic<bool> mOpen{false};
  // The thread of the latest callback (none after a close).
  std::atomic<std::thread::id> mCallbackThread{};
  std::array<uint8_t, kSysexBufferBytes> mSysexBytes{};
  TMmeSysexBuffer mSysexBuffer;
};

class TMmeMidiOutDevice : public TMidiOutDevice {
public:
  static constexpr int kUnprepareWaitMilliseconds = 100;
  static constexpr int kUnprepareIntervalMilliseconds = 10;

  TMmeMidiOutDevice(TMidiPortPlatform& platform, int deviceIndex, const TString& name);
  ~TMmeMidiOutDevice() override;

  TString KindName() const override;
  bool IsOpen() const override { return mOpen.load(std::memory_order_acquire); }
  bool Open() override;
  void Close() override;
  bool SchedulesByTime() const override { return false; }
  bool SendsWhileRenderingOffline() const override { return false; }
  // Sends at once; the context and the delay are not used.
  void SendMessage(const TMidiMessage& message, void* context, float delayMilliseconds) override;
  void SendSysex(const TMidiSysexMessage& sysex, void* context, float delayMilliseconds) override;

  int DeviceIndex() const { return mDeviceIndex; }

private:
  // Under the port lock: waits (a while at most) for the driver to give the last sysex bytes
  // back; true when it did.
  bool FinishPendingSysex(int waitMilliseconds);

  TMidiPortPlatform& mPlatform;
  const int mDeviceIndex;
  TCriticalSection mPortLock;
  std::unique_ptr<TMmeMidiOutput> mpOutput;
  std::atomic<bool> mOpen{false};
  std::vector<uint8_t> mSysexBytes;
  bool mSysexPending = false;
};
