/*
 * Compiles a phrase script through the pattern library and collects the events it emits, over
 * several runs on the audio thread. The first run only compiles; later runs advance the render
 * time slice by slice while the library calls back into CollectEvent, which fills the content's
 * event list. The command keeps the pattern and the render time between runs, so posting itself
 * again continues where it stopped. A failure that ends the job goes through SetError, and Execute
 * tests for its text.
 */
#include "model/phrase/PhraseScriptRenderContent.h"

#include "base/system/Clock.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "model/phrase/InstrumentPhraseScriptDevice.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr const char* kRenderPatternName = "Phrase Script";
// What a render without the outside library reports.
constexpr const char* kRenderNoLibraryText = "compile error: the pattern library is not loaded.";

}  // namespace

// A negative maximum becomes 0, so the content counts as full from the start and takes no event.
TPhraseScriptRenderContent::TPhraseScriptRenderContent(std::string scriptText,
                                                       std::vector<std::pair<std::string, float>> inputValues,
                                                       float tempo, int linesPerBeat, int maxEvents)
    : mScriptText(std::move(scriptText)),
      mInputValues(std::move(inputValues)),
      mTempo(tempo),
      mLinesPerBeat(linesPerBeat),
      mMaxEvents(std::max(maxEvents, 0)) {
  std::memset(mErrorText, 0, sizeof mErrorText);
  mRenderedEvents.reserve(static_cast<std::size_t>(mMaxEvents));
}

TPhraseScriptRenderContent::~TPhraseScriptRenderContent() = default;

void TPhraseScriptRenderContent::SetError(const char* text, bool ownedByLibrary) {
  mRenderedEvents.clear();
  const char* shown = text ? text : "";
  const std::size_t length = std::strlen(shown);
  // At most 1023 characters are kept. Of a text of 2000, bytes 1020 to 1022 become dots and byte
  // 1023 ends the string; a text of exactly 1023 gets the dots too.
  const std::size_t kept = std::min(length, static_cast<std::size_t>(kErrorBufferSize - 1));
  std::memcpy(mErrorText, shown, kept);
  mErrorText[kept] = '\0';
  if (kept == static_cast<std::size_t>(kErrorBufferSize - 1)) {
    std::memcpy(mErrorText + kErrorBufferSize - 4, "...", 3);
  }
  const TMotivixFunctions* library = MotivixFunctions();
  // The text goes back to the library only here, because the copy above still had to read it.
  if (ownedByLibrary && text && library) {
    library->mDropErrorString(text);
  }
}

void* TPhraseScriptRenderContent::CompilePattern(const TMotivixTimeBase& timeBase) {
  if (mScriptText.empty() || mScriptText == "\n") {
    SetError("compile error: no script content present.", false);
    return nullptr;
  }
  const TMotivixFunctions* library = MotivixFunctions();
  if (!library) {
    SetError(kRenderNoLibraryText, false);
    return nullptr;
  }
  const TMotivixResult created = library->mNewPatternFromString(timeBase, 0, mScriptText.c_str(), kRenderPatternName);
  if (!created.mSucceeded) {
    SetError(created.mPayload.mError, true);
    return nullptr;
  }
  void* pattern = created.mPayload.mPointer;
  // Once the pattern exists, a failure must drop it too, because the caller gets null and has
  // nothing left to drop. The error text belongs to the library in these cases.
  const auto fail = [&](const TMotivixResult& result) {
    SetError(result.mPayload.mError, true);
    library->mDropPattern(pattern);
    return nullptr;
  };
  const TMotivixResult parameters = library->mPatternParameters(pattern);
  if (!parameters.mSucceeded) {
    return fail(parameters);
  }
  const auto* set = static_cast<const TMotivixParameterSet*>(parameters.mPayload.mPointer);
  char limits[TInstrumentPhraseScriptDevice::kErrorBufferSize];
  if (set && !TInstrumentPhraseScriptDevice::CheckParameterSetLimits(*set, limits)) {
    // This text lies in the local buffer, so it must not be handed to the library; the parameter
    // set and the pattern still have to be dropped.
    SetError(limits, false);
    library->mDropParameterSet(set);
    library->mDropPattern(pattern);
    return nullptr;
  }
  library->mDropParameterSet(set);
  for (const auto& [identifier, value] : mInputValues) {
    const TMotivixResult accepted = library->mSetPatternParameterValue(pattern, identifier.c_str(), value);
    // A value the library refuses is left out.
    if (!accepted.mSucceeded) {
      library->mDropErrorString(accepted.mPayload.mError);
    }
  }
  const TMotivixResult steps = library->mPatternStepCount(pattern);
  if (!steps.mSucceeded) {
    return fail(steps);
  }
  mStepCount = steps.mPayload.mInteger;
  const TMotivixResult samplesPerStep = library->mPatternSamplesPerStep(pattern);
  if (!samplesPerStep.mSucceeded) {
    return fail(samplesPerStep);
  }
  mSamplesPerStep = samplesPerStep.mPayload.mNumber;
  // The preview plays the pattern from a C-4 without instrument, volume, panning or delay.
  const TMotivixNoteEvent trigger{48, {0, 0, 0}, -1, 1.0f, 0.0f, 0.0f};
  const TMotivixResult triggered = library->mSetPatternTriggerEvent(pattern, &trigger, 1);
  if (!triggered.mSucceeded) {
    return fail(triggered);
  }
  return pattern;
}

void TPhraseScriptRenderContent::CollectEvent(void* context, const TMotivixEmittedEvent* event) {
  auto* content = static_cast<TPhraseScriptRenderContent*>(context);
  if (!content || !event || content->IsFull()) {
    return;
  }
  TMotivixRenderedEvent rendered{};
  rendered.mTime = event->mTime;
  rendered.mLength = event->mLength;
  // Cutting the count to the size limit bounds the copy below; further notes of the event are left
  // out.
  rendered.mNoteCount = std::min<uint64_t>(event->mNoteCount, kMotivixMaxNotesPerEvent);
  for (uint64_t i = 0; i < rendered.mNoteCount; ++i) {
    rendered.mNotes[i] = event->mNotes[i];
  }
  // Within the capacity reserved on the GUI thread: no allocation here.
  content->mRenderedEvents.push_back(rendered);
}

// ---- the command

TPhraseScriptRenderContent::TRenderCommand::TRenderCommand(const TMotivixTimeBase& timeBase,
                                                           const TPtr<TPhraseScriptRenderContent>& content,
                                                           float timeBudgetMilliseconds, float timeLimitFactor,
                                                           TCompletion completion)
    : mTimeBudgetMilliseconds(timeBudgetMilliseconds),
      mTimeLimitFactor(timeLimitFactor),
      mTimeBase(timeBase),
      mContent(content),
      mCompletion(std::move(completion)) {}

TPhraseScriptRenderContent::TRenderCommand::~TRenderCommand() = default;

bool TPhraseScriptRenderContent::TRenderCommand::IsRenderComplete() const {
  // The render time counts samples: at a rate of 44100 and a factor of 100 the limit is 4410000,
  // reached after 100 slices.
  const double limit = static_cast<double>(mTimeBase.mSampleRate) * mTimeLimitFactor;
  return static_cast<double>(mRenderTime) >= limit || mContent->IsFull();
}

void TPhraseScriptRenderContent::TRenderCommand::Repost() {
  if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
    communicator->PostCommand(kThreadRoleAudio, this);
  }
}

// The flag is set first, so a later run returns at once. The completion function is called while
// the pattern still exists; clearing the pointer afterwards keeps it from being dropped twice.
void TPhraseScriptRenderContent::TRenderCommand::Complete() {
  mCompleted = true;
  if (mCompletion) {
    mCompletion(mContent);
  }
  if (mPattern) {
    if (const TMotivixFunctions* library = MotivixFunctions()) {
      library->mDropPattern(mPattern);
    }
    mPattern = nullptr;
  }
}

void TPhraseScriptRenderContent::TRenderCommand::Execute() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleAudio);
  if (mCompleted) {
    return;
  }
  if (!mPattern) {
    mPattern = mContent->CompilePattern(mTimeBase);
    if (!mContent->HasError()) {
      // Rendering starts at the next run.
      Repost();
      return;
    }
    Complete();
    return;
  }
  const TMotivixFunctions* library = MotivixFunctions();
  if (!library) {
    mContent->SetError(kRenderNoLibraryText, false);
    // The pattern can only be dropped through the library, so without it the pointer is just
    // cleared before completing.
    mPattern = nullptr;
    Complete();
    return;
  }
  const TStopwatch stopwatch;
  for (;;) {
    // The target is an absolute time that grows by one second of samples per slice; the lower
    // bound of 1 keeps it moving when the sample rate is 0.
    mRenderTime += static_cast<uint64_t>(std::max(mTimeBase.mSampleRate, 1));
    const TMotivixResult result =
        library->mRunPatternUntilTime(mPattern, mRenderTime, mContent.Get(), &TPhraseScriptRenderContent::CollectEvent);
    if (!result.mSucceeded) {
      mContent->SetError(result.mPayload.mError, true);
    }
    // Tested before the budget, so a render that finishes in a slow slice completes here instead
    // of being posted again.
    if (mContent->HasError() || IsRenderComplete()) {
      break;
    }
    // The budget is read after a slice, so a run renders at least one and can pass the budget by
    // the time that slice takes.
    if (stopwatch.ElapsedMilliseconds() >= mTimeBudgetMilliseconds) {
      Repost();
      return;
    }
  }
  Complete();
}
