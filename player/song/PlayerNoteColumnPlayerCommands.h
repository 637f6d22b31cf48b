#pragma once

// TPlayerNoteColumnPlayerCommands: the commands that carry a note column player's phrase
// operations to a later sample of its scheduler. Execute calls the operation again with delay
// -1, so that it runs at once. The phrase note-on counts as a pending note-on of its kind, the
// note-off, stop and cut as pending stops: each lowers its counter exactly once, when it runs
// or, removed or dropped unrun, when it dies.
//
// The effect commands carry a phrase effect handler's arguments; one class per handler,
// named below.
//
// Audio role (commands come from the command pool of the calling role).

#include "base/threads/Command.h"
#include "model/pattern/CharacterPair.h"
#include "player/song/PlayerTrackNoteColumnPlayer.h"
#include "player/voices/PlayerNoteColumnCommands.h"

#include <tuple>

namespace TPlayerNoteColumnPlayerCommands {

class TPlayerCommand : public TCommand {
public:
  explicit TPlayerCommand(TPlayerTrackNoteColumnPlayer* player) : mpPlayer(player) {}

protected:
  TPlayerTrackNoteColumnPlayer* mpPlayer;
};

// The pending counters of the player: kind 0 and 1 the note-ons of that kind, kPendingStops
// the stops.
inline constexpr int kPendingStops = -1;
void LowerPending(TPlayerTrackNoteColumnPlayer& player, int kind);

// Lowers a pending counter of the player once: at Run, else at destruction.
using TPendingRelease =
    TPlayerNoteColumnCommands::TPendingCounterRelease<TPlayerTrackNoteColumnPlayer, int, &LowerPending>;

using TPhraseNoteOn = TPlayerTrackNoteColumnPlayer::TPhraseNoteOn;

class TTriggerPhraseNoteOnCommand final : public TPlayerCommand {
public:
  TTriggerPhraseNoteOnCommand(TPlayerTrackNoteColumnPlayer* player, const TPhraseNoteOn& noteOn)
      : TPlayerCommand(player), mRelease(player, noteOn.mKind), mNoteOn(noteOn) {}
  void Execute() override;
  int NoteOnInstrument() const { return mNoteOn.mInstrument; }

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
      : TPlayerCommand(player), mRelease(player, kPendingStops) {}
  void Execute() override;

private:
  TPendingRelease mRelease;
};

class TTriggerPhraseNoteStopCommand final : public TPlayerCommand {
public:
  explicit TTriggerPhraseNoteStopCommand(TPlayerTrackNoteColumnPlayer* player)
      : TPlayerCommand(player), mRelease(player, kPendingStops) {}
  void Execute() override;

private:
  TPendingRelease mRelease;
};

class TTriggerPhraseNoteCutCommand final : public TPlayerCommand {
public:
  explicit TTriggerPhraseNoteCutCommand(TPlayerTrackNoteColumnPlayer* player)
      : TPlayerCommand(player), mRelease(player, kPendingStops) {}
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

// A phrase effect handler carried to later: the handler's arguments (all but the delay);
// Execute calls the handler again with delay -1.
template <auto Handler, class... TArguments>
class TProcessEffectCommand final : public TPlayerCommand {
public:
  TProcessEffectCommand(TPlayerTrackNoteColumnPlayer* player, TArguments... arguments)
      : TPlayerCommand(player), mArguments(arguments...) {}
  void Execute() override {
    std::apply([this](const TArguments&... arguments) { (mpPlayer->*Handler)(arguments..., -1); }, mArguments);
  }

private:
  std::tuple<TArguments...> mArguments;
};

// Volume and panning 0..1.
using TProcessSetColumnVolumeCommand = TProcessEffectCommand<&TPlayerTrackNoteColumnPlayer::SetColumnVolume, float>;
using TProcessSetColumnPanningCommand = TProcessEffectCommand<&TPlayerTrackNoteColumnPlayer::SetColumnPanning, float>;
using TProcessColumnVolumeRestartCommand = TProcessEffectCommand<&TPlayerTrackNoteColumnPlayer::RestartColumnVolume>;
using TProcessModulationResetCommand = TProcessEffectCommand<&TPlayerTrackNoteColumnPlayer::ResetModulation>;
// Amount 0..15, tick, down (left) flag, no-note flag.
using TProcessColumnVolumeSlideCommand =
    TProcessEffectCommand<&TPlayerTrackNoteColumnPlayer::SlideColumnVolume, int, int, bool, bool>;
using TProcessColumnPanningSlideCommand =
    TProcessEffectCommand<&TPlayerTrackNoteColumnPlayer::SlideColumnPanning, int, int, bool, bool>;
using TProcessColumnPitchSlideCommand =
    TProcessEffectCommand<&TPlayerTrackNoteColumnPlayer::SlideColumnPitch, int, int, bool, bool>;
// Amount 0..15, tick.
using TProcessColumnPitchGlideCommand =
    TProcessEffectCommand<&TPlayerTrackNoteColumnPlayer::GlideColumnPitch, int, int>;
// Value byte, tick (and the flags of the slides, the line volume of the slicer).
using TProcessArpeggioCommand = TProcessEffectCommand<&TPlayerTrackNoteColumnPlayer::Arpeggio, int, int>;
using TProcessPitchSlideCommand =
    TProcessEffectCommand<&TPlayerTrackNoteColumnPlayer::SlidePitch, int, int, bool, bool>;
using TProcessPitchGlideCommand = TProcessEffectCommand<&TPlayerTrackNoteColumnPlayer::GlidePitch, int, int>;
using TProcessVolumeSlicerCommand = TProcessEffectCommand<&TPlayerTrackNoteColumnPlayer::SliceVolume, int, int, float>;
using TProcessVolumeSlideCommand =
    TProcessEffectCommand<&TPlayerTrackNoteColumnPlayer::SlideVolume, int, int, bool, bool>;
using TProcessVibratoCommand = TProcessEffectCommand<&TPlayerTrackNoteColumnPlayer::Vibrato, int, int>;
using TProcessTremoloCommand = TProcessEffectCommand<&TPlayerTrackNoteColumnPlayer::Tremolo, int, int>;
using TProcessAutoPanCommand = TProcessEffectCommand<&TPlayerTrackNoteColumnPlayer::AutoPan, int, int>;
// Backwards flag, line offset (-1 none).
using TProcessSetDirectionAndOffsetCommand =
    TProcessEffectCommand<&TPlayerTrackNoteColumnPlayer::SetPlayingDirectionAndOffset, bool, int>;

}  // namespace TPlayerNoteColumnPlayerCommands
