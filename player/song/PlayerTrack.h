#pragma once

// TPlayerTrack: the audio-side player of one document track: it reads its pattern track's
// lines through the line processor it derives from, owns the players that make its notes
// sound (12 note column players, the direct sample, plug-in and MIDI device players; send
// tracks have none), its device chain (set by its owner), its buffers and delay lines, follows
// the track document and answers the routing questions of the mixer. The playing song keeps
// one per document track, in document order, its index member equal to its list position; a
// track is made on the editing thread with everything it needs (buffers sized there) and
// linked in on the audio thread. The kinds share this layout: TPlayerMasterTrack,
// TPlayerSendTrack and TPlayerGroupTrack add no members.
//
// Effect lookups across tracks read this track's line, then the same line of the same pattern
// in each enclosing group, then the master's (unless the walk ended on the master): the
// outermost match wins.
//
// Audio thread, except construction and destruction; RenderVoices runs on the mixing thread
// the engine mixer gives the track and touches only this track's players and buffers.

#include "base/core/Ptr.h"
#include "base/text/String.h"
#include "dsp/audio/AudioValue.h"
#include "dsp/audio/DspLoadMeter.h"
#include "dsp/audio/StereoBuffer.h"
#include "dsp/audio/StereoSampleDelayLine.h"
#include "model/tracks/SequencerTrack.h"
#include "player/chains/PlayerMeterLevels.h"
#include "player/chains/PlayerRoutedContributions.h"
#include "player/common/RelaxedAtomic.h"
#include "player/song/PlayerPatternLineProcessor.h"
#include "player/song/PlayerColumnPlayerTrack.h"

#include <cstdint>
#include <memory>
#include <memory_resource>
#include <vector>

class TCommandScheduler;
class TPlayerDspDeviceChain;
class TPlayerNoteColumn;
class TPlayerPatternTrack;
class TPlayerSong;
class TPlayerTrackSongContext;
class TPlayerTrackDirectSamplePlayer;
class TFilterDeviceParameter;
class TPlayerTrackMidiDevicePlayer;
class TPlayerTrackNoteColumnPlayer;
class TSampleModulationDevice;
class TPlayerTrackPluginDevicePlayer;
class TResampler;

class TPlayerTrack : public TPlayerPatternLineProcessor, public TPlayerColumnPlayerTrack {
public:
  static constexpr int kNoteColumns = 12;

  TPlayerTrack(TPlayerTrackSongContext* song, TSequencerTrack* track, int index);

  TPlayerSong& Song() const { return *mpSong; }
  TSequencerTrack& Document() const { return *mpDocument; }
  int Index() const { return mIndex; }
  // Stores the index; a changed one makes the plug-in device player re-evaluate its routing.
  void SetIndex(int index);

  TSequencerTrack::TTrackKind TrackKind() const { return mKind; }
  bool IsMasterTrack() const { return mKind == TSequencerTrack::kTrackKindMaster; }
  bool IsSendTrack() const { return mKind == TSequencerTrack::kTrackKindSend; }
  bool IsGroupTrack() const { return mKind == TSequencerTrack::kTrackKindGroup; }
  const TString& Name() const { return mName; }
  // The master's zero-based output pair; for the other kinds k >= 1 output pair k, 0 the
  // master, -k the k-th enclosing group.
  int TrackRouting() const { return mTrackRouting; }
  // Milliseconds, may be negative.
  float TrackDelay() const { return mTrackDelay; }
  int GroupNestingLevel() const { return mGroupNestingLevel; }
  // The state playback follows (TSequencerTrackTypes::TTrackState: 0 active, 1 off, 2 mute).
  int State() const { return mState; }
  // Active for a column the document does not hold.
  int NoteColumnState(int column) const;
  int NumberOfVisibleEffectColumns() const { return mNumberOfVisibleEffectColumns; }
  int NumberOfVisibleNoteColumns() const { return mNumberOfVisibleNoteColumns; }
  bool VolumeColumnIsVisible() const { return mVolumeColumnIsVisible; }
  bool PanningColumnIsVisible() const { return mPanningColumnIsVisible; }
  bool DelayColumnIsVisible() const { return mDelayColumnIsVisible; }
  bool SampleEffectColumnIsVisible() const { return mSampleEffectColumnIsVisible; }

  // ---- routing
  // The first group track after this one whose nesting level is one less; null at level 0.
  TPlayerTrack* ParentGroup() const;
  // The track that receives this track's output: none for the master and for an output pair,
  // the master for routing 0, the k-th enclosing group for -k (null when one is missing).
  TPlayerTrack* OutputTarget() const;
  // Whether following negative routings from this track reaches the track.
  bool IsRoutedInto(const TPlayerTrack* track) const;
  // Appends the indices of every track nested in this group (nearest first).
  void CollectGroupMembers(std::pmr::vector<int32_t>& members) const;

  // ---- players
  // The track's device chain, whose first device is its mixer; null until the track has one.
  TPlayerDspDeviceChain* DeviceChain() const { return mpDeviceChain.Get(); }
  void SetDeviceChain(TPlayerDspDeviceChain* chain);
  // All null (and no column players) on send tracks.
  TPlayerTrackMidiDevicePlayer* MidiDevicePlayer() const { return mpMidiDevicePlayer.Get(); }
  TPlayerTrackPluginDevicePlayer* PluginDevicePlayer() const { return mpPluginDevicePlayer.Get(); }
  TPlayerTrackDirectSamplePlayer* DirectSamplePlayer() const { return mpDirectSamplePlayer.Get(); }
  TPlayerTrackNoteColumnPlayer* ColumnPlayer(int column) const;
  // What the track's note columns ask of it (see TPlayerNoteColumnTrack).
  int ColumnTrackIndex() const override { return Index(); }
  void TellDevicesOfNoteOn(int instrument, int note, int velocity, int delay) override;
  void TellDevicesOfNoteOff(int instrument, int releaseVelocity, int delay) override;
  void TellDevicesOfAftertouch(int instrument, int pressure, int delay) override;
  bool MuteGroupCut(int instrument, int group, const TPlayerNoteColumn* starting) override;
  // What the track's players ask of it (see TPlayerColumnPlayerTrack).
  TPlayerNoteColumnPool& ColumnPool() const override;
  bool HasActiveVoices() const override { return mHasActiveVoices; }
  void RecountActiveVoices() override;
  bool ColumnTrackIsMaster() const override { return IsMasterTrack(); }
  int32_t TrackDelaySamples() const override { return mTrackDelaySamples; }
  bool ColumnPhraseDelay(int column, int* pendingSamples, double* samplesPerLine) const override;
  TPlayerRoutedContributions& TrackRoutedContributions() override { return mRoutedContributions; }
  void ColumnPlayerPhrasesChanged(TPlayerTrackNoteColumnPlayer* player) override { UpdateActivePhrases(player); }
  TCommandScheduler& Scheduler() const { return *mpScheduler; }

  // ---- line processing
  bool IsPatternDelayActive() const override;
  // "Off", or muted in the sequence slot; "Mute" still plays its lines.
  bool IsMutedAt(int sequencePosition) const override;
  bool IsColumnMuted(int column) const override;
  int NumberOfColumnPlayers() const override { return static_cast<int>(mColumnPlayers.size()); }
  TPlayerPatternLineFxProcessor* ColumnFx(int column) const override;
  TPlayerPatternLineFxProcessor* ColumnState(int column) const override;
  bool HasEffectColumnContent(const TPlayerPatternLineContainer& source, int line) const override;
  bool FindEffectInEffectColumns(const TPlayerPatternLineContainer& source, int line, TCharacterPair number,
                                 int* value) const override;
  // A group: every nested track; the master: every track before it; else this track. Each
  // with its pattern track in the source's pattern.
  void CollectEffectTargets(const TPlayerPatternLineContainer& source, TEffectTargets& targets) override;
  // This track's pattern track in the pattern of the sequence position; null outside.
  TPlayerPatternTrack* PatternTrackAt(int sequencePosition) const;
  // The line start of the line of the sequence slot, with flags 1 or 4 set.
  void ProcessLineAt(int sequencePosition, int line, int flags);
  // A tick of the line (tick 0 included): the column and effect column commands.
  void ProcessTickAt(int sequencePosition, int line, int tick, int flags);
  // ---- track and song commands, pattern automation (PlayerTrackCommands.cpp; audio thread)
  // Flags with 1 run the line-start effects; with 2 the track and device parameter commands
  // of the effect columns (0J routing, 0L / 0P / 0W mixer volume, panning and width, 0X
  // stops, "np" parameter p of device n); with 8 the song commands (ZB pattern break, ZD
  // pattern delay, ZG shuffle; ZK, ZL and ZT change nothing in the plug-in).
  void ProcessTrackCommands(int sequencePosition, int line, int flags);
  // The pattern track's envelopes at the tick: the points inside the tick at their offsets,
  // between points the envelope's value; the master's tempo parameters at tick 0 only.
  void ApplyPatternAutomation(int sequencePosition, int line, int tick);
  // The master mixer's timing parameters ("BPM", "LPB", "TPL"), which only the master's tick
  // 0 applies.
  static bool IsTimingParameter(const TFilterDeviceParameter& parameter);
  // The routing an effect value of 0J stands for on this track.
  int RoutingOfEffectValue(int value) const;
  // After a jump to `line` of the sequence slot: every automatable parameter of the chain that
  // envelopes or pattern commands drive takes the value the slots give, searched in list
  // order (in the slot itself up to the line, in the others the whole pattern, backward for
  // the latest value or forward for the first); then the routing from the first 0J found.
  struct TChaseSlot {
    int mSequencePosition = 0;
    bool mBackward = true;
  };
  void ChaseAutomation(int sequencePosition, int line, const TChaseSlot* slots, int count);

  // ---- mixing
  // Renders every voice of the track into the outputs (added) in pieces split at the track
  // scheduler's due commands; true when any column produced sound.
  bool RenderVoices(TResampler& resampler, float* left, float* right, int frames);
  // Whether voices are active or the scheduler holds a command.
  bool IsPlayingNotes() const;
  // Calls visit(instrument index) for every instrument sounding on the track (direct sample
  // player, then column players), an instrument once per player.
  template <class TVisit>
  void ForEachSoundingInstrument(TVisit&& visit) const;
  // The mixer device holds inputs routed into the track that it has not drained.
  bool HasPendingMemberInputs() const;
  // The meters, fed only while meter views of the document's meter block are shown (from
  // silence when one comes after none did), and published into that block with the flag as its
  // muted state.
  void UpdateMeters(const float* left, const float* right, int frames, bool flag);
  void DecayMeters(int frames, bool flag);
  const TPlayerMeterLevels& MeterLevels() const { return mMeters; }
  bool MeterFlag() const { return mMeterFlag; }

  // ---- the song's and the engine's calls
  void StopVoices();
  void Reset();
  // An unchanged value does nothing (tracks come with both sized on the editing thread).
  void SetSampleRate(int rate);
  void SetMaxBlockSize(int frames);
  int SampleRate() const { return mSampleRate; }
  int MaxBlockSize() const { return mMaxBlockSize; }
  // The frames of the scratch buffer at a rate: 16 × (rate / 48000 × 2048, raised to the next
  // power of two).
  static int VoiceScratchFrames(int sampleRate);

  // What the track's players learn when the song's instrument list changes (audio thread): an
  // instrument index moved, was removed, or two were swapped.
  virtual void OnInstrumentMoved(int from, int to);
  virtual void OnInstrumentRemoved(int index);
  virtual void OnInstrumentsSwapped(int first, int second);
  // Recomputes mHasActivePhrases when the player's phrase activity differs from it.
  void UpdateActivePhrases(TPlayerTrackNoteColumnPlayer* player);
  bool HasActivePhrases() const { return mHasActivePhrases; }
  // Any column player busy with a phrase or with a pending phrase state.
  bool HasBusyColumnPlayers() const;
  // The current output of the modulation device in every voice of the instrument's sample: the
  // direct sample player's 12 columns, then every column player's columns. The caller holds the
  // song's track lock off the audio thread.
  void CollectModulationValues(std::vector<float>& out, const TSampleModulationDevice* device, int instrument,
                               int sample) const;

  // ---- what the mixer and the delay compensation keep here
  TStereoBuffer& VoiceBuffer() { return mVoiceBuffer; }
  TStereoBuffer& VoiceScratchBuffer() { return mVoiceScratchBuffer; }
  TStereoBuffer& MixBuffer() { return mMixBuffer; }
  // What the track routed in the current sub-block (set when mRoutesOutput), read by its group
  // or by the audio thread after the contexts ran.
  TStereoBuffer& RouteBuffer() { return mRouteBuffer; }
  // What the track adds into other tracks' mixer inputs, kept per receiver until it takes it.
  TPlayerRoutedContributions& RoutedContributions() { return mRoutedContributions; }
  bool mRoutesOutput = false;
  bool mHasOutput = false;
  int32_t mTrackDelaySamples = 0;
  int32_t mInputCompensation = 0;
  TStereoSampleDelayLine mInputDelayLine;
  TStereoSampleDelayLine mPostChainDelayLine;
  TStereoSampleDelayLine mSeparateOutputDelayLine;
  TStereoSampleDelayLine mOutputDelayLine;
  bool mHasActiveVoices = false;
  TDspLoadMeter mRenderLoadMeter;
  TDspLoadMeter mInstrumentOutputsLoadMeter;
  TDspLoadMeter mChainLoadMeter;

protected:
  // One piece of RenderVoices, inside the scheduler's next due command: the direct sample
  // player's columns, then each column player with activity.
  // The voice buffers (four times the block's frames per channel) start at the piece.
  virtual bool RenderVoicePiece(TResampler& resampler, float* left, float* right, int frames, int frameOffset,
                                float* voiceLeft, float* voiceRight);

private:
  // The walk of the effect lookups: this track's pattern track in the source's pattern, then
  // each enclosing group's, then the master's. `visit` (source) returns true to stop.
  template <class TVisit>
  void VisitEffectLookupSources(const TPlayerPatternLineContainer& source, TVisit&& visit) const;
  void FollowName();
  void FollowState();
  void FollowRouting();
  void FollowTrackDelay();
  void OnNoteColumnStateChanged(TObservable* sender, int code);
  float MeterSampleRate() const;
  // Whether a meter view shows the block; the levels are cleared when one comes after none did.
  bool WatchMeters(const TMeterBlock& block);

  // The song as the track reads it; the line processor keeps the song itself for the topic files.
  TPlayerTrackSongContext* mpSongContext;
  TSequencerTrack::TTrackKind mKind;
  TString mName;
  int mIndex;
  TAudioValue<int> mTrackRouting;
  TAudioValue<float> mTrackDelay;
  TAudioValue<int> mState;
  std::vector<std::unique_ptr<TAudioValue<int>>> mNoteColumnStates;
  TAudioValue<bool> mVolumeColumnIsVisible;
  TAudioValue<bool> mPanningColumnIsVisible;
  TAudioValue<bool> mDelayColumnIsVisible;
  TAudioValue<bool> mSampleEffectColumnIsVisible;
  TAudioValue<int> mNumberOfVisibleNoteColumns;
  TAudioValue<int> mNumberOfVisibleEffectColumns;
  TAudioValue<int> mGroupNestingLevel;
  TStereoBuffer mVoiceBuffer;
  TStereoBuffer mVoiceScratchBuffer;
  TStereoBuffer mMixBuffer;
  TStereoBuffer mRouteBuffer;
  TPlayerRoutedContributions mRoutedContributions;
  bool mHasActivePhrases = false;
  std::vector<TPtr<TPlayerTrackNoteColumnPlayer>> mColumnPlayers;
  TPtr<TPlayerTrackDirectSamplePlayer> mpDirectSamplePlayer;
  TPtr<TPlayerTrackPluginDevicePlayer> mpPluginDevicePlayer;
  TPtr<TPlayerTrackMidiDevicePlayer> mpMidiDevicePlayer;
  TPtr<TPlayerDspDeviceChain> mpDeviceChain;
  TPtr<TCommandScheduler> mpScheduler;
  TPtr<TSequencerTrack> mpDocument;
  TPlayerMeterLevels mMeters;
  bool mMeterFlag = false;
  // Whether a meter view showed the track's meter block at the last meter step.
  bool mMetersWatched = false;
  int mSampleRate = 0;
  int mMaxBlockSize = 0;
};

#include "player/song/PlayerTrackDirectSamplePlayer.h"
#include "player/song/PlayerTrackNoteColumnPlayer.h"

template <class TVisit>
void TPlayerTrack::ForEachSoundingInstrument(TVisit&& visit) const {
  if (mpDirectSamplePlayer) {
    for (int column = 0; column < TPlayerTrackDirectSamplePlayer::kColumns; ++column) {
      if (const int instrument = mpDirectSamplePlayer->ColumnInstrument(column); instrument >= 0) {
        visit(instrument);
      }
    }
  }
  for (const TPtr<TPlayerTrackNoteColumnPlayer>& player : mColumnPlayers) {
    if (player->IsSounding()) {
      visit(player->CurrentInstrument());
    }
  }
}
