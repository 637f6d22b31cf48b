/*
 * Keeps the playing side of an instrument's samples, modulation sets and effect chains in step
 * with the document, and mixes sound that goes past the chains. Sample and keyzone changes collect
 * into one layout, which BuildLayout assembles and a command hands to the Audio role for
 * InstallLayout to swap in; the replaced lists travel back to the GUI role. An added set or chain
 * is built first by a direct "Prepare" handler and linked later by its Audio role partner. Voices
 * stop before a list changes under them, and chain changes end in UpdateChainBookkeeping, which
 * settles output routing and latency compensation.
 */
#include "player/instrument/PlayerInstrumentSampleGenerator.h"

#include "base/core/AssignIfChanged.h"
#include "base/threads/Command.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentListEvents.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/SampleBuffers.h"
#include "model/instrument/SampleFilterDeviceChain.h"
#include "player/chains/DspDevice.h"
#include "player/chains/PlayerSampleDspDeviceChain.h"
#include "player/common/PlayerListSwap.h"
#include "player/common/PlayerPreparedChange.h"
#include "player/devices/CurrentAudioSettings.h"
#include "player/instrument/PlayerInstrumentParts.h"
#include "player/instrument/PlayerInstrumentSongContext.h"
#include "player/instrument/PlayerSampleDspPdcEngine.h"
#include "player/modulation/PlayerSampleModulationSet.h"
#include "player/voices/PlayerSample.h"
#include "player/voices/PlayerSampleSplitMap.h"

#include <algorithm>
#include <optional>
#include <utility>

// The order of steps matters: samples come before the split map that sorts them, the latency
// engine before the chains that report to it, and notifiers after the state their handlers touch.
// Both pointers are used at once and must not be null.
TPlayerInstrumentSampleGenerator::TPlayerInstrumentSampleGenerator(TPlayerInstrumentParts* instrument,
                                                                   TInstrumentSampleGenerator* generator)
    : mpInstrument(instrument), mpDocument(generator) {
  // Set by the sample delay compensation on the audio thread (see the chains' lines).
  mDirectPathDelay.SetGrowthOwner(this, 0);
  TPlayerInstrumentSongContext& song = instrument->Song();
  // Room taken up front lets these two lists fill up to kMixerTrackListRoom entries without
  // allocating.
  mMixerTracks.reserve(kMixerTrackListRoom);
  mPreviousMixerTracks.reserve(kMixerTrackListRoom);
  TDocumentList<TSample>& samples = generator->Samples();
  mSamples.reserve(static_cast<std::size_t>(samples.Count()));
  for (int index = 0; index < samples.Count(); ++index) {
    mSamples.push_back(TPtr<TPlayerSample>(new TPlayerSample(&song, this, index, samples.At(index))));
    // The index leads from a document sample to its player sample and position, so that
    // BuildLayout can reuse the player sample and tell whether it moved.
    mLayoutIndex.emplace(samples.At(index), TLayoutEntry{mSamples.back().Get(), index});
    mAutoSeeks = mAutoSeeks || samples.At(index)->mAutoSeek.Value();
  }
  // From here on there are two lists: mSamples is the one the Audio role swaps, mLayoutSamples the
  // last one laid out. QuerySamples picks between them by the caller's thread role.
  mLayoutSamples = mSamples;
  TDocumentList<TSampleModulationSet>& sets = generator->ModulationSets();
  mModulationSets.reserve(PlayerListCapacity(static_cast<std::size_t>(sets.Count())));
  for (int index = 0; index < sets.Count(); ++index) {
    mModulationSets.push_back(TPtr<TPlayerSampleModulationSet>(new TPlayerSampleModulationSet(&song, this, sets.At(index))));
  }
  // Before the chains: building a chain inserts its devices, which recomputes the latencies.
  mpPdcEngine = new TPlayerSampleDspPdcEngine(&song, mDeviceChains, mDirectPathDelay, mBuildingChains);
  BuildDeviceChains();
  // While the chains were being built, AddLatencyRoom did no more than sum up the bounds, so the
  // storage for the total is reserved here in one go.
  ReserveLatencyRoom();
  // After the samples: the map orders their keyzones at once.
  mpSplitMap = new TPlayerSampleSplitMap(generator);
  mpLayoutTable = TPlayerSampleSplitMap::BuildTable(mSamples);
  // InstallTable gets a pointer of its own, so that mpLayoutTable still holds the table for later
  // layouts that leave the keyzones as they are.
  TPtr<TPlayerSampleSplitTable> table = mpLayoutTable;
  mpSplitMap->InstallTable(table);
  // After the chains are built, so that they and the mix buffer get the same block size.
  SetMaxBlockSize(CurrentBlockSize());
  generator->SplitMap()
      .MappingsChanged()
      .AddDidChangeNotifier<&TPlayerInstrumentSampleGenerator::RequestSampleAndZoneLayout>(
          this, TObservable::kDeliverDirect);
  samples.SwappedObservable().AddDidChangeNotifier<&TPlayerInstrumentSampleGenerator::RequestSampleLayout>(
      this, TObservable::kDeliverDirect);
  // Two handlers serve one insertion: the direct one builds the player object ahead of time, the
  // one below it links that object into the list. They meet through mPreparedModulationSets, with
  // the event as the key.
  sets.AddedObservable().AddNotifier(this, &TPlayerInstrumentSampleGenerator::OnModulationSetInsertedPrepare,
                                     TObservable::kDeliverDirect);
  sets.AddedObservable().AddNotifier(this, &TPlayerInstrumentSampleGenerator::OnModulationSetInserted);
  sets.RemovedObservable().AddNotifier(this, &TPlayerInstrumentSampleGenerator::OnModulationSetRemoved);
  sets.SwappedObservable().AddNotifier(this, &TPlayerInstrumentSampleGenerator::OnModulationSetsSwapped);
  TDocumentList<TSampleFilterDeviceChain>& chains = generator->DeviceChains();
  // The same pairing as for the modulation sets, by way of mPreparedDeviceChains.
  chains.AddedObservable().AddNotifier(this, &TPlayerInstrumentSampleGenerator::OnDeviceChainInsertedPrepare,
                                       TObservable::kDeliverDirect);
  chains.AddedObservable().AddNotifier(this, &TPlayerInstrumentSampleGenerator::OnDeviceChainInserted);
  chains.RemovedObservable().AddNotifier(this, &TPlayerInstrumentSampleGenerator::OnDeviceChainRemoved);
  chains.SwappedObservable().AddNotifier(this, &TPlayerInstrumentSampleGenerator::OnDeviceChainsSwapped);
  // Last: nothing can fail after the document may call back.
  generator->SetPlayingSampleCallback(&TPlayerInstrumentSampleGenerator::QueryOutputRouting, this);
}

TPlayerInstrumentSampleGenerator::~TPlayerInstrumentSampleGenerator() {
  // First: the document side may call the query until it is gone.
  mpDocument->SetPlayingSampleCallback(nullptr, nullptr);
  ForgetInstrument();
}

void TPlayerInstrumentSampleGenerator::BuildDeviceChains() {
  // Chains and their devices are made in the Audio role. A generator prepared on another
  // thread is not yet reachable from the audio thread, so its chains are built here in the
  // Audio role's place; their latencies are measured once the chains are all in (the song
  // re-evaluates them when the instrument joins it).
  std::optional<TScopedThreadRole> audio;
  // Both scopes are optional so that they can start inside the branch below and still last to the
  // end of the function, over the whole loop.
  std::optional<TScopedRunInPlace> inPlace;
  if (CurrentThreadRole() != kThreadRoleAudio) {
    audio.emplace(kThreadRoleAudio);
    // Still a thread that may allocate: its commands come from the shared pool, not from the
    // audio thread's.
    inPlace.emplace();
  }
  // While this is set, AddLatencyRoom counts bounds even though the role is Audio, and
  // ChainLatenciesChanged does nothing.
  mBuildingChains = true;
  TPlayerInstrumentSongContext& song = mpInstrument->Song();
  TDocumentList<TSampleFilterDeviceChain>& chains = mpDocument->DeviceChains();
  // The capacity comes from PlayerListCapacity, as in the Prepare handlers, which make larger
  // storage when PlayerListGrows says an insertion needs it.
  mDeviceChains.reserve(PlayerListCapacity(static_cast<std::size_t>(chains.Count())));
  for (int index = 0; index < chains.Count(); ++index) {
    mDeviceChains.push_back(
        TPtr<TPlayerSampleDspDeviceChain>(new TPlayerSampleDspDeviceChain(&song, this, chains.At(index), index)));
  }
  mBuildingChains = false;
}

namespace {

// The storage of one compensation line per side, or 0 for no room.
int LatencyRoomStorageFor(int room) {
  // Both channels of a line use this size. A room of 100 asks DelayRingSize for 101 slots, or for
  // kFadeLength if that is larger, so even a short delay has space for a whole fade.
  return room > 0 ? DelayRingSize(std::max(room + 1, TSampleDelayLine::kFadeLength)) : 0;
}

// Larger storage for the generator's compensation lines, made on the editing thread: the Audio
// role moves each line that holds less into one pair, and the replaced storage dies with the
// command back on the GUI role, which also lets the generator go.
class TLatencyRoomCommand : public TCommand {
public:
  // Two rings for each stereo line. An instrument with 2 chains has 5 lines, the direct path plus
  // an input and an output per chain, and so gets 10 rings. They are reserved here so that Execute
  // has nothing to allocate.
  TLatencyRoomCommand(TPlayerInstrumentSampleGenerator* generator, int lines, int samples)
      : mpGenerator(generator), mStorage(static_cast<std::size_t>(2 * lines)) {
    for (TDelayRing& storage : mStorage) {
      storage.reserve(static_cast<std::size_t>(samples));
    }
  }

  void Execute() override {
    // The same command runs twice: first on the Audio role, where it hands out the storage, then
    // on the GUI role, where this check ends it at once and leaves the rings to be freed.
    if (mAdopted) {
      return;
    }
    mAdopted = true;
    LUMBO_ASSERT_THREAD_ROLE(kThreadRoleAudio);
    std::size_t next = 0;
    const auto adopt = [this, &next](TStereoSampleDelayLine& line) {
      // The number of chains may have changed since the command was made. Lines beyond the
      // prepared rings keep the storage they have, and rings left over go back unused. With 10
      // rings the last pair starts at 8; at 10 the test fails.
      if (next + 1 < mStorage.size()) {
        line.AdoptStorage(mStorage[next], mStorage[next + 1]);
        next += 2;
      }
    };
    adopt(mpGenerator->DirectPathDelayLine());
    for (int index = 0; index < mpGenerator->DeviceChainCount(); ++index) {
      adopt(mpGenerator->DeviceChain(index)->InputDelay());
      adopt(mpGenerator->DeviceChain(index)->OutputDelay());
    }
    if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
      communicator->PostCommand(kThreadRoleGui, this);
    }
  }

private:
  TPtr<TPlayerInstrumentSampleGenerator> mpGenerator;
  std::vector<TDelayRing> mStorage;
  bool mAdopted = false;
};

}  // namespace

// Sizes the direct path and both delays of each chain for the summed bound. The size is noted in
// mLatencyRoomStorage, against which AddLatencyRoom later decides whether larger storage is due.
void TPlayerInstrumentSampleGenerator::ReserveLatencyRoom() {
  const int samples = LatencyRoomStorageFor(mLatencyRoom.load(std::memory_order_relaxed));
  mLatencyRoomStorage = samples;
  mDirectPathDelay.ReserveStorage(samples);
  for (const TPtr<TPlayerSampleDspDeviceChain>& chain : mDeviceChains) {
    chain->InputDelay().ReserveStorage(samples);
    chain->OutputDelay().ReserveStorage(samples);
  }
}

void TPlayerInstrumentSampleGenerator::AddLatencyRoom(int bound) {
  // On the Audio role a bound is ignored, because growing means allocating. The exception is the
  // constructor's build, which borrows that role on a thread that may allocate.
  if (bound <= 0 || (!mBuildingChains && CurrentThreadRole() == kThreadRoleAudio)) {
    return;
  }
  // Far below the int's end: no bound a device reports comes near a quarter of the largest ring.
  const int added = std::min(bound, kLargestDelayRing / 4);
  // fetch_add returns the total from before the call, so the amount is added once more: 300 in
  // place and 200 added gives 500. The sum is taken in 64 bits because two ints near their limit
  // would overflow.
  const int64_t room = int64_t(mLatencyRoom.fetch_add(added, std::memory_order_relaxed)) + added;
  // Capped one below the largest ring, since LatencyRoomStorageFor adds one slot to the room it is
  // given.
  const int samples = LatencyRoomStorageFor(static_cast<int>(std::min<int64_t>(room, kLargestDelayRing - 1)));
  // While the constructor builds the chains they are private: it reserves the room itself.
  if (mBuildingChains || samples <= mLatencyRoomStorage) {
    return;
  }
  TThreadCommunicator* communicator = TThreadCommunicator::Instance();
  // Counted from the document, because mDeviceChains belongs to the Audio role and this code runs
  // outside it.
  const int lines = 1 + 2 * mpDocument->DeviceChains().Count();
  auto* command = communicator ? new TLatencyRoomCommand(this, lines, samples) : nullptr;
  if (command && communicator->PostCommand(kThreadRoleAudio, command)) {
    // Noted after the post has succeeded, so that a failed post leaves the old size in place and a
    // later call tries again.
    mLatencyRoomStorage = samples;
  }
}

// Gives back what AddLatencyRoom counted. The total goes down but the storage stays as large as it
// was, so a later chain within that size needs no new command.
void TPlayerInstrumentSampleGenerator::ReleaseLatencyRoom(int bound) {
  if (bound <= 0) {
    return;
  }
  int room = mLatencyRoom.load(std::memory_order_relaxed);
  // Another thread may add room at the same moment. A failed exchange reloads room, and the new
  // value is worked out again from it. The total stops at 0: 500 less 200 leaves 300, 100 less 200
  // leaves 0.
  while (!mLatencyRoom.compare_exchange_weak(room, std::max(room - bound, 0), std::memory_order_relaxed)) {
  }
}

// Plain function for the document's callback; the context is the generator that the constructor
// registered along with it.
int TPlayerInstrumentSampleGenerator::QueryOutputRouting(void* context) {
  return static_cast<const TPlayerInstrumentSampleGenerator*>(context)->GetOutputRouting();
}

// An index outside the list gives -1, the same answer as a chain without a routing of its own.
int TPlayerInstrumentSampleGenerator::SampleEffectChainRouting(int chain) const {
  const TPlayerSampleDspDeviceChain* device = DeviceChain(chain);
  return device ? device->Routing() : -1;
}

// The lowest routing among the chains wins, with -1 passed over. Chains at -1, 5 and 2 give 2; no
// chains, or chains all at -1, give -1.
int TPlayerInstrumentSampleGenerator::ComputeChainRouting() const {
  int smallest = -1;
  for (const TPtr<TPlayerSampleDspDeviceChain>& chain : mDeviceChains) {
    const int value = chain->Routing();
    if (value != -1 && (smallest == -1 || value < smallest)) {
      smallest = value;
    }
  }
  return smallest;
}

void TPlayerInstrumentSampleGenerator::UpdateChainOutputRouting() {
  // Bit 3 of the song flags: instrument output goes to tracks.
  if (!mpInstrument->Song().RoutesInstrumentOutputToTracks()) {
    // With no output to tracks the chains have no say. The value is reset without asking for a new
    // mixer plan.
    mChainRouting = -1;
    return;
  }
  const int routing = ComputeChainRouting();
  // A new plan is requested when the result differs from the last one, so editing a chain without
  // moving the lowest routing leaves the mixer alone. The note-driven change flag is dropped with
  // it, as the routing now has another source.
  if (AssignIfChanged(mChainRouting, routing)) {
    ClearRoutingChangeFlag();
    mpInstrument->Song().RequestMixerReplan();
  }
}

// True as soon as one sample has a buffer with at least one frame; a missing buffer and an empty
// one count the same.
bool TPlayerInstrumentSampleGenerator::HasSampleData() const {
  for (const TPtr<TPlayerSample>& sample : mSamples) {
    if (sample->Buffer() && sample->Buffer()->NumberOfFrames() > 0) {
      return true;
    }
  }
  return false;
}

// ---- following the document's lists (Audio role, code 3 only)

void TPlayerInstrumentSampleGenerator::StopAllSampleVoices() {
  TPlayerInstrumentSongContext& song = mpInstrument->Song();
  // An instrument that the song has let go plays no voice, and its index may be another's now.
  if (song.ResolveInstrument(mpInstrument->Index()) != mpInstrument) {
    return;
  }
  // Voices are found by sample index, so this has to run while mSamples still has the order they
  // were started with.
  for (int index = 0; index < SampleCount(); ++index) {
    song.StopSampleVoices(mpInstrument->Index(), index);
  }
}

void TPlayerInstrumentSampleGenerator::RenumberSamplesFrom(int index) {
  for (int position = index; position < SampleCount(); ++position) {
    mSamples[static_cast<std::size_t>(position)]->mSampleIndex = position;
  }
}

// ---- the samples and their keyzones, one layout at a time

// The GUI role's run of the layout a change asked for. The generator goes (or forgets its
// instrument) on the GUI role too, and takes the request back then.
class TSampleLayoutRequest : public TCommand {
public:
  explicit TSampleLayoutRequest(TPlayerInstrumentSampleGenerator* generator) : mpGenerator(generator) {}
  void Execute() override {
    // Taking the pointer out makes a second run, or a run after Cancel, do nothing.
    if (TPlayerInstrumentSampleGenerator* generator = std::exchange(mpGenerator, nullptr)) {
      generator->BuildLayout();
    }
  }
  void Cancel() { mpGenerator = nullptr; }

private:
  TPlayerInstrumentSampleGenerator* mpGenerator;
};

namespace {

// A layout on its way to the Audio role, which swaps it in; back on the GUI role the command
// holds what it replaced, which dies there. It holds the instrument too: the audio thread may
// take the instrument's removal from the song before the layout, and the GUI role let the
// instrument go before the layout arrives.
class TSampleLayoutCommand : public TCommand {
public:
  TSampleLayoutCommand(TPlayerInstrumentSampleGenerator* generator, std::vector<TPtr<TPlayerSample>> samples,
                       TPtr<TPlayerSampleSplitTable> table, bool listChanged, int firstMoved, bool autoSeeks)
      : mpGenerator(generator),
        mpInstrument(&generator->Instrument()->CountedInstrument()),
        mSamples(std::move(samples)),
        mpTable(std::move(table)),
        mListChanged(listChanged),
        mFirstMoved(firstMoved),
        mAutoSeeks(autoSeeks) {}

  void Execute() override {
    if (mInstalled) {
      return;
    }
    mInstalled = true;
    // The list and the table go in by reference and come back holding what the generator had
    // before, so the old samples leave the Audio role inside this command.
    mpGenerator->InstallLayout(mSamples, mpTable, mListChanged, mFirstMoved, mAutoSeeks);
    if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
      communicator->PostCommand(kThreadRoleGui, this);
    }
  }

private:
  TPtr<TPlayerInstrumentSampleGenerator> mpGenerator;
  TPtr<TReferenceCountable> mpInstrument;
  std::vector<TPtr<TPlayerSample>> mSamples;
  TPtr<TPlayerSampleSplitTable> mpTable;
  bool mListChanged;
  int mFirstMoved;
  bool mAutoSeeks;
  bool mInstalled = false;
};

}  // namespace

// A change of mappings can come with added or removed samples, so it asks for both parts. A swap
// of samples asks for the list alone and keeps the table.
void TPlayerInstrumentSampleGenerator::RequestSampleAndZoneLayout() {
  RequestLayout(kLayoutSamples | kLayoutZones);
}

void TPlayerInstrumentSampleGenerator::RequestSampleLayout() { RequestLayout(kLayoutSamples); }

// Merges changes until the posted request runs. If ten samples are added in one step, the first
// call posts and the other nine just add their bits to mLayoutChanges, so the layout is built
// once.
void TPlayerInstrumentSampleGenerator::RequestLayout(uint32_t changes) {
  if (mInstrumentGone) {
    return;
  }
  mLayoutChanges |= changes;
  if (mpLayoutRequest) {
    return;
  }
  TThreadCommunicator* communicator = TThreadCommunicator::Instance();
  const TPtr<TSampleLayoutRequest> request(communicator ? new TSampleLayoutRequest(this) : nullptr);
  if (request && communicator->PostCommand(kThreadRoleGui, request.Get())) {
    // Kept so that further changes join this request and ForgetInstrument can cancel it.
    mpLayoutRequest = request;
  } else {
    // With no communicator, or one that refuses the command, the layout is built on the spot.
    BuildLayout();
  }
}

// Builds the next layout from the document as it stands now, reusing player samples where the
// document sample is known, and sends it to the Audio role. The lists the Audio role reads are not
// touched here.
void TPlayerInstrumentSampleGenerator::BuildLayout() {
  // The request and its change bits are cleared before the work, so that a change arriving from
  // here on asks for a new layout.
  mpLayoutRequest = nullptr;
  const uint32_t changes = std::exchange(mLayoutChanges, 0u);
  if (mInstrumentGone || changes == 0) {
    return;
  }
  TPlayerInstrumentSongContext& song = mpInstrument->Song();
  const TDocumentList<TSample>& documents = mpDocument->Samples();
  std::vector<TPtr<TPlayerSample>> samples;
  samples.reserve(static_cast<std::size_t>(documents.Count()));
  std::unordered_map<const TSample*, TLayoutEntry> index;
  index.reserve(static_cast<std::size_t>(documents.Count()));
  // The first sample already played whose index changes; new ones know theirs.
  int firstMoved = documents.Count();
  bool autoSeeks = false;
  for (int position = 0; position < documents.Count(); ++position) {
    TSample* document = documents.At(position);
    autoSeeks = autoSeeks || document->mAutoSeek.Value();
    const auto kept = mLayoutIndex.find(document);
    if (kept == mLayoutIndex.end()) {
      samples.emplace_back(new TPlayerSample(&song, this, position, document));
    } else {
      samples.emplace_back(kept->second.mpSample);
      if (kept->second.mPosition != position) {
        firstMoved = std::min(firstMoved, position);
      }
    }
    index.emplace(document, TLayoutEntry{samples.back().Get(), position});
  }
  // Swapped samples keep their places in the table until the keyzones change.
  if ((changes & kLayoutZones) != 0 || !mpLayoutTable) {
    mpLayoutTable = TPlayerSampleSplitMap::BuildTable(samples);
  }
  // Compares entry by entry, so a swap counts as a change although the same samples are there. It
  // decides whether voices must stop in InstallLayout.
  const bool listChanged = samples != mLayoutSamples;
  // Copied before samples is moved into the command below. Samples dropped here stay alive through
  // the list that the Audio role still plays from.
  mLayoutSamples = samples;
  mLayoutIndex.swap(index);
  ++mLayoutCount;
  TThreadCommunicator* communicator = TThreadCommunicator::Instance();
  const TPtr<TCommand> handOver(
      new TSampleLayoutCommand(this, std::move(samples), mpLayoutTable, listChanged, firstMoved, autoSeeks));
  // The local pointer holds the command in either case, so it can still be executed here after a
  // refused post.
  if (!communicator || !communicator->PostCommand(kThreadRoleAudio, handOver.Get())) {
    // No Audio role to serve (no thread system): the generator takes it here.
    const TScopedThreadRole audio(kThreadRoleAudio);
    handOver->Execute();
  }
}

// Takes a finished layout into use. Both references are in and out: on return they carry the
// replaced contents, so nothing from the old list is released on this thread.
void TPlayerInstrumentSampleGenerator::InstallLayout(std::vector<TPtr<TPlayerSample>>& samples,
                                                     TPtr<TPlayerSampleSplitTable>& table, bool listChanged,
                                                     int firstMoved, bool autoSeeks) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleAudio);
  // Every voice stops before the list changes under it; a change of the keyzones alone plays on.
  if (listChanged) {
    StopAllSampleVoices();
  }
  // Swapping exchanges the two buffers without allocating or copying.
  mSamples.swap(samples);
  mpSplitMap->InstallTable(table);
  // Indices are written after the swap, on the Audio role, because playing code reads
  // mSampleIndex. Samples before firstMoved already have the right one.
  RenumberSamplesFrom(std::max(firstMoved, 0));
  mAutoSeeks = autoSeeks;
}

// Cuts the ties to the instrument before it goes. With the flag set, RequestLayout and BuildLayout
// return before they reach mpInstrument, and a request still queued finds no generator.
void TPlayerInstrumentSampleGenerator::ForgetInstrument() {
  mInstrumentGone = true;
  if (mpLayoutRequest) {
    mpLayoutRequest->Cancel();
    mpLayoutRequest = nullptr;
  }
  DetachLayoutNotifiers();
}

void TPlayerInstrumentSampleGenerator::DetachLayoutNotifiers() {
  mpDocument->SplitMap()
      .MappingsChanged()
      .RemoveDidChangeNotifier<&TPlayerInstrumentSampleGenerator::RequestSampleAndZoneLayout>(this);
  mpDocument->Samples()
      .SwappedObservable()
      .RemoveDidChangeNotifier<&TPlayerInstrumentSampleGenerator::RequestSampleLayout>(this);
}

namespace {

// What the Prepare handler passes to the Audio role: the finished set, and larger list storage if
// the insertion needs it. mpStorage stays null when the list has room.
struct TPreparedModulationSet {
  TPtr<TPlayerSampleModulationSet> mpSet;
  TPtr<TPlayerListStorage<TPtr<TPlayerSampleModulationSet>>> mpStorage;
};

}  // namespace

// Does the allocating part of an insertion ahead of the Audio role. Nothing is linked here; the
// result waits in mPreparedModulationSets until OnModulationSetInserted takes it by the same
// event.
void TPlayerInstrumentSampleGenerator::OnModulationSetInsertedPrepare(TObservable* sender, int code) {
  const auto* event = dynamic_cast<TDocumentWasAddedObservable*>(sender);
  auto* set = event ? dynamic_cast<TSampleModulationSet*>(event->Node()) : nullptr;
  if (code != TObservable::kDidChange || !set) {
    return;
  }
  TPreparedModulationSet prepared;
  prepared.mpSet = new TPlayerSampleModulationSet(&mpInstrument->Song(), this, set);
  const std::size_t count = static_cast<std::size_t>(mpDocument->ModulationSets().Count());
  if (PlayerListGrows(count)) {
    prepared.mpStorage = new TPlayerListStorage<TPtr<TPlayerSampleModulationSet>>(PlayerListCapacity(count));
  }
  mPreparedModulationSets.Push(new TPlayerPreparedChange<TPreparedModulationSet>(event, std::move(prepared)));
}

void TPlayerInstrumentSampleGenerator::OnModulationSetInserted(TObservable* sender, int code) {
  const auto* event = dynamic_cast<TDocumentWasAddedObservable*>(sender);
  auto* set = event ? dynamic_cast<TSampleModulationSet*>(event->Node()) : nullptr;
  if (code != TObservable::kDidChange || !set) {
    return;
  }
  TPreparedModulationSet prepared = TPlayerPreparedChange<TPreparedModulationSet>::Take(mPreparedModulationSets, event);
  StopAllSampleVoices();
  // A position past the end is pulled back: with 3 sets, index 5 becomes 3 and the set is
  // appended.
  const int at = std::clamp(event->Index(), 0, ModulationSetCount());
  // If nothing was prepared for this event, the set is made here.
  if (!prepared.mpSet) {
    prepared.mpSet = new TPlayerSampleModulationSet(&mpInstrument->Song(), this, set);
  }
  // Larger storage has to be in place before the insert, which would otherwise have to grow the
  // vector itself.
  AdoptPlayerListStorage(mModulationSets, prepared.mpStorage.Get());
  mModulationSets.insert(mModulationSets.begin() + at, std::move(prepared.mpSet));
}

// An event of another type gives index -1, and an index outside the list is ignored, so the erase
// below has a valid position.
void TPlayerInstrumentSampleGenerator::OnModulationSetRemoved(TObservable* sender, int code) {
  const auto* event = dynamic_cast<TDocumentWasRemovedObservable*>(sender);
  const int index = event ? event->Index() : -1;
  if (code != TObservable::kDidChange || index < 0 || index >= ModulationSetCount()) {
    return;
  }
  StopAllSampleVoices();
  mModulationSets.erase(mModulationSets.begin() + index);
}

void TPlayerInstrumentSampleGenerator::OnModulationSetsSwapped(TObservable* sender, int code) {
  const std::optional<TPlayerListSwap> swap = PlayerListSwapDone(sender, code);
  if (!swap || !swap->Within(ModulationSetCount())) {
    return;
  }
  StopAllSampleVoices();
  SwapPlayerListElements(mModulationSets, *swap);
}

void TPlayerInstrumentSampleGenerator::RenumberChainsFrom(int index) {
  for (int position = index; position < DeviceChainCount(); ++position) {
    mDeviceChains[static_cast<std::size_t>(position)]->SetChainIndex(position);
  }
}

void TPlayerInstrumentSampleGenerator::OnDeviceChainsChanged() { DeferOrRunChainUpdate(); }

// Entry point for whatever affects chain routing or latency. One pending update covers later
// changes too, since UpdateChainBookkeeping works from the lists as they are when it runs.
void TPlayerInstrumentSampleGenerator::DeferOrRunChainUpdate() {
  if (mChainUpdateDeferred) {
    return;
  }
  // A step that changes many chains (a preset's chains replacing the instrument's, one removal
  // after the other) reaches the Audio role as one drain: measured once at its end, not once
  // per chain over all chains.
  if (mpInstrument->Song().DeferChainUpdate()) {
    mChainUpdateDeferred = true;
    return;
  }
  UpdateChainBookkeeping();
}

// Does nothing unless an update is pending, so it can be called for generators that had no chain
// change.
void TPlayerInstrumentSampleGenerator::RunDeferredChainUpdate() {
  if (mChainUpdateDeferred) {
    UpdateChainBookkeeping();
  }
}

void TPlayerInstrumentSampleGenerator::UpdateChainBookkeeping() {
  // Cleared first, so that a change reported during the two steps below is not taken for the one
  // being served.
  mChainUpdateDeferred = false;
  UpdateChainOutputRouting();
  mpPdcEngine->UpdateLatencies();
}

namespace {

struct TPreparedDeviceChain {
  TPtr<TPlayerSampleDspDeviceChain> mpChain;
  TPtr<TPlayerListStorage<TPtr<TPlayerSampleDspDeviceChain>>> mpStorage;
};

}  // namespace

// Builds the new chain and its latency storage before the Audio role links it. The bounds of its
// devices are added up here by hand, because AddLatencyRoom ignores calls made under the borrowed
// Audio role.
void TPlayerInstrumentSampleGenerator::OnDeviceChainInsertedPrepare(TObservable* sender, int code) {
  const auto* event = dynamic_cast<TDocumentWasAddedObservable*>(sender);
  auto* chain = event ? dynamic_cast<TSampleFilterDeviceChain*>(event->Node()) : nullptr;
  if (code != TObservable::kDidChange || !chain) {
    return;
  }
  TPreparedDeviceChain prepared;
  int bound = 0;
  {
    // Private until the Audio role links it: built in that role's place, as the constructor
    // builds its chains, by a thread that may allocate. Index -1 until it is linked: its
    // devices' insertions measure no latency.
    const TScopedThreadRole audio(kThreadRoleAudio);
    const TScopedRunInPlace inPlace;
    prepared.mpChain = new TPlayerSampleDspDeviceChain(&mpInstrument->Song(), this, chain, -1);
    prepared.mpChain->SetMaxBlockSize(CurrentBlockSize());
    for (int index = 0; index < prepared.mpChain->DeviceCount(); ++index) {
      // Devices in a chain follow one another, so their bounds add up; a negative bound counts as
      // 0. Bounds of 64, -1 and 128 give 192.
      bound += std::max(prepared.mpChain->Device(index)->LatencyBoundInSamples(), 0);
    }
  }
  // Outside the scope above on purpose: the thread has its own role again, and AddLatencyRoom does
  // not turn the call away.
  AddLatencyRoom(bound);
  // The command that AddLatencyRoom may post serves the chains already linked. This one is still
  // private, so it gets its storage directly, at the size just updated.
  prepared.mpChain->InputDelay().ReserveStorage(mLatencyRoomStorage);
  prepared.mpChain->OutputDelay().ReserveStorage(mLatencyRoomStorage);
  const std::size_t count = static_cast<std::size_t>(mpDocument->DeviceChains().Count());
  if (PlayerListGrows(count)) {
    prepared.mpStorage = new TPlayerListStorage<TPtr<TPlayerSampleDspDeviceChain>>(PlayerListCapacity(count));
  }
  mPreparedDeviceChains.Push(new TPlayerPreparedChange<TPreparedDeviceChain>(event, std::move(prepared)));
}

void TPlayerInstrumentSampleGenerator::OnDeviceChainInserted(TObservable* sender, int code) {
  const auto* event = dynamic_cast<TDocumentWasAddedObservable*>(sender);
  auto* chain = event ? dynamic_cast<TSampleFilterDeviceChain*>(event->Node()) : nullptr;
  if (code != TObservable::kDidChange || !chain) {
    return;
  }
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleAudio);
  TPreparedDeviceChain prepared =
      TPlayerPreparedChange<TPreparedDeviceChain>::Take(mPreparedDeviceChains, event);
  StopAllSampleVoices();
  const int at = std::clamp(event->Index(), 0, DeviceChainCount());
  if (!prepared.mpChain) {
    // Raised where no notifier prepared it (the document's own thread is the Audio role).
    prepared.mpChain = new TPlayerSampleDspDeviceChain(&mpInstrument->Song(), this, chain, at);
    prepared.mpChain->InputDelay().ReserveStorage(mLatencyRoomStorage);
    prepared.mpChain->OutputDelay().ReserveStorage(mLatencyRoomStorage);
  }
  // The block size may have changed between preparing and linking; the mix buffer has the size in
  // force now.
  if (prepared.mpChain->MaxBlockSize() != mMixBuffer.NumFrames()) {
    prepared.mpChain->SetMaxBlockSize(mMixBuffer.NumFrames());
  }
  AdoptPlayerListStorage(mDeviceChains, prepared.mpStorage.Get());
  mDeviceChains.insert(mDeviceChains.begin() + at, std::move(prepared.mpChain));
  // Gives the new chain its index in place of -1 and moves the following ones up by one, before
  // latencies are measured.
  RenumberChainsFrom(at);
  OnDeviceChainsChanged();
}

void TPlayerInstrumentSampleGenerator::OnDeviceChainRemoved(TObservable* sender, int code) {
  const auto* event = dynamic_cast<TDocumentWasRemovedObservable*>(sender);
  const int index = event ? event->Index() : -1;
  if (code != TObservable::kDidChange || index < 0 || index >= DeviceChainCount()) {
    return;
  }
  StopAllSampleVoices();
  // The reference is good until the erase below, so the room of its devices is given back first.
  const TPlayerSampleDspDeviceChain& removed = *mDeviceChains[static_cast<std::size_t>(index)];
  for (int device = 0; device < removed.DeviceCount(); ++device) {
    ReleaseLatencyRoom(removed.Device(device)->LatencyBoundInSamples());
  }
  mDeviceChains.erase(mDeviceChains.begin() + index);
  // After the erase, index is the position of the chain that followed the removed one.
  RenumberChainsFrom(index);
  OnDeviceChainsChanged();
}

void TPlayerInstrumentSampleGenerator::OnDeviceChainsSwapped(TObservable* sender, int code) {
  const std::optional<TPlayerListSwap> swap = PlayerListSwapDone(sender, code);
  if (!swap || !swap->Within(DeviceChainCount())) {
    return;
  }
  StopAllSampleVoices();
  // Exchanges the two chains and gives them their new indices in the same step, so no renumbering
  // follows.
  SwapIndexedPlayerListElements(mDeviceChains, *swap, &TPlayerSampleDspDeviceChain::SetChainIndex);
  OnDeviceChainsChanged();
}

// The two lists can differ while a layout is on its way. A caller on the Audio role sees what is
// playing, others see the latest layout built.
const std::vector<TPtr<TPlayerSample>>& TPlayerInstrumentSampleGenerator::QuerySamples() const {
  return CurrentThreadRole() == kThreadRoleAudio ? mSamples : mLayoutSamples;
}

TPlayerSample* TPlayerInstrumentSampleGenerator::Sample(int index) const {
  if (index < 0 || index >= SampleCount()) {
    return nullptr;
  }
  return mSamples[static_cast<std::size_t>(index)].Get();
}

TPlayerSampleModulationSet* TPlayerInstrumentSampleGenerator::ModulationSet(int index) const {
  if (index < 0 || index >= ModulationSetCount()) {
    return nullptr;
  }
  return mModulationSets[static_cast<std::size_t>(index)].Get();
}

// Devices within a chain run one after the other, so their latencies add up; the longest chain
// sets the result. Chains of 10 + 20 and 25 samples give 30, and no chains give 0.
int TPlayerInstrumentSampleGenerator::Latency() const {
  int latency = 0;
  for (const TPtr<TPlayerSampleDspDeviceChain>& chain : mDeviceChains) {
    int sum = 0;
    for (int device = 0; chain && device < chain->DeviceCount(); ++device) {
      sum += chain->Device(device)->LatencyInSamples();
    }
    latency = std::max(latency, sum);
  }
  return latency;
}

TPlayerSampleDspDeviceChain* TPlayerInstrumentSampleGenerator::DeviceChain(int index) const {
  if (index < 0 || index >= DeviceChainCount()) {
    return nullptr;
  }
  return mDeviceChains[static_cast<std::size_t>(index)].Get();
}

// Resizes the chains and the mix buffer together. What the buffer held is thrown away, so this
// belongs between blocks.
void TPlayerInstrumentSampleGenerator::SetMaxBlockSize(int frames) {
  for (const TPtr<TPlayerSampleDspDeviceChain>& chain : mDeviceChains) {
    chain->SetMaxBlockSize(frames);
  }
  mMixBuffer.SetNumFrames(frames);
  mMixBuffer.Clear();
  mMixBufferFilled = false;
}

// Adds to what is there, starting at offset in the buffer and at 0 in the source. With 64 frames
// in the buffer, an offset of 48 and 32 frames, 16 are mixed and the rest dropped. The caller must
// pass an offset of 0 or more.
void TPlayerInstrumentSampleGenerator::MixIntoDirectBuffer(const float* left, const float* right, int frames,
                                                           int offset) {
  const int end = std::min(offset + frames, mMixBuffer.NumFrames());
  // Adding is a read followed by a write, so two threads mixing at once could lose each other's
  // sound without the lock.
  const TSpinLockGuard guard(&mMixBufferLock);
  float* mixLeft = mMixBuffer.Left();
  float* mixRight = mMixBuffer.Right();
  for (int frame = offset; frame < end; ++frame) {
    mixLeft[frame] += left[frame - offset];
    mixRight[frame] += right[frame - offset];
  }
  mMixBufferFilled = true;
}

// Clears the delay line and mix buffer along with the chains; sound left in either would be heard
// after the stop.
void TPlayerInstrumentSampleGenerator::Silence() {
  for (const TPtr<TPlayerSampleDspDeviceChain>& chain : mDeviceChains) {
    chain->Silence();
  }
  mDirectPathDelay.Clear();
  ClearMixBuffer();
}

void TPlayerInstrumentSampleGenerator::ClearMixBuffer() {
  mMixBuffer.Clear();
  mMixBufferFilled = false;
}

bool TPlayerInstrumentSampleGenerator::MapsSlicedSample(int note, int velocity) const {
  // The map is made late in the constructor, after the samples and chains, and until then nothing
  // matches.
  if (!mpSplitMap) {
    return false;
  }
  const int matches = mpSplitMap->CountMatches(0, note, velocity);
  for (int n = 0; n < matches; ++n) {
    const TPlayerSample* sample = mpSplitMap->GetMatch(0, note, velocity, n);
    if (sample && sample->IsSliced()) {
      return true;
    }
  }
  return false;
}

// Stores the output index and watches how fast notes change it. The first change by a note starts
// the stopwatch; a second one within kRoutingChangeMilliseconds sets the document's flag. Slower
// changes restart the watch, so it measures the time between neighbouring changes. A change that
// does not come from a note clears the flag.
void TPlayerInstrumentSampleGenerator::SetOutputRouting(int index, bool fromNote) {
  if (mDeviceChains.empty()) {
    return;
  }
  // While a chain sets the routing, the index is just remembered: the mixer plan stays as it is
  // and the stopwatch does not run.
  if (mChainRouting != -1) {
    mTrackIndex = index;
    return;
  }
  // Repeating the same index neither restarts the stopwatch nor asks for a new plan.
  if (!AssignIfChanged(mTrackIndex, index)) {
    return;
  }
  if (fromNote) {
    if (!mpDocument->RoutingChangeFlag()) {
      if (mRoutingStopwatchRunning) {
        if (mRoutingStopwatch.ElapsedMilliseconds() < kRoutingChangeMilliseconds) {
          mpDocument->SetRoutingChangeFlag(true);
        }
      } else {
        mRoutingStopwatchRunning = true;
      }
      mRoutingStopwatch.Restart();
    }
  } else {
    ClearRoutingChangeFlag();
  }
  mpInstrument->Song().RequestMixerReplan();
}

// Stopping the watch along with the flag makes the next change by a note count as a first one.
void TPlayerInstrumentSampleGenerator::ClearRoutingChangeFlag() {
  mpDocument->SetRoutingChangeFlag(false);
  mRoutingStopwatchRunning = false;
}

// Goes through DeferOrRunChainUpdate, so several devices reporting in one step can share a single
// measurement.
void TPlayerInstrumentSampleGenerator::ChainLatenciesChanged() {
  // While the constructor builds the chains nothing is measured (the song measures them when
  // the instrument joins it).
  if (!mBuildingChains) {
    DeferOrRunChainUpdate();
  }
}

TPlayerTrack* TPlayerInstrumentSampleGenerator::GetOutputTrack() const {
  return mpInstrument->Song().InstrumentOutputTrack(GetOutputRouting());
}
