// The engine's transport state at its start, its settings of the pair counts, its timing
// queries and the observers it registers. Its construction and the settings that reach the parts
// it owns are in PlayerEngineParts.cpp.

#include "player/engine/PlayerEngine.h"

#include "base/threads/CommandScheduler.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "dsp/audio/StereoBuffer.h"
#include "model/hooks/AudioAndMidiDevicesHook.h"
#include "model/pattern/PatternPool.h"
#include "model/pattern/PatternSequence.h"
#include "model/GlobalSongData.h"
#include "model/song/KorvaneSong.h"
#include "model/song/SpeedTiming.h"
#include "player/common/TickTimeCounter.h"
#include "player/instrument/PlayerInstrument.h"
#include "player/song/PlayerGlobalSongData.h"
#include "player/song/PlayerPatternPool.h"
#include "player/song/PlayerPatternSequence.h"
#include "player/song/PlayerSong.h"
#include "player/song/PlayerTrack.h"

#include <algorithm>
#include <cassert>

namespace {

// Below this playback engine version lines are timed by ticks (speed timing).
constexpr int kFirstLinesPerBeatEngineVersion = 3;

}  // namespace

TAudioAndMidiDevicesHook& TPlayerEngine::Devices() const {
  TAudioAndMidiDevicesHook* devices = TAudioAndMidiDevicesHook::Instance();
  return devices ? *devices : *mpNoDevices;
}

void TPlayerEngine::InitializeTransportState(const TKorvaneSong& song) {
  const TGlobalSongData& data = song.GlobalSongData();
  mPlaying = false;
  mPlayMode = 0;
  mLine = 0;
  mBlockLoopStart = 0;
  mBlockLoopLength = 1;
  mNominalBpm = data.mBeatsPerMin.Value();
  // Both tempos start equal; the effective one can later part from the nominal one, for instance
  // when a drift from the host is corrected.
  mEffectiveBpm = mNominalBpm;
  mSignatureNumerator = data.mSignatureNumerator.Value();
  mSignatureDenominator = data.mSignatureDenominator.Value();
  // A damaged song may hold counts below 1; they count as 1.
  mTicksPerLine = std::max(data.mTicksPerLine.Value(), 1);
  mLinesPerBeat = std::max(data.mLinesPerBeat.Value(), 1);
  mLoopCoeff = data.mLoopCoeff.Value();
  // Only negative positions are corrected here. The upper end depends on the sequence of the
  // playing song and is kept by OnSequenceChanged.
  mSequencePosition = std::max(song.PatternSequence().mCurrentPosition.Value(), 0);
  mPendingBpm = -1.0f;
  mPendingEffectiveBpm = -1.0f;
  mPendingTicksPerLine = -1;
  mPendingLinesPerBeat = -1;
  mMidiClockCount = kMidiClockCountAfterReset;
}

// ---------------------------------------------------------------------------------------------
// Settings

bool TPlayerEngine::IsOutputActive(int pairIndex) {
  // Tests the list's own size besides the pair count, because the two are separate values: with 4
  // pairs and a list of 2, pair 3 answers false instead of reading past the end.
  return pairIndex >= 0 && pairIndex < mNumOutputs && pairIndex < static_cast<int>(mActiveOutputs.size()) &&
         mActiveOutputs[pairIndex];
}

// Drops the channel pointers and gives each pair a private buffer of the current block size.
// Buffers that exist are kept and only set to the new length; a negative count acts as 0.
void TPlayerEngine::ResizeInputLists(int count) {
  const std::size_t pairs = static_cast<std::size_t>(std::max(count, 0));
  mInputLeft.assign(pairs, nullptr);
  mInputRight.assign(pairs, nullptr);
  mInPlaceInputCopies.resize(pairs);
  for (std::unique_ptr<TStereoBuffer>& copy : mInPlaceInputCopies) {
    if (!copy) {
      copy = std::make_unique<TStereoBuffer>();
    }
    copy->SetNumFrames(mBlockSize);
  }
}

void TPlayerEngine::ResizeOutputLists(int count) {
  const std::size_t pairs = static_cast<std::size_t>(std::max(count, 0));
  mOutputLeft.assign(pairs, nullptr);
  mOutputRight.assign(pairs, nullptr);
  // Atomics can be neither copied nor moved, so the flags cannot live in a resizable vector and a
  // new array replaces the old one.
  mOutputWritten = std::make_unique<std::atomic<bool>[]>(pairs);
  // With no pair counted as cleared, IsOutputPairSilent answers false for every pair until a block
  // has cleared the new channels.
  mClearedOutputPairs = 0;
  mActiveOutputs.assign(pairs, false);
}

void TPlayerEngine::SetNumInputs(int count) { ResizeInputLists(count); }

// Routings are moved first, then the lists are resized, then the active pairs are worked out from
// both. On threads other than the GUI thread the first step is left out.
void TPlayerEngine::SetNumOutputs(int count) {
  const int pairs = std::max(count, 0);
  if (CurrentThreadRole() == kThreadRoleGui) {
    mpSongDocument->ClampTrackOutputRoutings(pairs);
    // The audio copies of the moved routings change on the audio thread: run those
    // notifications now (in place while no device runs), so that the active outputs below see
    // the new routings.
    if (Devices().IsAudioDeviceRunning()) {
      mpThreadCommunicator->FlushCommands(kThreadRoleAudio);
    } else {
      mpThreadCommunicator->FlushCommandsIfNotServed(kThreadRoleAudio);
    }
  }
  // Comes after the clamping, so routings are brought into range even when the count stays the
  // same.
  if (pairs == static_cast<int>(mActiveOutputs.size())) {
    return;
  }
  ResizeOutputLists(pairs);
  mRemainingOutputSamples = mBlockSize;
  RecomputeActiveOutputs();
}

void TPlayerEngine::RefreshTrackDependentState() { RecomputeActiveOutputs(); }

void TPlayerEngine::OnSequenceChanged() {
  const int positions = mpPlayerSong ? mpPlayerSong->PatternSequence().PositionCount() : 0;
  // When 8 positions shrink to 5, position 7 becomes 4. An empty sequence, or no playing song yet,
  // gives 0.
  mSequencePosition = std::clamp(mSequencePosition, 0, std::max(positions - 1, 0));
  OnPatternLengthChanged();
}

void TPlayerEngine::OnPatternLengthChanged() {
  if (!mpPlayerSong) {
    return;
  }
  const int lines = std::max(mpPlayerSong->PatternPool().NumberOfLines(mpPlayerSong->PatternSequence().CurrentPatternIndex()), 1);
  mLine = std::min(mLine, lines - 1);
  // Only raises a flag, so a run of pattern edits does not recompute the song times at each one.
  RequestSongTimeRecalculation();
}

void TPlayerEngine::OnTrackMuteChanged(int position, const std::vector<int>& before, const std::vector<int>& after) {
  ++mTrackMuteChanges;
}

// Clears every flag and marks the pairs in use again, so a pair turns inactive once its last user
// has been routed elsewhere.
void TPlayerEngine::RecomputeActiveOutputs() {
  // The playing song tells of its lists while it is being built.
  if (!mpPlayerSong) {
    return;
  }
  const int pairs = static_cast<int>(mActiveOutputs.size());
  std::fill(mActiveOutputs.begin(), mActiveOutputs.end(), false);
  // Routings outside the list, negative ones included, mark nothing.
  const auto mark = [&](int pair) {
    if (pair >= 0 && pair < pairs) {
      mActiveOutputs[pair] = true;
    }
  };
  for (int index = 0; index < mpPlayerSong->TrackCount(); ++index) {
    const TPlayerTrack& track = *mpPlayerSong->Track(index);
    const int routing = track.TrackRouting();
    // The master's routing is a pair index itself, while other tracks count from 1: routing 1
    // marks pair 0, and routing 0 marks no pair.
    if (track.IsMasterTrack()) {
      mark(routing);
    } else if (routing >= 1) {
      mark(routing - 1);
    }
  }
  // With this flag set in the song, only track routings make a pair active.
  if ((mpSongDocument->SongFlags() & TKorvaneSong::kSongFlagNoSampleChainOutputCheck) != 0) {
    return;
  }
  for (int index = 0; index < mpPlayerSong->InstrumentCount(); ++index) {
    const TPlayerInstrument& instrument = *mpPlayerSong->Instrument(index);
    for (int chain = 0; chain < instrument.SampleEffectChainCount(); ++chain) {
      mark(instrument.SampleEffectChainRouting(chain));
    }
  }
}

// Hands over all timing values in one call, so a change to any of them needs a new call. It also
// has to run again once the playing song exists, or the counter stays without shuffle inputs.
void TPlayerEngine::ConfigureTickCounter() {
  // Before the playing song exists there are no shuffle inputs.
  const TPlayerGlobalSongData* data = mpPlayerSong ? &mpPlayerSong->GlobalSongData() : nullptr;
  mpTickTimeCounter->Configure(mPlaybackEngineVersion >= kFirstLinesPerBeatEngineVersion, mTicksPerLine,
                               mLinesPerBeat, mNominalBpm, mEffectiveBpm, mAdjustVstTempoWithTPL, mSampleRate,
                               data ? &data->mShuffleIsActive : nullptr, data ? data->ShuffleAmounts() : nullptr);
}

// The settings store a name, but sending needs an index, and the index can move when the device
// list changes. AttachObservers therefore calls this for changes of the name and of the list.
void TPlayerEngine::ResolveSyncOutputDevice() {
  mSyncOutputDevice = Devices().MidiOutputDeviceIndex(mpSettingsDevices->mSyncOutDeviceName.Value());
}

// Needs the song document and the settings' device layer in place, as both are dereferenced
// without a test.
void TPlayerEngine::AttachObservers() {
  mpSongDocument->PatternPool().AddLineChangeListener(this, &TPlayerEngine::OnPatternLineChanged);
  TGlobalSongData& data = mpSongDocument->GlobalSongData();
  data.mBeatsPerMin.AddNotifier(this, &TPlayerEngine::OnSongTempoChanged);
  data.mLinesPerBeat.AddNotifier(this, &TPlayerEngine::OnSongLinesPerBeatChanged);
  data.mTicksPerLine.AddNotifier(this, &TPlayerEngine::OnSongTicksPerLineChanged);
  data.mAdjustVstTempoWithTPL.AddDidChangeNotifier<&TPlayerEngine::ReconfigureTiming>(this);
  data.mPlaybackEngineVersion.AddDidChangeNotifier<&TPlayerEngine::ApplyPlaybackEngineVersion>(this);
  data.mFollowAutomations.AddDidChangeNotifier<&TPlayerEngine::RequestRechase>(this);
  mpSettingsDevices->mSyncOutDeviceName.AddDidChangeNotifier<&TPlayerEngine::ResolveSyncOutputDevice>(this);
  mpSettingsDevices->MidiDeviceListObservable().AddDidChangeNotifier<&TPlayerEngine::ResolveSyncOutputDevice>(
      this);
}

// ---------------------------------------------------------------------------------------------
// Timing

int TPlayerEngine::LinesPerBeat() const {
  // Under speed timing the song's own value is ignored and one is derived from the ticks per line.
  if (mPlaybackEngineVersion > 2) {
    return mLinesPerBeat;
  }
  return SpeedTimingLinesPerBeat(mTicksPerLine, mAdjustVstTempoWithTPL);
}

float TPlayerEngine::RealBpm(float bpm, int ticksPerLine) const {
  if (mPlaybackEngineVersion >= kFirstLinesPerBeatEngineVersion) {
    return bpm;
  }
  // Leaves before the division by the tempo below.
  if (bpm == 0.0f) {
    return 0.0f;
  }
  const bool adjusted = mAdjustVstTempoWithTPL && ticksPerLine >= 1 && ticksPerLine <= 3;
  // Without the adjustment, counts below 1 act as 1, which keeps the divisor above 0 for a
  // positive tempo.
  const double ticks = adjusted ? 6.0 : std::max(ticksPerLine, 1);
  // The form of the speed-timing tick length, so that the result rounds as a host sees it.
  const double rate = mSampleRate > 0 ? mSampleRate : 44100.0;
  // At 120 bpm, 6 ticks give 120 and 12 ticks give 60. 3 ticks give 240, or 120 with the
  // adjustment.
  return static_cast<float>(rate * 60.0 / (125.0 / (static_cast<double>(bpm) * 50.0) * rate * 4.0 * ticks));
}

// Call only when HasPlayerSong is true. Defined here because the conversion to the base class
// needs the full TPlayerSong type.
TPlayerChainSongContext& TPlayerEngine::PlayerSongContext() const { return *mpPlayerSong; }

// Stamps are 0 as long as the scheduler does not exist.
int64_t TPlayerEngine::CurrentStamp() const { return mTimedCommands ? mTimedCommands->Now() : 0; }
