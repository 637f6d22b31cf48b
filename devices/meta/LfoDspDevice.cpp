/*
 * Generates a low-frequency control signal from a phase in degrees. Document notifications refresh
 * plain member copies, and OnTick works from those: it runs due resets, asks WaveValue for a
 * bipolar value, scales it to 0 to 1, sends it, and only then advances the phase. A reset reaches
 * ApplyReset directly or through a command on the device's scheduler, whose clock is the tick
 * count kept in OnTick. WaveValue advances the random counter, so it must run just once per tick.
 */
#include "devices/meta/LfoDspDevice.h"

#include "base/system/RandomSeed.h"
#include "base/threads/CommandScheduler.h"
#include "dsp/audio/EnvelopePointEvaluation.h"
#include "model/devices/Envelope.h"
#include "model/devices/MetaDeviceLink.h"
#include "model/devices/NonContinuesDeviceParameter.h"
#include "model/devices/meta/LfoDevice.h"
#include "model/devices/meta/LfoDeviceTpcConverter.h"
#include "player/chains/PlayerDspDeviceChain.h"
#include "player/PlayerSongEngine.h"
#include "player/song/PlayerGlobalSongData.h"
#include "player/song/PlayerSong.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kLfoPi = 3.14159265358979323846;

}  // namespace

// The scheduler is created before any notifier is attached, because OnParameterChanged also acts
// on the attach code and may schedule a reset.
TLfoDspDevice::TLfoDspDevice(TLfoDevice* document)
    : TMetaDspDevice(document, kControlOnly), mpLfo(document), mpScheduler(new TCommandScheduler()) {
  document->Amplitude().AudioValue().AddNotifier(this, &TLfoDspDevice::OnParameterChanged);
  document->Offset().AudioValue().AddNotifier(this, &TLfoDspDevice::OnParameterChanged);
  document->Frequency().AudioValue().AddNotifier(this, &TLfoDspDevice::OnParameterChanged);
  document->Type().AudioValue().AddNotifier(this, &TLfoDspDevice::OnParameterChanged);
  document->ResetParameter().AudioValue().AddNotifier(this, &TLfoDspDevice::OnParameterChanged);
  document->mUseAdjustedEnvelopeLength.AddNotifier(this, &TLfoDspDevice::OnParameterChanged);
  document->CustomWaveChangedObservable().AddNotifier(this, &TLfoDspDevice::OnCustomWaveChanged);
  document->mCustomEnvelopeOneShot.AddAttachAndDidChangeNotifier<&TLfoDspDevice::FollowOneShot>(this);
}

// The observer part detaches the notifiers; the scheduler releases pending resets unrun.
TLfoDspDevice::~TLfoDspDevice() = default;

int TLfoDspDevice::TicksPerLine() const {
  const TPlayerSongEngine* engine = Engine();
  // Without an engine, or with a count that is not positive, 6 ticks per line are assumed, which
  // keeps the divisor used for the timing above zero.
  return engine && engine->CurrentTicksPerLine() > 0 ? engine->CurrentTicksPerLine() : 6;
}

bool TLfoDspDevice::UsesNewTiming() const {
  const TPlayerSongEngine* engine = Engine();
  return engine && engine->HasPlayerSong() && engine->PlayerSong().GlobalSongData().mPlaybackEngineVersion.Value() >= 3;
}

void TLfoDspDevice::OnParameterChanged(TObservable* sender, int code) {
  if (code != TObservable::kNotifierAttached && code != TObservable::kDidChange) {
    return;
  }
  TLfoDevice& lfo = *mpLfo;
  mAmplitude = lfo.Amplitude().AudioValue().Value();
  mOffset = lfo.Offset().AudioValue().Value();
  mFrequency = lfo.Frequency().AudioValue().Value();
  // Adding 0.5 rounds to the nearest type, so a float stored slightly below a whole number does
  // not select the wave before it.
  mType = static_cast<int>(lfo.Type().AudioValue().Value() + 0.5f);
  mAdjustedLength = lfo.mUseAdjustedEnvelopeLength.Value();
  TNonContinuesDeviceParameter& reset = lfo.ResetParameter();
  // Any followed parameter refreshes all the copies above, but only the reset parameter itself may
  // go on and trigger a reset.
  if (sender != &reset.AudioValue()) {
    return;
  }
  const float value = reset.AudioValue().Value();
  if (std::fabs(value - TNonContinuesDeviceParameter::kUnsetValue) < 0.0001f) {
    return;
  }
  const int patternValue = static_cast<int>(reset.ValueToPatternValue(value));
  const TPlayerDspDeviceChain* chain = ParentChain();
  const int lineDelay = chain ? std::clamp(chain->PendingLineDelay(), 0, 255) : 0;
  // The division truncates: at 6 ticks per line a delay of 128 waits 3 ticks, while a delay of 42
  // gives 252 / 256 = 0 and resets at once.
  const int delayTicks = TicksPerLine() * lineDelay / 256;
  if (delayTicks < 1) {
    ApplyReset(patternValue);
  } else if (auto* command = new TLfoDeviceResetAutomationCommand(this, patternValue)) {
    mpScheduler->Schedule(command, delayTicks);
  }
  reset.AudioValue().SetValueSilently(TNonContinuesDeviceParameter::kUnsetValue);
}

void TLfoDspDevice::FollowOneShot() {
  mOneShot = mpLfo->mCustomEnvelopeOneShot.Value();
}

void TLfoDspDevice::OnCustomWaveChanged(TObservable* sender, int code) {
  if (code == TObservable::kNotifierAttached) {
    // On attaching, the wave comes from the document; on a change it comes from the sender. The
    // cast below relies on this handler being attached to the custom wave observable alone.
    mpWave = mpLfo->CustomWave();
  } else if (code == TObservable::kDidChange) {
    // The old wave's last release on this thread hands its deletion to the GUI role.
    mpWave = static_cast<TLfoCustomWaveChangedObservable*>(sender)->Wave();
  }
}

void TLfoDspDevice::ApplyReset(int patternValue) {
  mPhase = patternValue * TLfoDevice::kResetDegreesPerStep;
  // The counter starts at 90 or more, so the next random tick draws a new value even at frequency
  // 0.
  mRandomCounter = mPhase + 90.0;
  mpLfo->SetDisplayedPhase(static_cast<float>(mPhase));
}

bool TLfoDspDevice::WaveValue(double& value) {
  // The built-in shapes use the wrapped phase. The custom wave below uses mPhase itself, because a
  // finished one-shot rests at exactly 360 and wrapping would throw it back to the start.
  const double p = std::fmod(mPhase, 360.0);
  switch (mType) {
    case TLfoDevice::kSin:
      value = std::sin(p * kLfoPi / 180.0);
      return true;
    case TLfoDevice::kSaw:
      value = p / 180.0 - 1.0;
      return true;
    case TLfoDevice::kPulse:
      value = p < 180.0 ? -1.0 : 1.0;
      return true;
    case TLfoDevice::kRandom:
      // A new value is drawn each time the counter has gathered 90 degrees and is held in between:
      // at frequency 30 that is every third tick.
      mRandomCounter += mFrequency;
      if (mRandomCounter >= 90.0) {
        mRandomCounter = std::fmod(mRandomCounter, 90.0);
        mHeldRandom = static_cast<float>(DrawRandomUnit() * 2.0 - 1.0);
      }
      value = mHeldRandom;
      return true;
    case TLfoDevice::kCustom:
      break;
    default:
      // A stored type outside the waves (old files) sends nothing.
      return false;
  }
  const TLfoCustomWave* wave = mpWave.Get();
  if (!wave) {
    return false;
  }
  const int mode = wave->PlayMode();
  int n = wave->Length();
  if (mAdjustedLength && (mode == TEnvelope::kLines || mode == TEnvelope::kCurves)) {
    // Lines and curves then span the distance between the first and last step: with length 64,
    // phase 180 falls at 31.5 instead of 32.
    n -= 1;
  }
  int step = 0;
  float fraction = 0.0f;
  if (n >= 1) {
    const double e = n * mPhase / 360.0;
    step = static_cast<int>(e);
    // A looping wave wraps step n to 0, while a one-shot at phase 360 keeps step n and so holds
    // its end.
    if (!mOneShot) {
      step %= n;
    }
    fraction = static_cast<float>(std::fmod(e, 1.0));
    // A remainder just below 1 can round up to 1.0f in the narrowing to float, so it is carried
    // into the next step.
    if (fraction == 1.0f) {
      step += 1;
      fraction = 0.0f;
    }
  }
  float v = -1.0f;
  if (mode != TEnvelope::kPoints && n != 0) {
    v = EvaluateEnvelope(wave->Points().data(), wave->Points().size(), n + 1, mode, step, fraction);
    // Envelope values run from 0 to 1, which leaves -1 free to mean that there is no value.
    if (v == -1.0f) {
      return false;
    }
  } else {
    const std::vector<float>& table = wave->Table();
    if (table.empty()) {
      return false;
    }
    // The table begins at TableFirstTime, so steps before it take the first entry and steps past
    // the end take the last.
    const int index = std::clamp(step - wave->TableFirstTime(), 0, static_cast<int>(table.size()) - 1);
    v = table[static_cast<std::size_t>(index)];
  }
  value = 2.0 * v - 1.0;
  return true;
}

void TLfoDspDevice::OnTick() {
  // Resets run before the activity check, so one that falls due during bypass still moves the
  // phase, and the tick clock keeps counting.
  mpScheduler->RunUntil(mTicks + 1);
  ++mTicks;
  if (!IsEffectivelyActive()) {
    mpLfo->SetDisplayedPhase(0.0f);
    return;
  }
  double w = 0.0;
  if (WaveValue(w)) {
    const auto raw = static_cast<float>(std::clamp((w + 1.0) * 0.5, 0.0, 1.0));
    // Amplitude scales around the centre and the offset is added afterwards: a peak of 1 at
    // amplitude 0.5 and offset 0 gives 0.75, a trough 0.25. The input display value above leaves
    // both out.
    const auto out = static_cast<float>(std::clamp((w * mAmplitude + 1.0) * 0.5 + mOffset, 0.0, 1.0));
    const TPlayerDspDeviceChain* chain = ParentChain();
    SendValue(out, chain ? chain->PendingLineDelay() : 0, 0);
    TMetaDeviceLink& link = MetaDocument().Link(0);
    link.mCurrentInputValue.store(raw, std::memory_order_relaxed);
    link.mCurrentOutputValue.store(out, std::memory_order_relaxed);
  }
  // The phase advances even when the wave gave no value, so a missing custom wave does not stall
  // the cycle.
  mPhase += TLfoTiming{TicksPerLine(), UsesNewTiming()}.PhaseIncrement(mFrequency);
  if (mOneShot && mType == TLfoDevice::kCustom) {
    // A one-shot parks at 360 until a reset moves it back; the other waves wrap and keep the
    // excess, so 365 continues at 5.
    mPhase = std::min(mPhase, 360.0);
  } else if (mPhase >= 360.0) {
    mPhase = std::fmod(mPhase, 360.0);
  }
  mpLfo->SetDisplayedPhase(static_cast<float>(mPhase));
}

void TLfoDeviceResetAutomationCommand::Execute() {
  // An LFO taken out of its chain while the reset was waiting keeps its phase.
  if (mpDevice->ParentChain()) {
    mpDevice->ApplyReset(mPatternValue);
  }
}
