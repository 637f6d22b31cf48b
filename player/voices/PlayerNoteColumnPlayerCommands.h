#pragma once

// TPlayerNoteColumnPlayerCommands: the commands that carry a note column player's phrase
// operations to a later sample of its scheduler. Execute calls the operation again with delay
// -1, so that it runs at once. The phrase note-on counts as a pending note-on of its kind, the
// note-off, stop and cut as pending stops: each lowers its counter exactly once, when it runs
// or, removed or dropped unrun, when it dies.
//
// Audio role (commands come from the command pool of the calling role).

#include "base/threads/Command.h"
#include "model/pattern/CharacterPair.h"

class TPlayerTrackNoteColumnPlayer;

namespace TPlayerNoteColumnPlayerCommands {

class TPlayerCommand : public TCommand {
public:
  static constexpr int kNoNoteOn = -1000;
  explicit TPlayerCommand(TPlayerTrackNoteColumnPlayer* player) : mpPlayer(player) {}
  // The instrument of a phrase note-on; kNoNoteOn for the others.
  virtual int NoteOnInstrument() const { return kNoNoteOn; }

protected:
  TPlayerTrackNoteColumnPlayer* mpPlayer;
};

// Lowers a pending counter of the player once: at Run, else at destruction.
class TPendingRelease {
public:
  // Kind 0 and 1: the note-ons of that kind; kStops: the stops.
  static constexpr int kStops = -1;
  TPendingRelease(TPlayerTrackNoteColumnPlayer* player, int kind) : mpPlayer(player), mKind(kind) {}
  ~TPendingRelease() { Run(); }
  TPendingRelease(const TPendingRelease&) = delete;
  TPendingRelease& operator=(const TPendingRelease&) = delete;
  void Run();

private:
  TPlayerTrackNoteColumnPlayer* mpPlayer;
  int mKind;
};

struct TPhraseNoteOn {
  int mNote = 48;
  int mInstrument = 0;
  int mInstrumentByte = 0xFF;
  float mVolume = 1.0f;
  TCharacterPair mVolumeCharacters = 0;
  float mPanning = 0.5f;
  TCharacterPair mPanningCharacters = 0;
  int mLineOffset = -1;
  int mPhraseValue = -1;
  bool mGlide = false;
  bool mBackwards = false;
  bool mRetrigger = false;
  bool mAutoseek = false;
  int mKind = 0;
};

class TTriggerPhraseNoteOnCommand final : public TPlayerCommand {
public:
  TTriggerPhraseNoteOnCommand(TPlayerTrackNoteColumnPlayer* player, const TPhraseNoteOn& noteOn)
      : TPlayerCommand(player), mRelease(player, noteOn.mKind), mNoteOn(noteOn) {}
  void Execute() override;
  int NoteOnInstrument() const override { return mNoteOn.mInstrument; }
  // Instrument renumbering of a waiting note-on.
  void SetInstrument(int instrument) { mNoteOn.mInstrument = instrument; }

private:
  TPendingRelease mRelease;
  TPhraseNoteOn mNoteOn;
};

// Matches the phrase note-ons of one instrument, or of any for -1.
class TTriggerPhraseNoteOnCommandMatch {
public:
  explicit TTriggerPhraseNoteOnCommandMatch(int instrument) : mInstrument(instrument) {}
  bool operator()(TCommand& command) const;

private:
  int mInstrument;
};

// The phrase note-off, stop and cut.
class TTriggerPhraseNoteOffCommand final : public TPlayerCommand {
public:
  explicit TTriggerPhraseNoteOffCommand(TPlayerTrackNoteColumnPlayer* player)
      : TPlayerCommand(player), mRelease(player, TPendingRelease::kStops) {}
  void Execute() override;

private:
  TPendingRelease mRelease;
};

class TTriggerPhraseNoteStopCommand final : public TPlayerCommand {
public:
  explicit TTriggerPhraseNoteStopCommand(TPlayerTrackNoteColumnPlayer* player)
      : TPlayerCommand(player), mRelease(player, TPendingRelease::kStops) {}
  void Execute() override;

private:
  TPendingRelease mRelease;
};

class TTriggerPhraseNoteCutCommand final : public TPlayerCommand {
public:
  explicit TTriggerPhraseNoteCutCommand(TPlayerTrackNoteColumnPlayer* player)
      : TPlayerCommand(player), mRelease(player, TPendingRelease::kStops) {}
  void Execute() override;

private:
  TPendingRelease mRelease;
};

class TTriggerPhraseRelocateToBeatPositionCommand final : public TPlayerCommand {
public:
  TTriggerPhraseRelocateToBeatPositionCommand(TPlayerTrackNoteColumnPlayer* player, double beats)
      : TPlayerCommand(player), mBeats(beats) {}
  void Execute() override;

private:
  double mBeats;
};

// The phrase effect handlers, delayed: which handler and its arguments.
class TProcessPhraseEffectCommand final : public TPlayerCommand {
public:
  enum TKind : int {
    kSetColumnVolume,
    kSetColumnPanning,
    kRestartColumnVolume,
    kResetModulation,
    kSlideColumnVolume,
    kSlideColumnPanning,
    kSlideColumnPitch,
    kGlideColumnPitch,
    kArpeggio,
    kSlidePitch,
    kGlidePitch,
    kSliceVolume,
    kSlideVolume,
    kVibrato,
    kTremolo,
    kAutoPan,
    kSetPlayingDirectionAndOffset,
  };
  struct TArguments {
    float mValue = 0.0f;
    int mAmount = 0;
    int mTick = 0;
    bool mFlag = false;
    bool mNoNote = false;
  };
  TProcessPhraseEffectCommand(TPlayerTrackNoteColumnPlayer* player, TKind kind, const TArguments& arguments)
      : TPlayerCommand(player), mKind(kind), mArguments(arguments) {}
  void Execute() override;

private:
  TKind mKind;
  TArguments mArguments;
};

}  // namespace TPlayerNoteColumnPlayerCommands
