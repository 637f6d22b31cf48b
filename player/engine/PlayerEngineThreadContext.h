#pragma once

// TPlayerEngineThreadContext: what one mixing thread runs: per plan the components the mixer
// gave it (component numbers; the audio thread's context holds the main component), and the
// three passes over a component's tracks (render, instrument outputs, inputs with chain and
// routing). A slave's context also carries its thread's loop: it spins briefly, then parks on
// the mixer's go word, and once per go claims components until none is left.
//
// Claiming: each sub-block the mixer rewinds every slave context's claim counter; a thread
// takes the context's next component by incrementing it, so each component runs exactly once,
// on whichever thread (its own slave first, then any other slave or the audio thread) gets to
// it. Components share nothing, so who runs one never changes what it renders.
//
// Each slave holds a reference to its context until its loop ends, so a context abandoned by
// the mixer outlives its thread. The lists are reserved for the song's tracks when the context
// is made; nothing allocates while it runs.
//
// The members that run the mixer's work (a component's passes, the slave's loop) are defined
// beside the mixer (PlayerEngineMixerSteps.cpp, PlayerEngineMixerSlaves.cpp), so that this
// source does not include the mixer that holds the contexts.

#include "base/core/ReferenceCountable.h"

#include <atomic>
#include <cstdint>
#include <vector>

class TPlayerEngineMixer;

class TPlayerEngineThreadContext : public TReferenceCountable {
public:
  // The audio thread's context has index -1; slaves count from 0.
  static constexpr int32_t kMainComponent = -1;
  // The three passes over a component's tracks.
  enum EPass : int32_t { kPassRender = 0, kPassInstrumentOutputs = 1, kPassChain = 2, kPassCount = 3 };

  TPlayerEngineThreadContext(TPlayerEngineMixer* mixer, int index, int reservedComponents);

  int Index() const { return mIndex; }
  // Opens the plan's list for claims of the sub-block `generation` from position `first` on
  // (the audio thread, before the go that carries it; the components before it already ran).
  void Rewind(int plan, uint32_t generation, int32_t first = 0);
  // Claims this context's next component in the sub-block `generation`; false when all are
  // taken or the sub-block is another (a slave that woke late claims nothing).
  bool Claim(uint32_t generation, int32_t& component);
  void AddComponent(int plan, int32_t component) { mComponents[plan].push_back(component); }
  void ClearComponents(int plan) { mComponents[plan].clear(); }
  const std::vector<int32_t>& Components(int plan) const { return mComponents[plan]; }
  void Reserve(int components);

  // Runs the component's passes from (pass, position) on, inside a flush-to-zero scope of its
  // own; the progress is kept so that a failure can be resumed after the step that threw.
  void RunComponent(int plan, int32_t component, int frames, int32_t startPass, int32_t startAt);
  // The same inside the caller's flush-to-zero scope (TScopedFlushToZero): the audio thread
  // that runs several components in a row opens one scope for all of them, since saving and
  // loading the control word costs as much as a small component's bookkeeping.
  void RunComponentInScope(int plan, int32_t component, int frames, int32_t startPass, int32_t startAt);
  // Whether runs of the slaves' components feed the tracks' load meters (the default): the
  // audio thread that runs them while the slaves idle measures only now and then.
  void SetMeasuring(bool measuring) { mMeasuring = measuring; }
  int32_t ProgressPass() const { return mProgressPass; }
  int32_t ProgressAt() const { return mProgressAt; }

  // The slave's thread function; the argument is the context.
  static uint32_t ThreadMain(void* argument);

  std::atomic<bool> mRunning{true};
  // 1 while a slave's loop runs; a futex word the stopping thread waits on.
  std::atomic<uint32_t> mAlive{0};

  // A component whose run threw on this slave, with where it stopped: the audio thread finishes
  // it in the same sub-block. Written before the component counts as done.
  std::atomic<bool> mFailed{false};
  int32_t mFailedComponent = 0;
  int32_t mFailedPass = 0;
  int32_t mFailedAt = 0;

  // The time this context's thread spent inside the components it claimed, in nanoseconds:
  // added before each component counts as done, read and cleared by the audio thread once the
  // sub-block's components are all done.
  std::atomic<int64_t> mWorkNanoseconds{0};
  // Audio thread only: how many components of the list the audio thread ran itself in the
  // current sub-block before it handed the rest over.
  int32_t mRunHere = 0;

private:
  static void Loop(void* argument);
  void RunLoop();

  TPlayerEngineMixer* mpMixer;
  std::vector<int32_t> mComponents[2];
  // The claims in one word, so that a claim either sees one sub-block whole or fails: the
  // generation in the high half, the list's size and the next position in 16 bits each.
  std::atomic<uint64_t> mClaim{0};
  std::atomic<int32_t> mClaimPlan{0};
  int32_t mProgressPass = 0;
  int32_t mProgressAt = 0;
  int mIndex;
  bool mMeasuring = true;
};
