// The note column's effect operations: what the volume, panning and effect sub-columns of a
// line (and the phrase players, and live input) do to the column's note state and its voices,
// each now or later as its command.

#include "player/common/PlayerVoiceContext.h"
#include "player/voices/ColumnEffectSteps.h"
#include "player/voices/PlayerNoteColumn.h"
#include "player/voices/PlayerNoteColumnCommands.h"
#include "player/voices/PlayerNoteColumnContext.h"
#include "player/voices/PlayerNoteColumnOwner.h"
#include "player/voices/PlayerNoteColumnTrack.h"
#include "player/voices/PlayerSample.h"
#include "player/voices/PlayerSampleChannel.h"
#include "player/voices/PlayerSampleSplitMap.h"
#include "player/voices/PlayerVoiceInstrument.h"

#include <algorithm>
#include <cmath>

namespace {

using TVoice = TPlayerSampleChannel;

// The states index bits of an unsigned mask, so a state has to lie between 0 and 31 for the shift
// to be defined.
constexpr unsigned FxStateBit(int state) { return 1u << state; }
// Held and released by a note-off; every sounding state.
constexpr unsigned kFxHeldOrReleased = FxStateBit(TVoice::kPlaying) | FxStateBit(TVoice::kReleased);
// A stopped voice is in neither mask, so no operation that walks voices by these masks touches
// one.
constexpr unsigned kFxSounding = kFxHeldOrReleased | FxStateBit(TVoice::kReleasedByNewNote);

float FxClamp01(float value) { return value > 1.0f ? 1.0f : (value < 0.0f ? 0.0f : value); }

// Scales a pressure by the column's external volume, rounds it and caps it at 127, because an
// external volume above 1 can push it past that limit: 100 at 0.5 gives 50, 100 at 1.5 gives 127
// instead of 150. There is no lower bound here.
int FxPressure(int value, float externalVolume) {
  return std::min(127, static_cast<int>(std::lround(value * externalVolume)));
}

// The 32.32 playback ratio of the old pitch slides, held above 0 so that a long slide down
// keeps a finite pitch.
double FxLegacyRatioSlide(double pitch, int value, bool down) {
  constexpr double kUnit = 4294967296.0;
  double ratio = std::trunc(std::exp2(pitch / 12.0) * kUnit);
  // One unit of value is 4194304 / 2^32, or 1/1024 of the unshifted ratio. From pitch 0 a value of
  // 64 gives a ratio of 1.0625 going up, about +1.05 semitones, and 0.9375 going down, about
  // -1.12, so equal values don't undo each other in semitones.
  ratio += (down ? -1.0 : 1.0) * value * 4194304.0;
  // A ratio floored at 1 unit is 2^-32, which makes -384 semitones the lowest pitch this can
  // return. Without the floor the logarithm would be taken of zero or a negative number.
  return 12.0 * std::log2(std::max(ratio, 1.0) / kUnit);
}

}  // namespace

using namespace TPlayerNoteColumnCommands;

// ---- helpers

template <class TEffectCommand, class... TArguments>
bool TPlayerNoteColumn::ScheduleEffect(int delay, TArguments... arguments) {
  // An effect calls this before it touches the column. True means a command now holds copies of
  // the arguments and the caller must return at once; false means the resolved delay is zero or
  // less and the caller does the work itself. Volumes, tick counts and voice states are therefore
  // read when the effect really runs, not when it is asked for.
  const int at = TriggerDelay(true, delay);
  if (at <= 0) {
    return false;
  }
  ScheduleCommand(new TEffectCommand(this, arguments...), at);
  return true;
}

// The result is used as a divisor by the slides and glides, so it is held at 1 or more, also when
// the column has no context.
int TPlayerNoteColumn::TicksPerLine() const {
  return mpContext ? std::max(mpContext->CurrentTicksPerLine(), 1) : 1;
}

bool TPlayerNoteColumn::PitchCompatibility() const {
  return mpSong && mpSong->PitchEffectsCompatibility();
}

template <class TApply>
void TPlayerNoteColumn::ForEachVoiceIn(unsigned stateMask, TApply&& change) {
  // The mask is tested against each voice's state just before its own change, so a change that
  // alters one voice's state doesn't affect which other voices qualify, unless it reaches them
  // too.
  for (int index = 0; index < kVoiceCount; ++index) {
    TVoice& voice = VoiceAt(index);
    if ((stateMask & FxStateBit(voice.State())) != 0) {
      change(voice);
    }
  }
}

template <class TApply>
void TPlayerNoteColumn::ForEachEffectVoice(TApply&& change) {
  // From engine version 3 on, a voice released by a newer note keeps its pitch, offset and
  // direction when an effect runs; older versions still change it.
  ForEachVoiceIn(PlaybackEngineVersion() >= 3 ? kFxHeldOrReleased : kFxSounding, change);
}

// Moves voices towards their target pitch. The step callback gets the current pitch and returns a
// distance in semitones, without regard to direction; a negative return is the signal to jump
// straight to the target.
template <class TStep>
void TPlayerNoteColumn::GlideEffectVoices(TStep&& step) {
  ForEachEffectVoice([&](TVoice& voice) {
    const double current = voice.CurrentPitch();
    const double target = voice.TargetPitch();
    if (current == target) {
      return;
    }
    const double amount = step(current);
    if (amount < 0.0) {
      voice.SetCurrentPitch(target);
    } else if (current < target) {
      // The min here and the max below stop the glide exactly on the target. With current 48,
      // target 50 and a step of 1.5, the pitch goes to 49.5 and then to 50, after which the
      // equality test above skips the voice.
      voice.SetCurrentPitch(std::min(current + amount, target));
    } else {
      voice.SetCurrentPitch(std::max(current - amount, target));
    }
  });
}

// Adds to the offset a voice already has, so an arpeggio and a vibrato on the same tick sum up.
// The offset stays until ResetModulation sets it back to 0.
void TPlayerNoteColumn::AddEffectPitchOffset(double semitones) {
  if (semitones == 0.0) {
    return;
  }
  ForEachEffectVoice([&](TVoice& voice) { voice.SetEffectPitchOffset(voice.EffectPitchOffset() + semitones); });
}

// Hands the product of note and external volume to all sounding voices, those released by a new
// note included, whatever the engine version. A negative fadeSpeed leaves the running fade alone;
// otherwise the fade restarts after the new volume is set.
void TPlayerNoteColumn::ApplyNoteVolumeToSoundingVoices(int fadeSpeed) {
  const float volume = mNoteVolume * mExternalVolume;
  ForEachVoiceIn(kFxSounding, [&](TVoice& voice) {
    voice.SetVolume(volume);
    if (fadeSpeed >= 0) {
      voice.RestartFade(fadeSpeed);
    }
  });
}

float TPlayerNoteColumn::EffectPanning() const { return FxClamp01(mNotePanning + mExternalPanning); }

// On a phrase column with a running phrase the phrase's instrument replaces the given value, which
// in that case is ignored.
int TPlayerNoteColumn::MessageInstrument(int value) const {
  if (mpOwner && mPhraseColumnIndex >= 0 && mpOwner->ColumnsPlayPhrase()) {
    return mpOwner->ColumnPhraseInstrument();
  }
  return value;
}

// ---- retrigger offsets

void TPlayerNoteColumn::MemorizeRetriggerOffset(int delay) {
  if (ScheduleEffect<TProcessMemorizeRetriggerOffsetCommand>(delay)) {
    return;
  }
  const TVoice& voice = VoiceAt(mCurrentVoice);
  const TResamplerState& read = voice.ReadState();
  const int state = voice.State();
  const bool sounds = state == TVoice::kPlaying || state == TVoice::kReleased || state == TVoice::kReleasedByNewNote;
  // The frame count is tested because it divides below. A current voice that is stopped or has no
  // frames stores -1, the mark for no memorized offset.
  if (sounds && read.mNumFrames > 0) {
    const double position = static_cast<double>(read.mPosition) / 4294967296.0;
    // Turns the 32.32 read position into 1/256ths of the sample: frame 500 of 1000 gives 128. A
    // position at the very end would give 256, hence the cap at 255.
    mRetriggerOffset = std::min(255, static_cast<int>(std::floor(position * 256.0 / read.mNumFrames)));
  } else {
    mRetriggerOffset = -1;
  }
}

void TPlayerNoteColumn::ResetRetriggerOffset(int delay) {
  if (!ScheduleEffect<TProcessResetRetriggerOffsetCommand>(delay)) {
    mRetriggerOffset = -1;
  }
}

// ---- note volume and panning

void TPlayerNoteColumn::SetColumnVolume(float volume, int delay) {
  if (ScheduleEffect<TProcessSetColumnVolumeCommand>(delay, volume)) {
    return;
  }
  // The volume is stored as given, without a clamp, and the external volume is applied on the way
  // to the voices. Storing the product instead would make later slides apply the external volume
  // twice.
  mNoteVolume = volume;
  ForEachVoiceIn(kFxHeldOrReleased, [&](TVoice& voice) { voice.SetVolume(volume * mExternalVolume); });
}

void TPlayerNoteColumn::SetColumnPanning(float panning, int delay) {
  if (ScheduleEffect<TProcessSetColumnPanningCommand>(delay, panning)) {
    return;
  }
  // Has to be stored before EffectPanning() is called, since that reads mNotePanning.
  mNotePanning = panning;
  const float target = EffectPanning();
  ForEachVoiceIn(kFxHeldOrReleased, [&](TVoice& voice) { voice.SetPanning(target); });
}

void TPlayerNoteColumn::RestartColumnVolume(int delay) {
  if (ScheduleEffect<TProcessColumnVolumeRestartCommand>(delay)) {
    return;
  }
  // Before engine version 4 the stored note volume goes back to full as well. From version 4 it is
  // kept, so a later slide starts from the old note volume although the voices were just set to
  // the external volume alone.
  if (PlaybackEngineVersion() < 4) {
    mNoteVolume = 1.0f;
  }
  ForEachVoiceIn(kFxHeldOrReleased, [&](TVoice& voice) {
    voice.SetVolume(mExternalVolume);
    voice.RestartFade(1);
  });
}

void TPlayerNoteColumn::SlideColumnVolume(int amount, int tick, bool down, bool noNote, int delay) {
  if (ScheduleEffect<TProcessColumnVolumeSlideCommand>(delay, amount, tick, down, noNote)) {
    return;
  }
  // The helper returns a signed step, already negative for a slide down, so it is added in both
  // directions. The clamp works on the stored note volume, so a slide that reached 0 or 1 turns
  // back at once when its direction changes.
  mNoteVolume =
      FxClamp01(mNoteVolume + VolumeSlideStep(amount, down, tick, noNote, TicksPerLine(), PlaybackEngineVersion()));
  ApplyNoteVolumeToSoundingVoices(-1);
}

void TPlayerNoteColumn::SlideColumnPanning(int amount, int tick, bool left, bool noNote, int delay) {
  if (ScheduleEffect<TProcessColumnPanningSlideCommand>(delay, amount, tick, left, noNote)) {
    return;
  }
  mNotePanning =
      FxClamp01(mNotePanning + VolumeSlideStep(amount, left, tick, noNote, TicksPerLine(), PlaybackEngineVersion()));
  const float target = EffectPanning();
  ForEachVoiceIn(kFxSounding, [&](TVoice& voice) { voice.SetPanning(target); });
}

// Differs from SlideColumnVolume in its step helper and in restarting the voices' fade at speed 1.
void TPlayerNoteColumn::SlideVolume(int value, int tick, bool down, bool noNote, int delay) {
  if (ScheduleEffect<TProcessVolumeSlideCommand>(delay, value, tick, down, noNote)) {
    return;
  }
  mNoteVolume = FxClamp01(mNoteVolume +
                          EffectVolumeSlideStep(value, down, tick, noNote, TicksPerLine(), PlaybackEngineVersion()));
  ApplyNoteVolumeToSoundingVoices(1);
}

void TPlayerNoteColumn::SliceVolume(int value, int tick, float lineVolume, int delay) {
  if (ScheduleEffect<TProcessVolumeSlicerCommand>(delay, value, tick, lineVolume)) {
    return;
  }
  // The low digit of value is the tick of the cut, the high digit the volume from then on, in
  // 15ths. For 0x83, tick 0 sets the line's volume, ticks 1 and 2 change nothing, and tick 3
  // onwards sets 8/15, about 0.53. With a low digit of 0 the first tick still plays at the line's
  // volume and the cut comes at tick 1.
  float volume = lineVolume;
  if (tick != 0) {
    if (tick < (value & 0x0F)) {
      return;
    }
    volume = static_cast<float>((value >> 4) & 0x0F) / 15.0f;
  }
  mNoteVolume = FxClamp01(volume);
  ApplyNoteVolumeToSoundingVoices(2);
}

// ---- pitch

void TPlayerNoteColumn::SlideColumnPitch(int amount, int tick, bool down, bool noNote, int delay) {
  if (ScheduleEffect<TProcessColumnPitchSlideCommand>(delay, amount, tick, down, noNote)) {
    return;
  }
  const int ticksPerLine = TicksPerLine();
  if (amount == 0 || !EffectSlideAppliesOnTick(tick, noNote, ticksPerLine)) {
    return;
  }
  // The divisor is cast to double because amount is an int; an integer division would drop small
  // slides to 0.
  const double step = (down ? -amount : amount) / static_cast<double>(EffectSlideDivisor(noNote, ticksPerLine));
  ForEachEffectVoice([&](TVoice& voice) { voice.SetCurrentPitch(voice.CurrentPitch() + step); });
}

void TPlayerNoteColumn::SlidePitch(int value, int tick, bool down, bool noNote, int delay) {
  if (ScheduleEffect<TProcessPitchSlideCommand>(delay, value, tick, down, noNote)) {
    return;
  }
  if (value == 0) {
    return;
  }
  const double sign = down ? -1.0 : 1.0;
  const int ticksPerLine = TicksPerLine();
  // Three scales for the same value. Compatibility mode is tested first and moves by value/256 of
  // an octave, so 0x10 is 0.75 semitones per call; engines before 4 move the playback ratio. Both
  // act on every call and ignore tick and noNote. From version 4 the value counts 16ths of a
  // semitone, so 0x10 is one semitone, shared out by the divisor over the ticks the slide applies
  // on.
  if (PitchCompatibility()) {
    ForEachEffectVoice([&](TVoice& voice) { voice.SetCurrentPitch(voice.CurrentPitch() + sign * value / 256.0 * 12.0); });
  } else if (PlaybackEngineVersion() < 4) {
    ForEachEffectVoice(
        [&](TVoice& voice) { voice.SetCurrentPitch(FxLegacyRatioSlide(voice.CurrentPitch(), value, down)); });
  } else if (EffectSlideAppliesOnTick(tick, noNote, ticksPerLine)) {
    const double step = sign * value / EffectSlideDivisor(noNote, ticksPerLine) * 0.0625;
    ForEachEffectVoice([&](TVoice& voice) { voice.SetCurrentPitch(voice.CurrentPitch() + step); });
  }
}

void TPlayerNoteColumn::GlideColumnPitch(int amount, int tick, int delay) {
  if (ScheduleEffect<TProcessColumnPitchGlideCommand>(delay, amount, tick)) {
    return;
  }
  // From engine version 6 an amount of 15 or more reaches the target in one call. Below that the
  // amount is semitones per line: 3 at 12 ticks per line moves 0.25 a tick. An amount of 0 leaves
  // the pitch where it is.
  const bool jump = PlaybackEngineVersion() >= 6 && amount >= 15;
  const double step = amount / static_cast<double>(TicksPerLine());
  GlideEffectVoices([&](double) { return jump ? -1.0 : step; });
}

void TPlayerNoteColumn::GlidePitch(int value, int tick, int delay) {
  if (ScheduleEffect<TProcessPitchGlideCommand>(delay, value, tick)) {
    return;
  }
  const int version = PlaybackEngineVersion();
  const bool compatible = PitchCompatibility();
  // The value counts 16ths of a semitone per line: 0x20 at 8 ticks per line gives 0.25 semitones a
  // tick.
  const double perTick = value / static_cast<double>(TicksPerLine()) * 0.0625;
  GlideEffectVoices([&](double pitch) {
    // Compatibility mode wins over the version tests, so 0xFF is an ordinary step of about 11.95
    // semitones there and not a jump.
    if (compatible) {
      return value / 256.0 * 12.0;
    }
    if (version < 4) {
      // The upward step of the old ratio glide, taken for both directions.
      return 12.0 * std::log2(std::exp2(pitch / 12.0) + value / 1024.0) - pitch;
    }
    return version >= 6 && value == 0xFF ? -1.0 : perTick;
  });
}

// ---- modulating effects

void TPlayerNoteColumn::Arpeggio(int value, int tick, int delay) {
  if (ScheduleEffect<TProcessArpeggioCommand>(delay, value, tick)) {
    return;
  }
  // Raised when the effect runs, not when it is scheduled. ResetModulation does nothing without
  // this flag, so an effect that leaves an offset on the voices has to set it.
  mModulationResetNeeded = true;
  AddEffectPitchOffset(ArpeggioStep(value, tick, TicksPerLine(), PlaybackEngineVersion(), mArpeggioIndex));
}

void TPlayerNoteColumn::Vibrato(int value, int tick, int delay) {
  if (ScheduleEffect<TProcessVibratoCommand>(delay, value, tick)) {
    return;
  }
  mModulationResetNeeded = true;
  AddEffectPitchOffset(
      VibratoStep(value, TicksPerLine(), PlaybackEngineVersion(), mVibratoDepth, mVibratoSpeed, mVibratoPhase));
}

void TPlayerNoteColumn::Tremolo(int value, int tick, int delay) {
  if (ScheduleEffect<TProcessTremoloCommand>(delay, value, tick)) {
    return;
  }
  mModulationResetNeeded = true;
  const float offset =
      TremoloStep(value, TicksPerLine(), mNoteVolume * mExternalVolume, mTremoloDepth, mTremoloSpeed, mTremoloPhase);
  // The tremolo offset replaces the previous one, unlike the pitch offset, which adds up. It is
  // computed from the current note and external volume, so a volume change in between is taken
  // into account on the next call.
  ForEachVoiceIn(kFxHeldOrReleased, [&](TVoice& voice) {
    voice.SetTremoloOffset(offset);
    voice.RestartFade(1);
  });
}

void TPlayerNoteColumn::AutoPan(int value, int tick, int delay) {
  if (ScheduleEffect<TProcessAutoPanCommand>(delay, value, tick)) {
    return;
  }
  mModulationResetNeeded = true;
  const float offset =
      AutoPanStep(value, TicksPerLine(), EffectPanning(), mAutoPanDepth, mAutoPanSpeed, mAutoPanPhase);
  // Goes to held and released voices; one released by a new note keeps its last offset until
  // ResetModulation, which walks all sounding voices.
  ForEachVoiceIn(kFxHeldOrReleased, [&](TVoice& voice) { voice.SetAutoPanOffset(offset); });
}

void TPlayerNoteColumn::ResetModulation(int delay) {
  // The flag is tested before scheduling, so a column without modulation since its last reset
  // queues no command.
  if (!mModulationResetNeeded || ScheduleEffect<TProcessModulationResetCommand>(delay)) {
    return;
  }
  mModulationResetNeeded = false;
  const float volume = mNoteVolume * mExternalVolume;
  const float panning = EffectPanning();
  ForEachVoiceIn(kFxSounding, [&](TVoice& voice) {
    voice.SetEffectPitchOffset(0.0);
    voice.SetTremoloOffset(0.0f);
    voice.SetAutoPanOffset(0.0f);
    // Volume and panning are set again from the column's state along with the cleared offsets, so
    // the voices return to the plain note values.
    voice.SetVolume(volume);
    voice.SetPanning(panning);
  });
}

void TPlayerNoteColumn::SetEnvelopePosition(int value, int delay) {
  if (ScheduleEffect<TProcessSetEnvelopePosCommand>(delay, value)) {
    return;
  }
  // A fraction of the envelope's length: 0x80 seeks to 0.5 and 0xFF to about 0.996. Voices without
  // an attached modulation set have nothing to seek and are skipped.
  const double position = value / 256.0;
  ForEachVoiceIn(kFxSounding, [&](TVoice& voice) {
    if (voice.Modulation().AttachedSet()) {
      voice.SeekModulation(position);
    }
  });
  UpdateActivity();
}

void TPlayerNoteColumn::SetPlayingDirectionAndOffset(bool backwards, int sampleOffset, int delay) {
  if (ScheduleEffect<TProcessSetPlayingDirectionAndOffsetCommand>(delay, backwards, sampleOffset)) {
    return;
  }
  ForEachEffectVoice([&](TVoice& voice) {
    voice.SetDirection(backwards);
    // An offset of -1 changes the direction and leaves the read position; 0 is a real offset and
    // restarts at the edge that the direction gives.
    if (sampleOffset != -1) {
      voice.SetStartOffset(backwards, sampleOffset, false);
    }
  });
}

// ---- aftertouch and MIDI messages

void TPlayerNoteColumn::TriggerAftertouch(int instrumentByte, int note, int value, int delay) {
  if (!mpSong) {
    return;
  }
  int instrumentIndex = instrumentByte == kEmptyInstrument ? mBaseInstrumentIndex : instrumentByte;
  int channel = -1;
  if (mpOwner && mPhraseColumnIndex >= 0 && mpOwner->ColumnsPlayPhrase()) {
    instrumentIndex = mpOwner->ColumnPhraseInstrument();
    if (IsSampleSelection(instrumentByte)) {
      const int explicitValue = instrumentByte == kEmptyInstrument ? mLastExplicitValue : instrumentByte;
      // Inside a phrase the instrument byte selects a sample, and the channel is that value less
      // 1, held within -1 to 15: 3 gives 2, 0 gives -1 and 40 gives 15. Outside a phrase the
      // channel stays -1.
      channel = std::clamp(explicitValue - 1, -1, 15);
    }
  }
  TPlayerVoiceInstrument* instrument = FindInstrument(instrumentIndex);
  if (!instrument || IsAutoseeking()) {
    return;
  }
  const int pressure = FxPressure(value, mExternalVolume);
  if (mpTrack) {
    mpTrack->TellDevicesOfAftertouch(instrumentIndex, pressure, delay);
  }
  TPlayerVoiceInstrument& generator = *instrument;
  if (generator.DeviceChainCount() > 0) {
    const auto announce = [&](int sample) {
      generator.TellChainsOfAftertouch(sample, pressure, delay);
    };
    if (InstrumentColumnSelectsSamples()) {
      // Checked on both sides because the remembered value can be negative or lie past the
      // instrument's last sample; no chain is told then.
      if (mCurrentInstrumentValue >= 0 && mCurrentInstrumentValue < generator.SampleCount()) {
        announce(mCurrentInstrumentValue);
      }
    } else {
      // Every overlapping keyzone, whatever the overlapping mode.
      TPlayerSampleSplitMap& map = generator.SplitMap();
      // Asks for match 0, 1, 2 and so on until the map returns null, which is what ends the loop.
      for (int match = 0;; ++match) {
        const TPlayerSample* sample = map.GetMatch(0, note, pressure, match);
        if (!sample) {
          break;
        }
        announce(sample->mSampleIndex);
      }
    }
  }
  // The track index is part of the MIDI and plugin messages, so without a track just the
  // instrument's own device chains hear the aftertouch.
  if (mpTrack) {
    const int track = mpTrack->ColumnTrackIndex();
    mpSong->MidiPolyAftertouch(instrumentIndex, track, mColumnIndex, mPhraseColumnIndex, channel, note, pressure, delay,
                               true);
    mpSong->PluginPolyAftertouch(instrumentIndex, track, mColumnIndex, mPhraseColumnIndex, channel, note, pressure,
                                 delay, true);
  }
}

// Sends the controller value unscaled; the external volume plays no part, unlike in the two
// pressure messages.
void TPlayerNoteColumn::SendControlChange(int instrumentValue, int controller, int value, int delay) {
  if (!mpSong || !mpTrack || IsAutoseeking()) {
    return;
  }
  const int instrument = MessageInstrument(instrumentValue);
  const int track = mpTrack->ColumnTrackIndex();
  mpSong->MidiController(instrument, track, mColumnIndex, mPhraseColumnIndex, controller, value, delay, true);
  mpSong->PluginController(instrument, track, mColumnIndex, mPhraseColumnIndex, controller, value, delay, true);
  // A phrase column stops at MIDI and plugins; the instrument itself gets the message from plain
  // columns alone, with -1 in the place of the column.
  if (mPhraseColumnIndex < 0) {
    mpSong->InstrumentController(instrument, track, -1, controller, value, delay, true);
  }
}

void TPlayerNoteColumn::SendChannelPressure(int instrumentValue, int value, int delay) {
  if (!mpSong || !mpTrack || IsAutoseeking()) {
    return;
  }
  const int instrument = MessageInstrument(instrumentValue);
  const int track = mpTrack->ColumnTrackIndex();
  // Scaled once here, so that MIDI, plugin and instrument all get the same pressure.
  const int pressure = FxPressure(value, mExternalVolume);
  mpSong->MidiChannelPressure(instrument, track, mColumnIndex, mPhraseColumnIndex, pressure, delay, true);
  mpSong->PluginChannelPressure(instrument, track, mColumnIndex, mPhraseColumnIndex, pressure, delay, true);
  if (mPhraseColumnIndex < 0) {
    mpSong->InstrumentChannelPressure(instrument, track, -1, pressure, delay);
  }
}

// The two halves of the bend are passed on as they come, neither combined nor range checked here.
void TPlayerNoteColumn::SendPitchBend(int instrumentValue, int high, int low, int delay) {
  if (!mpSong || !mpTrack || IsAutoseeking()) {
    return;
  }
  const int instrument = MessageInstrument(instrumentValue);
  const int track = mpTrack->ColumnTrackIndex();
  mpSong->MidiPitchBend(instrument, track, mColumnIndex, mPhraseColumnIndex, high, low, delay, true);
  mpSong->PluginPitchBend(instrument, track, mColumnIndex, mPhraseColumnIndex, high, low, delay, true);
  if (mPhraseColumnIndex < 0) {
    mpSong->InstrumentPitchBend(instrument, track, -1, high, low, delay);
  }
}

// Follows the same route as the other messages: nothing goes out without a song and a track or
// while autoseeking, and the delay is left to the receivers.
void TPlayerNoteColumn::SendProgramChange(int instrumentValue, int program, int delay) {
  if (!mpSong || !mpTrack || IsAutoseeking()) {
    return;
  }
  const int instrument = MessageInstrument(instrumentValue);
  const int track = mpTrack->ColumnTrackIndex();
  mpSong->MidiProgramChange(instrument, track, mColumnIndex, mPhraseColumnIndex, program, delay, true);
  mpSong->PluginProgramChange(instrument, track, mColumnIndex, mPhraseColumnIndex, program, delay, true);
  if (mPhraseColumnIndex < 0) {
    mpSong->InstrumentProgramChange(instrument, track, -1, program, delay);
  }
}
