// The phrase effect handlers of the note column player: while the player is phrase-active an
// effect changes the phrase state (volume, panning, pitch, direction) at once, or waits as a
// command for its delay, and the phrase columns follow as external values; unless the delay
// is -1 (a command running) the own column then gets the same call. Slides, arpeggio and the
// oscillators take their steps from the column effect steps, over the phrase's own state.

#include "player/song/PlayerTrackNoteColumnPlayer.h"

#include "player/phrases/PlayerInstrumentPhrase.h"
#include "player/song/PlayerGlobalSongData.h"
#include "player/song/PlayerNoteColumnPlayerCommands.h"
#include "player/song/PlayerSong.h"
#include "player/voices/ColumnEffectSteps.h"

#include <algorithm>
#include <cmath>

namespace ColumnPlayerCommands = TPlayerNoteColumnPlayerCommands;

namespace {

// What builds the effect command of a handler carried to later, with the handler's arguments.
template <class TEffectCommand, class... TArguments>
auto Delayed(TPlayerTrackNoteColumnPlayer* player, TArguments... arguments) {
  // Captures the player pointer and the arguments by value, because the command is built after the
  // handler's own argument evaluation. PhraseEffectRunsNow calls this lambda only when the delay
  // lands at least one sample later, so an effect that runs at once allocates no command.
  return [=] { return new TEffectCommand(player, arguments...); };
}

// Moves `pitch` toward `target` by `step`, never past it.
double PhraseGlideToward(double pitch, double target, double step) {
  // Expects a step of 0 or more. From 50 toward 48 by 3 the result is max(47, 48) = 48, so the
  // glide stops exactly on the target and later calls stay there.
  return pitch < target ? std::min(pitch + step, target) : std::max(pitch - step, target);
}

}  // namespace

int TPlayerTrackNoteColumnPlayer::SongTicksPerLine() const {
  TPlayerSong* song = PlayerSong();
  // Never below 1, even without a song, because the glide handlers divide by this value directly.
  return song ? std::max(song->SongTickCounter().mTicksPerLine, 1) : 1;
}

bool TPlayerTrackNoteColumnPlayer::PitchEffectsCompatible() const {
  TPlayerSong* song = PlayerSong();
  return song && song->GlobalSongData().mPitchEffectsCompatibilityMode.Value();
}

void TPlayerTrackNoteColumnPlayer::SetColumnVolume(float volume, int delay) {
  // PhraseEffectRunsNow is false when the phrase is inactive, when the effect was scheduled, and
  // when a note-on is still pending but nothing plays yet. In the last case an undelayed effect
  // leaves the phrase state alone. The own column gets its call either way, with the original
  // delay, and handles that delay itself.
  if (PhraseEffectRunsNow(delay, Delayed<ColumnPlayerCommands::TProcessSetColumnVolumeCommand>(this, volume))) {
    mPhraseVolume = volume;
    PushPhraseVolume(mPhraseVolume);
  }
  ForwardToOwnColumn(delay, [&](TPlayerNoteColumn& column) { column.SetColumnVolume(volume, delay); });
}

void TPlayerTrackNoteColumnPlayer::SetColumnPanning(float panning, int delay) {
  if (PhraseEffectRunsNow(delay, Delayed<ColumnPlayerCommands::TProcessSetColumnPanningCommand>(this, panning))) {
    // The phrase panning is stored around 0 while the argument is centred at 0.5: 0.75 becomes
    // 0.25.
    mPhrasePanning = panning - 0.5f;
    PushPhrasePanning(mPhrasePanning);
  }
  ForwardToOwnColumn(delay, [&](TPlayerNoteColumn& column) { column.SetColumnPanning(panning, delay); });
}

void TPlayerTrackNoteColumnPlayer::RestartColumnVolume(int delay) {
  if (PhraseEffectRunsNow(delay, Delayed<ColumnPlayerCommands::TProcessColumnVolumeRestartCommand>(this))) {
    // Goes to full level, not back to mTriggerVolume, which stays as it is.
    mPhraseVolume = 1.0f;
    PushPhraseVolume(mPhraseVolume);
  }
  ForwardToOwnColumn(delay, [&](TPlayerNoteColumn& column) { column.RestartColumnVolume(delay); });
}

void TPlayerTrackNoteColumnPlayer::ResetModulation(int delay) {
  // The order of this condition matters: PhraseEffectRunsNow also schedules the delayed command,
  // so it has to run even while mModulated is false. Modulation may still begin before the delay
  // ends, and mModulated is tested again when the command runs.
  if (PhraseEffectRunsNow(delay, Delayed<ColumnPlayerCommands::TProcessModulationResetCommand>(this)) && mModulated) {
    mEffectPitchTerm = 0.0;
    mModulated = false;
    // Tremolo and auto pan push swung values without storing them, so pushing the stored volume
    // and panning again ends their swing. The pitch is pushed after mEffectPitchTerm is cleared,
    // which takes arpeggio and vibrato out but keeps slides and glides.
    PushPhraseVolume(mPhraseVolume);
    PushPhrasePanning(mPhrasePanning);
    PushPhrasePitch();
  }
  if (mOwnColumn.NeedsModulationReset()) {
    ForwardToOwnColumn(delay, [&](TPlayerNoteColumn& column) { column.ResetModulation(delay); });
  }
}

void TPlayerTrackNoteColumnPlayer::SlideColumnPitch(int amount, int tick, bool down, bool noNote, int delay) {
  if (PhraseEffectRunsNow(
          delay, Delayed<ColumnPlayerCommands::TProcessColumnPitchSlideCommand>(this, amount, tick, down, noNote))) {
    const int ticksPerLine = SongTicksPerLine();
    const double sign = down ? -1.0 : 1.0;
    double step = 0.0;
    // In compatibility mode each call moves by amount / 12 semitones, tick 0 included. Otherwise
    // tick 0 is skipped unless noNote is set or the line has a single tick, and the remaining
    // ticks share the amount. With amount 6 and 12 ticks per line, 11 steps of 6/11 make 6
    // semitones; with noNote, 12 steps of 6/12 make the same.
    if (PitchEffectsCompatible()) {
      step = sign * amount / 12.0;
    } else if (tick > 0 || noNote || ticksPerLine == 1) {
      // The outer max keeps the divisor at 1 for a line of one tick, where ticksPerLine - 1 would
      // be 0.
      step = sign * amount / std::max(1, noNote ? ticksPerLine : ticksPerLine - 1);
    }
    mCurrentPitch += step;
    // The columns take the pitch as an offset from the trigger note, so mCurrentPitch is the value
    // that accumulates and the offset is derived anew: pitch 50.5 over trigger note 48 gives 2.5.
    mPhrasePitchOffset = mCurrentPitch - mTriggerNote;
    PushPhrasePitch();
  }
  ForwardToOwnColumn(delay,
                     [&](TPlayerNoteColumn& column) { column.SlideColumnPitch(amount, tick, down, noNote, delay); });
}

void TPlayerTrackNoteColumnPlayer::GlideColumnPitch(int amount, int tick, int delay) {
  if (PhraseEffectRunsNow(delay, Delayed<ColumnPlayerCommands::TProcessColumnPitchGlideCommand>(this, amount, tick))) {
    const double target = mGlideTargetNote;
    // From engine version 6 on, an amount of 15 or more jumps straight to the target; older
    // versions step for every amount. Unlike the slides, the glide also moves on tick 0: amount 6
    // at 12 ticks per line gives 0.5 semitones per call.
    if (PlaybackEngineVersion() < 6 || amount < 15) {
      const double step = PitchEffectsCompatible() ? amount / 15.0 : static_cast<double>(amount) / SongTicksPerLine();
      mCurrentPitch = PhraseGlideToward(mCurrentPitch, target, step);
    } else {
      mCurrentPitch = target;
    }
    mPhrasePitchOffset = mCurrentPitch - mTriggerNote;
    PushPhrasePitch();
  }
  ForwardToOwnColumn(delay, [&](TPlayerNoteColumn& column) { column.GlideColumnPitch(amount, tick, delay); });
}

void TPlayerTrackNoteColumnPlayer::SlidePitch(int value, int tick, bool down, bool noNote, int delay) {
  if (PhraseEffectRunsNow(delay,
                          Delayed<ColumnPlayerCommands::TProcessPitchSlideCommand>(this, value, tick, down, noNote))) {
    const int ticksPerLine = SongTicksPerLine();
    const double sign = down ? -1.0 : 1.0;
    double step = 0.0;
    // The value counts 1/16 semitones per line outside compatibility mode: 32 moves 2 semitones,
    // spread over the ticks that step. In compatibility mode it counts 1/256 octaves per call, so
    // 64 moves 3 semitones each time.
    if (PitchEffectsCompatible()) {
      step = sign * value / 256.0 * 12.0;
    } else if (tick > 0 || noNote || ticksPerLine == 1) {
      step = sign * value * 0.0625 / std::max(1, noNote ? ticksPerLine : ticksPerLine - 1);
    }
    mCurrentPitch += step;
    mPhrasePitchOffset = mCurrentPitch - mTriggerNote;
    PushPhrasePitch();
  }
  ForwardToOwnColumn(delay, [&](TPlayerNoteColumn& column) { column.SlidePitch(value, tick, down, noNote, delay); });
}

void TPlayerTrackNoteColumnPlayer::GlidePitch(int value, int tick, int delay) {
  if (PhraseEffectRunsNow(delay, Delayed<ColumnPlayerCommands::TProcessPitchGlideCommand>(this, value, tick))) {
    const double target = mGlideTargetNote;
    // The same jump as in GlideColumnPitch, but with the limit at 255. Below it, a value of 16 at
    // 12 ticks per line moves 1/12 semitone per call, or 1 semitone over 12 calls.
    if (PlaybackEngineVersion() < 6 || value < 255) {
      const double step = PitchEffectsCompatible() ? value / 256.0 * 12.0
                                                   : static_cast<double>(value) / SongTicksPerLine() * 0.0625;
      mCurrentPitch = PhraseGlideToward(mCurrentPitch, target, step);
    } else {
      mCurrentPitch = target;
    }
    mPhrasePitchOffset = mCurrentPitch - mTriggerNote;
    PushPhrasePitch();
  }
  ForwardToOwnColumn(delay, [&](TPlayerNoteColumn& column) { column.GlidePitch(value, tick, delay); });
}

void TPlayerTrackNoteColumnPlayer::SliceVolume(int value, int tick, float lineVolume, int delay) {
  if (PhraseEffectRunsNow(delay,
                          Delayed<ColumnPlayerCommands::TProcessVolumeSlicerCommand>(this, value, tick, lineVolume))) {
    // The low four bits give the tick to cut at, the high four bits the level from there on. For
    // value 132 (8 and 4), tick 0 sets the line volume, ticks 1 to 3 leave it, and from tick 4 the
    // volume is 8/15. Tick 0 is tested first, so it takes the line volume even when the low bits
    // are 0.
    if (tick == 0) {
      mPhraseVolume = lineVolume;
    } else if (tick >= (value & 0x0F)) {
      mPhraseVolume = static_cast<float>((value >> 4) & 0x0F) / 15.0f;
    }
    // Needed for lineVolume, which is taken over unchecked; the sliced level is already within 0
    // to 1.
    mPhraseVolume = std::clamp(mPhraseVolume, 0.0f, 1.0f);
    PushPhraseVolume(mPhraseVolume);
  }
  ForwardToOwnColumn(delay, [&](TPlayerNoteColumn& column) { column.SliceVolume(value, tick, lineVolume, delay); });
}

void TPlayerTrackNoteColumnPlayer::SetEnvelopePosition(int value, int delay) {
  // No command is scheduled here: each held phrase column receives the delay along with the value.
  // PhraseColumn is null while the columns are not held, hence the test in the loop.
  if (IsPhraseActive()) {
    for (int column = 0; column < kPhraseColumns; ++column) {
      if (TPlayerNoteColumn* phraseColumn = PhraseColumn(column)) {
        phraseColumn->SetEnvelopePosition(value, delay);
      }
    }
  }
  ForwardToOwnColumn(delay, [&](TPlayerNoteColumn& column) { column.SetEnvelopePosition(value, delay); });
}

void TPlayerTrackNoteColumnPlayer::SetPlayingDirectionAndOffset(bool backwards, int lineOffset, int delay) {
  if (PhraseEffectRunsNow(
          delay, Delayed<ColumnPlayerCommands::TProcessSetDirectionAndOffsetCommand>(this, backwards, lineOffset))) {
    mBackwards = backwards;
    if (lineOffset != -1 && mpPhrase) {
      // At least 1, so that the clamp's upper bound is never below its lower bound of 0.
      const int lines = std::max(mpPhrase->NumberOfLines(), 1);
      mLine = std::clamp(backwards ? 255 - lineOffset : lineOffset, 0, lines - 1);
      // The counter has to move with mLine, or the timing would go on from the old line.
      mCounter.SetLine(mLine);
    }
  }
  ForwardToOwnColumn(delay, [&](TPlayerNoteColumn& column) {
    column.SetPlayingDirectionAndOffset(backwards, lineOffset, delay);
  });
}

// The handlers whose steps are the note column's effect steps, over the phrase's own state.

void TPlayerTrackNoteColumnPlayer::SlideColumnVolume(int amount, int tick, bool down, bool noNote, int delay) {
  if (PhraseEffectRunsNow(
          delay, Delayed<ColumnPlayerCommands::TProcessColumnVolumeSlideCommand>(this, amount, tick, down, noNote))) {
    // The slide changes the stored phrase volume, so it outlasts ResetModulation, and clamping
    // keeps a long slide from running past silence or full level.
    mPhraseVolume = std::clamp(
        mPhraseVolume + VolumeSlideStep(amount, down, tick, noNote, SongTicksPerLine(), PlaybackEngineVersion()), 0.0f,
        1.0f);
    PushPhraseVolume(mPhraseVolume);
  }
  ForwardToOwnColumn(delay,
                     [&](TPlayerNoteColumn& column) { column.SlideColumnVolume(amount, tick, down, noNote, delay); });
}

void TPlayerTrackNoteColumnPlayer::SlideColumnPanning(int amount, int tick, bool left, bool noNote, int delay) {
  if (PhraseEffectRunsNow(
          delay, Delayed<ColumnPlayerCommands::TProcessColumnPanningSlideCommand>(this, amount, tick, left, noNote))) {
    // Panning borrows the volume slide's step, with left in the place of down. The limits are -0.5
    // and 0.5 because the stored panning is centred at 0.
    mPhrasePanning = std::clamp(
        mPhrasePanning + VolumeSlideStep(amount, left, tick, noNote, SongTicksPerLine(), PlaybackEngineVersion()), -0.5f,
        0.5f);
    PushPhrasePanning(mPhrasePanning);
  }
  ForwardToOwnColumn(delay,
                     [&](TPlayerNoteColumn& column) { column.SlideColumnPanning(amount, tick, left, noNote, delay); });
}

void TPlayerTrackNoteColumnPlayer::SlideVolume(int value, int tick, bool down, bool noNote, int delay) {
  if (PhraseEffectRunsNow(delay,
                          Delayed<ColumnPlayerCommands::TProcessVolumeSlideCommand>(this, value, tick, down, noNote))) {
    // Differs from SlideColumnVolume only in the step function, which reads the value on the
    // effect's own scale.
    mPhraseVolume = std::clamp(
        mPhraseVolume + EffectVolumeSlideStep(value, down, tick, noNote, SongTicksPerLine(), PlaybackEngineVersion()),
        0.0f, 1.0f);
    PushPhraseVolume(mPhraseVolume);
  }
  ForwardToOwnColumn(delay, [&](TPlayerNoteColumn& column) { column.SlideVolume(value, tick, down, noNote, delay); });
}

void TPlayerTrackNoteColumnPlayer::Arpeggio(int value, int tick, int delay) {
  if (PhraseEffectRunsNow(delay, Delayed<ColumnPlayerCommands::TProcessArpeggioCommand>(this, value, tick))) {
    mModulated = true;
    // Arpeggio and vibrato add to the same term, so both can act together. What they added stays
    // until ResetModulation sets the term to 0; mCurrentPitch is not touched, so slides go on from
    // the unmodulated pitch.
    mEffectPitchTerm += ArpeggioStep(value, tick, SongTicksPerLine(), PlaybackEngineVersion(), mArpeggioIndex);
    PushPhrasePitch();
  }
  ForwardToOwnColumn(delay, [&](TPlayerNoteColumn& column) { column.Arpeggio(value, tick, delay); });
}

void TPlayerTrackNoteColumnPlayer::Vibrato(int value, int tick, int delay) {
  if (PhraseEffectRunsNow(delay, Delayed<ColumnPlayerCommands::TProcessVibratoCommand>(this, value, tick))) {
    // Marks the phrase for ResetModulation, which clears the pitch term but leaves the vibrato's
    // depth, speed and phase as they are.
    mModulated = true;
    mEffectPitchTerm += VibratoStep(value, SongTicksPerLine(), PlaybackEngineVersion(), mVibratoDepth, mVibratoSpeed,
                                    mVibratoPhase);
    PushPhrasePitch();
  }
  ForwardToOwnColumn(delay, [&](TPlayerNoteColumn& column) { column.Vibrato(value, tick, delay); });
}

void TPlayerTrackNoteColumnPlayer::Tremolo(int value, int tick, int delay) {
  if (PhraseEffectRunsNow(delay, Delayed<ColumnPlayerCommands::TProcessTremoloCommand>(this, value, tick))) {
    // Set although no pitch changes: without the mark, ResetModulation would skip pushing the
    // plain volume back.
    mModulated = true;
    // The columns swing; the phrase volume itself stays.
    PushPhraseVolume(mPhraseVolume + TremoloStep(value, SongTicksPerLine(), mPhraseVolume, mTremoloDepth, mTremoloSpeed,
                                                 mTremoloPhase));
  }
  ForwardToOwnColumn(delay, [&](TPlayerNoteColumn& column) { column.Tremolo(value, tick, delay); });
}

void TPlayerTrackNoteColumnPlayer::AutoPan(int value, int tick, int delay) {
  if (PhraseEffectRunsNow(delay, Delayed<ColumnPlayerCommands::TProcessAutoPanCommand>(this, value, tick))) {
    mModulated = true;
    // The step function is given the panning as 0 to 1, so a stored 0.25 goes in as 0.75. The sum
    // is only pushed, and mPhrasePanning stays the centre of the swing.
    PushPhrasePanning(mPhrasePanning + AutoPanStep(value, SongTicksPerLine(), mPhrasePanning + 0.5f, mAutoPanDepth,
                                                   mAutoPanSpeed, mAutoPanPhase));
  }
  ForwardToOwnColumn(delay, [&](TPlayerNoteColumn& column) { column.AutoPan(value, tick, delay); });
}
