#pragma once

// TPlayerEngineMixer: renders and mixes the playing song's tracks once per engine sub-block,
// on the audio thread and on its slave mixing threads ("Audio Slave 01", ...), and writes the
// master into the engine's outputs. The engine owns one, built after the playing song and the
// delay compensation, and drives it once per block (the instrument and track sets, then a
// replan or the periodic rebalance) and once per automation sub-block (Process).
//
// Plans: the tracks are split into components, sets of tracks that exchange audio or share
// what may not run concurrently; each component runs on one thread in track order. Plan 0
// keeps groups with their members and send targets with their sources; plan 1 puts every
// group and send track with the master on the audio thread and spreads only sequencer tracks.
// The components of both plans are balanced over the slaves by measured cost and the cheaper
// plan runs (a tie keeps plan 0). Joins are gathered into an edge list in stack memory and
// numbered by union-find (Boost's incremental components), so a replan allocates nothing.
//
// Output is the same for any slave count and either plan: every sum that several tracks feed
// is formed in track order. A track keeps what it routes in a buffer of its own (its route
// buffer); a group adds its members' route buffers, and the audio thread, after every context
// ran, adds the master's and the output pairs' sources in track order.
//
// Threads: the audio thread owns the plans and runs Process. Slaves spin briefly (a bounded
// time, and not at all when the mixing threads outnumber the processors the process may use),
// then park on a futex word holding the go generation; for every sub-block the audio thread rewinds the
// slave contexts' claim counters, bumps the generation (waking the parked slaves only), and
// claims components itself alongside the slaves, so a slow or pre-empted slave never stalls
// the block: at worst it finishes the one component it is in. Only then does the audio thread
// wait (spinning, then on a futex word of the components left) and run the master's
// component. No mutex or condition is on the audio thread's path. A slave whose component
// throws or faults (a fault first reaches the fatal-exception handler, CrashHandling.h)
// records where it stopped; the audio thread finishes that component in the same sub-block,
// mixes alone from then on and reports the failure to the GUI role once.
// Construction, destruction and the slave start and stop run on the thread that builds or
// replaces the engine, or on the Audio role when the thread-count preference changes.

#include "base/core/Ptr.h"
#include "base/system/Clock.h"
#include "dsp/audio/AudioObject.h"
#include "dsp/audio/StereoBuffer.h"

#include <atomic>
#include <cstdint>
#include <vector>

class TObservable;
class TPlayerEngine;
class TPlayerEngineThreadContext;
class TPlayerInstrumentSampleGenerator;
class TPlayerSong;
class TPlayerTrack;
class TResampler;

class TPlayerEngineMixer : public TAudioObject {
public:
  static constexpr int kPlanCount = 2;
  // The thread name the crash backup names when a slave's processing throws or faults.
  static constexpr const char* kSlaveCrashThreadName = "AUDIO SLAVES";

  // Runs a slave's loop: `loop(argument)`. The product calls it directly; tests wrap it (to
  // flag the thread for the allocation trap). Null restores the direct call.
  using TSlaveLoop = void (*)(void* argument);
  using TSlaveRunner = void (*)(TSlaveLoop loop, void* argument);
  static void SetSlaveRunner(TSlaveRunner runner);
  static TSlaveRunner SlaveRunner();
  // The application's crash-backup request, given the failing thread's name; none by default.
  using TCrashBackupHook = void (*)(const char* threadName);
  static void SetCrashBackupHook(TCrashBackupHook hook);
  // Below this much measured work per sub-block in the slaves' components, handing them over
  // costs more than it saves: the audio thread runs them itself and the slaves stay parked.
  static constexpr float kDefaultLeastSlaveWorkMicroseconds = 50.0f;
  // Handed over, the slaves' components must finish at least this much sooner than their
  // measured work alone, else the audio thread runs them itself from the next rebalance on.
  static constexpr float kDefaultLeastSlaveGain = 1.1f;
  // Tests replace it (0: no idling for lack of gain); a negative value restores the default.
  static void SetLeastSlaveGain(float gain);
  // Idle slaves take the work again once this many sub-blocks in a row reached the least.
  static constexpr int kSustainedSlaveWorkSubBlocks = 4;
  // Tests replace it (0: slaves whatever the work); a negative value restores the default.
  static void SetLeastSlaveWorkMicroseconds(float microseconds);

  TPlayerEngineMixer(TPlayerEngine* engine, TPlayerSong* song);
  ~TPlayerEngineMixer() override;

  // ---- slaves
  // As many slaves as the preference mNumberOfConcurrentAudioThreads asks when it is above 1;
  // returns once every slave has parked, then sizes the buffers and replans.
  void StartSlaveThreads();
  // Tells every slave (a retired one too) to end and waits for each up to 2000 ms.
  void StopSlaveThreads();
  // Between a start and a stop (also when the preference asks for no slaves).
  bool AreSlaveThreadsRunning() const { return mStarted; }
  int SlaveCount() const { return static_cast<int>(mSlaveContexts.size()); }
  // The opaque value the slave threads are started with (the audio device's context).
  void* SlaveThreadValue() const { return mSlaveThreadValue; }
  void SetSlaveThreadValue(void* value) { mSlaveThreadValue = value; }

  void SetBlockSize(int frames);
  int BlockSize() const { return mBlockSize; }
  // Once per block before mixing: the instruments whose output crosses tracks.
  void UpdateInstrumentTrackSets();
  // A full replan, or with rebalanceOnly a rebalance of the current plans.
  void Replan(bool rebalanceOnly);
  // Renders and mixes `frames` samples into the engine's current output pointers.
  void Process(int frames);
  // At the start of a block, before its events and preparation: parked slaves that this
  // block will hand work to start spinning, so that they are awake when the work comes.
  void WakeSlavesForBlock();
  // The slaves' components run on the audio thread (too little work measured to hand over).
  bool AreSlavesIdle() const { return mSlavesIdle; }
  // How long a waiting mixing thread spins before it parks (0: it parks at once).
  int64_t SpinNanoseconds() const { return mSpinNanoseconds.load(std::memory_order_relaxed); }
  // Slaves parked in the kernel (or on their way there).
  int SleepingSlaveCount() const { return mSleepingSlaves.load(std::memory_order_acquire); }
  // Sub-blocks mixed since the mixer was made, and those of them handed to the slaves.
  int64_t SubBlockCount() const { return mSubBlockCount; }
  int64_t HandedOverSubBlockCount() const { return mHandedOverSubBlockCount; }

  // ---- what the plans say (audio thread; tests)
  int ActivePlan() const { return mActivePlan; }
  // -1 for none, else 0 or 1: the plan that runs whatever the costs say.
  void ForcePlan(int plan) { mForcedPlan = plan; }
  // The thread that runs the track in the plan: -1 the audio thread, k slave k; -2 for a
  // track outside the plan.
  int ThreadOfTrack(int plan, int track) const;
  // The number of components the plan's slaves may run (the master's excluded).
  int SlaveComponentCount(int plan) const;
  // The component number of the track in the plan; -1 for the audio thread's component.
  int ComponentOfTrack(int plan, int track) const;
  const std::vector<TPlayerInstrumentSampleGenerator*>& SharedInstruments() const { return mSharedInstruments; }
  // The instruments with sample effect chains or a pending direct sum, with the track they
  // output to; made once per block.
  struct TInstrumentOutput {
    TPlayerTrack* mTrack = nullptr;
    TPlayerInstrumentSampleGenerator* mGenerator = nullptr;
  };
  static constexpr std::size_t kReservedInstrumentOutputs = 255;
  const std::vector<TInstrumentOutput>& InstrumentOutputs() const { return mInstrumentOutputs; }

  // ---- the track steps (the context's thread)
  bool RenderTrack(TPlayerTrack& track, int frames, bool measure);
  bool MixInstrumentOutputs(TPlayerTrack& track, float* left, float* right, int frames, bool measure);
  bool ReceiveTrackInputs(TPlayerTrack& track, bool sounding, float* left, float* right, int frames);
  void ProcessTrackChainAndRoute(TPlayerTrack& track, bool sounding, float* left, float* right, int frames,
                                 bool measure);
  bool TrackKeepsOutput(int trackIndex) const;

  TResampler& Resampler() const { return *mpResampler; }
  TPlayerSong& Song() const { return *mpSong; }
  TPlayerEngine& Engine() const { return *mpEngine; }

  // Set by anyone who changes what joins tracks: the next block replans fully.
  bool mNeedsReplan = true;
  // Samples counted towards the next periodic rebalance.
  int mSamplesSinceRebalance = 0;

private:
  friend class TPlayerEngineThreadContext;

  struct TComponent {
    int32_t mFirst = 0;
    int32_t mCount = 0;
    float mCost = -1.0f;
  };
  struct TPlan {
    // The slave components' tracks, component after component, ascending within each.
    std::vector<int32_t> mTrackIndices;
    std::vector<TComponent> mComponents;
    // The audio thread's component: the master's.
    std::vector<int32_t> mMainTracks;
    float mMainCost = -1.0f;
    // Per track: its component number, -1 for the main component.
    std::vector<int32_t> mComponentOfTrack;
  };

  void OnConcurrentThreadsChanged(TObservable* sender, int code);
  void ReserveForTracks(int tracks);
  void BuildSingleThreadPlans();
  void BuildPlans();
  void BuildPlan(int plan);
  float TrackCost(int track) const;
  void UpdateCosts();
  void BalancePlans();
  void ChoosePlan();
  // The typical measured work per sub-block of the plan's slave components, in microseconds.
  float SlaveWorkMicroseconds(int plan) const;
  // The audio thread runs the slaves' components of the sub-block itself, in their order.
  void RunSlaveComponentsHere(int frames);
  // Hands the slaves' components out, claims what is left, and waits until all are done.
  void RunSlaves(int frames);
  // What a slave does for one go: its own components first, then any other slave's.
  void RunSlaveWork(TPlayerEngineThreadContext& self, uint32_t generation);
  // Claims and runs the sub-block's components of the contexts from `first` on, round; false
  // once a component threw (only on a slave: the audio thread lets it through).
  bool ClaimAndRun(TPlayerEngineThreadContext& runner, std::size_t first, uint32_t generation);
  // The slave's wait for the go generation to pass `seen`: spins, then parks. The new one.
  uint32_t WaitForGo(TPlayerEngineThreadContext& self, uint32_t seen);
  void SlaveParked();
  // The audio thread's wait for the components left to reach 0: spins, then parks.
  void WaitForComponents();
  // After a slave threw: the slaves are retired (parked until the next stop), single-threaded
  // plans, and one report to the GUI role, which asks for the crash backup.
  void RecoverFromSlaveFailure();
  // The route buffers of the tracks routed to the master (into mMasterInput) or to output
  // pairs, in track order; true when something went to the master.
  bool SumRoutedTracks(int frames);

  TPlayerEngine* mpEngine;
  TPlayerSong* mpSong;
  TPtr<TResampler> mpResampler;
  TPlan mPlans[kPlanCount];
  int mActivePlan = 0;
  int mForcedPlan = -1;
  TPtr<TPlayerEngineThreadContext> mpAudioThreadContext;
  std::vector<TPtr<TPlayerEngineThreadContext>> mSlaveContexts;
  // Slaves retired after a failure: parked until the next stop (room made with mSlaveContexts).
  std::vector<TPtr<TPlayerEngineThreadContext>> mRetiredContexts;
  // The contexts the slaves claim from, as started; cleared only once every slave has ended.
  std::vector<TPlayerEngineThreadContext*> mClaimContexts;
  // Balancing scratch: component numbers in cost order, per-slave loads.
  std::vector<int32_t> mOrder;
  std::vector<float> mSlaveLoads;
  std::vector<int> mSendTargets;
  std::vector<TInstrumentOutput> mInstrumentOutputs;
  std::vector<TPlayerInstrumentSampleGenerator*> mSharedInstruments;
  std::vector<TPlayerInstrumentSampleGenerator*> mPreviousSharedInstruments;
  TStereoBuffer mMasterInput;
  int mReservedTracks = 0;
  int mBlockSize = 0;
  void* mSlaveThreadValue = nullptr;
  bool mStarted = false;
  // Set by a replan whose measured slave work is below the least worth handing over, or that
  // found the slaves idle with nothing handed over since.
  bool mSlavesIdle = false;
  // Sub-blocks left during which no rebalance idles the slaves: set when one sub-block's
  // work on the audio thread reached the least worth handing over, so that the load history,
  // still full of the quiet blocks before, does not idle them again at once.
  int mSlaveHoldSubBlocks = 0;
  // Sub-blocks in a row whose work on the audio thread reached the least worth handing over.
  int mSubBlocksAboveLeastWork = 0;
  // After an idling for lack of gain, what the handover took per block: the work alone must
  // outgrow it (and the least) before the slaves take it again; 0 otherwise.
  float mIdleHandOverMicroseconds = 0.0f;
  // The handed-over sub-blocks since the last replan: their time on the audio thread, count.
  float mHandOverMicroseconds = 0.0f;
  int mHandOverSubBlocks = 0;
  // The sub-blocks mixed since the last replan and their frames; the mean length of the last
  // period that mixed any (the longest block until then), which the meters' loads scale to.
  int mSubBlocksSinceReplan = 0;
  int64_t mFramesSinceReplan = 0;
  float mSubBlockFrames = 0.0f;
  int64_t mSubBlockCount = 0;
  int64_t mHandedOverSubBlockCount = 0;
  TStopwatch mSlaveWorkStopwatch;
  // How long a waiting mixing thread spins before it parks; 0 when the mixing threads
  // outnumber the processors; set at the slaves' start.
  std::atomic<int64_t> mSpinNanoseconds{0};

  // ---- the handoff
  // The go generation the slaves park on; bumped once per sub-block and at the stop.
  std::atomic<uint32_t> mGoWord{0};
  // Slaves inside the futex wait (or about to enter it): the go wakes only when above 0.
  std::atomic<int32_t> mSleepingSlaves{0};
  // Slaves that reached their loop, counted for the start's wait.
  std::atomic<uint32_t> mParkedSlaves{0};
  // Slave components of the sub-block not yet done; the audio thread waits for 0.
  std::atomic<uint32_t> mComponentsLeft{0};
  std::atomic<bool> mAudioThreadWaiting{false};
  // The plan and frames of the current sub-block, written before the go.
  std::atomic<int> mRunPlan{0};
  std::atomic<int> mRunFrames{0};
  // Raised once a slave's run threw; the audio thread recovers after the sub-block.
  std::atomic<bool> mSlaveFailed{false};
};
