#pragma once

// TPlayerNoteColumnCommands: the commands that carry a note column's events to a later sample
// position of its scheduler. Execute calls the column's operation again for "now". The trigger
// commands count as pending note-ons (note-on, preview) or pending stops (stop, note-off, cut,
// kill, new note action): each holds a one-shot release of its counter that runs exactly once,
// from Execute or, for a command removed or dropped unrun, from its destructor.
//
// Every command in a column's scheduler is one of these; the two matches select the note-ons
// and previews of an instrument (through NoteOnInstrument) and the commands due from a
// position on. Audio thread (commands come from the command pool
// of the calling role).

#include "base/threads/Command.h"
#include "base/threads/CommandMatch.h"
#include "player/voices/PlayerNoteColumn.h"

#include <cstdint>
#include <functional>
#include <tuple>

namespace TPlayerNoteColumnCommands {

// The base of the column's commands.
class TColumnCommand : public TCommand {
public:
  static constexpr int kNoNoteOn = -1000;
  explicit TColumnCommand(TPlayerNoteColumn* column) : mpColumn(column) {}
  // The instrument of a note-on or preview; kNoNoteOn for the others.
  virtual int NoteOnInstrument() const { return kNoNoteOn; }

protected:
  TPlayerNoteColumn* mpColumn;
};

// Lowers one pending counter of its owner once: at Run, else at destruction. Lower(owner,
// kind) lowers the counter: a member function of the owner taking the kind, or a function
// taking the owner and the kind. The note column player's commands use it too.
template <class TOwner, class TKind, auto Lower>
class TPendingCounterRelease {
public:
  TPendingCounterRelease(TOwner* owner, TKind kind) : mpOwner(owner), mKind(kind) {}
  ~TPendingCounterRelease() { Run(); }
  TPendingCounterRelease(const TPendingCounterRelease&) = delete;
  TPendingCounterRelease& operator=(const TPendingCounterRelease&) = delete;
  void Run() {
    if (TOwner* owner = mpOwner) {
      mpOwner = nullptr;
      std::invoke(Lower, *owner, mKind);
    }
  }

private:
  TOwner* mpOwner;
  TKind mKind;
};

// Lowers one of the column's pending counters once.
using TPendingRelease =
    TPendingCounterRelease<TPlayerNoteColumn, TPlayerNoteColumn::TPendingKind, &TPlayerNoteColumn::LowerPending>;

// Keyzone note-ons carry the matches' range; explicit ones the sample index (range unused).
class TTriggerSampleNoteOnCommand final : public TColumnCommand {
public:
  TTriggerSampleNoteOnCommand(TPlayerNoteColumn* column, int first, int last, int explicitSample,
                              const TPlayerNoteColumn::TNoteOn& noteOn, bool compensate)
      : TColumnCommand(column),
        mRelease(column, TPlayerNoteColumn::kPendingNoteOn),
        mFirst(first),
        mLast(last),
        mExplicitSample(explicitSample),
        mNoteOn(noteOn),
        mCompensate(compensate) {}
  void Execute() override;
  int NoteOnInstrument() const override { return mNoteOn.mInstrument; }

private:
  TPendingRelease mRelease;
  int mFirst;
  int mLast;
  int mExplicitSample;
  TPlayerNoteColumn::TNoteOn mNoteOn;
  bool mCompensate;
};

class TTriggerSamplePreviewEvent final : public TColumnCommand {
public:
  TTriggerSamplePreviewEvent(TPlayerNoteColumn* column, int note, int instrument, int sample, float volume,
                             float panning, int startFrame, bool noLoop, bool raw)
      : TColumnCommand(column),
        mRelease(column, TPlayerNoteColumn::kPendingNoteOn),
        mNote(note),
        mInstrument(instrument),
        mSample(sample),
        mVolume(volume),
        mPanning(panning),
        mStartFrame(startFrame),
        mNoLoop(noLoop),
        mRaw(raw) {}
  void Execute() override;
  int NoteOnInstrument() const override { return mInstrument; }

private:
  TPendingRelease mRelease;
  int mNote;
  int mInstrument;
  int mSample;
  float mVolume;
  float mPanning;
  int mStartFrame;
  bool mNoLoop;
  bool mRaw;
};

// The stop-like commands: the instrument (-1 all) and the arguments after the delay (a cut's
// fade speed); Execute calls the operation for "now" with the compensate flag set where it has
// one. Each counts as a pending stop.
template <auto Operation, class... TArguments>
class TTriggerStopLikeCommand final : public TColumnCommand {
public:
  TTriggerStopLikeCommand(TPlayerNoteColumn* column, int instrument, TArguments... arguments)
      : TColumnCommand(column),
        mRelease(column, TPlayerNoteColumn::kPendingStop),
        mInstrument(instrument),
        mArguments(arguments...) {}
  void Execute() override {
    mRelease.Run();
    std::apply([this](const TArguments&... arguments) { (mpColumn->*Operation)(mInstrument, -1, arguments...); },
               mArguments);
  }

private:
  TPendingRelease mRelease;
  int mInstrument;
  std::tuple<TArguments...> mArguments;
};

using TTriggerNoteStopCommand = TTriggerStopLikeCommand<&TPlayerNoteColumn::StopNotes, bool>;
using TTriggerNewNoteActionCommand = TTriggerStopLikeCommand<&TPlayerNoteColumn::TriggerNewNoteAction>;
using TTriggerNoteOffCommand = TTriggerStopLikeCommand<&TPlayerNoteColumn::ReleaseNotes, bool>;
// The compensate flag and the fade speed.
using TTriggerNoteCutCommand = TTriggerStopLikeCommand<&TPlayerNoteColumn::CutNotes, bool, int>;
using TTriggerNoteKillCommand = TTriggerStopLikeCommand<&TPlayerNoteColumn::KillNotes, bool>;

// An effect operation carried to later: the operation's arguments (all but the delay); Execute
// calls the operation again with delay -1. One class per operation, named below.
template <auto Operation, class... TArguments>
class TProcessEffectCommand final : public TColumnCommand {
public:
  TProcessEffectCommand(TPlayerNoteColumn* column, TArguments... arguments)
      : TColumnCommand(column), mArguments(arguments...) {}
  void Execute() override {
    std::apply([this](const TArguments&... arguments) { (mpColumn->*Operation)(arguments..., -1); }, mArguments);
  }

private:
  std::tuple<TArguments...> mArguments;
};

using TProcessMemorizeRetriggerOffsetCommand = TProcessEffectCommand<&TPlayerNoteColumn::MemorizeRetriggerOffset>;
using TProcessResetRetriggerOffsetCommand = TProcessEffectCommand<&TPlayerNoteColumn::ResetRetriggerOffset>;
using TProcessModulationResetCommand = TProcessEffectCommand<&TPlayerNoteColumn::ResetModulation>;
// Volume and panning 0..1.
using TProcessSetColumnVolumeCommand = TProcessEffectCommand<&TPlayerNoteColumn::SetColumnVolume, float>;
using TProcessSetColumnPanningCommand = TProcessEffectCommand<&TPlayerNoteColumn::SetColumnPanning, float>;
using TProcessColumnVolumeRestartCommand = TProcessEffectCommand<&TPlayerNoteColumn::RestartColumnVolume>;
// Amount 0..15, tick, down (left) flag, no-note flag.
using TProcessColumnVolumeSlideCommand =
    TProcessEffectCommand<&TPlayerNoteColumn::SlideColumnVolume, int, int, bool, bool>;
using TProcessColumnPanningSlideCommand =
    TProcessEffectCommand<&TPlayerNoteColumn::SlideColumnPanning, int, int, bool, bool>;
using TProcessColumnPitchSlideCommand =
    TProcessEffectCommand<&TPlayerNoteColumn::SlideColumnPitch, int, int, bool, bool>;
// Amount 0..15, tick.
using TProcessColumnPitchGlideCommand = TProcessEffectCommand<&TPlayerNoteColumn::GlideColumnPitch, int, int>;
// Value byte, tick (and the flags of the slides, the line volume of the slicer).
using TProcessArpeggioCommand = TProcessEffectCommand<&TPlayerNoteColumn::Arpeggio, int, int>;
using TProcessPitchSlideCommand = TProcessEffectCommand<&TPlayerNoteColumn::SlidePitch, int, int, bool, bool>;
using TProcessPitchGlideCommand = TProcessEffectCommand<&TPlayerNoteColumn::GlidePitch, int, int>;
using TProcessVolumeSlicerCommand = TProcessEffectCommand<&TPlayerNoteColumn::SliceVolume, int, int, float>;
using TProcessVolumeSlideCommand = TProcessEffectCommand<&TPlayerNoteColumn::SlideVolume, int, int, bool, bool>;
using TProcessVibratoCommand = TProcessEffectCommand<&TPlayerNoteColumn::Vibrato, int, int>;
using TProcessTremoloCommand = TProcessEffectCommand<&TPlayerNoteColumn::Tremolo, int, int>;
using TProcessAutoPanCommand = TProcessEffectCommand<&TPlayerNoteColumn::AutoPan, int, int>;
// Value 0..255.
using TProcessSetEnvelopePosCommand = TProcessEffectCommand<&TPlayerNoteColumn::SetEnvelopePosition, int>;
// Backwards flag, sample offset (-1 none).
using TProcessSetPlayingDirectionAndOffsetCommand =
    TProcessEffectCommand<&TPlayerNoteColumn::SetPlayingDirectionAndOffset, bool, int>;

// Matches the scheduled note-on and preview commands of an instrument (-1: of any).
class TTriggerNoteOnCommandMatch final : public TCommandMatch {
public:
  explicit TTriggerNoteOnCommandMatch(int instrument) : mInstrument(instrument) {}
  // Every command of a column's scheduler is a column command.
  bool Matches(TCommand& command) const override {
    const int named = static_cast<TColumnCommand&>(command).NoteOnInstrument();
    return named != TColumnCommand::kNoNoteOn && (mInstrument == -1 || named == mInstrument);
  }

private:
  int mInstrument;
};

// Matches every command scheduled at or after a position of the scheduler's clock.
class TScheduleTimeGreaterEqualCommandMatch final : public TCommandMatch {
public:
  explicit TScheduleTimeGreaterEqualCommandMatch(int64_t position) : mPosition(position) {}
  bool Matches(TCommand& command) const override { return command.mDuePosition >= mPosition; }

private:
  int64_t mPosition;
};

}  // namespace TPlayerNoteColumnCommands
