#pragma once

// The narrow interface through which the system's MIDI ports reach the two kinds of port a
// system of the Windows kind has: the multimedia ports ("MME": devices by index, their names,
// an input that calls back with short messages and filled system-exclusive buffers, an output
// that takes short and long messages) and the kernel-streaming ports of the music interface
// ("WDM": ports listed with their capabilities, opened by identifier, read through a buffer
// after a read notification, played through a buffer with stamps of the port's latency clock).
// Besides them: the apartment of the calling thread that the music interface needs, and
// notifications when devices come or go.
//
// Calls answer 0 for success, else the system's code, which the ports log as it stands. The
// callbacks of an MME input come on a thread the system chooses; none comes after the input's
// Close returned.
//
// MakeSystemMidiPortPlatform gives this system's implementation. Hardware ports are switched off
// in the plug-in, so on Linux it lists no port, has no music interface and never notifies a
// change.

#include "base/text/String.h"

#include <cstdint>
#include <functional>
#include <memory>

class TDirectSoundObject;
class TThreadEvent;

inline constexpr int kMidiPortFailed = static_cast<int>(0x80004005u);
inline constexpr int kMidiPortNoMusicInterface = static_cast<int>(0x80040154u);
// What an MME output answers to an unprepare while it still plays the data.
inline constexpr int kMmeStillPlaying = 65;

// ---- MME

// The callback messages of an MME input.
enum EMmeInputMessage : int {
  kMmeInputOpened = 0,
  kMmeInputClosed = 1,
  kMmeInputData = 2,
  kMmeInputLongData = 3,
  kMmeInputError = 4,
};

// A receive buffer handed to the input: the driver records into it and hands it back.
struct TMmeSysexBuffer {
  uint8_t* mData = nullptr;
  int mLength = 0;
  int mRecorded = 0;
  uint32_t mFlags = 0;
};

// (context, message, first parameter, second parameter, buffer of a long-data message)
using TMmeInputCallback = void (*)(void* context, int message, uint32_t parameter1, uint32_t parameter2,
                                   TMmeSysexBuffer* buffer);

class TMmeMidiInput {
public:
  virtual ~TMmeMidiInput() = default;
  virtual int PrepareHeader(TMmeSysexBuffer& buffer) = 0;
  virtual int UnprepareHeader(TMmeSysexBuffer& buffer) = 0;
  virtual int AddBuffer(TMmeSysexBuffer& buffer) = 0;
  virtual int Start() = 0;
  virtual int Stop() = 0;
  // Hands every queued buffer back with what it recorded.
  virtual int Reset() = 0;
  virtual int Close() = 0;
};

class TMmeMidiOutput {
public:
  virtual ~TMmeMidiOutput() = default;
  // status | data1 << 8 | data2 << 16.
  virtual int ShortMessage(uint32_t message) = 0;
  virtual int PrepareHeader(const uint8_t* data, int length) = 0;
  virtual int LongMessage(const uint8_t* data, int length) = 0;
  // kMmeStillPlaying while the bytes are still in use.
  virtual int UnprepareHeader(const uint8_t* data, int length) = 0;
  virtual int Close() = 0;
};

// ---- the music interface (WDM ports)

inline constexpr int kDirectMusicPortWinMmDriver = 0;
inline constexpr int kDirectMusicPortUserModeSynth = 1;
inline constexpr int kDirectMusicPortKernelMode = 2;
inline constexpr int kDirectMusicPortInputClass = 0;
inline constexpr int kDirectMusicPortOutputClass = 1;
inline constexpr uint32_t kDirectMusicPortSoftwareSynth = 0x4;

struct TDirectMusicPortCaps {
  TString mDescription;
  TString mIdentifier;
  int mType = kDirectMusicPortKernelMode;
  int mClass = kDirectMusicPortOutputClass;
  uint32_t mFlags = 0;
};

class TDirectMusicBuffer {
public:
  virtual ~TDirectMusicBuffer() = default;
  virtual int ResetReadPtr() = 0;
  // The next event read: its stamp (100-ns units), channel group and bytes (valid until the
  // next read); non-zero when there is none.
  virtual int GetNextEvent(int64_t& time, int& channelGroup, const uint8_t*& data, int& length) = 0;
  virtual int PackStructured(int64_t time, int channelGroup, uint32_t message) = 0;
  virtual int PackUnstructured(int64_t time, int channelGroup, const uint8_t* data, int length) = 0;
  virtual int Flush() = 0;
};

class TDirectMusicClock {
public:
  virtual ~TDirectMusicClock() = default;
  // 100-ns units.
  virtual int GetTime(int64_t& time) = 0;
};

class TDirectMusicPort {
public:
  virtual ~TDirectMusicPort() = default;
  virtual int Activate(bool active) = 0;
  // The event the port signals when input arrived; null clears it.
  virtual int SetReadNotificationHandle(TThreadEvent* event) = 0;
  // Fills the buffer with what arrived; non-zero when nothing did.
  virtual int Read(TDirectMusicBuffer& buffer) = 0;
  virtual int PlayBuffer(TDirectMusicBuffer& buffer) = 0;
  virtual int GetLatencyClock(std::unique_ptr<TDirectMusicClock>& clock) = 0;
};

class TDirectMusicInterface {
public:
  virtual ~TDirectMusicInterface() = default;
  // The audio output the music interface plays through (null: its own).
  virtual int SetDirectSound(TDirectSoundObject* directSound) = 0;
  // Non-zero past the last port.
  virtual int EnumPort(int index, TDirectMusicPortCaps& caps) = 0;
  virtual int CreatePort(const TString& identifier, std::unique_ptr<TDirectMusicPort>& port) = 0;
  virtual int CreateMusicBuffer(int bytes, std::unique_ptr<TDirectMusicBuffer>& buffer) = 0;
};

// ---- the platform

class TMidiPortPlatform {
public:
  virtual ~TMidiPortPlatform() = default;
  // The calling thread's apartment for the music interface; 0 also when it was there already.
  virtual int InitializeApartment() = 0;
  virtual void UninitializeApartment() = 0;
  virtual int CreateMusicInterface(std::shared_ptr<TDirectMusicInterface>& music) = 0;

  virtual int NumMmeInputs() = 0;
  virtual int NumMmeOutputs() = 0;
  // The product name of a device's capabilities.
  virtual int MmeInputName(int index, TString& name) = 0;
  virtual int MmeOutputName(int index, TString& name) = 0;
  virtual int OpenMmeInput(int index, TMmeInputCallback callback, void* context,
                           std::unique_ptr<TMmeMidiInput>& input) = 0;
  virtual int OpenMmeOutput(int index, std::unique_ptr<TMmeMidiOutput>& output) = 0;

  // Called on any thread whenever MIDI or audio hardware may have come or gone; null removes it.
  virtual void SetDeviceChangeHandler(std::function<void()> handler) = 0;
};

std::unique_ptr<TMidiPortPlatform> MakeSystemMidiPortPlatform();
