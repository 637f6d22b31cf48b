#pragma once

// TPlayerNoteColumnCommands: the commands that carry a note column's events to a later sample
// position of its scheduler. Execute calls the column's operation again for "now". The trigger
// commands count as pending note-ons (note-on, preview) or pending stops (stop, note-off, cut,
// kill, new note action): each holds a one-shot release of its counter that runs exactly once,
// from Execute or, for a command removed or dropped unrun, from its destructor.
//
// Every command in a column's scheduler is one of these; matches see the instrument a note-on
// or preview names through NoteOnInstrument. Audio thread (commands come from the command pool
// of the calling role).

#include "base/threads/Command.h"
#include "player/voices/PlayerNoteColumn.h"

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

// Lowers one of the column's pending counters once: at Run, else at destruction.
class TPendingRelease {
public:
  TPendingRelease(TPlayerNoteColumn* column, TPlayerNoteColumn::TPendingKind kind)
      : mpColumn(column), mKind(kind) {}
  ~TPendingRelease() { Run(); }
  TPendingRelease(const TPendingRelease&) = delete;
  TPendingRelease& operator=(const TPendingRelease&) = delete;
  void Run() {
    if (TPlayerNoteColumn* column = mpColumn) {
      mpColumn = nullptr;
      column->LowerPending(mKind);
    }
  }

private:
  TPlayerNoteColumn* mpColumn;
  TPlayerNoteColumn::TPendingKind mKind;
};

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

// The stop-like commands: which operation, its instrument and (cuts) fade speed.
class TTriggerStopCommand final : public TColumnCommand {
public:
  enum TKind : int { kStop, kNewNoteAction, kNoteOff, kCut, kKill };
  TTriggerStopCommand(TPlayerNoteColumn* column, TKind kind, int instrument, int fadeSpeed = 1)
      : TColumnCommand(column),
        mRelease(column, TPlayerNoteColumn::kPendingStop),
        mKind(kind),
        mInstrument(instrument),
        mFadeSpeed(fadeSpeed) {}
  void Execute() override;

private:
  TPendingRelease mRelease;
  TKind mKind;
  int mInstrument;
  int mFadeSpeed;
};

// The effect operations that act on the column's note state, delayed: which operation and its
// arguments.
class TProcessColumnEffectCommand final : public TColumnCommand {
public:
  enum TKind : int {
    kMemorizeRetriggerOffset,
    kResetRetriggerOffset,
    kSetColumnVolume,
    kSetColumnPanning,
    kRestartColumnVolume,
    kSetPlayingDirectionAndOffset,
  };
  TProcessColumnEffectCommand(TPlayerNoteColumn* column, TKind kind, float value = 0.0f, int offset = -1,
                              bool flag = false)
      : TColumnCommand(column), mKind(kind), mValue(value), mOffset(offset), mFlag(flag) {}
  void Execute() override;

private:
  TKind mKind;
  float mValue;
  int mOffset;
  bool mFlag;
};

}  // namespace TPlayerNoteColumnCommands
