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
// time, longer after the block's early wake, and not at all when the mixing threads outnumber
// the processors the process may use), then park on a futex word holding the go generation;
// for every sub-block the audio thread rewinds the slave contexts' claim counters, bumps the
// generation (waking the parked slaves only), and claims components itself alongside the
// slaves, so a slow or pre-empted slave never stalls the block: at worst it finishes the one
// component it is in. Only then does the audio thread wait (spinning, as long as a slave after
// the early wake, then on a futex word of the components left) and run the master's
// component. No mutex or condition is on the audio thread's path.
// Handing over costs a wake and a wait per sub-block, more than a small song's whole mixing:
// slaves whose components measure below the least worth handing over stay idle, and the audio
// thread runs those components itself, measuring each sub-block. Work below the least costs
// no more than without slaves: as long as the engine's last whole block (its load meter's)
// took less than the least, which bounds the slaves' share of every sub-block, the sub-block
// runs every track in one component along the path of the mixer without slaves, with no
// clock reading of its own; work that grows is measured apart from the next block on. The
// tracks' meters are left alone and a rebalance that keeps the slaves idle leaves the
// balance to their return. A full replan while the slaves idle (a song
// just loaded into them, tracks added to a quiet song) builds only the plan without slaves:
// the song's first block mixes as the mixer without slaves does, and so do the next few while
// the whole last block took less than the slaves would take at once; the first sub-block that
// is not quiet builds the slaves' plans. After a full replan whose tracks measured too little
// so far, the first sub-blocks that are not quiet judge on their own: once the quickest
// component run so far promises clearly more than the least for the sub-block, the slaves
// take what is left of it at once, so that a large song is spread from its second block and a
// small one wakes no slave. Otherwise idle slaves take
// the work only after a few sub-blocks in a row reached the least. Slaves that take the work
// are on trial: a few windows of handed-over sub-blocks whose work the threads measure; too
// little idles them again at once, and work no longer clearly worth a handover (a song's
// first sub-blocks cost several times what it costs later) is compared: handed-over
// sub-blocks alternate with ones mixed alone, and the slaves stay only when most handed-over
// ones were faster. The periodic rebalance then judges the handover's gain over a second.
// A slave whose component throws or faults (a fault first reaches the fatal-exception
// handler, CrashHandling.h) records where it stopped; the audio thread finishes that component
// in the same sub-block, mixes alone from then on and reports the failure to the GUI role once.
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
  // After a full replan that leaves the slaves idle, each of this many sub-blocks may hand
  // the work over alone, within the sub-block.
  static constexpr int kFirstJudgedSubBlocks = 4;
  // A full replan while the slaves idle (a song just loaded into idle slaves, tracks added to
  // a quiet song) builds only the plan of the mixer without slaves: the song's first block
  // runs as without slaves, and so do the blocks after it, up to this many blocks in all,
  // while the last one took less than what the slaves would take at once. The slaves' plans
  // are built (and the next sub-blocks judged as a song's first) by the first sub-block that
  // is not quiet.
  static constexpr int kDeferredPlanBlocks = 4;
  // Slaves that take the work are on trial, judged every this many handed-over sub-blocks
  // over kPlainTrialWindows such windows: a window whose work measured below the least idles
  // them again, one below the clear factor times it starts a compared window.
  static constexpr int kSlaveTrialSubBlocks = 8;
  static constexpr int kPlainTrialWindows = 4;
  // A window's first this many sub-blocks that measured less than the least idle the slaves.
  static constexpr int kQuickTrialSubBlocks = 2;
  // Work below this many times the least is worth a handover only when a comparison says so:
  // the slaves that take it are on a compared trial, whose handed-over sub-blocks alternate
  // with sub-blocks mixed alone, each timed whole (the master's sums of what the slaves
  // rendered included); they stay only when most handed-over ones were faster by the least
  // gain than the one alone after them.
  static constexpr float kDefaultClearSlaveWorkFactor = 4.0f;
  // Tests replace it; a negative value restores the default.
  static void SetClearSlaveWorkFactor(float factor);
  // A compared trial won is compared again after this many handed-over sub-blocks, then after
  // twice as many each time, up to the last.
  static constexpr int kFirstRecompareSubBlocks = 32;
  static constexpr int kLastRecompareSubBlocks = 2048;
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
  // block will hand work to start spinning, so that they are awake when the work comes; the
  // frames of the block before are counted, and whether the block runs quiet is judged from
  // its time.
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

  // ---- what the plans say (audio thread; tests); while the slaves' plans wait for a song's
  // first sub-block that is not quiet, every track runs in the audio thread's component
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

  void FollowConcurrentThreads();
  void ReserveForTracks(int tracks);
  void BuildSingleThreadPlans();
  void BuildPlans();
  // The plan with every track in the audio thread's component (the plans without slaves, and
  // the alone plan).
  void BuildAlonePlan(int plan);
  void BuildPlan(int plan);
  // A full replan that leaves the slaves' plans to the first sub-block that is not quiet.
  void DeferPlans();
  void BuildDeferredPlans();
  // No trial, no recomparison, and no handed-over sub-block counted for the next rebalance.
  void ForgetHandOvers();
  // The mean sub-block length since the last replan (mSubBlockFrames), counted anew: handing
  // over costs about the same per sub-block whatever its length, so the host's block length
  // (often far below the longest block the engine was set up for) decides what is worth
  // handing over.
  void CountSubBlockFrames();
  float TrackCost(int track) const;
  void UpdateCosts();
  void BalancePlans();
  void ChoosePlan();
  // The balance a rebalance left to the slaves' return (mBalancePending), before their first
  // handover.
  void BalanceIfPending();
  // The typical measured work per sub-block of the plan's slave components, in microseconds.
  float SlaveWorkMicroseconds(int plan) const;
  // The audio thread runs the slaves' `components` of the sub-block itself, a component of
  // each slave's list in turn; it hands what is left over when the sub-block is judged alone
  // and the work run so far promises the least.
  void RunSlaveComponentsHere(int frames, uint32_t components);
  // Hands the slaves' components out, claims what is left, and waits until all are done.
  void RunSlaves(int frames);
  // At a block's start: whether its sub-blocks run quiet (mQuietBlock), idle slaves after a
  // block whose whole time stayed below what brings them back. A quiet sub-block runs every track in one component (the alone plan) with no
  // bookkeeping, along the path of the mixer without slaves.
  void JudgeQuietBlock();
  // The engine's last block's time as its load meter holds it, in microseconds.
  float LastBlockMicroseconds() const;
  // The handover of the sub-block's `components` left (each context's from its mRunHere on):
  // the go, the audio thread's claims, the wait; `hereMicroseconds` of the sub-block's work
  // already ran on the audio thread.
  void HandOver(int frames, uint32_t components, float hereMicroseconds);
  // The slaves take the work again, on trial (a compared one when `compared`).
  void ResumeSlaves(bool compared);
  // A window of the trial, plain or compared.
  void StartTrialWindow(bool compared);
  // One handed-over sub-block of a plain trial, with the work its components measured; at a
  // window's end idles the slaves, compares, or goes on.
  void JudgeSlaveTrial(float workMicroseconds);
  // After the master's sums: the time of a compared trial's sub-block from the start of the
  // slaves' components on; at the trial's end idles the slaves if needed.
  void EndComparedTrialSubBlock(int frames);
  // A trial found the handover not worth it: idle again, and twice the sustained work needed.
  void IdleAfterTrial(float idleHandOverMicroseconds);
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
  // The plans, and after them the plan of the mixer without slaves and of the quiet idle
  // sub-blocks (kAlonePlan): every track in the audio thread's component.
  static constexpr int kAlonePlan = kPlanCount;
  TPlan mPlans[kPlanCount + 1];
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
  // The costs of the tracks at the last UpdateCosts, by track.
  std::vector<float> mTrackCosts;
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
  // Set by a replan (a full one too) whose measured slave work is below the least worth
  // handing over, or that found the slaves idle with nothing handed over since, and by a trial
  // that judged the handover not worth it.
  bool mSlavesIdle = false;
  // Sub-blocks left during which no rebalance idles the slaves: set when one sub-block's
  // work on the audio thread reached the least worth handing over, so that the load history,
  // still full of the quiet blocks before, does not idle them again at once.
  int mSlaveHoldSubBlocks = 0;
  // Sub-blocks in a row whose work on the audio thread reached the least worth handing over,
  // and how many in a row it takes: twice as many after each trial that idled the slaves
  // again (at most a load history), back to kSustainedSlaveWorkSubBlocks after one passed.
  int mSubBlocksAboveLeastWork = 0;
  // Sub-blocks in a row whose work reached the clear factor times the least.
  int mSubBlocksAboveClearWork = 0;
  int mSustainedSubBlocksNeeded = kSustainedSlaveWorkSubBlocks;
  // Idle sub-blocks left that are judged on their own (after a full replan that idled the
  // slaves).
  int mFirstJudgedSubBlocksLeft = 0;
  // Set by a deferred full replan: the slaves' plans and the contexts' lists are not built
  // for the current tracks; the blocks left of the quiet start (kDeferredPlanBlocks at the
  // replan, the current block included).
  bool mPlansDeferred = false;
  int mDeferredBlocksLeft = 0;
  // Set at a block's start (JudgeQuietBlock): the block's idle sub-blocks run quiet.
  bool mQuietBlock = false;
  // The slaves' components' work in the last idle sub-block that ran them apart, in
  // microseconds: the tracks' meters are fed once it reaches half the least.
  float mIdleWorkMicroseconds = 0.0f;
  // Set by a rebalance that kept the slaves idle: it left the components' costs, balance and
  // plan choice as they were, for the slaves to redo when they take the work again.
  bool mBalancePending = false;
  // The trial: the window's sub-blocks left (handed-over ones; pairs for a compared window),
  // the plain windows left, the work of the window's handed-over sub-blocks summed; for a
  // compared window whether the next sub-block runs alone, the time per frame of the last
  // handed-over one, the handed-over ones that were faster, and what the current one is.
  int mTrialSubBlocksLeft = 0;
  int mTrialWindowsLeft = 0;
  // After a compared trial won: handed-over sub-blocks until the next one (0: none), and the
  // interval after that.
  int mRecompareIn = 0;
  int mRecompareInterval = kFirstRecompareSubBlocks;
  float mTrialWorkMicroseconds = 0.0f;
  bool mTrialCompared = false;
  bool mTrialAloneNext = false;
  float mTrialHandedMicrosecondsPerFrame = 0.0f;
  int mTrialFasterSubBlocks = 0;
  enum ETrialSubBlock : uint8_t { kTrialUntimed, kTrialHandedOver, kTrialAlone };
  ETrialSubBlock mTrialSubBlock = kTrialUntimed;
  // After an idling for lack of gain, what the handover took per block times the least gain:
  // the work alone must outgrow it (and the least) before the slaves take it again; 0
  // otherwise.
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
  // The frames mixed in the engine's current block so far and in its last one (counted from
  // one block start, WakeSlavesForBlock, to the next).
  int mFramesInBlock = 0;
  int mLastBlockFrames = 0;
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
  // The plan and frames of the current sub-block, written before the go, and whether its
  // components are timed (the trial's sub-blocks).
  std::atomic<int> mRunPlan{0};
  std::atomic<int> mRunFrames{0};
  std::atomic<bool> mRunTimed{false};
  // Raised once a slave's run threw; the audio thread recovers after the sub-block.
  std::atomic<bool> mSlaveFailed{false};
};
