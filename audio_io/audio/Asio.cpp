/*
 * Offers the installed ASIO drivers as devices and answers each open with a failure and a status
 * message. EnumerateDevices fills one name list per direction with the same entries, and
 * SwitchDevices uses that to drive both directions from one index. Calls to the platform object go
 * through Guarded, which turns an exception into a log entry and a failure code, so a misbehaving
 * driver does not unwind into the manager. The latency and format queries read fields that count
 * only while the driver is initialised; otherwise they answer 0 or 32 bit.
 */
#include "audio_io/audio/Asio.h"

#include "audio_io/common/DeviceLogText.h"
#include "base/core/LogEntry.h"
#include "base/desktop/StatusMessages.h"
#include "document/Observable.h"

namespace {

const char16_t kAsioCategory[] = u"ASIO";
const char16_t kAsioShortenedEnd[] = u"...";

void LogAsio(const TString& text) { WriteLogEntry(TString(kAsioCategory), text); }

// Both names are far shorter than the name field, so testing them after FittedDriverName, as
// EnumerateDevices does, gives the same answer as testing the raw name.
bool IsExcludedAsioDriver(const TString& name) {
  return name == u"ASIO DirectX Full Duplex Driver" || name == u"ASIO Multimedia Driver";
}

}  // namespace

TAsio::TAsio() : TAsio(MakeSystemAsioPlatform()) {}

TAsio::TAsio(std::unique_ptr<TAsioPlatform> platform) : mpPlatform(std::move(platform)) {}

TAsio::~TAsio() {
  // Closing has to come first: Close calls into mpPlatform, which the reset below deletes.
  CloseDevices();
  // Deleting the driver list unloads a current driver.
  mpPlatform.reset();
}

TString TAsio::Name() const { return TString(u"ASIO"); }

template <class TCall>
int TAsio::Guarded(const char16_t* operation, int failure, TCall call) const {
  // The exception ends here whatever its type. Callers therefore have to choose a `failure` value
  // that their own success path does not use.
  try {
    return call();
  } catch (...) {
    LogAsio(TString(u"Caught SystemException while calling ") + TString(operation));
    return failure;
  }
}

float TAsio::OutputBufferLatency() const {
  // Frames become milliseconds: 512 frames at 44100 Hz give about 11.6. The rate test also keeps
  // the division away from zero.
  return IsInitialised() && mSampleRate > 0 ? static_cast<float>(mBufferSizeFrames) * 1000.0f / mSampleRate : 0.0f;
}

float TAsio::OutputLatency() const {
  return IsInitialised() && mSampleRate > 0 ? static_cast<float>(mOutputLatencyFrames) * 1000.0f / mSampleRate : 0.0f;
}

float TAsio::InputLatency() const {
  return IsInitialised() && mSampleRate > 0 ? static_cast<float>(mInputLatencyFrames) * 1000.0f / mSampleRate : 0.0f;
}

EAudioSampleResolution TAsio::InputSampleFormat() const {
  return IsInitialised() ? ResolutionOfSampleType(mFirstInputSampleType) : kAudioResolution32Bit;
}

EAudioSampleResolution TAsio::OutputSampleFormat() const {
  return IsInitialised() ? ResolutionOfSampleType(mFirstOutputSampleType) : kAudioResolution32Bit;
}

EAudioSampleResolution TAsio::ResolutionOfSampleType(EAsioSampleType type) {
  switch (type) {
    case kAsioSampleInt16Msb:
    case kAsioSampleInt16Lsb:
      return kAudioResolution16Bit;
    case kAsioSampleInt24Msb:
    case kAsioSampleInt24Lsb:
    // 18, 20 and 24 valid bits inside a 32-bit word all count as 24 bit: the code describes the
    // precision, not the size of the container.
    case kAsioSampleInt32Msb18:
    case kAsioSampleInt32Msb20:
    case kAsioSampleInt32Msb24:
    case kAsioSampleInt32Lsb18:
    case kAsioSampleInt32Lsb20:
    case kAsioSampleInt32Lsb24:
      return kAudioResolution24Bit;
    case kAsioSampleFloat64Msb:
    case kAsioSampleFloat64Lsb:
      return kAudioResolution64Bit;
    case kAsioSampleDsdInt8Lsb1:
    case kAsioSampleDsdInt8Msb1:
    case kAsioSampleDsdInt8Ner8:
      return kAudioResolution8Bit;
    default:
      return kAudioResolution32Bit;
  }
}

TString TAsio::FittedDriverName(const TString& name) {
  // One place of the field belongs to the terminator, so 1023 characters fit. A name of 1100 keeps
  // its first 1020 and gets the three dots, which makes 1023 again.
  const int fitting = kDriverNameBytes - 1;
  if (name.Length() <= fitting) {
    return name;
  }
  const TString end(kAsioShortenedEnd);
  return name.SubString(0, fitting - end.Length()) + end;
}

bool TAsio::IsSampleRateSupported(int sampleRate) const {
  const int kFailed = 1;
  // Inside the call 0 means supported. An exception makes Guarded answer kFailed, so a driver that
  // throws counts as not supporting the rate.
  const int answer = Guarded(u"OnSupportsSampleRate", kFailed, [&] {
    const int result = mpPlatform->CanSampleRate(static_cast<double>(sampleRate));
    if (result != kAsioErrorNoClock && result != kAsioErrorNotPresent) {
      return 0;
    }
    // After one of these two errors the rate can still pass if it is the one the driver runs at
    // now. The fraction is cut off before comparing, so a current 48000.0 matches 48000 and
    // nothing else does.
    double current = 0.0;
    if (mpPlatform->GetSampleRate(current) != kAsioOk) {
      return kFailed;
    }
    return static_cast<int>(current) == sampleRate ? 0 : kFailed;
  });
  return answer == 0;
}

void TAsio::EnumerateDevices() {
  // The lists are emptied outside the guarded call. If the platform throws halfway, the names
  // gathered up to then stay listed.
  mInputDeviceNames.clear();
  mOutputDeviceNames.clear();
  Guarded(u"Enumerate", 1, [this] {
    const int count = mpPlatform->NumDrivers();
    for (int index = 0; index < count; ++index) {
      TString name;
      // A name that cannot be read is skipped.
      if (mpPlatform->DriverName(index, name) != kAsioOk) {
        continue;
      }
      name = FittedDriverName(name);
      if (!IsExcludedAsioDriver(name)) {
        // Both lists grow together, so an index means the same driver in either. It is not the
        // platform's index: with drivers A, an excluded one and B, B is entry 1 here but driver 2
        // there.
        mOutputDeviceNames.push_back(name);
        mInputDeviceNames.push_back(name);
      }
    }
    return 0;
  });
}

void TAsio::SetFailureMessage() {
  // The field always ends in its terminator.
  if (mDriverErrorMessage.Length() >= kErrorMessageCharacters) {
    mDriverErrorMessage = mDriverErrorMessage.SubString(0, kErrorMessageCharacters - 1);
  }
  const TString advice(u"Please make sure that the device is properly connected and that the driver is not used by "
                       u"another application.");
  if (mDriverErrorMessage.IsEmpty()) {
    mFailureMessage = TString(u"Failed to initialize the ASIO driver. ") + advice;
  } else {
    mFailureMessage =
        TString(u"Failed to initialize the ASIO driver (reason: ") + mDriverErrorMessage + TString(u").\n") + advice;
  }
}

int TAsio::Open(int sampleRate) {
  return Guarded(u"Open", 1, [&] {
    LogAsio(TString(u"Initializing"));
    // The message has to be rebuilt before it is shown, because it quotes the current
    // mDriverErrorMessage.
    SetFailureMessage();
    ShowStatusMessage(mFailureMessage, 2);
    LogAsio(DeviceLogText(u"Init FAILED! DriverError : %s", {mDriverErrorMessage}));
    return 1;
  });
}

int TAsio::SwitchDevices(int, int outputIndex) {
  // The two notifications enclose the whole switch and the second is sent after a failed open too,
  // so an observer that prepared for the change also hears its end. The new indices stay selected
  // after a failure.
  NotifyDeviceState(TObservable::kWillChange);
  Close();
  mInputDeviceIndex = outputIndex;
  mOutputDeviceIndex = outputIndex;
  const int result = Open(mSampleRate);
  if (result != 0) {
    LogAsio(DeviceLogText(u"Init FAILED in SwitchDevice! Reason : %s", {mDriverErrorMessage}));
  }
  NotifyDeviceState(TObservable::kDidChange);
  return result;
}

bool TAsio::Close() {
  if (IsStreaming() || IsInitialised()) {
    // Each step has its own guard, so an exception in Stop does not keep the buffers from being
    // disposed or the driver from being exited. The flags below are cleared whatever the steps
    // answer.
    Guarded(u"ASIOStop", 1, [this] { return mpPlatform->Stop(); });
    Guarded(u"ASIODisposeBuffers", 1, [this] { return mpPlatform->DisposeBuffers(); });
    Guarded(u"ASIOExit", 1, [this] { return mpPlatform->Exit(); });
  }
  ExchangeRunning(false);
  return ExchangeInitialised(false);
}

void TAsio::OpenControlPanel() {
  if (IsRunning()) {
    Guarded(u"OpenExternalControlPanel", 1, [this] { return mpPlatform->ControlPanel(); });
  }
}
