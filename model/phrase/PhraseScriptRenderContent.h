#pragma once

// TPhraseScriptRenderContent: one render job of the phrase script preview: the script text and
// input values going in, the events the outside pattern library emits coming out (or an error
// text), with what the later conversion into lines needs. TRenderCommand compiles and runs the
// script through the library in slices of one second of song time on the audio thread, each
// run bounded by a time budget, and posts itself again until the render is complete; then it
// hands the content to the completion function and drops the pattern.
//
//   const TPtr<TPhraseScriptRenderContent> content(new TPhraseScriptRenderContent(
//       text, device.InputParameterValues(), tempo, linesPerBeat, 4096));
//   communicator->PostCommand(kThreadRoleAudio, new TPhraseScriptRenderContent::TRenderCommand(
//       timeBase, content, budgetMs, 100.0f, [](const TPtr<TPhraseScriptRenderContent>& done) {...}));
//
// Threads: the content is made on the GUI thread (it reserves its maximum number of events
// and its error buffer there), then only the command touches it on the audio thread until the
// completion function hands it back. A run allocates nothing: the event list never grows past
// what was reserved, and reposting reuses the command.

#include "base/core/Ptr.h"
#include "base/core/ReferenceCountable.h"
#include "base/threads/Command.h"
#include "model/phrase/MotivixTypes.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class TPhraseScriptRenderContent : public TReferenceCountable {
public:
  static constexpr int kErrorBufferSize = 1024;

  class TRenderCommand;

  TPhraseScriptRenderContent(std::string scriptText, std::vector<std::pair<std::string, float>> inputValues,
                             float tempo, int linesPerBeat, int maxEvents);
  ~TPhraseScriptRenderContent() override;

  // The events are dropped and the text copied (cut to the buffer; a text that fills all of it
  // ends in "..."); a text that belongs to the library goes back to it.
  void SetError(const char* text, bool ownedByLibrary);
  bool HasError() const { return mErrorText[0] != '\0'; }
  const char* ErrorText() const { return mErrorText; }

  // The script compiled into a pattern with the input values set and a C-4 trigger; null with
  // the error set when that fails.
  void* CompilePattern(const TMotivixTimeBase& timeBase);
  // The library's event callback: appends the event (its first 12 notes) while there is room.
  static void CollectEvent(void* content, const TMotivixEmittedEvent* event);

  const std::vector<TMotivixRenderedEvent>& RenderedEvents() const { return mRenderedEvents; }
  std::size_t RenderedEventCapacity() const { return mRenderedEvents.capacity(); }
  int MaxEvents() const { return mMaxEvents; }
  bool IsFull() const { return static_cast<int>(mRenderedEvents.size()) >= mMaxEvents; }
  double SamplesPerStep() const { return mSamplesPerStep; }
  int64_t StepCount() const { return mStepCount; }
  float Tempo() const { return mTempo; }
  int LinesPerBeat() const { return mLinesPerBeat; }

private:
  char mErrorText[kErrorBufferSize];
  std::vector<TMotivixRenderedEvent> mRenderedEvents;
  double mSamplesPerStep = 0.0;
  int64_t mStepCount = 1;
  std::string mScriptText;
  std::vector<std::pair<std::string, float>> mInputValues;
  float mTempo;
  int mLinesPerBeat;
  int mMaxEvents;
};

class TPhraseScriptRenderContent::TRenderCommand : public TCommand {
public:
  using TCompletion = std::function<void(const TPtr<TPhraseScriptRenderContent>& content)>;

  TRenderCommand(const TMotivixTimeBase& timeBase, const TPtr<TPhraseScriptRenderContent>& content,
                 float timeBudgetMilliseconds, float timeLimitFactor, TCompletion completion);
  ~TRenderCommand() override;

  // The render time reached sample rate x time limit factor, or the content is full.
  bool IsRenderComplete() const;
  // Audio role: compiles at its first run, then renders slices of one second until the
  // budget is spent, posting itself again while work remains.
  void Execute() override;

  uint64_t RenderTime() const { return mRenderTime; }

private:
  void Repost();
  void Complete();

  float mTimeBudgetMilliseconds;
  float mTimeLimitFactor;
  void* mPattern = nullptr;
  uint64_t mRenderTime = 0;
  TMotivixTimeBase mTimeBase;
  TPtr<TPhraseScriptRenderContent> mContent;
  TCompletion mCompletion;
  bool mCompleted = false;
};
