/*
 * Creates the master mixer's transport parameters and keeps two pieces of run-time state: the
 * names shown for the transport and the clip indicator. Attaching to a document root subscribes to
 * the song's engine version, and detaching or destruction ends that; mFollowedSongData records
 * which song data holds the subscription. Level reports arrive block by block and drive a
 * countdown in frames that keeps the clip flag up. Switching auto gain on resets the countdown and
 * the flag together with the level maxima.
 */
#include "model/tracks/MasterTrackMixerDevice.h"

#include "base/text/NumberFormatting.h"
#include "base/text/Placeholders.h"
#include "document/NamingRules.h"
#include "model/GlobalSongData.h"

namespace {

// The first engine version that counts time in lines per beat and ticks per line.
constexpr int kFirstLinesPerBeatEngineVersion = 3;
// The value the transport parameters give the parameter's integer property.
constexpr int kTransportIntegerProperty = 256;
// Automation flags of the transport parameters: meta destinations that use the automation
// flags, with no effect-command slot (the "Z" commands address them).
constexpr int kTransportParameterFlags =
    TFilterDeviceParameter::kFlagMetaDestination | TFilterDeviceParameter::kFlagUsesAutomationFlags;

// Returns a new parameter by raw pointer; the TPtr members initialised from it in the constructor
// take hold of it.
TFilterDeviceParameter* NewTransportParameter(const char16_t* name, float minimum, float maximum, float defaultValue,
                                              TFilterDeviceParameter::TParameterType type) {
  auto* parameter = new TFilterDeviceParameter(TString(name), TRange<float>(minimum, maximum), defaultValue, type,
                                               TFilterDeviceParameter::kUnipolar,
                                               TFilterDeviceParameter::kDeviceOnly);
  parameter->SetFlags(kTransportParameterFlags);
  parameter->SetAppliedImmediately(1);
  parameter->SetIntegerProperty(kTransportIntegerProperty);
  return parameter;
}

// Callers repeat the range they gave the parameter, so that text conversion and parameter agree on
// the limits. The format sets the decimals: "%.3f" shows 120 as "120.000", "%.0f" shows 4 as "4".
TPtr<TValueConverter<float>> NewTransportConverter(float minimum, float maximum, const char16_t* format) {
  return TPtr<TValueConverter<float>>(new TValueConverter<float>(TRange<float>(minimum, maximum), TString(),
                                                                 TString(), TString(format),
                                                                 DefaultFloatScanFormat()));
}

}  // namespace

TMasterTrackMixerDevice::TMasterTrackMixerDevice()
    : TTrackMixerDevice(TString(u"MasterTrackVolPan"), TString(u"Mixer & Transport")),
      mpBpmAutomator(NewTransportParameter(u"BPM", 20.0f, 999.0f, 120.0f, TFilterDeviceParameter::kRamped)),
      mpLpbAutomator(NewTransportParameter(u"LPB", 1.0f, 256.0f, 4.0f, TFilterDeviceParameter::kQuantized)),
      mpTplAutomator(NewTransportParameter(u"TPL", 1.0f, 16.0f, 12.0f, TFilterDeviceParameter::kQuantized)) {
  mpBpmAutomator->SetValueConverter(NewTransportConverter(20.0f, 999.0f, u"%.3f"));
  TPtr<TValueConverter<float>> lines = NewTransportConverter(1.0f, 256.0f, u"%.0f");
  // The second step is 10 here and 1 for the ticks, whose range ends at 16 instead of 256.
  lines->SetSteps(1.0f, 10.0f);
  mpLpbAutomator->SetValueConverter(lines);
  TPtr<TValueConverter<float>> ticks = NewTransportConverter(1.0f, 16.0f, u"%.0f");
  ticks->SetSteps(1.0f, 1.0f);
  mpTplAutomator->SetValueConverter(ticks);

  const int flags = kXmlReadWrite | kUndoable;
  AddObservableMember(mAutoDcCorrection, MemberNameToElementName(TString(u"mAutoDcCorrection")), flags);
  AddObservableMember(mSoftClipping, MemberNameToElementName(TString(u"mSoftClipping")), flags);
  AddObservableMember(mAutoGain, MemberNameToElementName(TString(u"mAutoGain")), flags);
  AddParameterMember(mpBpmAutomator.Get(), TString(u"mpBpmAutomator"));
  AddParameterMember(mpLpbAutomator.Get(), TString(u"mpLpbAutomator"));
  AddParameterMember(mpTplAutomator.Get(), TString(u"mpTplAutomator"));
  InitTypeName();
  mAutoGain.AddNotifier(this, &TMasterTrackMixerDevice::OnAutoGainChanged, TObservable::kDeliverInObserverRole);
}

// Ends the subscription even when no detach came before the destruction.
TMasterTrackMixerDevice::~TMasterTrackMixerDevice() { StopFollowingEngineVersion(); }

// Dropping an earlier subscription first keeps a repeated attach from registering twice. A root
// without song data leaves nothing followed and the display names as they are.
void TMasterTrackMixerDevice::OnAttachedToRoot(TDocumentRoot* root) {
  TTrackMixerDevice::OnAttachedToRoot(root);
  StopFollowingEngineVersion();
  if (TGlobalSongData* song = TGlobalSongData::OfRoot(root)) {
    TGlobalSongData& data = *song;
    data.mPlaybackEngineVersion.AddNotifier(this, &TMasterTrackMixerDevice::OnEngineVersionChanged,
                                            TObservable::kDeliverInObserverRole);
    mFollowedSongData = &data;
  }
}

void TMasterTrackMixerDevice::OnDetachedFromRoot(TDocumentRoot* root) {
  StopFollowingEngineVersion();
  TTrackMixerDevice::OnDetachedFromRoot(root);
}

// The weak pointer yields null once the song data is gone, and then there is nothing to remove.
// Calling this twice in a row does no harm.
void TMasterTrackMixerDevice::StopFollowingEngineVersion() {
  if (TGlobalSongData* data = mFollowedSongData.Get()) {
    data->mPlaybackEngineVersion.RemoveNotifier(this, &TMasterTrackMixerDevice::OnEngineVersionChanged);
  }
  mFollowedSongData = nullptr;
}

// Acts on completed changes: version 2 gives "Speed" and "(void)", version 3 gives "LPB" and
// "TPL". The member names the parameters were registered under do not change with it.
void TMasterTrackMixerDevice::OnEngineVersionChanged(TObservable* sender, int code) {
  const TGlobalSongData* data = mFollowedSongData.Get();
  if (code != TObservable::kDidChange || !data) {
    return;
  }
  const bool linesPerBeat = data->mPlaybackEngineVersion.Value() >= kFirstLinesPerBeatEngineVersion;
  mpLpbAutomator->DisplayName() = ExpandProductPlaceholders(TString(linesPerBeat ? u"LPB" : u"Speed"));
  mpTplAutomator->DisplayName() = ExpandProductPlaceholders(TString(linesPerBeat ? u"TPL" : u"(void)"));
}

void TMasterTrackMixerDevice::OnAutoGainChanged(TObservable* sender, int code) {
  if (code == TObservable::kDidChange && mAutoGain.Value()) {
    ClearClipIndicator();
    ClearLevelMaxima();
  }
}

void TMasterTrackMixerDevice::ClearClipIndicator() {
  mClipHold.store(0, std::memory_order_relaxed);
  mClipping.store(false, std::memory_order_relaxed);
}

// With 44100 Hz and blocks of 512 frames a clip sets the hold to 22050. After 43 quieter blocks 34
// frames are left, and the 44th takes the count below zero and drops the flag.
void TMasterTrackMixerDevice::OnLevelsAccumulated(float peakLeft, float peakRight, float squaresLeft,
                                                  float squaresRight, int sampleRate, int frames) {
  // One channel is enough, and a peak of exactly 32768 does not count as clipping.
  if (peakLeft > kClipLevel || peakRight > kClipLevel) {
    mClipping.store(true, std::memory_order_relaxed);
    // A new clip restarts the full hold; it does not add to what is left.
    mClipHold.store(sampleRate / 2, std::memory_order_relaxed);
    return;
  }
  const int hold = mClipHold.load(std::memory_order_relaxed) - frames;
  if (hold > 0) {
    mClipHold.store(hold, std::memory_order_relaxed);
    return;
  }
  mClipping.store(false, std::memory_order_relaxed);
  // Writing 0 instead of the negative remainder keeps the counter from sinking further with each
  // quiet block.
  mClipHold.store(0, std::memory_order_relaxed);
}
