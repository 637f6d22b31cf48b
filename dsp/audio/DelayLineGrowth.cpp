/*
 * Enlarges the storage of a pair of delay lines before they need it. KeepRoomAhead posts one
 * command that travels through three roles: the GUI role reserves the new rings, the Audio role
 * gives them to the lines, and the GUI role gets the replaced storage back. The mInFlight flag
 * allows one such trip at a time for each growth object, and CountIfOutgrows records delays that
 * need more than the present storage.
 */
#include "dsp/audio/DelayLineGrowth.h"

#include "base/core/Ptr.h"
#include "base/core/ReferenceCountable.h"
#include "base/threads/Command.h"
#include "base/threads/ThreadCommunicator.h"
#include "dsp/audio/DelayRing.h"
#include "dsp/audio/SampleDelayLine.h"

#include <algorithm>

namespace {

std::atomic<int64_t> gDelayLineGrowthLastResorts{0};

bool DelayLineGrowthPost(EThreadRole role, TCommand* command) {
  TThreadCommunicator* communicator = TThreadCommunicator::Instance();
  return communicator && command && communicator->PostCommand(role, command);
}

}  // namespace

class TDelayLineGrowth::TGrowthCommand : public TCommand {
public:
  TGrowthCommand(TReferenceCountable* owner, TDelayLineGrowth* growth, TSampleDelayLine* left, TSampleDelayLine* right,
                 int size)
      : mpOwner(owner), mpGrowth(growth), mpLeft(left), mpRight(right), mSize(size) {}

  void Execute() override {
    if (mPhase == kMake) {
      mLeft.reserve(static_cast<std::size_t>(mSize));
      mRight.reserve(static_cast<std::size_t>(mSize));
      // Advanced before the post, because the audio thread may run Execute as soon as the command
      // is queued.
      mPhase = kAdopt;
      if (!DelayLineGrowthPost(kThreadRoleAudio, this)) {
        // Lost on the way: the lines ask again with their next change.
        mpGrowth->mInFlight.store(false, std::memory_order_release);
      }
      return;
    }
    if (mPhase == kAdopt) {
      mpLeft->AdoptStorage(mLeft);
      mpRight->AdoptStorage(mRight);
      // Cleared only after both lines have their new storage, so a KeepRoomAhead that sees false
      // also sees the larger sizes.
      mpGrowth->mInFlight.store(false, std::memory_order_release);
      mPhase = kRelease;
      // The replaced storage and the owner's reference go back to the GUI role; without one to
      // reach they die here.
      DelayLineGrowthPost(kThreadRoleGui, this);
    }
  }

private:
  enum TPhase { kMake, kAdopt, kRelease };

  // Holds the owner during the trip. The growth object and both lines are plain pointers, so they
  // must live as long as the owner does.
  TPtr<TReferenceCountable> mpOwner;
  TDelayLineGrowth* mpGrowth;
  TSampleDelayLine* mpLeft;
  TSampleDelayLine* mpRight;
  int mSize;
  TPhase mPhase = kMake;
  TDelayRing mLeft;
  TDelayRing mRight;
};

void TDelayLineGrowth::Prepare(TSampleDelayLine& left, TSampleDelayLine& right, int firstStorage) {
  for (TSampleDelayLine* line : {&left, &right}) {
    line->KeepStorage(true);
    TDelayRing storage;
    // A negative size would turn into a huge one in the cast, so it is raised to 0 first.
    storage.reserve(static_cast<std::size_t>(std::max(firstStorage, 0)));
    line->AdoptStorage(storage);
  }
}

void TDelayLineGrowth::KeepRoomAhead(TReferenceCountable* owner, TSampleDelayLine& left, TSampleDelayLine& right) {
  const int ring = std::max(left.RingSize(), right.RingSize());
  // The larger ring is compared with the smaller storage, so both lines grow together. With rings
  // of 1024, a storage of 1536 asks for 2048, while 2048 is already enough.
  if (ring <= 0 || ring >= kLargestDelayRing || std::min(left.StorageSize(), right.StorageSize()) >= 2 * ring) {
    return;
  }
  // An owner nobody counts yet (one made on the stack, or still being built) cannot be held.
  if (!owner || owner->ReferenceCount() <= 0 || mInFlight.load(std::memory_order_acquire)) {
    return;
  }
  // Raised before the post: the command may finish and clear the flag before the post returns, and
  // raising it afterwards would block every later growth.
  mInFlight.store(true, std::memory_order_release);
  if (!DelayLineGrowthPost(kThreadRoleGui, new TGrowthCommand(owner, this, &left, &right, 2 * ring))) {
    mInFlight.store(false, std::memory_order_release);
  }
}

void TDelayLineGrowth::CountIfOutgrows(const TSampleDelayLine& left, const TSampleDelayLine& right, int delay) {
  if (std::max(left.RingSizeFor(delay), right.RingSizeFor(delay)) > std::min(left.StorageSize(), right.StorageSize())) {
    gDelayLineGrowthLastResorts.fetch_add(1, std::memory_order_acq_rel);
  }
}

int64_t TDelayLineGrowth::LastResortGrowths() { return gDelayLineGrowthLastResorts.load(std::memory_order_acquire); }
