/*
 * Two commands and one counted state carry a curve from the Audio role to the GUI role. The query
 * works on the state's context and values, one step per execution, and Complete then posts the
 * apply command that was made with it. Both commands hold a reference to the state, so the result
 * outlives the query if the query is released first. The cancel flag is checked on both roles.
 */
#include "player/song/QueryPlayerSampleModulationValuesCommand.h"

#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "player/PlayerSongEngine.h"
#include "player/modulation/CalcSampleModulationGraphContextImpl.h"
#include "player/song/PlayerSong.h"

// What allocates: counted, so that it dies on the GUI role whichever command lets it go last.
class TQueryPlayerSampleModulationValuesCommand::TState : public TReferenceCountable {
public:
  TState(int points, TCompletion completion)
      : mpContext(new TCalcSampleModulationGraphContextImpl()), mCompletion(std::move(completion)) {
    // Sized here, so the Audio role gets storage that already exists. Zero or negative points give
    // an empty curve.
    mResult.mValues.assign(static_cast<std::size_t>(points > 0 ? points : 0), 0.0f);
  }

  TPtr<TCalcSampleModulationGraphContextImpl> mpContext;
  TResult mResult;
  TCompletion mCompletion;
  std::atomic<bool> mCancelled{false};
};

// Runs the completion on the GUI role, unless the query was cancelled meanwhile.
class TApplyPlayerSampleModulationValuesCommand : public TCommand {
public:
  using TState = TQueryPlayerSampleModulationValuesCommand::TState;
  explicit TApplyPlayerSampleModulationValuesCommand(TState* state) : mpState(state) {}
  void Execute() override {
    LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
    // Checked again here because Cancel can arrive after the completion was posted. The acquire
    // load pairs with the release store in Cancel.
    if (!mpState->mCancelled.load(std::memory_order_acquire) && mpState->mCompletion) {
      mpState->mCompletion(mpState->mResult);
    }
  }

private:
  TPtr<TState> mpState;
};

// The apply command takes the state's pointer, so mpState must stay declared before mpCompletion:
// members are initialized in declaration order.
TQueryPlayerSampleModulationValuesCommand::TQueryPlayerSampleModulationValuesCommand(TPlayerSong* song,
                                                                                     int instrument, int set,
                                                                                     int target, int points,
                                                                                     TCompletion completion)
    : mpSong(song),
      mInstrument(instrument),
      mSet(set),
      mTarget(target),
      mpState(new TState(points, std::move(completion))),
      mpCompletion(new TApplyPlayerSampleModulationValuesCommand(mpState.Get())) {}

void TQueryPlayerSampleModulationValuesCommand::Cancel() { mpState->mCancelled.store(true, std::memory_order_release); }

bool TQueryPlayerSampleModulationValuesCommand::IsCancelled() const {
  return mpState->mCancelled.load(std::memory_order_acquire);
}

void TQueryPlayerSampleModulationValuesCommand::Execute() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleAudio);
  // A cancelled query returns without Complete, so it neither posts itself again nor reports a
  // result.
  if (IsCancelled() || !mpCompletion) {
    return;
  }
  TPlayerSongEngine* engine = TPlayerSongEngine::Instance();
  // Compares addresses only, so mpSong is not dereferenced until it is known to be the engine's
  // current song.
  if (!engine || !engine->HasPlayerSong() || &engine->PlayerSong() != mpSong) {
    Complete(true);
    return;
  }
  TCalcSampleModulationGraphContextImpl& context = *mpState->mpContext;
  TResult& result = mpState->mResult;
  bool done = false;
  if (!context.mStarted) {
    uint8_t longAxis = 0;
    const bool begun = mpSong->BeginModulationGraph(context, mInstrument, mSet, result.mValues, longAxis, mTarget);
    result.mLongAxis = longAxis != 0;
    // A failed start counts as done: it completes at once with mFailed set and mDropped clear.
    result.mFailed = !begun;
    done = !begun;
  } else {
    done = mpSong->ContinueModulationGraph(context, result.mValues);
  }
  if (done) {
    Complete(false);
  } else if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
    communicator->PostCommand(kThreadRoleAudio, this);
  }
}

void TQueryPlayerSampleModulationValuesCommand::Complete(bool dropped) {
  // Written before the post, so the GUI role finds the result finished when the apply command
  // runs.
  mpState->mResult.mDropped = dropped;
  // Posted once: a later execution of this command finds no completion.
  const TPtr<TApplyPlayerSampleModulationValuesCommand> completion = std::move(mpCompletion);
  if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
    communicator->PostCommand(kThreadRoleGui, completion.Get());
  }
}
