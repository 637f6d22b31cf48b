/*
 * Runs the phrase preview commands on the audio thread. Each command looks up the engine and its
 * song afresh when it executes, since either may have gone since it was posted. The toggle and the
 * start command may first put themselves off to a quantisation point and then run a second time;
 * the stop command acts at once. They share the song's preview track, so a preview begun by one
 * can be ended by another.
 */
#include "player/engine/InstrumentPhraseEditorPreviewCommands.h"

#include "base/threads/ThreadManager.h"
#include "player/engine/PlayerEngine.h"
#include "player/song/PlayerSong.h"

#include <algorithm>
#include <utility>

namespace {

// Null stands for no engine, no playing song or a song without tracks. A non-null result therefore
// also proves that the engine is not null, which the callers rely on when they dereference it.
TPlayerSong* PreviewSong(TPlayerEngine* engine) {
  return engine && engine->HasPlayerSong() && engine->PlayerSong().TrackCount() > 0 ? &engine->PlayerSong()
                                                                                    : nullptr;
}

}  // namespace

TInstrumentPhraseEditorPlayStopPreviewCommand::TInstrumentPhraseEditorPlayStopPreviewCommand(int instrument,
                                                                                             int phrase, int note,
                                                                                             int startLine,
                                                                                             int quantisation)
    : mInstrument(instrument), mPhrase(phrase), mNote(note), mStartLine(startLine), mQuantisation(quantisation) {}

// Runs at once for no quantisation, for a stopped transport, or when the point is exactly now
// (offset 0).
bool TInstrumentPhraseEditorPlayStopPreviewCommand::DeferToQuantisationPoint(TPlayerEngine& engine) {
  if (mQuantisation == 0 || !engine.IsPlaying()) {
    return false;
  }
  const int offset = engine.SamplesUntilQuantizationPoint(mQuantisation);
  if (offset <= 0) {
    return false;
  }
  // Cleared before the hand-back so that the second run does not wait again. With quantisation 3
  // and 1200 samples left to the bar, the first run submits for 1200 and the second finds 0 and
  // plays.
  mQuantisation = 0;
  engine.SubmitCommand(this, offset);
  return true;
}

void TInstrumentPhraseEditorPlayStopPreviewCommand::Trigger(TPlayerSong& song, int track) const {
  const int instruments = song.InstrumentCount();
  if (instruments <= 0) {
    return;
  }
  // The instrument may have been removed since the command was posted: index 9 in a song of 4
  // instruments plays instrument 3. The phrase index is passed on as it is.
  const int instrument = std::clamp(static_cast<int>(mInstrument), 0, instruments - 1);
  song.StartPhrasePreview(instrument, track, mNote, mPhrase, mStartLine <= 0 ? -1 : mStartLine);
}

void TInstrumentPhraseEditorPlayStopPreviewCommand::Execute() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleAudio);
  TPlayerEngine* engine = TPlayerEngine::Instance();
  TPlayerSong* song = PreviewSong(engine);
  if (!song || DeferToQuantisationPoint(*engine)) {
    return;
  }
  const int track = song->PhrasePreviewTrackIndex();
  // Whether to play or stop is decided only after any wait, from the state at the quantisation
  // point rather than at the time of posting.
  if (song->IsPhrasePreviewPlaying(track)) {
    song->StopPhrasePreview(track);
  } else {
    Trigger(*song, track);
  }
}

TInstrumentPhraseEditorStartPreviewCommand::TInstrumentPhraseEditorStartPreviewCommand(
    TPtr<TInstrumentPhrasePreviewStartCounter> counter, int instrument, int phrase, int note, int startLine,
    int quantisation)
    : TInstrumentPhraseEditorPlayStopPreviewCommand(instrument, phrase, note, startLine, quantisation),
      mCounter(std::move(counter)) {
  // Counting here, not in Execute, makes the pending start visible while the command still waits
  // in a queue.
  if (mCounter) {
    mCounter->Increment();
  }
}

TInstrumentPhraseEditorStartPreviewCommand::~TInstrumentPhraseEditorStartPreviewCommand() {
  // A command discarded before it ran still gives its count back, exactly once.
  MarkExecuted();
}

// Both Execute and the destructor come here; the flag keeps the count taken in the constructor
// from being given back twice.
void TInstrumentPhraseEditorStartPreviewCommand::MarkExecuted() {
  if (!mExecuted) {
    mExecuted = true;
    if (mCounter) {
      mCounter->Decrement();
    }
  }
}

void TInstrumentPhraseEditorStartPreviewCommand::Execute() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleAudio);
  TPlayerEngine* engine = TPlayerEngine::Instance();
  TPlayerSong* song = PreviewSong(engine);
  // Returns without MarkExecuted, so the start stays counted as pending until the deferred run.
  if (song && DeferToQuantisationPoint(*engine)) {
    return;
  }
  if (song) {
    const int track = song->PhrasePreviewTrackIndex();
    // Unlike the toggle, a sounding preview is stopped and then started again.
    if (song->IsPhrasePreviewPlaying(track)) {
      song->StopPhrasePreview(track);
    }
    Trigger(*song, track);
  }
  // Also reached without a song, so that a start that could not play does not remain pending.
  MarkExecuted();
}

void TInstrumentPhraseEditorStopPreviewCommand::Execute() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleAudio);
  if (TPlayerSong* song = PreviewSong(TPlayerEngine::Instance())) {
    const int track = song->PhrasePreviewTrackIndex();
    if (song->IsPhrasePreviewPlaying(track)) {
      song->StopPhrasePreview(track);
    }
  }
}
