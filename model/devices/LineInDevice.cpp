/*
 * Keeps the chosen audio input valid while drivers and loaded documents change around it. The
 * constructor picks a first input and subscribes to driver changes; loading repairs stored
 * settings that are out of range; a driver change remembers the channel beforehand and restores
 * it, or the nearest one left, afterwards. The meter values and the clip flag stand apart from
 * this: they are reached through relaxed loads and stores and are not registered as document
 * members.
 */
#include "model/devices/LineInDevice.h"

#include "base/core/RelaxedAccess.h"
#include "document/DocumentRoot.h"
#include "document/NamingRules.h"
#include "dsp/converters/PanValueConverter.h"
#include "dsp/converters/VolumeValueConverter.h"
#include "model/devices/NativeDeviceParameter.h"
#include "model/hooks/AudioAndMidiDevicesHook.h"

namespace {

// The inputs the device may choose from: none while no driver runs.
bool LineInDriverRuns(const TAudioAndMidiDevicesHook* devices) { return devices && devices->IsAudioDeviceRunning(); }

}  // namespace

TString TLineInDevice::DeviceName() { return TString(u"#Line Input"); }

TPtr<TFilterDeviceParameter> TLineInDevice::MakePanningParameter() {
  // The default 0.5 is the middle of the range 0 to 1, the neutral point of this bipolar value.
  return MakeDeviceParameter(TString(u"Panning"), 0.0f, 1.0f, 0.5f, TFilterDeviceParameter::kRamped,
                             TFilterDeviceParameter::kBipolar, TFilterDeviceParameter::kDeviceOnly,
                             new TPanValueConverter());
}

TPtr<TFilterDeviceParameter> TLineInDevice::MakeVolumeParameter() {
  // The parameter and its converter are given the same limits; change them together, or the shown
  // text and the value range no longer agree.
  return MakeDeviceParameter(TString(u"Volume"), 0.0f, kMaximumVolume, 1.0f, TFilterDeviceParameter::kRamped,
                             TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kMixerAndDevice,
                             new TVolumeValueConverter(0.0f, kMaximumVolume));
}

TLineInDevice::TLineInDevice()
    : TEffectDevice(DeviceName(), DeviceName(), TString(u"#Line-In")),
      mpPanning(MakePanningParameter()),
      mpVolume(MakeVolumeParameter()) {
  TAudioAndMidiDevicesHook* devices = TAudioAndMidiDevicesHook::Instance();
  // Without a running driver or any input pair the channel keeps its initial value.
  if (LineInDriverRuns(devices) && devices->InputPairCount() > 0) {
    mInputChannel = 0;
  }
  AddObservableMember(mInputChannel, MemberNameToElementName(TString(u"mInputChannel")), kXmlReadWrite | kUndoable);
  AddObservableMember(mInputChannelMode, MemberNameToElementName(TString(u"mInputChannelMode")),
                      kXmlReadWrite | kUndoable);
  AddObservableMember(mInputLatencyMode, MemberNameToElementName(TString(u"mInputLatencyMode")),
                      kXmlReadWrite | kUndoable);
  AddParameterMember(mpPanning.Get(), TString(u"mpPanning"));
  AddParameterMember(mpVolume.Get(), TString(u"mpVolume"));
  InitTypeName();
  // Subscribed last, when the members that the handler writes are already registered.
  if (devices) {
    devices->AudioDeviceChangedObservable().AddNotifier(this, &TLineInDevice::OnAudioDeviceChanged);
  }
}

// The observer part detaches the driver notification.
TLineInDevice::~TLineInDevice() = default;

void TLineInDevice::OnAfterLoading(bool succeeded) {
  TEffectDevice::OnAfterLoading(succeeded);
  const int mode = mInputChannelMode.Value();
  // A stored mode outside the span of the enumeration falls back to both channels.
  if (mode < TAudioTypes::kChannelMixLeft || mode > TAudioTypes::kChannelMixLeftAndRight) {
    mInputChannelMode.SetEnumValue(TAudioTypes::kChannelMixLeftAndRight);
  }
  const int latency = mInputLatencyMode.Value();
  if (latency < kLiveRecordingMode || latency > kMidiReturnMode) {
    mInputLatencyMode.SetEnumValue(kLiveRecordingMode);
  }
  // -1 means no input, so anything lower is folded into it.
  if (mInputChannel.Value() < -1) {
    mInputChannel = -1;
  }
  const TAudioAndMidiDevicesHook* devices = TAudioAndMidiDevicesHook::Instance();
  // Without a running driver there is no count to check against, so the stored channel is kept.
  // With one it is cut to the last pair: channel 5 with 2 pairs becomes 1, and with 0 pairs -1.
  if (LineInDriverRuns(devices)) {
    const int inputs = devices->InputPairCount();
    if (mInputChannel.Value() >= inputs) {
      mInputChannel = inputs - 1;
    }
  }
}

void TLineInDevice::OnAudioDeviceChanged(TObservable*, int code) {
  // The channel is noted before the change, while it still holds the choice made under the old
  // driver.
  if (code == TObservable::kWillChange) {
    mRememberedInputChannel = mInputChannel.Value();
    return;
  }
  if (code != TObservable::kDidChange) {
    return;
  }
  // The hardware moved the channel, not the user: undo must not take it back to an input that
  // may no longer exist.
  const TInternalChangeScope unrecorded(GetDocumentRoot());
  const TAudioAndMidiDevicesHook* devices = TAudioAndMidiDevicesHook::Instance();
  if (!LineInDriverRuns(devices)) {
    // Both are cleared, so the choice does not outlive a stopped driver: the next start remembers
    // -1 and takes channel 0 if there is one.
    mRememberedInputChannel = -1;
    mInputChannel = -1;
    return;
  }
  const int inputs = devices->InputPairCount();
  const int remembered = mRememberedInputChannel;
  mRememberedInputChannel = -1;
  // With 2 pairs after the change, a remembered 3 becomes 1, a remembered 1 stays, and -1 becomes
  // 0. With no pairs all three branches end at -1.
  if (remembered < 0) {
    mInputChannel = inputs > 0 ? 0 : -1;
  } else if (remembered < inputs) {
    mInputChannel = remembered;
  } else {
    mInputChannel = inputs - 1;
  }
}

// ---- the meter

float TLineInDevice::MeterValue(TMeterValue which) const { return LoadRelaxed(mMeterValues[which]); }

// Each value is stored on its own and relaxed, so a reader that fetches several may mix old and
// new ones.
void TLineInDevice::SetMeterValue(TMeterValue which, float value) { StoreRelaxed(mMeterValues[which], value); }

// Leaves the clip flag alone; ResetMeterPeaks clears that.
void TLineInDevice::ClearMeterValues() {
  for (float& value : mMeterValues) {
    StoreRelaxed(value, 0.0f);
  }
}

// Only the lowest bit counts as clipped.
bool TLineInDevice::IsClipped() const { return (LoadRelaxed(mClipFlag) & 1) != 0; }

void TLineInDevice::SetClipped() { StoreRelaxed(mClipFlag, uint8_t{1}); }

// Clears the two second peaks and the clip flag; the other meter values keep what was last stored.
// The flag stays set until this is called, as SetClipped only ever sets it.
void TLineInDevice::ResetMeterPeaks() {
  SetMeterValue(kMeterSecondPeakLeft, 0.0f);
  SetMeterValue(kMeterSecondPeakRight, 0.0f);
  StoreRelaxed(mClipFlag, uint8_t{0});
}
