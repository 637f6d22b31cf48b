/*
 * Turns a set's devices into running processors for one sample voice and applies them to its
 * volume, panning, pitch and filter inputs. Attach sizes the per-target lists from the set and
 * fills them; ProcessTick then sends values through those lists and hands three of them to the
 * ramps with which the filter calls later render audio. BeginRenderPass caches the timing, so the
 * getters, the processors and the filter set-up work from the same numbers until the pass ends.
 * The static list queries judge from the processors' stages, positions and release counters
 * whether modulation still has a course to run. The processor methods at the end reach back
 * through their owner for range, rate and stamp, so a processor has to be bound before it is used.
 */
#include "player/modulation/PlayerSampleModulationState.h"

#include "dsp/audio/BufferStatistics.h"
#include "dsp/converters/FilterBank3TypeTables.h"
#include "model/InstrumentTypes.h"
#include "player/common/PlayerVoiceContext.h"
#include "player/modulation/PlayerSampleModulationDevice.h"
#include "player/modulation/PlayerSampleModulationSet.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace {

using TProcessors = TPlayerSampleModulationProcessor;

// A set read without its mixer starts the filter here.
constexpr float kModulationStateDefaultCutoff = 127.0f;
constexpr float kModulationStateDefaultResonance = 0.0f;
constexpr float kModulationStateDefaultDrive = 0.0f;
// A block whose mean lies beyond this (full scale 32768) counts as filter output.
constexpr float kModulationStateFilterOutputMean = 2.5f;
constexpr double kModulationStateReleaseFadeUnit = 1.0 / 65536.0 * 2.0;
// A processor's "/" by an output of exactly 0.
constexpr float kModulationDivisionByZero = 2147483648.0f;

// The argument order matters for a NaN: both comparisons fail, and std::max(a, x) then returns its
// first argument, so the result is the lower bound. With the arguments swapped the NaN would pass
// through to the voice or the ramps.
float StateClamp(float x, float a, float b) { return x > b ? b : std::max(a, x); }

// Compares representations, not values: 0.0 and -0.0 count as different, while a NaN equals a NaN
// of the same bits.
bool StateSameBits(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }

// TRampable::SetTarget, which changes nothing when the value is the target and the ramp rests on
// it (the ramp's step from there is no step): a filter parameter no processor moves is the same
// at every tick.
void StateSetRampTarget(TRampable<float>& ramp, float value) {
  // Both tests are needed. While a ramp is still moving, the value may already equal mTarget but
  // not mCurrent, and SetTarget is then still called.
  if (StateSameBits(value, ramp.mTarget) && StateSameBits(ramp.mTarget, ramp.mCurrent)) {
    return;
  }
  ramp.SetTarget(value);
}

// The processor kind of a device kind; -1 for the mixer. The device kinds are the processor
// kinds in the same order after the mixer's.
static_assert(TPlayerSampleModulationDevice::kCompatibility == TProcessors::kCompatibility + 1 &&
              TPlayerSampleModulationDevice::kAutoAmp == TProcessors::kAutoAmp + 1);
int ProcessorKindOf(const TPlayerSampleModulationDevice& device) {
  // A kind outside the asserted range also gives -1, which LayOutLists and Attach both take as a
  // device without a processor.
  const int kind = device.Kind();
  return kind >= TPlayerSampleModulationDevice::kCompatibility && kind <= TPlayerSampleModulationDevice::kAutoAmp
             ? kind - 1
             : -1;
}

// The device test matters after Detach: the processors stay in their lists, unbound, and this
// keeps later calls from running them. A device that is switched off is passed over in the same
// way, but keeps its place in the list.
bool ProcessorRuns(const TProcessors::TProcessor* processor) {
  return processor && processor->Device() && processor->Device()->IsActive();
}

// Whether `holds` holds for one of the list's running processors.
template <class THolds>
bool AnyRunningProcessor(const TModulationProcessorList& list, THolds holds) {
  for (int index = 0; index < list.Count(); ++index) {
    const TProcessors::TProcessor* processor = list.At(index);
    if (ProcessorRuns(processor) && holds(*processor)) {
      return true;
    }
  }
  return false;
}

// The compatibility and envelope processors' release fade has reached full attenuation.
bool ReleaseFadeFinished(float decay, int releaseCounter) {
  // The unit is 2/65536, or 1/32768. With a decay of 256, a counter of 128 gives exactly 1.0 and
  // is not yet finished; 129 is. A decay of 0 does not finish at any count. The product is formed
  // in double, so a large counter cannot overflow an int.
  return decay * kModulationStateReleaseFadeUnit * releaseCounter > 1.0;
}

// The envelope takes part (compatibility) or has points (envelope) and has a course left.
template <class TDevice>
bool EnvelopeRuns(const TDevice& device, int loopMode, double position) {
  // Looks at the course alone; the callers first check that the envelope takes part or has points.
  // A looping envelope counts as running at any position. Without a loop, a length of 64 runs
  // while the position is below 63.
  return loopMode != 0 || position < device.mEnvelope.mLength - 1;
}

}  // namespace

// -----------------------------------------------------------------------------------------------
// TModulationProcessorList

TProcessors::TProcessor* TModulationProcessorList::Add(TProcessors::TKind kind) {
  // A list that was given no room has mRoom 0 and refuses every processor.
  if (mCount >= mRoom) {
    return nullptr;
  }
  TProcessors::TSlot& slot = mpSlots[mCount];
  slot.Emplace(kind);
  // The count rises only after the slot really holds a processor, so a failed Emplace leaves the
  // list as it was.
  if (!slot.Get()) {
    return nullptr;
  }
  ++mCount;
  return slot.Get();
}

TProcessors::TProcessor* TModulationProcessorList::AddCopyOf(const TProcessors::TSlot& source) {
  if (mCount >= mRoom || !source.Get()) {
    return nullptr;
  }
  TProcessors::TSlot& slot = mpSlots[mCount++];
  slot.CopyFrom(source);
  return slot.Get();
}

void TModulationProcessorList::CopyFrom(const TModulationProcessorList& other) {
  // The other list has to be a different one: clearing first would empty the source before the
  // loop reads its count.
  Clear();
  for (int index = 0; index < other.mCount; ++index) {
    // Copies beyond this list's room are refused by AddCopyOf, so a smaller list keeps the leading
    // processors in their order.
    AddCopyOf(other.mpSlots[index]);
  }
}

void TModulationProcessorList::Clear() {
  // Destroys the processors but keeps the room and the slot pointer, so the list can be filled
  // again at once.
  for (int index = 0; index < mCount; ++index) {
    mpSlots[index].Clear();
  }
  mCount = 0;
}

// -----------------------------------------------------------------------------------------------
// TPlayerSampleModulationState

TPlayerSampleModulationState::TPlayerSampleModulationState() : TPlayerSampleModulationState(nullptr) {}

TPlayerSampleModulationState::TPlayerSampleModulationState(TModulationSlotStock* stock)
    : mpStock(stock),
      mpStorage(stock ? stock->MakeStorage() : TModulationSlotStorage::Make(TModulationSlotStock::kFullCapacity)) {
  // These values stand until the first Attach. One with reset jumps to the mixer's values, while
  // one without reset and without a previous voice glides from here.
  mCutoff.SetImmediately(64.0f);
  mResonance.SetImmediately(64.0f);
  mDrive.SetImmediately(0.0f);
}

TPlayerSampleModulationState::~TPlayerSampleModulationState() {
  for (TModulationProcessorList& list : mLists) {
    list.Clear();
  }
  // The set and the processors' devices go before their storage.
  mpSet = nullptr;
  // Mirrors the choice made in the constructor: storage made or claimed through the stock goes
  // back to it, and storage made without one is freed directly.
  if (mpStock) {
    mpStock->FreeStorage(mpStorage);
  } else {
    TModulationSlotStorage::Free(mpStorage);
  }
}

// Works in two rounds: the devices are counted per target, then the storage is cut into
// consecutive runs of those lengths. The lists must be empty, because SetRoom replaces their slot
// pointers without destroying anything.
void TPlayerSampleModulationState::LayOutLists(const TPlayerSampleModulationSet& set) {
  std::array<int, kTargetCount> counts{};
  for (int index = 0; index < set.DeviceCount(); ++index) {
    const TPlayerSampleModulationDevice* device = set.Device(index);
    const int target = device->mTarget;
    // The same test as in Attach's loop over the devices. If the two differed, a list would get
    // too few slots for its processors or hold slots that nothing fills.
    if (device->IsMixer() || ProcessorKindOf(*device) < 0 || target < 0 || target >= kTargetCount) {
      continue;
    }
    int& count = counts[static_cast<std::size_t>(target)];
    // Fifteen devices at one target count as 12; the last three get no slot and Attach passes over
    // them.
    count = std::min(count + 1, TModulationProcessorList::kCapacity);
  }
  int needed = 0;
  for (const int count : counts) {
    needed += count;
  }
  if (needed > mpStorage->Capacity() && mpStock) {
    // The stock made one for this voice when the set grew (the lists are empty here).
    if (TModulationSlotStorage* larger = mpStock->Claim(needed)) {
      mpStock->Retire(mpStorage);
      mpStorage = larger;
    }
  }
  // Read after the possible exchange above, since mpStorage may now be another storage.
  TProcessors::TSlot* slots = mpStorage->Slots();
  int offset = 0;
  for (int target = 0; target < kTargetCount; ++target) {
    // With counts 3, 0, 2, 1, 0, 0 and a capacity of 5, the rooms become 3, 0, 2, 0, 0, 0: the
    // first three targets use up the storage and the fourth finds none left.
    const int room = std::min(counts[static_cast<std::size_t>(target)], mpStorage->Capacity() - offset);
    mLists[static_cast<std::size_t>(target)].SetRoom(slots + offset, room);
    offset += room;
  }
}

void TPlayerSampleModulationState::BeginRenderPass() {
  // Without a context no pass begins, so the getters go on using the values given to the state.
  if (!mpContext) {
    return;
  }
  const int version = mpContext->PlaybackEngineVersion();
  const int ticksPerLine = mpContext->CurrentTicksPerLine();
  // Read at every pass and left out of the comparison below, because the tick values do not depend
  // on the rate.
  mPassSampleRate = mpContext->PlayerSampleRate();
  const double samplesPerLine = mpContext->SamplesPerLine();
  const int linesPerBeat = mpContext->CurrentLinesPerBeat();
  // What follows from them is worked out again only when one of them changed since the last
  // pass (a song's timing rarely changes while it plays).
  if (!mPassTimingKnown || version != mPassVersion || ticksPerLine != mPassTicksPerLine ||
      linesPerBeat != mPassLinesPerBeat ||
      std::bit_cast<uint64_t>(samplesPerLine) != std::bit_cast<uint64_t>(mPassSamplesPerLine)) {
    mPassVersion = version;
    mPassTicksPerLine = ticksPerLine;
    mPassLinesPerBeat = linesPerBeat;
    mPassSamplesPerLine = samplesPerLine;
    // Both variants are worked out because an Attach during the pass can change mCompatible, by
    // which the getters choose between them.
    for (const int compatibility : {0, 1}) {
      const double ticks = ModulationTicksPerLineFor(version, linesPerBeat, ticksPerLine, compatibility != 0);
      mPassModulationTicksPerLine[compatibility] = ticks;
      // At 5512.5 samples per line and 4 lines per beat from mode 3 on, 64 ticks give 86.1328125
      // samples per tick, and the 6 ticks of a compatible set give 918.75.
      mPassSamplesPerModulationTick[compatibility] = samplesPerLine / ticks;
    }
    mPassTimingKnown = true;
  }
  mInRenderPass = true;
  // The set, its filter type or the rate may have changed since the last pass, so the first filter
  // call of this one sets the bank up again.
  mFilterPrepared = false;
}

int TPlayerSampleModulationState::PlaybackEngineVersion() const {
  return mInRenderPass ? mPassVersion : mpContext->PlaybackEngineVersion();
}

int TPlayerSampleModulationState::CurrentTicksPerLine() const {
  return mInRenderPass ? mPassTicksPerLine : mpContext->CurrentTicksPerLine();
}

int TPlayerSampleModulationState::TimingMode() const {
  return mpContext ? PlaybackEngineVersion() : mTimingMode;
}

double TPlayerSampleModulationState::ModulationTicksPerLineFor(int timingMode, int linesPerBeat, int ticksPerLine,
                                                               bool compatibility) {
  // With 4 lines per beat the newer modes give 64 ticks, or 6 for a compatible set. The older
  // modes reach the same numbers at 6 ticks per line: 6 * 256 / 24 = 64, and 6. Lines per beat
  // below 1 count as 1, which avoids a division by zero.
  if (timingMode >= 3) {
    return (compatibility ? 24.0 : 256.0) / std::max(linesPerBeat, 1);
  }
  return compatibility ? static_cast<double>(ticksPerLine) : ticksPerLine * 256.0 / 24.0;
}

double TPlayerSampleModulationState::ModulationTicksPerLineOutsidePass() const {
  // The given time base is used as it stands, whether or not the set is compatible; whoever sets
  // it has to choose the fitting tick count.
  if (!mpContext) {
    return mModulationTicksPerLine;
  }
  return ModulationTicksPerLineFor(TimingMode(), mpContext->CurrentLinesPerBeat(), mpContext->CurrentTicksPerLine(),
                                   mCompatible);
}

double TPlayerSampleModulationState::SamplesPerLineOutsidePass() const {
  return mpContext ? mpContext->SamplesPerLine() : mSamplesPerLine;
}

int TPlayerSampleModulationState::SampleRateOutsidePass() const {
  return mpContext ? mpContext->PlayerSampleRate() : mSampleRate;
}

int64_t TPlayerSampleModulationState::TriggerStamp() const { return mTriggerStamp; }

float TPlayerSampleModulationState::PitchModulationRange() const {
  const TPlayerSampleMixerModulationDevice* mixer = mpSet ? mpSet->Mixer() : nullptr;
  return mixer ? mixer->mPitchModulationRange : mPitchModulationRange;
}

void TPlayerSampleModulationState::Attach(TPlayerSampleModulationSet* set, int note, int velocity, bool noteOffLayer,
                                          bool reset, const TPlayerSampleModulationState* previous) {
  const TSpinLockGuard guard(&mLock);
  mFilterPrepared = false;
  // The previous voice's processors, by target (on the stack: nothing allocates).
  std::array<TProcessors::TSlot, static_cast<std::size_t>(kTargetCount * TModulationProcessorList::kCapacity)>
      inheritedSlots;
  std::array<TModulationProcessorList, kTargetCount> inherited;
  // The copies are taken before this state's own lists are reset and cleared, so the running state
  // survives even when a state is handed itself as the previous one.
  if (previous) {
    for (int target = 0; target < kTargetCount; ++target) {
      TModulationProcessorList& list = inherited[static_cast<std::size_t>(target)];
      // Each target owns a fixed stretch of 12 slots here; target 2, for example, starts at slot
      // 24 of 72.
      list.SetRoom(&inheritedSlots[static_cast<std::size_t>(target * TModulationProcessorList::kCapacity)],
                   TModulationProcessorList::kCapacity);
      list.CopyFrom(previous->List(target));
    }
  }
  if (mpSet) {
    // The variant without locking, because the guard above already holds mLock.
    DetachLocked();
  }
  mpSet = set;
  mPitchDisabled = false;
  // An autoseeking sample of the set's generator disables pitch modulation.
  if (const TPlayerInstrumentSampleGenerator* generator = set->Generator(); generator && set->Context()) {
    mPitchDisabled = set->Context()->GeneratorAutoSeeks(*generator);
  }
  mCompatible = false;
  for (int index = 0; index < set->DeviceCount(); ++index) {
    // The whole set is searched, inactive devices included, because the flag decides the tick rate
    // for all processors of the voice and not just for one target.
    mCompatible = mCompatible || set->Device(index)->IsCompatibility();
  }
  const bool legacyTiming = TimingMode() < 3;
  for (TModulationProcessorList& list : mLists) {
    // Has to come before LayOutLists, which may retire the storage these processors live in and
    // points the lists at new slots.
    list.Clear();
  }
  LayOutLists(*set);
  for (int index = 0; index < set->DeviceCount(); ++index) {
    TPlayerSampleModulationDevice* device = set->Device(index);
    const int target = device->mTarget;
    const int kind = ProcessorKindOf(*device);
    if (device->IsMixer() || kind < 0 || target < 0 || target >= kTargetCount) {
      continue;
    }
    TModulationProcessorList& list = mLists[static_cast<std::size_t>(target)];
    const TModulationProcessorList& before = inherited[static_cast<std::size_t>(target)];
    // The place is counted within the target's list, not by device index, so the mixer and devices
    // of other targets do not shift it. If the previous voice had an AHDSR and an envelope at a
    // target and the set now has an AHDSR and a compatibility device there, the first continues
    // and the second starts afresh.
    const int position = list.Count();
    TProcessors::TProcessor* processor = nullptr;
    if (previous && position < before.Count() && before.At(position)->Kind() == kind) {
      // Same kind at the same place: the previous voice's running state goes on.
      processor = list.AddCopyOf(before.SlotAt(position));
    } else {
      processor = list.Add(static_cast<TProcessors::TKind>(kind));
    }
    // The target's room is used up; the device goes without a processor and the note plays on
    // without it.
    if (!processor) {
      continue;
    }
    // Bind must precede NoteOn, which may need the device and the owner: the stepper's NoteOn
    // reads both. A processor copied from the previous voice gets both calls too.
    processor->Bind(device, this, noteOffLayer, mNoDisplay, legacyTiming);
    processor->NoteOn(note, velocity);
  }
  mTargetsWithProcessors = 0;
  for (int target = 0; target < kTargetCount; ++target) {
    if (mLists[static_cast<std::size_t>(target)].Count() > 0) {
      // Lists 0 and 2 filled give a mask of 5; ProcessTick walks these bits and does not look at
      // empty lists.
      mTargetsWithProcessors |= 1u << target;
    }
  }
  const TPlayerSampleMixerModulationDevice* mixer = set->Mixer();
  mFilterActive = set->FilterType() != 0;
  if (previous) {
    // The ramps are taken over whole, with coefficient, current value and target, so the filter
    // does not jump. The mixer's values come in with the next ProcessTick, which sets the targets
    // anew.
    mCutoff = previous->mCutoff;
    mResonance = previous->mResonance;
    mDrive = previous->mDrive;
    mFilterBank = previous->mFilterBank;
    // Here reset empties only the filter's history; the ramps still go on from the previous voice.
    if (reset) {
      mFilterBank.Clear();
    }
  } else {
    const int version = set->FilterBankVersion();
    if (version == 1 || version == 2) {
      mCutoff.mCoefficient = 1.0f / 256.0f;
      mResonance.mCoefficient = 1.0f / 256.0f;
    } else {
      mCutoff.mCoefficient = GetFilterCutoffRampCoefficient(static_cast<uint32_t>(set->FilterType()));
      mResonance.mCoefficient = GetFilterParameterRampCoefficient();
      mDrive.mCoefficient = GetFilterParameterRampCoefficient();
    }
    const float cutoff = mixer ? mixer->mCutoff : kModulationStateDefaultCutoff;
    const float resonance = mixer ? mixer->mResonance : kModulationStateDefaultResonance;
    const float drive = mixer ? mixer->mDrive : kModulationStateDefaultDrive;
    if (reset) {
      mCutoff.SetImmediately(cutoff);
      mResonance.SetImmediately(resonance);
      mDrive.SetImmediately(drive);
      // A new note of its own starts with the filter's history empty, as on a new voice: the
      // state's earlier note may have been cut while the filter still rang.
      mFilterBank.Clear();
      mFilterOutput = false;
    } else {
      // Without reset the ramps glide to the mixer's values from wherever this state's earlier
      // note left them.
      mCutoff.SetTarget(cutoff);
      mResonance.SetTarget(resonance);
      mDrive.SetTarget(drive);
    }
  }
}

void TPlayerSampleModulationState::Detach() {
  const TSpinLockGuard guard(&mLock);
  DetachLocked();
}

void TPlayerSampleModulationState::DetachLocked() {
  // Makes a second Detach, or one before the first Attach, do nothing.
  if (!mpSet) {
    return;
  }
  for (TModulationProcessorList& list : mLists) {
    for (int index = 0; index < list.Count(); ++index) {
      TProcessors::TProcessor* processor = list.At(index);
      if (processor && processor->Device()) {
        // Reset comes while the device is still bound, since clearing its display needs the device
        // that Unbind takes away.
        processor->Reset();
        processor->Unbind();
      }
    }
  }
  mpSet = nullptr;
  mFilterActive = false;
  mFilterPrepared = false;
}

void TPlayerSampleModulationState::ProcessTick(int voiceState, int note, int velocity, double step, float& volume,
                                               float& panning, float& pitch) {
  const TPlayerSampleMixerModulationDevice* mixer = mpSet ? mpSet->Mixer() : nullptr;
  // The array index is the target number. The three filter values start from the mixer at every
  // tick, not from the last result, so modulation does not build up from tick to tick.
  float values[kTargetCount] = {volume,
                                panning,
                                pitch,
                                mixer ? mixer->mCutoff : kModulationStateDefaultCutoff,
                                mixer ? mixer->mResonance : kModulationStateDefaultResonance,
                                mixer ? mixer->mDrive : kModulationStateDefaultDrive};
  // The targets in order, those without processors passed over.
  for (unsigned targets = mTargetsWithProcessors; targets != 0; targets &= targets - 1) {
    const int target = std::countr_zero(targets);
    if (target == TInstrumentTypes::kModulationTargetPitch && mPitchDisabled) {
      continue;
    }
    TModulationProcessorList& list = mLists[static_cast<std::size_t>(target)];
    // Every processor works on the value the one before it left, so the order of the devices is
    // audible: a volume of 1.0 with 0.5 added and then multiplied by 0.5 gives 0.75, but 1.0 the
    // other way round.
    for (int index = 0; index < list.Count(); ++index) {
      TProcessors::TProcessor* processor = list.At(index);
      if (ProcessorRuns(processor)) {
        processor->Process(voiceState, note, velocity, step, values[target]);
      }
    }
  }
  // PitchModulationRange() of the mixer read above: no processor changes the set.
  const float range = mixer ? mixer->mPitchModulationRange : mPitchModulationRange;
  // Limits are applied once, after the whole chain. Between processors a value may leave its range
  // and be brought back by a later one.
  volume = StateClamp(values[0], 0.0f, 16.0f);
  panning = StateClamp(values[1], -2.0f, 2.0f);
  pitch = StateClamp(values[2], -range, range);
  StateSetRampTarget(mCutoff, StateClamp(values[3], 0.0f, 127.0f));
  StateSetRampTarget(mResonance, StateClamp(values[4], 0.0f, 127.0f));
  StateSetRampTarget(mDrive, StateClamp(values[5], 0.0f, 127.0f));
}

void TPlayerSampleModulationState::ProcessGraph(int voiceState, int note, int velocity, double stride, float* buffer,
                                                int start, int count, int target) {
  if (target < 0 || target >= kTargetCount || count <= 0) {
    return;
  }
  if (target == TInstrumentTypes::kModulationTargetPitch && mPitchDisabled) {
    // A preview shows a flat line here, whereas ProcessTick leaves the pitch it was given and only
    // clamps it.
    std::fill(buffer + start, buffer + start + count, 0.0f);
    return;
  }
  TModulationProcessorList& list = mLists[static_cast<std::size_t>(target)];
  int a = start;
  int c = count;
  if (a == 0) {
    // The first entries hold the value of the note's first evaluation.
    float w = buffer[0];
    for (int index = 0; index < list.Count(); ++index) {
      TProcessors::TProcessor* processor = list.At(index);
      if (ProcessorRuns(processor)) {
        w = buffer[0];
        processor->Process(voiceState, note, velocity, 0.0, w);
      }
    }
    // A stride of 2.5 fills two entries with the first evaluation and leaves the rest to the loops
    // below. A stride below 1 fills none.
    const int first = std::min(static_cast<int>(stride), c);
    std::fill(buffer, buffer + first, w);
    a = first;
    c -= first;
  }
  const int end = a + c;
  // One processor passes over the entire range before the next starts, and the buffer carries the
  // values between them. The test of c keeps the do loops, which run at least once, from touching
  // an entry when nothing is left.
  for (int index = 0; index < list.Count() && c > 0; ++index) {
    TProcessors::TProcessor* processor = list.At(index);
    if (!ProcessorRuns(processor)) {
      continue;
    }
    if (stride == 1.0) {
      for (int i = a; i < end; ++i) {
        processor->Process(voiceState, note, velocity, 1.0, buffer[i]);
      }
    } else if (stride > 1.0) {
      // An evaluation moves the processor on by stride ticks and p by stride entries, which keeps
      // one tick per entry. With a stride of 4 from entry 4 to an end of 13, fills cover 4 to 7
      // and 8 to 11, then p reaches 16 and the loop stops.
      double p = a;
      int j = a;
      do {
        float w = buffer[j];
        processor->Process(voiceState, note, velocity, stride, w);
        const int to = std::min(static_cast<int>(p), end);
        if (j < to) {
          std::fill(buffer + j, buffer + to, w);
        }
        j = to;
        p += stride;
      } while (p < end);
      if (j > 0) {
        // The last evaluation may end short of the range, so the remaining entries repeat the last
        // one written; in the example above, entry 12 takes the value of entry 11.
        std::fill(buffer + j, buffer + end, buffer[j - 1]);
      }
    } else {
      // Several evaluations fall on one entry here. The starting value is kept aside because the
      // fills overwrite buffer[a] while later evaluations still begin from it. The stride has to
      // be above 0, as p advances by nothing else.
      const float first = buffer[a];
      double p = a;
      int j = a;
      do {
        float w = first;
        processor->Process(voiceState, note, velocity, stride, w);
        const int to = static_cast<int>(p);
        if (j <= to) {
          // Since p is below end, to + 1 is at most end and the fill stays inside the range.
          std::fill(buffer + j, buffer + to + 1, w);
        }
        j = to;
        p += stride;
      } while (p < end);
    }
  }
  const float range = PitchModulationRange();
  for (int i = a; i < end; ++i) {
    float& value = buffer[i];
    switch (target) {
      case TInstrumentTypes::kModulationTargetVolume:
        value = StateClamp(value, 0.0f, 16.0f);
        break;
      case TInstrumentTypes::kModulationTargetPanning:
        value = StateClamp(value, -2.0f, 2.0f);
        break;
      case TInstrumentTypes::kModulationTargetPitch:
        value = StateClamp(value, -range, range);
        break;
      default:
        value = StateClamp(value, 0.0f, 127.0f);
        break;
    }
  }
}

void TPlayerSampleModulationState::FilterFollowers(TVoiceFilterBank::TFollower& cutoff,
                                                   TVoiceFilterBank::TFollower& resonance) {
  // The followers then keep their default state, which PrepareLadderBlock relies on when it passes
  // over them for such sets.
  if (!mCompatible) {
    return;
  }
  // The first bound compatibility processor of the target provides the follower; further ones are
  // not looked at. The kind test is what makes the two downcasts valid.
  auto firstCompatibility = [](TModulationProcessorList& list, TVoiceFilterBank::TFollower& follower) {
    for (int index = 0; index < list.Count(); ++index) {
      auto* processor = list.At(index);
      if (processor && processor->Kind() == TProcessors::kCompatibility && processor->Device()) {
        auto* compatibility = static_cast<TProcessors::TCompatibilityProcessor*>(processor);
        follower.mpDevice = static_cast<TPlayerSampleCompatibilityModulationDevice*>(processor->Device());
        // Points into the processor itself, so the follower may be used only while that processor
        // stays in its slot; the filter calls build it anew for each block.
        follower.mpLevel = &compatibility->mFollowerLevel;
        follower.mNoDisplay = processor->mNoDisplay;
        return;
      }
    }
  };
  firstCompatibility(mLists[TInstrumentTypes::kModulationTargetCutoff], cutoff);
  firstCompatibility(mLists[TInstrumentTypes::kModulationTargetResonance], resonance);
}

void TPlayerSampleModulationState::PrepareFilter() {
  // Once per render pass: the set's generation and type and the rate hold while the voice
  // renders, and only Attach changes the set or the bank meanwhile.
  if (mFilterPrepared) {
    return;
  }
  if (mpSet) {
    mFilterBank.SelectVersion(mpSet->FilterBankVersion());
    mFilterBank.SetType(mpSet->FilterType(), SampleRate());
  }
  // Outside a render pass the flag stays false, so there each filter call sets the bank up again
  // and picks up a changed type or rate.
  mFilterPrepared = mInRenderPass;
}

void TPlayerSampleModulationState::FilterMono(float* samples, int frames) {
  PrepareFilter();
  TVoiceFilterBank::TFollower cutoff;
  TVoiceFilterBank::TFollower resonance;
  FilterFollowers(cutoff, resonance);
  mFilterBank.ProcessMono(cutoff, resonance, {mCutoff, mResonance, mDrive}, samples, frames);
  // Kept separate from the filtering so that a caller who ran the ladder from PrepareLadderBlock
  // on its own can finish the block in the same way.
  FinishMonoLadderBlock(samples, frames);
}

void TPlayerSampleModulationState::FinishMonoLadderBlock(const float* samples, int frames) {
  // The right filter continues from the left one's state when the voice turns stereo.
  mFilterBank.CopyLeftStateToRight();
  float mean = 0.0f;
  MeanValue(samples, frames, &mean);
  // The sign does not matter: a mean of -3.0 sets the flag, one of 2.5 does not.
  mFilterOutput = std::fabs(mean) > kModulationStateFilterOutputMean;
}

void TPlayerSampleModulationState::FilterStereo(float* left, float* right, int frames) {
  PrepareFilter();
  TVoiceFilterBank::TFollower cutoff;
  TVoiceFilterBank::TFollower resonance;
  FilterFollowers(cutoff, resonance);
  mFilterBank.ProcessStereo(cutoff, resonance, {mCutoff, mResonance, mDrive}, left, right, frames);
  FinishStereoLadderBlock(left, right, frames);
}

TVAMoogLadderFilter* TPlayerSampleModulationState::PrepareLadderBlock() {
  PrepareFilter();
  // Without the compatibility device no follower acts (FilterFollowers).
  TFilterBank3* bank = mFilterBank.MutableBank3();
  // With no ramp moving, the targets are the values in force for the entire block, which is why
  // they alone can be handed to the ladder below. Any ramp still under way sends the caller back
  // to the normal filter calls.
  if (!bank || mCompatible || mCutoff.IsRamping() || mResonance.IsRamping() || mDrive.IsRamping()) {
    return nullptr;
  }
  // TVoiceFilterBank::ProcessStereo's (and ProcessMono's) settled block: the targets; a mono
  // block of the bank runs the model's Process after the same set-up.
  return bank->PrepareMoogLadderStereoBlock(mCutoff.mTarget, mResonance.mTarget, mDrive.mTarget);
}

void TPlayerSampleModulationState::FinishStereoLadderBlock(const float* left, const float* right, int frames) {
  float leftMean = 0.0f;
  float rightMean = 0.0f;
  // Unlike the mono case no state is copied across, because both channels have just been filtered
  // with their own. One channel beyond the limit is enough to set the flag.
  MeanValueStereo(left, right, frames, &leftMean, &rightMean);
  mFilterOutput = std::fabs(leftMean) > kModulationStateFilterOutputMean ||
                  std::fabs(rightMean) > kModulationStateFilterOutputMean;
}

// Asks whether the list has an active processor with a course in time at all, however far it has
// got: a finished AHDSR still counts here, but not in HasRunningProcessors.
bool TPlayerSampleModulationState::HasTimedProcessors(const TModulationProcessorList& list) {
  return AnyRunningProcessor(list, [](const TProcessors::TProcessor& processor) {
    switch (processor.Kind()) {
      case TProcessors::kAhdsr:
        return true;
      case TProcessors::kEnvelope:
        return static_cast<const TPlayerSampleEnvelopeModulationDevice*>(processor.Device())
            ->mEnvelope.HasPoints();
      case TProcessors::kCompatibility:
        return static_cast<const TPlayerSampleCompatibilityModulationDevice*>(processor.Device())
            ->EnvelopeTakesPart();
      default:
        return false;
    }
  });
}

// Looks at progress as well: an AHDSR counts until its finished stage, an envelope while it loops
// or has not reached its last point. Other kinds do not count.
bool TPlayerSampleModulationState::HasRunningProcessors(const TModulationProcessorList& list) {
  return AnyRunningProcessor(list, [](const TProcessors::TProcessor& processor) {
    switch (processor.Kind()) {
      case TProcessors::kAhdsr:
        return static_cast<const TProcessors::TAhdsrProcessor&>(processor).mStage !=
               TProcessors::TAhdsrProcessor::kFinished;
      case TProcessors::kEnvelope: {
        const auto& device = *static_cast<const TPlayerSampleEnvelopeModulationDevice*>(processor.Device());
        const auto& envelope = static_cast<const TProcessors::TEnvelopeProcessor&>(processor);
        return device.mEnvelope.HasPoints() &&
               EnvelopeRuns(device, device.mLoopMode, envelope.mStepper.mPosition);
      }
      case TProcessors::kCompatibility: {
        const auto& device = *static_cast<const TPlayerSampleCompatibilityModulationDevice*>(processor.Device());
        const auto& compatibility = static_cast<const TProcessors::TCompatibilityProcessor&>(processor);
        return device.EnvelopeTakesPart() &&
               EnvelopeRuns(device, device.mEnvelopeLoopMode, compatibility.mStepper.mPosition);
      }
      default:
        return false;
    }
  });
}

// Goes through the active processors in list order, and a later vote replaces an earlier one. A
// finished multiplier votes yes, since it scales all that came before it; an unfinished one that
// adds or subtracts votes no. So a finished multiplying AHDSR followed by an unfinished adding
// envelope gives false, and the reverse order gives true.
bool TPlayerSampleModulationState::IsVolumeFinished(const TModulationProcessorList& list) {
  enum TVote { kUndecided, kYes, kNo };
  TVote vote = kUndecided;
  for (int index = 0; index < list.Count(); ++index) {
    const TProcessors::TProcessor* processor = list.At(index);
    if (!ProcessorRuns(processor)) {
      continue;
    }
    const int op = processor->Device()->mOperator;
    const bool multiplies = op == TInstrumentTypes::kModulationOperatorMultiply;
    const bool divides = op == TInstrumentTypes::kModulationOperatorDivide;
    bool finished = false;
    switch (processor->Kind()) {
      case TProcessors::kCompatibility: {
        const auto& device = *static_cast<const TPlayerSampleCompatibilityModulationDevice*>(processor->Device());
        // A compatibility device whose envelope takes no part is not finished at any time; if it
        // adds or subtracts, it votes no.
        finished = device.EnvelopeTakesPart() &&
                   ReleaseFadeFinished(device.mEnvelopeDecay,
                                       static_cast<const TProcessors::TCompatibilityProcessor*>(processor)->mReleaseCounter);
        break;
      }
      case TProcessors::kAhdsr:
        finished = static_cast<const TProcessors::TAhdsrProcessor*>(processor)->mStage ==
                   TProcessors::TAhdsrProcessor::kFinished;
        break;
      case TProcessors::kEnvelope: {
        const auto& device = *static_cast<const TPlayerSampleEnvelopeModulationDevice*>(processor->Device());
        finished = device.mEnvelope.HasPoints() &&
                   ReleaseFadeFinished(device.mDecay,
                                       static_cast<const TProcessors::TEnvelopeProcessor*>(processor)->mReleaseCounter);
        break;
      }
      default:
        // Processors without an end keep the volume up unless they scale it.
        if (!multiplies && !divides) {
          vote = kNo;
        }
        // Goes on with the next processor, past the shared vote below, which is meant for kinds
        // that can finish.
        continue;
    }
    if (multiplies) {
      if (finished) {
        vote = kYes;
      }
    } else if (!finished && !divides) {
      vote = kNo;
    }
  }
  // An undecided vote counts as not finished, so an empty list or one of dividers alone does not
  // report an end.
  return vote == kYes;
}

// -----------------------------------------------------------------------------------------------
// The processors' reads of the state that owns them: its voice context, its pitch range, its time
// base and its trigger stamp. They are defined here, beside what they read, so that the processors'
// own source does not include the state that holds them.

void TProcessors::TProcessor::ShowPlayPosition(TEnvelopePlayPositionClaim& claim, double position) const {
  if (mNoDisplay) {
    return;
  }
  TPlayerVoiceContext* context = mpOwner ? mpOwner->Context() : nullptr;
  claim.Publish(context ? context->EnvelopePlayPositions() : nullptr, mpDevice->MirroredDocument(), float(position));
}

float TProcessors::TProcessor::ApplyOperator(float value, float output) const {
  // Keeps the bare output, before range and operator are applied.
  mLastOutput = output;
  // Scales an output to the target's units when it is added or subtracted: an output of 0.25
  // raises a cutoff of 64 to 64 + 127 * 0.25 = 95.75, and -0.5 with a pitch range of 12 lowers the
  // pitch by 6. Multiply and divide use the output as a plain factor, without the range.
  float range = 1.0f;
  switch (mpDevice->mTarget) {
    case TInstrumentTypes::kModulationTargetPanning:
      // -1..1, halved.
      range = 1.0f;
      break;
    case TInstrumentTypes::kModulationTargetPitch:
      // -R..R, halved.
      range = mpOwner->PitchModulationRange();
      break;
    case TInstrumentTypes::kModulationTargetCutoff:
    case TInstrumentTypes::kModulationTargetResonance:
    case TInstrumentTypes::kModulationTargetDrive:
      range = 127.0f;
      break;
    default:
      break;
  }
  switch (mpDevice->mOperator) {
    case TInstrumentTypes::kModulationOperatorSubtract:
      return value - range * output;
    case TInstrumentTypes::kModulationOperatorMultiply:
      return value * output;
    case TInstrumentTypes::kModulationOperatorDivide:
      // Gives a large finite number whatever the value, even for 0 / 0, which would otherwise be a
      // NaN. If nothing follows in the chain, ProcessTick's clamp turns it into the target's
      // maximum, for example 16 for volume.
      return output == 0.0f ? kModulationDivisionByZero : value / output;
    // Any operator other than the three above is treated as an addition.
    default:
      return value + range * output;
  }
}

double TProcessors::TProcessor::ToMilliseconds(double step) const {
  // At 64 ticks per line, 5512.5 samples per line and 44100 Hz, one tick is 86.1328125 samples, or
  // 1.953125 ms.
  return step * mpOwner->SamplesPerModulationTick() / mpOwner->SampleRate() * 1000.0;
}

void TProcessors::TStepperProcessor::NoteOn(int note, int) {
  TPlayerSampleStepperModulationDevice& stepper = Stepper();
  // The step position belongs to the device and not to this processor. One that shows nothing
  // therefore leaves it alone and reads the step where it stands.
  if (!mNoDisplay) {
    stepper.AdvanceStep(note, mpOwner->TriggerStamp());
  }
  // With a step amount of 0 the processor's own step and value stay as they were. A negative step
  // from the device is taken as 0.
  if (stepper.mStepAmount != 0) {
    mStep = std::max(stepper.Step(), 0);
    mStepValue = stepper.StepValue();
  }
}
