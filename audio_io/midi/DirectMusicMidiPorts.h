#pragma once

// TDirectMusicMidiInDevice and TDirectMusicMidiOutDevice: the kernel-streaming MIDI ports of
// the music interface ("WDM"), one per port it lists, made closed by the platform's enumeration
// (TMidiIOPlatformImpl) with their unique names and the port identifier. Only the hardware run
// mode lists them, never a plug-in host. The ports share the platform's music interface, which
// therefore lives as long as the last port that uses it.
//
// The input reads on a thread of its own ("MIDI Input", time critical) that sleeps on the port's
// read notification; events of three bytes or fewer are short messages (missing bytes 0),
// longer ones system-exclusive data with their chunk class, stamped in milliseconds of the
// event's time. Its close waits for the reader to finish (at most 30 s) before it releases the
// port.
//
// The output stamps each message with the port's latency clock plus the delay, in 100-ns units,
// so the music interface plays it when due and the MIDI server is not needed. Every message is
// packed alone into the port's 56-byte buffer, played and flushed; system-exclusive data longer
// than 12 bytes does not fit and is dropped without a message. Its close waits until 300 ms
// after the latest stamp (at most 3 s). Every send holds the process-wide output lock of the
// kind, then the port's lock; open and close take the port's lock only.

#include "audio_io/midi/MidiInDevice.h"
#include "audio_io/midi/MidiOutDevice.h"
#include "audio_io/midi/platform/MidiPortPlatform.h"
#include "base/core/CriticalSection.h"

#include <atomic>
#include <memory>

class TThreadEvent;

class TDirectMusicMidiInDevice : public TMidiInDevice {
public:
  static constexpr int kBufferBytes = 56;
  static constexpr int kReaderWaitMilliseconds = 30000;

  TDirectMusicMidiInDevice(std::shared_ptr<TDirectMusicInterface> music, const TString& identifier, const TString& name);
  ~TDirectMusicMidiInDevice() override;

  TString KindName() const override;
  bool IsOpen() const override { return mOpen.load(std::memory_order_acquire); }
  bool Open() override;
  void Close() override;

  const TString& Identifier() const { return mIdentifier; }
  // The reader thread is inside its loop.
  bool IsReading() const { return mReaderInside.load(std::memory_order_acquire); }

private:
  static uint32_t ReaderThread(void* argument);
  void ReadLoop();
  void DeliverEvents();
  bool StartReader();
  void ReleasePort();

  std::shared_ptr<TDirectMusicInterface> mpMusic;
  const TString mIdentifier;
  std::unique_ptr<TDirectMusicPort> mpPort;
  std::unique_ptr<TDirectMusicBuffer> mpBuffer;
  std::unique_ptr<TThreadEvent> mpReadEvent;
  std::unique_ptr<TThreadEvent> mpReaderFinished;
  std::atomic<int> mRunning{0};
  std::atomic<bool> mReaderInside{false};
  bool mReaderStarted = false;
  std::atomic<bool> mOpen{false};
};

class TDirectMusicMidiOutDevice : public TMidiOutDevice {
public:
  static constexpr int kBufferBytes = 56;
  // What the port keeps playing after the latest stamp, in 100-ns units, and the longest wait.
  static constexpr int64_t kCloseAfterLatestStamp = 3000000;
  static constexpr int kCloseWaitMilliseconds = 3000;
  static constexpr int kClosePollMilliseconds = 5;
  static constexpr int kLongestSysex = 12;

  TDirectMusicMidiOutDevice(std::shared_ptr<TDirectMusicInterface> music, const TString& identifier,
                            const TString& name);
  ~TDirectMusicMidiOutDevice() override;

  TString KindName() const override;
  bool IsOpen() const override { return mOpen.load(std::memory_order_acquire); }
  bool Open() override;
  void Close() override;
  bool SchedulesByTime() const override { return true; }
  bool SendsWhileRenderingOffline() const override { return false; }
  void SendMessage(const TMidiMessage& message, void* context, float delayMilliseconds) override;
  void SendSysex(const TMidiSysexMessage& sysex, void* context, float delayMilliseconds) override;

  // Whether system-exclusive data of that length fits the port's buffer.
  static bool SysexFits(uint64_t length);
  const TString& Identifier() const { return mIdentifier; }
  int64_t LatestScheduledTime() const;

private:
  // Under both locks: the stamp for the delay, then the packing step, play and flush.
  template <class TPack>
  void Send(float delayMilliseconds, const char16_t* packFailed, TPack pack);
  void ReleasePort();

  std::shared_ptr<TDirectMusicInterface> mpMusic;
  const TString mIdentifier;
  mutable TCriticalSection mPortLock;
  std::unique_ptr<TDirectMusicPort> mpPort;
  std::unique_ptr<TDirectMusicBuffer> mpBuffer;
  std::unique_ptr<TDirectMusicClock> mpClock;
  int64_t mLatestScheduledTime = 0;
  std::atomic<bool> mOpen{false};
};
