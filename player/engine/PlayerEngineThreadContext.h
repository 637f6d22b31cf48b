#pragma once

// TPlayerEngineThreadContext: what one mixing thread runs: per plan the components the mixer
// gave it (component numbers; the audio thread's context holds the main component), and the
// three passes over their tracks (render, instrument outputs, inputs with chain and routing).
// A slave's context also carries its thread's loop: it parks on the mixer's go condition and
// runs its components once per go. Each slave holds a reference to its context until its loop
// ends, so a context abandoned by the mixer outlives its thread.
//
// The lists are reserved for the song's tracks when the context is made; nothing allocates
// while it runs.

#include "base/core/ReferenceCountable.h"

#include <atomic>
#include <cstdint>
#include <vector>

class TPlayerEngineMixer;

class TPlayerEngineThreadContext : public TReferenceCountable {
public:
  // The audio thread's context has index -1; slaves count from 0.
  static constexpr int32_t kMainComponent = -1;

  TPlayerEngineThreadContext(TPlayerEngineMixer* mixer, int index, int reservedComponents);
  ~TPlayerEngineThreadContext() override;

  int Index() const { return mIndex; }
  void Prepare(int plan, int frames);
  // The three passes over the components of the prepared plan.
  void Run();
  void AddComponent(int plan, int32_t component) { mComponents[plan].push_back(component); }
  void ClearComponents(int plan) { mComponents[plan].clear(); }
  const std::vector<int32_t>& Components(int plan) const { return mComponents[plan]; }
  void Reserve(int components);

  // The slave's thread function; the argument is the context.
  static uint32_t ThreadMain(void* argument);

  std::atomic<bool> mRunning{true};
  std::atomic<bool> mAlive{false};

private:
  static void Loop(void* argument);
  void RunLoop();
  template <class TVisit>
  void ForEachTrack(TVisit&& visit);

  TPlayerEngineMixer* mpMixer;
  std::vector<int32_t> mComponents[2];
  int mPlan = 0;
  int mNumFrames = 0;
  int mIndex;
};
