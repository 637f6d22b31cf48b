#pragma once

// TAsio: the ASIO driver (type 2, "ASIO"). It lists the installed ASIO drivers as its devices
// (one list for both directions, without the two system drivers "ASIO DirectX Full Duplex
// Driver" and "ASIO Multimedia Driver"), so that they can be chosen, but it never loads one:
// every open fails with a status message, and the manager falls back to DirectSound. It exists
// only in the hardware run mode, never in a host. While it lives it is the instance's globally
// reachable TAsio.
//
// An ASIO driver is one device for both directions: switching devices selects the output's
// driver for the input too. Names longer than the driver list's 1024-byte field are shortened
// to it, ending in "...".
//
// Threads: every operation runs on the manager's thread; there is no audio thread.

#include "audio_io/audio/AudioIOArchitecture.h"
#include "audio_io/audio/platform/AsioPlatform.h"
#include "audio_io/common/AudioIoGlobalStorageSlots.h"
#include "base/globals/Singleton.h"

#include <memory>

// The sample types a loaded driver reports for its channels.
enum EAsioSampleType : int32_t {
  kAsioSampleInt16Msb,
  kAsioSampleInt24Msb,
  kAsioSampleInt32Msb,
  kAsioSampleFloat32Msb,
  kAsioSampleFloat64Msb,
  kAsioSampleInt32Msb16,
  kAsioSampleInt32Msb18,
  kAsioSampleInt32Msb20,
  kAsioSampleInt32Msb24,
  kAsioSampleInt16Lsb,
  kAsioSampleInt24Lsb,
  kAsioSampleInt32Lsb,
  kAsioSampleFloat32Lsb,
  kAsioSampleFloat64Lsb,
  kAsioSampleInt32Lsb16,
  kAsioSampleInt32Lsb18,
  kAsioSampleInt32Lsb20,
  kAsioSampleInt32Lsb24,
  kAsioSampleDsdInt8Lsb1,
  kAsioSampleDsdInt8Msb1,
  kAsioSampleDsdInt8Ner8,
};

class TAsio : public TAudioIOArchitecture, public TGloballyAccessible<TAsio> {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotAsio;
  static constexpr int kGlobalStoragePreviousSlot = kGlobalStorageSlotPreviousAsio;
  // The driver list's name field, terminator included.
  static constexpr int kDriverNameBytes = 1024;
  // The loaded driver's error message field, terminator included.
  static constexpr int kErrorMessageCharacters = 124;

  // Over the system's implementation (MakeSystemAsioPlatform) unless given another.
  TAsio();
  explicit TAsio(std::unique_ptr<TAsioPlatform> platform);
  ~TAsio() override;

  bool CapabilityB() const override { return false; }
  bool CapabilityE() const override { return true; }
  EAudioDriverType DriverType() const override { return kAudioDriverAsio; }
  TString Name() const override;
  int NumInputChannelPairs() const override { return mNumInputChannels / 2; }
  int NumOutputChannelPairs() const override { return mNumOutputChannels / 2; }
  float OutputBufferLatency() const override;
  float InputBufferLatency() const override { return OutputBufferLatency(); }
  float OutputLatency() const override;
  float InputLatency() const override;
  EAudioSampleResolution InputSampleFormat() const override;
  EAudioSampleResolution OutputSampleFormat() const override;
  // Asks the loaded driver; without one no rate is supported.
  bool IsSampleRateSupported(int sampleRate) const override;
  void EnumerateDevices() override;
  // Always fails (1): nothing is loaded and both flags stay clear.
  int Open(int sampleRate) override;
  // Selects the output's driver as input and output device and opens it.
  int SwitchDevices(int inputIndex, int outputIndex) override;
  bool Close() override;
  // Only on a running driver.
  void OpenControlPanel() override;

  // The resolution code of a channel's sample type.
  static EAudioSampleResolution ResolutionOfSampleType(EAsioSampleType type);
  // A driver name as the list's field holds it: one that does not fit ends in "...".
  static TString FittedDriverName(const TString& name);
  // The status message of a failed open, made from the loaded driver's error message.
  const TString& FailureMessage() const { return mFailureMessage; }

private:
  void SetFailureMessage();
  // Runs a call into the driver kind's code; a failure inside it is logged with the
  // operation's name and answers `failure`.
  template <class TCall>
  int Guarded(const char16_t* operation, int failure, TCall call) const;

  std::unique_ptr<TAsioPlatform> mpPlatform;
  // What a loaded driver would fill in; nothing is ever loaded in this system.
  TString mDriverErrorMessage;
  int mNumInputChannels = 0;
  int mNumOutputChannels = 0;
  int mBufferSizeFrames = 0;
  int mInputLatencyFrames = 0;
  int mOutputLatencyFrames = 0;
  EAsioSampleType mFirstInputSampleType = kAsioSampleInt32Lsb;
  EAsioSampleType mFirstOutputSampleType = kAsioSampleInt32Lsb;
  TString mFailureMessage;
};
