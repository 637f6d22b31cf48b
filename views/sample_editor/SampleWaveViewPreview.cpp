/*
 * Carries sample preview requests from the GUI thread to the audio thread and ends each played
 * note again. PostPreviewTrigger captures the view's values and posts a trigger command; when that
 * runs, it cuts the note still playing, starts the new one and submits a stop command timed to the
 * played length. Triggers and stops share one TSampleWaveViewPreviewState, which holds the note's
 * track, column and playing flag and the token of the newest stop. Arming a stop replaces that
 * token and cancels the older one, so a leftover stop can't end a later preview.
 */
#include "views/sample_editor/SampleWaveViewPreview.h"

#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "model/hooks/EditorEngine.h"
#include "model/instrument/Sample.h"
#include "model/prefs/PlayerPrefs.h"
#include "model/song/KorvaneSong.h"

#include <algorithm>
#include <cmath>
#include <utility>

// ---- the shared state --------------------------------------------------------------------------------

TSampleWaveViewPreviewState::~TSampleWaveViewPreviewState() {
  // mNewestStop is a raw pointer that owns one reference, so whatever is still registered has to
  // be released here.
  if (TStopToken* token = mNewestStop.exchange(nullptr, std::memory_order_acq_rel)) {
    token->Release();
  }
}

// The reference is added before the exchange, because from then on another thread can swap the
// token out and release it. A token may be armed only once: arming it again would get the same
// token back as the older one and cancel it.
void TSampleWaveViewPreviewState::MakeNewestStop(TStopToken* token) {
  token->AddReference();
  if (TStopToken* older = mNewestStop.exchange(token, std::memory_order_acq_rel)) {
    // The registry's own reference keeps the older token alive until here.
    older->Cancel();
    older->Release();
  }
}

// Releases the registry's reference only if this token is still the newest. If a newer stop has
// taken its place, the exchange fails and nothing is released, since MakeNewestStop has already
// dropped that reference. Repeated calls are therefore harmless.
void TSampleWaveViewPreviewState::ForgetStop(TStopToken* token) {
  TStopToken* expected = token;
  if (mNewestStop.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel)) {
    token->Release();
  }
}

// ---- the stop command ------------------------------------------------------------------------------

TSampleWaveViewStopSampleCommand::TSampleWaveViewStopSampleCommand(TPtr<TSampleWaveViewPreviewState> state, int mode)
    : TSampleWaveViewStopSampleCommand(std::move(state), mode, true) {}

TSampleWaveViewStopSampleCommand::TSampleWaveViewStopSampleCommand(TPtr<TSampleWaveViewPreviewState> state, int mode,
                                                                   bool arm)
    : mState(std::move(state)), mToken(new TSampleWaveViewPreviewState::TStopToken()), mMode(mode) {
  if (arm) {
    Arm();
  }
}

// Covers stops that are destroyed without running. After Execute, or when never armed, the token
// isn't registered and this does nothing.
TSampleWaveViewStopSampleCommand::~TSampleWaveViewStopSampleCommand() { mState->ForgetStop(mToken.Get()); }

void TSampleWaveViewStopSampleCommand::Arm() { mState->MakeNewestStop(mToken.Get()); }

void TSampleWaveViewStopSampleCommand::Execute() {
  // A superseded stop must leave mPlaying alone too, as the flag may by now describe a newer
  // preview.
  if (IsCancelled()) {
    return;
  }
  TEnginePreviewNotes* engine = mState->mNotes.Open();
  const int track = mState->mTrack.load(std::memory_order_acquire);
  const int column = mState->mColumn.load(std::memory_order_acquire);
  // The track count may have shrunk since the trigger stored its index, so the index is checked
  // before the engine is asked about the note.
  if (engine && mState->mPlaying.load(std::memory_order_acquire) && track < engine->PlayingTrackCount() &&
      engine->IsNotePlaying(track, column)) {
    if (mMode == kCut) {
      engine->CutNotes(track, column);
    } else {
      engine->KillNotes(track, column);
    }
  }
  mState->mPlaying.store(false, std::memory_order_release);
  mState->ForgetStop(mToken.Get());
}

// ---- the trigger command ------------------------------------------------------------------------------

TSampleWaveViewTriggerSampleCommand::TSnapshot TSampleWaveViewTriggerSampleCommand::TakeSnapshot(
    const TSample* sample) {
  // Without a sample the defaults stay: no selection (-1 for both ends), an empty display range
  // and channel 2, which plays centred.
  TSnapshot snapshot;
  if (sample) {
    snapshot.mSelectionStart = sample->mSelectionRangeStart.Value();
    snapshot.mSelectionEnd = sample->mSelectionRangeEnd.Value();
    snapshot.mDisplayStart = sample->mDisplayStart.Value();
    snapshot.mDisplayLength = sample->mDisplayLength.Value();
    snapshot.mSelectedChannel = sample->mSelectedChannel.Value();
  }
  const TPlayerPrefs* prefs = TPlayerPrefs::Instance();
  snapshot.mOnMaster = !prefs || prefs->mSampleEditorPrehearSampleFilesOnMaster.Value();
  return snapshot;
}

// The stop is made unarmed, so that creating a trigger doesn't yet cancel the stop of the preview
// that is still sounding. Execute arms it.
TSampleWaveViewTriggerSampleCommand::TSampleWaveViewTriggerSampleCommand(TPtr<TSampleWaveViewPreviewState> state,
                                                                         int instrumentIndex, int sampleIndex,
                                                                         bool range, const TSnapshot& snapshot)
    : mState(state),
      mStop(new TSampleWaveViewStopSampleCommand(state, TSampleWaveViewStopSampleCommand::kKill, false)),
      mInstrumentIndex(instrumentIndex),
      mSampleIndex(sampleIndex),
      mRange(range),
      mSnapshot(snapshot) {}

namespace {

// How many engine samples the frames last when the sample plays note 48 at its own pitch.
int64_t SampleWaveViewPreviewDuration(const TEnginePreviewNotes& engine,
                                      const TEnginePreviewNotes::TPlayingSampleInfo& info, int64_t frames) {
  // Speeds are scaled by 2^32 and truncated, giving a step with 32 fractional bits. With a
  // transpose of 12, no finetune and equal sample and engine rates the step is 2.0, so 44100
  // frames last 22050 engine samples.
  constexpr double kUnit = 4294967296.0;
  double speed;
  if (info.mBeatSynced) {
    const double perLine = engine.PlayingSamplesPerLine();
    // A beat-synced sample is stretched over its lines, whatever its pitch: 88200 frames over 16
    // lines of 5512.5 engine samples give a step of 1.0. With no line length the speed is 0 and
    // the frame count is returned unchanged.
    speed = perLine > 0.0 ? double(info.mFrames) / (std::max(1, info.mBeatSyncLines) * perLine) * kUnit : 0.0;
  } else {
    const double semitones = info.mFinetune / 128.0 + info.mTranspose;
    const double rate = engine.SampleRate();
    speed = std::trunc(std::pow(2.0, semitones / 12.0) * kUnit) * (info.mSampleRate / 44100.0 * 44100.0 / (rate > 0 ? rate : 44100.0));
  }
  const double step = std::trunc(speed) / kUnit;
  return step > 0.0 ? int64_t(double(frames) / step) : frames;
}

}  // namespace

void TSampleWaveViewTriggerSampleCommand::Execute() {
  TEnginePreviewNotes* engine = mState->mNotes.Open();
  if (!engine) {
    return;
  }
  // The previous note is cut at the position stored by its own trigger, so this has to come before
  // the new track and column are stored.
  if (mState->mPlaying.load(std::memory_order_acquire)) {
    engine->CutNotes(mState->mTrack.load(std::memory_order_acquire), mState->mColumn.load(std::memory_order_acquire));
  }
  TEnginePreviewNotes::TPlayingSampleInfo info;
  if (!engine->PlayingSampleInfo(mInstrumentIndex, mSampleIndex, info) || info.mFrames <= 0) {
    return;
  }
  // The limit keeps start, which is clamped to frames below, within the int that
  // TriggerSamplePreview is given.
  const int64_t frames = std::min<int64_t>(info.mFrames, INT32_MAX);
  int64_t start = 0;
  int64_t end = frames;
  float panning = 0.5f;
  if (!mRange) {
    if (info.mLooped) {
      // Here end only serves to time the stop and may lie past the sample's last frame: at an
      // engine rate of 48000, a loop of 1000 frames gets an end of 96000.
      end = std::max<int64_t>(frames, std::llround(engine->SampleRate() / 1000.0 * kSampleWaveViewLoopedPreviewMilliseconds));
    }
  } else {
    const TSnapshot& view = mSnapshot;
    if (view.mSelectionStart != -1 && view.mSelectionEnd != -1) {
      start = view.mSelectionStart;
      // An empty selection is a cursor, from which the visible rest is played: a selection of 500
      // to 500 in a display of 0 to 2000 plays 500 to 2000.
      end = view.mSelectionEnd == view.mSelectionStart ? int64_t(view.mDisplayStart) + view.mDisplayLength
                                                       : view.mSelectionEnd;
    } else {
      start = view.mDisplayStart;
      end = int64_t(view.mDisplayStart) + view.mDisplayLength;
    }
    // The snapshot may be older than the sample's present length. Clamping start first and then
    // end against it keeps the range inside the sample and its length from going negative.
    start = std::clamp<int64_t>(start, 0, frames);
    end = std::clamp<int64_t>(end, start, frames);
    panning = view.mSelectedChannel == 0 ? 0.0f : view.mSelectedChannel == 1 ? 1.0f : 0.5f;
  }
  const int sequencerTracks = engine->PlayingSequencerTrackCount();
  // The inner max keeps the upper bound at 0 or above, as std::clamp needs bounds in order even
  // when there are no tracks.
  const int selected = std::clamp(engine->PlayingSelectedTrackIndex(), 0, std::max(engine->PlayingTrackCount() - 1, 0));
  // The index just past the sequencer tracks is the master. It is also used when the selected
  // track isn't a sequencer track.
  int track = sequencerTracks;
  int column = kSampleWaveViewMasterPreviewColumn;
  if (!mSnapshot.mOnMaster && selected < sequencerTracks) {
    track = selected;
    column = engine->PatternEditCursorColumn(selected);
  }
  // Position first, flag last: whoever then reads mPlaying as true also finds this note's track
  // and column.
  mState->mTrack.store(track, std::memory_order_release);
  mState->mColumn.store(column, std::memory_order_release);
  engine->TriggerSamplePreview(mInstrumentIndex, mSampleIndex, track, column, kSampleWaveViewPreviewNote, 1.0f, panning,
                               int(start), mRange, mRange);
  mState->mPlaying.store(true, std::memory_order_release);
  // Taking the stop out of mStop means it is armed and submitted at most once. Arming it cancels
  // the stop still pending from an earlier preview.
  if (const TPtr<TSampleWaveViewStopSampleCommand> stop = std::exchange(mStop, nullptr)) {
    stop->Arm();
    engine->SubmitCommandAtOffset(stop.Get(), SampleWaveViewPreviewDuration(*engine, info, end - start));
  }
}

// ---- posting, on the wave view ------------------------------------------------------------------------

void TSampleWaveView::PostPreviewTrigger(bool range) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TKorvaneSong* song = mSong.Get();
  TThreadCommunicator* communicator = TThreadCommunicator::Instance();
  if (!song || !mSample || !communicator) {
    return;
  }
  const TPtr<TCommand> command(new TSampleWaveViewTriggerSampleCommand(
      mPreview, song->mSelectedInstrumentIndex.Value(), song->SelectedSampleIndex(), range,
      TSampleWaveViewTriggerSampleCommand::TakeSnapshot(mSample.Get())));
  communicator->PostCommand(kThreadRoleAudio, command.Get());
}

// The two-argument constructor arms the stop here on the GUI thread, so an older pending stop is
// cancelled at once and not only when this command runs.
void TSampleWaveView::PostPreviewStop(int mode) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
    const TPtr<TCommand> command(new TSampleWaveViewStopSampleCommand(mPreview, mode));
    communicator->PostCommand(kThreadRoleAudio, command.Get());
  }
}

void TSampleWaveView::PreviewSelection() { PostPreviewTrigger(true); }
