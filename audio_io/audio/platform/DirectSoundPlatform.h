#pragma once

// The narrow interface through which the ring-buffer driver (TDirectSound) reaches a sound
// system of the DirectSound kind: output and capture devices listed by description and
// identifier; a device object with its primary buffer (only used to set the output format) and
// looping secondary ring buffers; a capture object with its looping capture ring buffer. Every
// call answers 0 for success, else the system's error code, which the driver logs as it stands.
//
// Buffers belong to the object that made them: a driver releases them before the object. All
// calls of one device come from one thread at a time (the driver's manager thread while it
// opens and closes, its polling thread while it runs).
//
// MakeSystemDirectSoundPlatform gives this system's implementation. Hardware drivers are
// switched off in the plug-in, so on Linux it lists no device and every device it is asked to
// create fails with kDirectSoundErrorNoDriver.

#include "base/text/String.h"

#include <cstdint>
#include <memory>
#include <vector>

inline constexpr int kDirectSoundErrorNoDriver = static_cast<int>(0x88780078u);
// Answered by Lock and Restore while another application holds the device.
inline constexpr int kDirectSoundErrorBufferLost = static_cast<int>(0x88780096u);

// Status bits of an output buffer.
inline constexpr uint32_t kDirectSoundStatusPlaying = 0x1;
inline constexpr uint32_t kDirectSoundStatusBufferLost = 0x2;
inline constexpr uint32_t kDirectSoundStatusLooping = 0x4;
inline constexpr uint32_t kDirectSoundStatusTerminated = 0x20;

// Creation flags of a secondary buffer.
inline constexpr uint32_t kDirectSoundBufferStatic = 0x2;
inline constexpr uint32_t kDirectSoundBufferLocationSoftware = 0x8;
inline constexpr uint32_t kDirectSoundBufferPositionV2 = 0x10000;
inline constexpr uint32_t kDirectSoundBufferGlobalFocus = 0x8000;
inline constexpr uint32_t kDirectSoundBufferLocationDeferred = 0x40000;

inline constexpr int kDirectSoundFormatPcm = 1;

struct TDirectSoundWaveFormat {
  int mFormatTag = kDirectSoundFormatPcm;
  int mChannels = 0;
  int mSamplesPerSecond = 0;
  int mAverageBytesPerSecond = 0;
  int mBlockAlign = 0;
  int mBitsPerSample = 0;
};

// A device as the system lists it; the entry without an identifier is the primary device.
struct TDirectSoundDeviceInfo {
  TString mDescription;
  TString mIdentifier;
};

// What Lock hands out: up to two parts, the second one where the ring wraps (null and 0 when
// it does not).
struct TDirectSoundLockedRegion {
  uint8_t* mPart1 = nullptr;
  int mBytes1 = 0;
  uint8_t* mPart2 = nullptr;
  int mBytes2 = 0;
};

struct TDirectSoundBufferDescription {
  uint32_t mFlags = 0;
  int mBytes = 0;
  TDirectSoundWaveFormat mFormat;
};

// An output buffer: the primary one, or a looping secondary ring buffer.
class TDirectSoundOutputBuffer {
public:
  virtual ~TDirectSoundOutputBuffer() = default;
  virtual int SetFormat(const TDirectSoundWaveFormat& format) = 0;
  virtual int GetFormat(TDirectSoundWaveFormat& format) = 0;
  // The real size in bytes.
  virtual int GetSize(int& bytes) = 0;
  // `bytes` from `offset` on, or the whole buffer.
  virtual int Lock(int offset, int bytes, bool entireBuffer, TDirectSoundLockedRegion& region) = 0;
  virtual int Unlock(const TDirectSoundLockedRegion& region) = 0;
  virtual int Play(uint32_t priority, bool looping) = 0;
  virtual int Stop() = 0;
  // Byte offsets of the play cursor and of the first byte that may be written.
  virtual int GetCurrentPosition(int& play, int& write) = 0;
  virtual int SetCurrentPosition(int offset) = 0;
  virtual int GetStatus(uint32_t& status) = 0;
  virtual int Restore() = 0;
};

class TDirectSoundCaptureBuffer {
public:
  virtual ~TDirectSoundCaptureBuffer() = default;
  virtual int GetFormat(TDirectSoundWaveFormat& format) = 0;
  virtual int GetSize(int& bytes) = 0;
  virtual int Lock(int offset, int bytes, TDirectSoundLockedRegion& region) = 0;
  virtual int Unlock(const TDirectSoundLockedRegion& region) = 0;
  virtual int Start(bool looping) = 0;
  virtual int Stop() = 0;
  // Byte offsets of the capture cursor and of the end of the data that may be read.
  virtual int GetCurrentPosition(int& capture, int& read) = 0;
  virtual int GetStatus(uint32_t& status) = 0;
};

// An open output device.
class TDirectSoundObject {
public:
  virtual ~TDirectSoundObject() = default;
  // The priority level, which lets the driver set the primary buffer's format.
  virtual int SetCooperativeLevel() = 0;
  virtual int CreatePrimaryBuffer(std::unique_ptr<TDirectSoundOutputBuffer>& buffer) = 0;
  // The range of secondary-buffer rates the device supports.
  virtual int GetCaps(int& minimumRate, int& maximumRate) = 0;
  virtual int CreateSecondaryBuffer(const TDirectSoundBufferDescription& description,
                                    std::unique_ptr<TDirectSoundOutputBuffer>& buffer) = 0;
};

class TDirectSoundCaptureObject {
public:
  virtual ~TDirectSoundCaptureObject() = default;
  virtual int CreateCaptureBuffer(int bytes, const TDirectSoundWaveFormat& format,
                                  std::unique_ptr<TDirectSoundCaptureBuffer>& buffer) = 0;
};

class TDirectSoundPlatform {
public:
  virtual ~TDirectSoundPlatform() = default;
  virtual std::vector<TDirectSoundDeviceInfo> EnumerateOutputDevices() = 0;
  virtual std::vector<TDirectSoundDeviceInfo> EnumerateCaptureDevices() = 0;
  // An empty identifier opens the default device.
  virtual int CreateObject(const TString& identifier, std::unique_ptr<TDirectSoundObject>& object) = 0;
  virtual int CreateCaptureObject(const TString& identifier, std::unique_ptr<TDirectSoundCaptureObject>& object) = 0;
};

std::unique_ptr<TDirectSoundPlatform> MakeSystemDirectSoundPlatform();
