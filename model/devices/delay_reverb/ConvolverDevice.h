#pragma once

// TConvolverDevice ("Convolver"): convolves the chain's signal with an impulse response loaded
// from an audio file. Eight parameters after "IsActive": Gain, Start, Length and Resample
// shape the impulse (no automation slot, and a change rebuilds the engines on the audio
// side's background thread), Predelay, Color, Dry Mix and Wet Mix act at once (slots 1 .. 4).
//
// The impulse lives in the document as two byte bags of little-endian float32 (the file's
// sample at the engine's ±32768 scale times 1/65536, so full scale is ±0.5) and its sample
// rate; the file's name and folder are kept for the view. The audio side gets it only as
// immutable TImpulseBuffers: UpdateImpulseBuffer builds one after the data changed (a load,
// a clear, an undo, a document load) and announces it through a one-shot
// TImpulseBufferChangedObservable that carries copies of the persistent observable's
// notifiers, so a posted notification delivers the buffer that was current when it was sent.
//
// GUI thread, except the pending-update counter, which the audio side raises and lowers
// atomically and the view reads.

#include "base/core/Ptr.h"
#include "base/core/ReferenceCountable.h"
#include "document/Observable.h"
#include "document/ObservableValue.h"
#include "dsp/converters/ValueConverter.h"
#include "model/devices/EffectDevice.h"

#include <atomic>
#include <cstdint>
#include <vector>

class TDocumentByteBag;
class TFilterDeviceParameter;

// "Resample" as the speed factor 0.5x .. 2x: 1.000x at 0.5.
class TConvolverResampleValueConverter : public TValueConverter<float> {
public:
  TConvolverResampleValueConverter();
  ~TConvolverResampleValueConverter() override;

  TString ValueToString(float value, const TRange<float>& range) const override;
  bool StringToValue(float& value, const TString& text, const TRange<float>& range) const override;
};

class TConvolverDevice : public TEffectDevice {
public:
  // An immutable copy of the impulse channels (0, 1 or 2) with their sample rate.
  class TImpulseBuffer : public TReferenceCountable {
  public:
    // No channels, rate 0.
    TImpulseBuffer() = default;
    // Takes the channels as given (right empty for one channel).
    TImpulseBuffer(std::vector<float> left, std::vector<float> right, int sampleRate);
    ~TImpulseBuffer() override;

    const std::vector<float>& Left() const { return mLeft; }
    const std::vector<float>& Right() const { return mRight; }
    int SampleRate() const { return mSampleRate; }
    int ChannelCount() const { return mChannelCount; }
    int FrameCount() const { return static_cast<int>(mLeft.size()); }

  private:
    std::vector<float> mLeft;
    std::vector<float> mRight;
    int32_t mSampleRate = 0;
    int32_t mChannelCount = 0;
  };

  // One announcement: the new buffer, notified with code 3 and released.
  class TImpulseBufferChangedObservable : public TObservableOneShotBang {
  public:
    TImpulseBufferChangedObservable() = default;
    explicit TImpulseBufferChangedObservable(TPtr<TImpulseBuffer> buffer) : mpBuffer(std::move(buffer)) {}
    ~TImpulseBufferChangedObservable() override;
    const TPtr<TImpulseBuffer>& Buffer() const { return mpBuffer; }

  private:
    TPtr<TImpulseBuffer> mpBuffer;
  };

  static TString DisplayName();

  TConvolverDevice();

  // Reads the file into the bags as one undo step "Change Impulse Data". A file that does not
  // open or read posts "The given file is either not a valid audio sample file or failed to
  // load: '<reason>'" as an error status, changes nothing and answers false. Files with more
  // than two channels give their first two.
  bool LoadImpulseFile(const TString& path);
  // No impulse, as the undo step "Clear Impulse Data".
  void ClearImpulseData();
  // Builds and announces a new impulse buffer when the impulse data changed since the last
  // call. Bags are read up to their own byte counts; a right bag shorter than the left one
  // counts as missing, and samples with a rate of 0 or below give no impulse (logged under
  // "Convolver").
  void UpdateImpulseBuffer();

  void ResetPropertiesToDefaults() override;
  void OnEndUndoRedo() override;
  void OnAfterLoading(bool succeeded) override;

  TFilterDeviceParameter& Gain() const { return *mpGain; }
  TFilterDeviceParameter& Start() const { return *mpStart; }
  TFilterDeviceParameter& Length() const { return *mpLength; }
  TFilterDeviceParameter& Resample() const { return *mpResample; }
  TFilterDeviceParameter& PreDelay() const { return *mpPreDelay; }
  TFilterDeviceParameter& Color() const { return *mpColor; }
  TFilterDeviceParameter& Dry() const { return *mpDry; }
  TFilterDeviceParameter& Wet() const { return *mpWet; }
  TDocumentByteBag& ImpulseDataLeft() const { return *mpImpulseDataLeft; }
  TDocumentByteBag& ImpulseDataRight() const { return *mpImpulseDataRight; }

  TObservableBaseType<bool> mStereo{true};
  TObservableBaseType<int32_t> mImpulseDataSampleRate{0};
  TObservableBaseType<TString> mSampleName;
  // A folder of this machine: '/' separators and one trailing '/'.
  TObservableBaseType<TString> mSampleDirectoryPath;

  // The impulse the audio side uses; never null.
  const TPtr<TImpulseBuffer>& CurrentImpulseBuffer() const { return mpCurrentImpulseBuffer; }
  // Observers attach here; each announcement is a copy carrying the buffer.
  TImpulseBufferChangedObservable& ImpulseBufferChangedObservable() { return *mpImpulseBufferChanged; }
  // Preparations posted by the audio side and not finished yet.
  std::atomic<int32_t>& PendingUpdates() { return mPendingUpdates; }

private:
  void OnImpulseDataChanged();
  // Bags emptied and the rate 0, in the open undo step.
  void SetNoImpulseData();

  TPtr<TFilterDeviceParameter> mpGain;
  TPtr<TFilterDeviceParameter> mpStart;
  TPtr<TFilterDeviceParameter> mpLength;
  TPtr<TFilterDeviceParameter> mpResample;
  TPtr<TFilterDeviceParameter> mpPreDelay;
  TPtr<TFilterDeviceParameter> mpColor;
  TPtr<TFilterDeviceParameter> mpDry;
  TPtr<TFilterDeviceParameter> mpWet;
  TPtr<TDocumentByteBag> mpImpulseDataLeft;
  TPtr<TDocumentByteBag> mpImpulseDataRight;
  TPtr<TImpulseBuffer> mpCurrentImpulseBuffer;
  bool mImpulseDataDirty = false;
  TPtr<TImpulseBufferChangedObservable> mpImpulseBufferChanged;
  std::atomic<int32_t> mPendingUpdates{0};
};
