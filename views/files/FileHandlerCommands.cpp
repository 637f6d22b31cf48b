/*
 * Plays the prehear and preview notes and reports a failed file thread, each as a command run in
 * its own role. A trigger command's Execute opens the engine, puts itself off to the next beat or
 * bar when asked, chooses a track and column and hands them to the derived Trigger. The counters
 * record is the shared state: a prehear note leaves its place there, and an instrument preview
 * leaves a plain pointer to its queued stop, so that the next preview can cancel it. That pointer
 * is good only while the stop lives, so the stop takes it back when it runs and when it dies.
 */
#include "views/files/FileHandlerCommands.h"

#include "app/application/Application.h"
#include "base/desktop/StatusMessages.h"
#include "base/text/Placeholders.h"
#include "model/hooks/EditorEngine.h"
#include "model/prefs/PlayerPrefs.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr char16_t kFileThreadSeriousErrorText[] =
    u"Ouch. A serious error or crash occurred in the file thread.\nPlease save the current document under a !new! "
    u"name, then restart $MProductString to prevent losing important data!\n\nThis either happened because of a bug "
    u"in $MProductString, or because of a bug in one of its loaded components. Please contact "
    u"$MBugReportEMailAddress and report this problem so that it can be fixed.\n\nNote: It's very important that "
    u"we know what exactly has happened (what you were doing before this message popped up), or the problem can "
    u"not be replicated/analyzed. Please include a description of what you were doing and which components were "
    u"being used...";

// Re-submits the command at the next beat or bar while the engine plays; true when it did.
bool FileHandlerDeferToQuantisedStart(TEnginePreviewNotes& engine, TCommand& command, int32_t& quantisation) {
  if (quantisation == 0 || !engine.IsPlaying()) {
    return false;
  }
  // An offset of 0 or less leaves nothing to wait for, and the caller plays the note in this same
  // run.
  const int64_t offset = engine.QuantisedStartOffset(quantisation);
  if (offset <= 0) {
    return false;
  }
  // The reference is to the command's own member. Clearing it before the command goes back to the
  // engine makes the second run play the note; otherwise that run could put itself off once more.
  quantisation = 0;
  engine.SubmitCommandAtOffset(&command, offset);
  return true;
}

}  // namespace

void TFileHandlerShowSeriousErrorCommand::Execute() {
  const TApplication* application = GetApplication();
  // Without a running application the error is dropped.
  if (application && application->IsRunning()) {
    ShowStatusMessage(ExpandProductPlaceholders(TString(kFileThreadSeriousErrorText)), 2);
  }
}

TFileHandlerNotePlace ChooseFileHandlerNotePlace(const TDoor<TEnginePreviewNotes>& notes) {
  TFileHandlerNotePlace place;
  TEnginePreviewNotes* engine = notes.Open();
  if (!engine) {
    return place;
  }
  const TPlayerPrefs* prefs = TPlayerPrefs::Instance();
  const bool onMaster = prefs && prefs->mPrehearSampleFilesOnMaster.Value();
  const int sequencerTracks = engine->PlayingSequencerTrackCount();
  // std::clamp needs a lower bound that is not above the upper one, so with 0 tracks the range
  // becomes 0 to 0 and not 0 to -1.
  const int selected = std::clamp(engine->PlayingSelectedTrackIndex(), 0, std::max(engine->PlayingTrackCount() - 1, 0));
  // With 8 sequencer tracks, a selected index of 3 gives track 3 and its live-input column, while
  // 8 (the master) or 9 (a send) gives track 8 and column 11.
  if (!onMaster && selected < sequencerTracks) {
    place.mTrack = selected;
    place.mColumn = engine->LiveInputNoteColumn(selected);
  } else {
    place.mTrack = sequencerTracks;
    place.mColumn = kFileHandlerMasterPrehearColumn;
  }
  return place;
}

TFileHandlerTriggerNoteCommand::TFileHandlerTriggerNoteCommand(TPtr<TSampleLoadCounters> counters,
                                                               TDoor<TEnginePreviewNotes> notes,
                                                               int instrumentIndex, int quantisation)
    : mCounters(std::move(counters)),
      mNotes(notes),
      mInstrumentIndex(instrumentIndex),
      mQuantisation(quantisation) {}

void TFileHandlerTriggerNoteCommand::Execute() {
  TEnginePreviewNotes* engine = mNotes.Open();
  if (!engine || FileHandlerDeferToQuantisedStart(*engine, *this, mQuantisation)) {
    return;
  }
  Trigger(*engine, ChooseFileHandlerNotePlace(mNotes));
}

TFileHandlerTriggerPrehearSampleCommand::TFileHandlerTriggerPrehearSampleCommand(
    TPtr<TSampleLoadCounters> counters, TDoor<TEnginePreviewNotes> notes, int instrumentIndex,
    int sampleIndex, int quantisation)
    : TFileHandlerTriggerNoteCommand(std::move(counters), notes, instrumentIndex, quantisation),
      mSampleIndex(sampleIndex) {}

void TFileHandlerTriggerPrehearSampleCommand::Trigger(TEnginePreviewNotes& engine,
                                                      const TFileHandlerNotePlace& place) {
  // The place is stored before the note starts, so that the record already names it once the note
  // sounds.
  mCounters->mPrehearTrack.store(place.mTrack, std::memory_order_release);
  mCounters->mPrehearColumn.store(place.mColumn, std::memory_order_release);
  engine.TriggerSampleNote(mInstrumentIndex, mSampleIndex, place.mTrack, place.mColumn,
                           kFileHandlerPrehearNote, 1.0f, 0.5f);
}

TFileHandlerTriggerInstrumentPreviewCommand::TFileHandlerTriggerInstrumentPreviewCommand(
    TPtr<TSampleLoadCounters> counters, TDoor<TEnginePreviewNotes> notes, int instrumentIndex,
    bool stopAutomatically, int quantisation)
    : TFileHandlerTriggerNoteCommand(std::move(counters), notes, instrumentIndex, quantisation),
      mStopAutomatically(stopAutomatically) {}

void TFileHandlerTriggerInstrumentPreviewCommand::Trigger(TEnginePreviewNotes& engine,
                                                          const TFileHandlerNotePlace& place) {
  const TPlayerPrefs* prefs = TPlayerPrefs::Instance();
  const float volume = prefs ? prefs->mPrehearSampleVolume.Value() : 1.0f;
  engine.TriggerSampleNote(mInstrumentIndex, -1, place.mTrack, place.mColumn, kFileHandlerPrehearNote, volume,
                           0.5f);
  // The pending stop belongs to an earlier preview. Left alone, it could cut the new note short
  // when both play at the same place; once cancelled, it still runs but stops nothing.
  if (TFileHandlerStopInstrumentPreviewCommand* pending =
          mCounters->mPendingPreviewStop.load(std::memory_order_acquire)) {
    pending->Cancel();
  }
  if (mStopAutomatically) {
    const TPtr<TFileHandlerStopInstrumentPreviewCommand> stop(
        new TFileHandlerStopInstrumentPreviewCommand(mCounters, mNotes, place.mTrack, place.mColumn));
    if (!stop) {
      return;
    }
    // The record holds no share in the command. When this replaces a cancelled stop, that one's
    // ClearPending finds a pointer other than its own and leaves this one in place.
    mCounters->mPendingPreviewStop.store(stop.Get(), std::memory_order_release);
    // At 44100 Hz this is 44.1 * 1500 = 66150 samples.
    const int64_t offset = static_cast<int64_t>(
        std::llround(engine.SampleRate() / 1000.0 * kFileHandlerPreviewStopMilliseconds));
    engine.SubmitCommandAtOffset(stop.Get(), offset);
  }
}

TFileHandlerStopInstrumentPreviewCommand::TFileHandlerStopInstrumentPreviewCommand(
    TPtr<TSampleLoadCounters> counters, TDoor<TEnginePreviewNotes> notes, int trackIndex, int noteColumn)
    : mCounters(std::move(counters)), mNotes(notes), mTrackIndex(trackIndex), mNoteColumn(noteColumn) {}

TFileHandlerStopInstrumentPreviewCommand::~TFileHandlerStopInstrumentPreviewCommand() { ClearPending(); }

void TFileHandlerStopInstrumentPreviewCommand::ClearPending() {
  // A failed exchange writes the value it found into its first argument, so the comparison needs a
  // local variable.
  TFileHandlerStopInstrumentPreviewCommand* self = this;
  mCounters->mPendingPreviewStop.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

void TFileHandlerStopInstrumentPreviewCommand::Execute() {
  TEnginePreviewNotes* engine = mNotes.Open();
  // The number of tracks may have shrunk since the note started, so the index is checked against
  // the present count.
  if (engine && !IsCancelled() && mTrackIndex < engine->PlayingTrackCount()) {
    engine->StopNote(mTrackIndex, mNoteColumn);
  }
  ClearPending();
}
