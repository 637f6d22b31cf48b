/*
 * Sets up the LFO's parameters and drawn envelope, and keeps an immutable copy of that envelope
 * ready for the audio side. An envelope edit enters through OnEnvelopeChanged, which builds a new
 * wave, stores it as the current one and sends it to the listeners of the wave event. Old song
 * chunks bypass the document members and write straight into the link and the parameters. The
 * editor window is reached only through two callbacks, and the displayed phase is a lone float
 * exchanged with the audio thread.
 */
#include "model/devices/meta/LfoDevice.h"

#include "base/core/RelaxedAccess.h"
#include "document/NamingRules.h"
#include "dsp/converters/EnumValueConverter.h"
#include "formats/legacy/LegacyChunkName.h"
#include "model/devices/Envelope.h"
#include "model/devices/EnvelopeEvaluation.h"
#include "model/devices/LegacyChunkFields.h"
#include "model/devices/MetaDeviceLink.h"
#include "model/devices/NativeDeviceParameter.h"
#include "model/devices/NonContinuesDeviceParameter.h"
#include "model/devices/meta/LfoDeviceTpcConverter.h"

#include <utility>

// ---- the custom wave

TLfoCustomWave::TLfoCustomWave(int playMode, int length, std::vector<TEnvelopePoint> points)
    : mPlayMode(playMode), mLength(length), mPoints(std::move(points)) {
  // The table may begin after step 0, so its first step is kept beside it; a negative result from
  // the renderer is stored as 0.
  const int first = RenderEnvelopeTable(mPoints, mLength, mPlayMode, mTable, -1);
  mTableFirstTime = first > 0 ? first : 0;
}

TLfoCustomWave::~TLfoCustomWave() = default;

// ---- the device

TString TLfoDevice::DeviceName() { return TString(u"*LFO"); }

// The names given to Type stand in the order of TWave, so value 4 reads "Custom" and equals
// kCustom. A further wave would need an enum entry, a name and a higher maximum together.
TLfoDevice::TLfoDevice()
    : TMetaDevice(DeviceName(), TString(), TString(), 1),
      mpAmplitude(MakeDeviceParameter(TString(u"Amplitude"), 0.0f, 1.0f, 0.5f, TFilterDeviceParameter::kRamped,
                                      TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kDeviceOnly)),
      mpOffset(MakeDeviceParameter(TString(u"Offset"), -0.5f, 0.5f, 0.0f, TFilterDeviceParameter::kRamped,
                                   TFilterDeviceParameter::kBipolar, TFilterDeviceParameter::kDeviceOnly)),
      mpType(MakeDeviceParameter(TString(u"Type"), 0.0f, 4.0f, 0.0f, TFilterDeviceParameter::kQuantized,
                                 TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kDeviceOnly,
                                 new TEnumValueConverter<float>({TString(u"Sin"), TString(u"Saw"), TString(u"Pulse"),
                                                                 TString(u"Random"), TString(u"Custom")}))),
      mpReset(new TNonContinuesDeviceParameter(TString(u"Reset"))),
      mpCustomEnvelope(new TEnvelope()) {
  // The default frequency is 64 lines per cycle under the timing in force now.
  const TPtr<TLfoDeviceTpcConverter> converter(new TLfoDeviceTpcConverter());
  // Worked example: 64 lines at 6 ticks are 384 ticks per cycle, and 360 / 384 gives 0.9375
  // degrees per tick, the same as the starting value. With 12 ticks per line the old timing gives
  // 0.46875, while the new timing stays at 0.9375.
  const TRange<float> frequencyRange(0.000001f, 60.0f);
  float frequency = 0.9375f;
  converter->StringToValue(frequency, TString(u"64"), frequencyRange);
  mpFrequency = MakeDeviceParameter(TString(u"Frequency"), frequencyRange.Min(), frequencyRange.Max(), frequency,
                                    TFilterDeviceParameter::kRamped, TFilterDeviceParameter::kUnipolar,
                                    TFilterDeviceParameter::kDeviceOnly);
  // The converter that worked out the default also displays the parameter, so under unchanged
  // timing a fresh device shows 64 lines per cycle.
  mpFrequency->SetValueConverter(converter);

  // Registration order is the saved order: the link first, then the parameters, then the envelope
  // and its two switches.
  RegisterLinkTrack();
  RegisterLinkEffect();
  RegisterLinkParameter();
  TFilterDeviceParameter* const own[] = {mpAmplitude.Get(), mpOffset.Get(), mpFrequency.Get(), mpType.Get(),
                                         mpReset.Get()};
  for (TFilterDeviceParameter* parameter : own) {
    parameter->SetAppliedImmediately(1);
  }
  AddParameterMember(mpAmplitude.Get(), TString(u"mpAmplitude"));
  AddParameterMember(mpOffset.Get(), TString(u"mpOffset"));
  AddParameterMember(mpFrequency.Get(), TString(u"mpFrequency"));
  AddParameterMember(mpType.Get(), TString(u"mpType"));
  AddParameterMember(mpReset.Get(), TString(u"mpReset"));
  AddNodeMember(mpCustomEnvelope.Get(), MemberNameToElementName(TString(u"mpCustomEnvelope")),
                kXmlReadWrite | kUndoable);
  AddObservableMember(mCustomEnvelopeOneShot, MemberNameToElementName(TString(u"mCustomEnvelopeOneShot")),
                      kXmlReadWrite | kUndoable);
  AddObservableMember(mUseAdjustedEnvelopeLength, MemberNameToElementName(TString(u"mUseAdjustedEnvelopeLength")),
                      kXmlReadWrite);
  InitTypeName();

  // The default drawing is a ramp over 64 steps, from 0 at step 0 to 1 at step 63, the last step
  // within the length.
  mpCustomEnvelope->mPlayMode.SetEnumValue(TEnvelope::kLines);
  mpCustomEnvelope->mLength = 64;
  mpCustomEnvelope->AddPoint(0, 0.0f, 0.0f);
  mpCustomEnvelope->AddPoint(63, 1.0f, 0.0f);
  // Built once the points are in and before the handler is attached, so the setup above makes a
  // single wave and CustomWave() is not null after construction.
  MakeCustomWave();
  // Attaching answers with code 0, which the handler leaves alone: the wave is made above.
  mpCustomEnvelope->ContentChangedObservable().AddNotifier(this, &TLfoDevice::OnEnvelopeChanged,
                                                           TObservable::kDeliverInObserverRole);
}

// The envelope is reference counted and can outlive the device if someone else holds it, so the
// handler must be detached here.
TLfoDevice::~TLfoDevice() { mpCustomEnvelope->ContentChangedObservable().RemoveNotifier(this, &TLfoDevice::OnEnvelopeChanged); }

// Replaces the wave instead of altering it: a reader that still holds the previous one keeps a
// consistent set of points and table.
void TLfoDevice::MakeCustomWave() {
  mpCustomWave = TPtr<TLfoCustomWave>(new TLfoCustomWave(mpCustomEnvelope->mPlayMode.Value(),
                                                         mpCustomEnvelope->mLength.Value(), mpCustomEnvelope->Points()));
}

void TLfoDevice::OnEnvelopeChanged(TObservable* sender, int code) {
  // Only a completed change leads to a new wave; every other code is ignored.
  if (code != TObservable::kDidChange) {
    return;
  }
  // The snapshot carries the content as it was sent, which the wave copies.
  const TPtr<TEnvelopeData>& data = static_cast<TEnvelopeContentChangedObservable*>(sender)->Data();
  // The cast above relies on this handler being attached to the envelope's content observable
  // alone. Without a snapshot the wave is made from the envelope's present content.
  if (data) {
    mpCustomWave = TPtr<TLfoCustomWave>(new TLfoCustomWave(data->PlayMode(), data->Length(), data->Points()));
  } else {
    MakeCustomWave();
  }
  // The stored wave is already replaced at this point, so CustomWave() is up to date even when
  // nobody listens.
  if (!mCustomWaveChanged.HasNotifiers()) {
    return;
  }
  // Listeners register with the persistent member, which holds no wave. Each change therefore gets
  // its own event with a fixed wave and borrows the registered notifiers, so a later edit cannot
  // alter the wave an earlier event carries.
  const TPtr<TLfoCustomWaveChangedObservable> event(new TLfoCustomWaveChangedObservable(mpCustomWave));
  event->CopyNotifiersFrom(mCustomWaveChanged);
  event->Notify(TObservable::kDidChange);
}

void TLfoDevice::UpdateDisplayName() { SetLinkTargetName(TString(u"*LFO>") + Link(0).DestinationName()); }

void TLfoDevice::ReadLegacyChunk(TFile& file) {
  if (ReadChunkName(TString(u"LFO01"), file)) {
    // The active state stands even when the rest is cut short.
    SetActiveAudioValue(ReadLegacyChunkByte(file) != 0);
  }
  // All fields go into locals first, because a read can throw on a short chunk; the link and the
  // parameters then keep their former values instead of a mixture.
  const int32_t effect = ReadLegacyChunkInt32(file);
  const int32_t parameter = ReadLegacyChunkInt32(file);
  const float amplitude = ReadLegacyChunkFloat(file);
  const float offset = ReadLegacyChunkFloat(file);
  const float frequency = ReadLegacyChunkFloat(file);
  // The wave is stored as an integer in TWave order: 3 becomes 3.0 in the Type parameter, which is
  // "Random".
  const int32_t type = ReadLegacyChunkInt32(file);
  Link(0).Track().AudioValue().SetValue(-1.0f);
  Link(0).Effect().AudioValue().SetValue(static_cast<float>(effect));
  Link(0).Parameter().AudioValue().SetValue(static_cast<float>(parameter));
  mpAmplitude->AudioValue().SetValue(amplitude);
  mpOffset->AudioValue().SetValue(offset);
  mpFrequency->AudioValue().SetValue(frequency);
  mpType->AudioValue().SetValue(static_cast<float>(type));
  mUseAdjustedEnvelopeLength = false;
}

void TLfoDevice::SetExternalEditorCallbacks(std::function<bool()> isVisible, std::function<void(bool)> show) {
  mIsEditorVisible = std::move(isVisible);
  mShowEditor = std::move(show);
}

// Calling an empty std::function throws, so both callbacks must be set before either is used; the
// two methods below rely on this check.
bool TLfoDevice::HasExternalEditor() const { return mIsEditorVisible && mShowEditor; }

bool TLfoDevice::IsExternalEditorOpen() const { return HasExternalEditor() && mIsEditorVisible(); }

void TLfoDevice::SetExternalEditorOpen(bool open) {
  if (HasExternalEditor()) {
    mShowEditor(open);
  }
}

// Relaxed access is enough because no other data depends on the phase being seen in order.
float TLfoDevice::DisplayedPhase() const { return LoadRelaxed(mDisplayedPhase); }

void TLfoDevice::SetDisplayedPhase(float phase) { StoreRelaxed(mDisplayedPhase, phase); }
