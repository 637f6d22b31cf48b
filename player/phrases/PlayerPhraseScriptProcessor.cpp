/*
 * Runs one instance of a script's compiled pattern in step with the audio stream and turns the
 * events it emits into position and note callbacks. Construction copies the trigger events and
 * time base and instantiates at position 0; running or silently advancing then moves one shared
 * sample position forward. A script change rebuilds the instance at that position. Library
 * failures end up as runtime error text on the phrase's script device.
 */
#include "player/phrases/PlayerPhraseScriptProcessor.h"

#include "base/threads/ThreadManager.h"
#include "model/phrase/MotivixTypes.h"
#include "player/PlayerSongEngine.h"
#include "player/phrases/PlayerInstrumentPhrase.h"
#include "player/phrases/PlayerInstrumentPhraseScriptDevice.h"
#include "player/phrases/PlayerPhraseSongContext.h"

#include <algorithm>

namespace {

// What a run's batches are dispatched with: the run's start in instance time and the receiver.
struct TScriptRunContext {
  // Subtracted from each batch's time, so that callbacks receive offsets from the start of the
  // run.
  int64_t mRunStart;
  void* mReceiver;
  TPlayerPhraseScriptProcessor::TPositionCallback mOnPosition;
  TPlayerPhraseScriptProcessor::TNoteCallback mOnNote;
};

// The library takes unsigned times; a negative position becomes 0 instead of wrapping to a huge
// value.
uint64_t InstanceTime(int64_t position) { return static_cast<uint64_t>(std::max<int64_t>(position, 0)); }

}  // namespace

TPlayerPhraseScriptProcessor::TPlayerPhraseScriptProcessor(TPlayerPhraseSongContext* song,
                                                           TPlayerInstrumentPhrase* phrase, const TTriggerEvent* events,
                                                           int count)
    : mpPhrase(phrase) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleAudio);
  if (song) {
    const TPlayerSongEngine& engine = song->SongEngine();
    mSampleRate = engine.PlayerSampleRate();
    mBeatsPerMinute = engine.CurrentTempo();
    mBeatsPerBar =
        TPlayerPhraseSongContext::ScriptBeatsPerBar(engine.SignatureNumerator(), engine.SignatureDenominator());
  }
  // Events beyond kMaxTriggerEvents are dropped and a negative count means none, which keeps the
  // copy inside the fixed array.
  mTriggerEventCount = std::clamp(count, 0, kMaxTriggerEvents);
  for (int index = 0; index < mTriggerEventCount; ++index) {
    mTriggerEvents[index] = events[index];
  }
  Instantiate(0);
}

TPlayerPhraseScriptProcessor::~TPlayerPhraseScriptProcessor() { DropInstance(); }

TMotivixTimeBase TPlayerPhraseScriptProcessor::TimeBase() const {
  return TMotivixTimeBase{mBeatsPerMinute, mBeatsPerBar, mSampleRate};
}

// Reports the text first and then gives the string back to the library, so the result's error must
// not be read after this call.
void TPlayerPhraseScriptProcessor::ReportFailure(const TMotivixResult& result) {
  mpPhrase->ScriptDevice().ReportRuntimeError(result.mPayload.mError);
  const TMotivixFunctions* library = MotivixFunctions();
  if (library && library->mDropErrorString && result.mPayload.mError) {
    library->mDropErrorString(result.mPayload.mError);
  }
}

void TPlayerPhraseScriptProcessor::DropInstance() {
  void* instance = mpInstance;
  mpInstance = nullptr;
  const TMotivixFunctions* library = MotivixFunctions();
  if (instance && library && library->mDropPattern) {
    library->mDropPattern(instance);
  }
}

// Replaces the instance: create, set the trigger events, then catch up to the position. If there
// is no pattern or a step fails, no instance remains and runs stay silent. A script change at
// position 44100 advances the new instance by 44100 samples with no callback, so it joins in time
// without replaying old notes.
void TPlayerPhraseScriptProcessor::Instantiate(int64_t position) {
  mPosition = position;
  DropInstance();
  void* pattern = mpPhrase->ScriptDevice().Pattern();
  const TMotivixFunctions* library = MotivixFunctions();
  if (!pattern || !library || !library->mNewPatternInstance) {
    return;
  }
  const TMotivixResult made = library->mNewPatternInstance(pattern, TimeBase());
  if (!made.mSucceeded) {
    ReportFailure(made);
    return;
  }
  // Stored before the trigger events are set, because SetTriggerEvents works on the member.
  mpInstance = made.mPayload.mPointer;
  if (!SetTriggerEvents()) {
    DropInstance();
    return;
  }
  if (position == 0) {
    return;
  }
  const TMotivixResult advanced = library->mAdvancePatternUntilTime(mpInstance, InstanceTime(position));
  if (!advanced.mSucceeded) {
    ReportFailure(advanced);
    DropInstance();
  }
}

bool TPlayerPhraseScriptProcessor::SetTriggerEvents() {
  TMotivixNoteEvent events[kMaxTriggerEvents] = {};
  for (int index = 0; index < mTriggerEventCount; ++index) {
    const TTriggerEvent& trigger = mTriggerEvents[index];
    TMotivixNoteEvent& event = events[index];
    event.mNote = trigger.mNote;
    event.mInstrument = -1;
    event.mVolume = std::clamp(trigger.mVolume, 0.0f, 1.0f);
    event.mPanning = std::clamp(trigger.mPanning, -1.0f, 1.0f);
    event.mDelay = 0.0f;
  }
  const TMotivixResult result = MotivixFunctions()->mSetPatternTriggerEvent(
      mpInstance, events, static_cast<uint64_t>(mTriggerEventCount));
  if (!result.mSucceeded) {
    ReportFailure(result);
    return false;
  }
  return true;
}

void TPlayerPhraseScriptProcessor::Run(int samples, void* receiver, TPositionCallback onPosition,
                                       TNoteCallback onNote) {
  const int64_t start = mPosition;
  // Moves even without an instance, so that one made later starts at the right time.
  mPosition += std::max(samples, 0);
  const TMotivixFunctions* library = MotivixFunctions();
  if (!mpInstance || !library) {
    return;
  }
  // Lives on the stack, so the pointer handed to the library is valid only during this run.
  TScriptRunContext context{start, receiver, onPosition, onNote};
  const TMotivixResult ran =
      library->mRunPatternUntilTime(mpInstance, InstanceTime(mPosition), &context, &DispatchEventBatch);
  // The instance is kept after a failed run, so the next call tries it again; a failed silent
  // advance drops it.
  if (!ran.mSucceeded) {
    ReportFailure(ran);
  }
}

void TPlayerPhraseScriptProcessor::AdvanceSilently(int samples) {
  mPosition += std::max(samples, 0);
  const TMotivixFunctions* library = MotivixFunctions();
  if (!mpInstance || !library) {
    return;
  }
  const TMotivixResult advanced = library->mAdvancePatternUntilTime(mpInstance, InstanceTime(mPosition));
  if (!advanced.mSucceeded) {
    // An instance that failed to advance stays silent until the next instantiation.
    ReportFailure(advanced);
    DropInstance();
  }
}

void TPlayerPhraseScriptProcessor::SetTimeBase(int sampleRate, float beatsPerMinute, int beatsPerBar) {
  mSampleRate = sampleRate;
  mBeatsPerMinute = beatsPerMinute;
  mBeatsPerBar = beatsPerBar;
  // The values are stored first and kept even without an instance, so the next instantiation uses
  // them.
  ApplyTimeBase();
}

void TPlayerPhraseScriptProcessor::ApplyTimeBase() {
  const TMotivixFunctions* library = MotivixFunctions();
  if (!mpInstance || !library) {
    return;
  }
  const TMotivixResult result = library->mSetPatternTimeBase(mpInstance, TimeBase());
  if (!result.mSucceeded) {
    ReportFailure(result);
  }
}

void TPlayerPhraseScriptProcessor::OnScriptDeviceChanged() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleAudio);
  // Comes before the listener and the notification, so both find the replaced instance already in
  // place.
  Instantiate(mPosition);
  if (mReplacedListener) {
    mReplacedListener(mpReplacedReceiver);
  }
  mChanged.Notify(TObservable::kDidChange);
}

void TPlayerPhraseScriptProcessor::DispatchEventBatch(void* context, const TMotivixEmittedEvent* batch) {
  const auto& run = *static_cast<const TScriptRunContext*>(context);
  // For a run starting at 1000, a batch at time 1100 is reported at offset 100.
  const int64_t time = static_cast<int64_t>(batch->mTime) - run.mRunStart;
  if (run.mOnPosition) {
    run.mOnPosition(run.mReceiver, time, batch->mLength);
  }
  if (!run.mOnNote) {
    return;
  }
  for (uint64_t index = 0; index < batch->mNoteCount; ++index) {
    const TMotivixNoteEvent& note = batch->mNotes[index];
    if (note.mNote == kNoNote) {
      continue;
    }
    TNoteEvent event;
    event.mTime = time;
    event.mStepLength = batch->mLength;
    // The column is the place in the batch, with empty entries counted: a note, an empty entry and
    // a note give columns 0 and 2.
    event.mColumn = static_cast<int32_t>(index);
    event.mNote = note.mNote;
    event.mInstrument = note.mInstrument;
    event.mVolume = note.mVolume;
    event.mPanning = note.mPanning;
    event.mDelay = note.mDelay;
    run.mOnNote(run.mReceiver, event);
  }
}
