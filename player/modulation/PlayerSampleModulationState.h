#pragma once

// TPlayerSampleModulationState: the modulation state of one sample voice: for each of the six
// targets the voice's processors of the attached set's devices (in set order, at most 12 per
// target, inline), the voice's filter bank and its cutoff, resonance and drive ramps.
//
// Attach builds the processor lists for a note; with a previous voice (a glide, a new note
// action) processors of equal kind at equal position within a target take over that voice's
// running state, and the filter bank and ramps continue from it; without one a new note starts
// every processor and the filter's history afresh. ProcessTick runs every active
// processor once per modulation tick: volume, panning and pitch go back to the voice, cutoff,
// resonance and drive become the filter ramps' targets.
//
// Storage: the six lists share one storage of slots (ModulationSlotStock.h); each Attach gives
// every target a run of it as long as the set's processors at that target. A state made with a
// song's stock holds storage at the stock's capacity and claims a larger one of the stock when
// the set it attaches needs more (the stock has one ready for it); a state without a stock
// holds room for a full set.
//
// Time base: processors count modulation ticks, M of them per pattern line (256 per beat from
// timing mode 3, 24 per beat for a set with a compatibility device; derived from ticks per line
// in older songs). With a song the timing comes from the song and its engine; a state without
// one (previews of a lone set, tests) uses the time base it was given.
//
// Threads: the voice's rendering thread. Attach and Detach take the state's spin lock, which
// display queries on the GUI role hold only while copying, so the audio side never sleeps on
// it. Attach, ProcessTick, ProcessGraph and the filter calls allocate nothing.

#include "base/core/Ptr.h"
#include "base/threads/SpinLock.h"
#include "dsp/audio/Rampable.h"
#include "player/modulation/ModulationSlotStock.h"
#include "player/modulation/PlayerSampleModulationProcessor.h"
#include "player/modulation/VoiceFilterBank.h"

#include <array>
#include <cstdint>

class TPlayerSampleModulationSet;
class TVAMoogLadderFilter;
class TPlayerVoiceContext;

// The processors of one target, in a run of slots that the list is given (its room).
class TModulationProcessorList {
public:
  // The most processors of one target; devices beyond it at a target are not run.
  static constexpr int kCapacity = 12;

  int Count() const { return mCount; }
  // The slots the list holds its processors in; only an empty list takes a new room.
  int Room() const { return mRoom; }
  void SetRoom(TPlayerSampleModulationProcessor::TSlot* slots, int room) {
    mpSlots = slots;
    mRoom = room;
  }
  TPlayerSampleModulationProcessor::TProcessor* At(int index) { return mpSlots[index].Get(); }
  const TPlayerSampleModulationProcessor::TProcessor* At(int index) const { return mpSlots[index].Get(); }
  // A new processor of the kind at the end; null when the list is full.
  TPlayerSampleModulationProcessor::TProcessor* Add(TPlayerSampleModulationProcessor::TKind kind);
  // A copy of the other list's processor at the end (kind, flags, state; no device).
  TPlayerSampleModulationProcessor::TProcessor* AddCopyOf(const TPlayerSampleModulationProcessor::TSlot& slot);
  const TPlayerSampleModulationProcessor::TSlot& SlotAt(int index) const { return mpSlots[index]; }
  // Every processor copied with kind and running state, none with a device (as many as the
  // room holds).
  void CopyFrom(const TModulationProcessorList& other);
  // Destroys the processors.
  void Clear();

private:
  int mCount = 0;
  int mRoom = 0;
  TPlayerSampleModulationProcessor::TSlot* mpSlots = nullptr;
};

class TPlayerSampleModulationState {
public:
  static constexpr int kTargetCount = 6;

  // Storage for a full set.
  TPlayerSampleModulationState();
  // Storage from the stock (null: for a full set).
  explicit TPlayerSampleModulationState(TModulationSlotStock* stock);
  ~TPlayerSampleModulationState();
  TPlayerSampleModulationState(const TPlayerSampleModulationState&) = delete;
  TPlayerSampleModulationState& operator=(const TPlayerSampleModulationState&) = delete;

  // The owning voice sets the song's voice context before the first Attach.
  void SetContext(TPlayerVoiceContext* context) { mpContext = context; }
  TPlayerVoiceContext* Context() const { return mpContext; }

  // Builds the processor lists for a note; see the file comment. `previous` is the previous
  // voice's state or null.
  void Attach(TPlayerSampleModulationSet* set, int note, int velocity, bool noteOffLayer, bool reset,
              const TPlayerSampleModulationState* previous);
  // Processors reset their displays and drop their devices (they stay in their lists until the
  // next Attach); the set is released.
  void Detach();
  // One modulation tick of every active processor, target by target; volume, panning and pitch
  // in and out (the voice passes the mixer's volume, panning and pitch × range).
  void ProcessTick(int voiceState, int note, int velocity, double step, float& volume, float& panning,
                   float& pitch);
  // A target's values for a preview: `buffer` holds the starting value; `stride` modulation
  // ticks per entry.
  void ProcessGraph(int voiceState, int note, int velocity, double stride, float* buffer, int start, int count,
                    int target);
  // Filters a mono centred block; sets the filter-output flag.
  void FilterMono(float* samples, int frames);
  // Filters a stereo block; sets the filter-output flag from both channels.
  void FilterStereo(float* left, float* right, int frames);
  // Where FilterStereo's or FilterMono's block would be exactly a ladder's ("LP Moog", "HP
  // Moog", "BP Moog") block with settled inputs (the third generation, no compatibility
  // followers, no ramp moving): the ladder set up for it, so that the caller may run the block
  // beside another voice's (TVAMoogLadderFilter::ProcessPair, mono with a null right) and then
  // call FinishStereoLadderBlock or FinishMonoLadderBlock, with FilterStereo's or FilterMono's
  // bits and state. Null otherwise; the bank then holds the set's version and type, as the
  // filter calls leave it too.
  TVAMoogLadderFilter* PrepareLadderBlock();
  // After the block of PrepareLadderBlock ran through its ladder: the filter-output flag from
  // both channels, as FilterStereo sets it, or from the one, as FilterMono sets it.
  void FinishStereoLadderBlock(const float* left, const float* right, int frames);
  void FinishMonoLadderBlock(const float* samples, int frames);

  // While the owning voice renders (BeginRenderPass .. EndRenderPass) the time base, the rate,
  // the timing mode and the ticks per line are the context's values read once on entry: the
  // engine changes none of them while its voices render, and a render asks for them at every
  // tick and chunk. Without a context the state's own values stand, as outside a pass.
  void BeginRenderPass();
  void EndRenderPass() {
    mInRenderPass = false;
    mFilterPrepared = false;
  }
  bool InRenderPass() const { return mInRenderPass; }

  // Modulation ticks per pattern line. Within a render pass (which only a state with a
  // context enters) these read the values taken on its entry inline: a voice asks for them at
  // every tick and chunk.
  double ModulationTicksPerLine() const {
    return mInRenderPass ? mPassModulationTicksPerLine[mCompatible ? 1 : 0]
                         : ModulationTicksPerLineOutsidePass();
  }
  // The table behind it: timing mode (the song's playback engine version), lines per beat,
  // ticks per line and whether the set holds a compatibility device.
  static double ModulationTicksPerLineFor(int timingMode, int linesPerBeat, int ticksPerLine, bool compatibility);
  double SamplesPerLine() const { return mInRenderPass ? mPassSamplesPerLine : SamplesPerLineOutsidePass(); }
  // SamplesPerLine() / ModulationTicksPerLine().
  double SamplesPerModulationTick() const {
    return mInRenderPass ? mPassSamplesPerModulationTick[mCompatible ? 1 : 0]
                         : SamplesPerLineOutsidePass() / ModulationTicksPerLineOutsidePass();
  }
  int SampleRate() const { return mInRenderPass ? mPassSampleRate : SampleRateOutsidePass(); }
  // The song's playback engine version and the engine's ticks per line (within a render pass:
  // read on its entry); only with a context.
  int PlaybackEngineVersion() const;
  int CurrentTicksPerLine() const;
  // The engine's stamp of the note being triggered.
  int64_t TriggerStamp() const;
  // The attached set's mixer range, in semitones; 12 without one.
  float PitchModulationRange() const;

  static bool HasTimedProcessors(const TModulationProcessorList& list);
  static bool HasRunningProcessors(const TModulationProcessorList& list);
  static bool IsVolumeFinished(const TModulationProcessorList& list);

  TModulationProcessorList& List(int target) { return mLists[static_cast<std::size_t>(target)]; }
  const TModulationProcessorList& List(int target) const { return mLists[static_cast<std::size_t>(target)]; }
  TPlayerSampleModulationSet* AttachedSet() const { return mpSet.Get(); }
  TVoiceFilterBank& FilterBank() { return mFilterBank; }
  TRampable<float>& CutoffRamp() { return mCutoff; }
  TRampable<float>& ResonanceRamp() { return mResonance; }
  TRampable<float>& DriveRamp() { return mDrive; }
  TSpinLock& Lock() { return mLock; }
  // The processors the storage holds, over all targets.
  int SlotCapacity() const { return mpStorage->Capacity(); }

  bool IsFilterActive() const { return mFilterActive; }
  bool IsPitchDisabled() const { return mPitchDisabled; }
  bool IsCompatible() const { return mCompatible; }
  bool HasFilterOutput() const { return mFilterOutput; }
  bool SuppressesDisplay() const { return mNoDisplay; }
  void SetSuppressesDisplay(bool suppresses) { mNoDisplay = suppresses; }

  // Without a song: the time base, stamp and timing mode to use.
  void SetTimeBase(double modulationTicksPerLine, double samplesPerLine, int sampleRate) {
    mModulationTicksPerLine = modulationTicksPerLine;
    mSamplesPerLine = samplesPerLine;
    mSampleRate = sampleRate;
  }
  void SetTriggerStamp(int64_t stamp) { mTriggerStamp = stamp; }
  void SetTimingMode(int timingMode) { mTimingMode = timingMode; }
  // A state without a set (a processor test's owner) takes this range.
  void SetPitchModulationRange(float semitones) { mPitchModulationRange = semitones; }

private:
  int TimingMode() const;
  double ModulationTicksPerLineOutsidePass() const;
  double SamplesPerLineOutsidePass() const;
  int SampleRateOutsidePass() const;
  void DetachLocked();
  void FilterFollowers(TVoiceFilterBank::TFollower& cutoff, TVoiceFilterBank::TFollower& resonance);
  void PrepareFilter();

  // Gives each target its run of the storage for the set, claiming a larger storage when the
  // set needs more than it holds.
  void LayOutLists(const TPlayerSampleModulationSet& set);

  std::array<TModulationProcessorList, kTargetCount> mLists;
  TPtr<TModulationSlotStock> mpStock;
  TModulationSlotStorage* mpStorage;
  TSpinLock mLock;
  TVoiceFilterBank mFilterBank;
  TRampable<float> mCutoff;
  TRampable<float> mResonance;
  TRampable<float> mDrive;
  bool mFilterActive = false;
  bool mPitchDisabled = false;
  bool mCompatible = false;
  bool mFilterOutput = false;
  bool mNoDisplay = false;
  // Bit t: the list of target t holds processors (laid out by Attach, the only one that fills
  // the lists).
  unsigned mTargetsWithProcessors = 0;
  TPtr<TPlayerSampleModulationSet> mpSet;
  TPlayerVoiceContext* mpContext = nullptr;
  // 256 ticks per beat at 4 lines per beat, 44.1 kHz at 120 BPM.
  double mModulationTicksPerLine = 64.0;
  double mSamplesPerLine = 5512.5;
  int mSampleRate = 44100;
  int64_t mTriggerStamp = 0;
  int mTimingMode = 6;
  float mPitchModulationRange = 12.0f;
  // The context's values read on entry of the render pass; the modulation ticks per line and
  // the samples per modulation tick for a set without and with a compatibility device, kept
  // from the pass before while its timing holds.
  bool mInRenderPass = false;
  bool mPassTimingKnown = false;
  // PrepareFilter ran in this render pass.
  bool mFilterPrepared = false;
  int mPassVersion = 0;
  int mPassTicksPerLine = 0;
  int mPassLinesPerBeat = 0;
  int mPassSampleRate = 0;
  double mPassSamplesPerLine = 0.0;
  double mPassModulationTicksPerLine[2] = {0.0, 0.0};
  double mPassSamplesPerModulationTick[2] = {0.0, 0.0};
};
