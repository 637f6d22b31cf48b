#include "player/song/PlayerTimeStretcherPool.h"

#include "base/core/LogEntry.h"
#include "base/text/String.h"
#include "base/system/Clock.h"
#include "base/threads/Command.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "model/AudioTypes.h"
#include "player/song/PlayerBlockPool.h"
#include "player/PlayerSongEngine.h"
#include "player/instrument/PlayerInstrument.h"
#include "player/instrument/PlayerInstrumentSampleGenerator.h"
#include "player/instrument/PlayerInstrumentSongContext.h"
#include "player/voices/PlayerSample.h"
#include "player/voices/PlayerTimeStretcher.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <thread>

namespace {

constexpr const char16_t* kEmergencyStretcherText =
    u"Running out of preallocated time stretchers. Doing a forced emergency alloc...";
constexpr const char16_t* kRefillTimeoutText = u"Ouch. Timeout while waiting for pending stretcher alloc requests!";
constexpr int kRefillPollMilliseconds = 100;
constexpr float kRefillWaitMilliseconds = 2000.0f;
constexpr int kStretcherRoomFactor = 16;
constexpr int kFallbackSampleRate = 44100;

bool StretcherPoolSampleStretches(const TPlayerSample& sample) {
  return sample.mBeatSyncIsActive.Value() && sample.mBeatSyncMode.Value() != TAudioTypes::kSampleTimeStretchRepitch;
}

}  // namespace

// The refill: stretchers made on the GUI role for one rate, appended on the Audio role. Twelve
// when the audio thread asked for them (counted in the pending refills); the missing ones when
// the GUI role prepares the pool ahead of a sample that starts to stretch (counted in the
// prepared ones in flight, and made at once by the preparing call). A command of its own rather
// than a function command, so that asking for it on the audio thread takes a block of the Audio
// role's command pool and nothing from the heap. When the pool's spare room runs short, the GUI
// half also makes a larger entry list that the Audio half swaps in; the replaced list goes back
// to the GUI role to be freed.
class TPlayerTimeStretcherPool::TRefillCommand : public TPlayerPoolRefillCommand {
public:
  TRefillCommand(TPlayerTimeStretcherPool* pool, int sampleRate, int count, bool asked)
      : mpPool(pool), mSampleRate(sampleRate), mCount(count), mAsked(asked) {}

  void Execute() override {
    if (mPhase == kMake) {
      Make();
      if (!Post(kThreadRoleAudio)) {
        // The stretchers die with the command; the pool may ask again.
        Finish();
      }
      return;
    }
    if (mPhase == kAppend) {
      mpPool->Append(mSampleRate, mStretchers, mList);
      Finish();
      // The emptied stretcher list goes back with the replaced entry list: nothing is freed on
      // the audio thread.
      mPhase = kRelease;
      if (!Post(kThreadRoleGui)) {
        mList.clear();
      }
      return;
    }
    FreeList(mList);
    FreeList(mStretchers);
  }

  // The GUI half alone, for a pool without an audio thread to append them.
  void MakeAndAppendHere() {
    Make();
    mpPool->Append(mSampleRate, mStretchers, mList);
    Finish();
  }

private:
  void Make() {
    mStretchers.reserve(static_cast<std::size_t>(mCount));
    for (int index = 0; index < mCount; ++index) {
      mStretchers.push_back(MakeStretcher(mSampleRate));
    }
    mpPool->PrepareRoom(mList, mStretchers.size());
    mPhase = kAppend;
  }
  void Finish() {
    if (mAsked) {
      mpPool->mPendingRefills.fetch_sub(1, std::memory_order_acq_rel);
    } else {
      mpPool->mPreparedInFlight.fetch_sub(mCount, std::memory_order_acq_rel);
    }
  }

  TPtr<TPlayerTimeStretcherPool> mpPool;
  int mSampleRate;
  int mCount;
  bool mAsked;
  std::vector<std::unique_ptr<TPlayerTimeStretcher>> mStretchers;
  // A larger entry list for the pool, or the one it replaced.
  std::vector<TEntry> mList;
};

// The cleaning: posted by a return on the Audio role (from its command pool, so nothing comes
// from the heap), run on the GUI role. It cleans those marked when it begins and gives its turn
// up; when more were marked meanwhile and their returns found the turn still taken, it posts
// itself again for the GUI role's next drain, so that a drain never cleans for longer than the
// returns before it asked.
class TPlayerTimeStretcherPool::TCleanCommand : public TCommand {
public:
  explicit TCleanCommand(TPlayerTimeStretcherPool* pool) : mpPool(pool) {}

  void Execute() override {
    mpPool->CleanReturned();
    mpPool->mCleaningAsked.store(false);
    if (mpPool->mToClean.load() > 0 && !mpPool->mCleaningAsked.exchange(true) &&
        !TThreadCommunicator::Instance()->PostCommand(kThreadRoleGui, this)) {
      mpPool->mCleaningAsked.store(false);
    }
  }

private:
  TPtr<TPlayerTimeStretcherPool> mpPool;
};

std::unique_ptr<TPlayerTimeStretcher> TPlayerTimeStretcherPool::MakeStretcher(int sampleRate) {
  return std::make_unique<TPlayerTimeStretcher>(sampleRate, kStretcherOptions);
}

int TPlayerTimeStretcherPool::InitialStretcherCount(const TPlayerInstrumentSongContext& song) {
  int instruments = 0;
  for (int index = 0; index < song.PlayerInstrumentCount(); ++index) {
    const TPlayerInstrumentSampleGenerator& samples = song.ResolveInstrument(index)->SampleGenerator();
    for (int sample = 0; sample < samples.SampleCount(); ++sample) {
      if (StretcherPoolSampleStretches(*samples.Sample(sample))) {
        ++instruments;
        break;
      }
    }
  }
  return instruments == 0 ? 0 : std::max(kInitialStretchers, kStretchersPerInstrument * instruments);
}

TPlayerTimeStretcherPool::TPlayerTimeStretcherPool(TPlayerInstrumentSongContext* song) : mpSong(song) {
  const int rate = song ? song->SongEngine().PlayerSampleRate() : 0;
  mSampleRate = rate > 0 ? rate : kFallbackSampleRate;
  const int count = song ? InitialStretcherCount(*song) : kInitialStretchers;
  // Room to grow into even when the pool starts empty.
  mEntries.reserve(static_cast<std::size_t>(kStretcherRoomFactor * std::max(count, 1)));
  for (int index = 0; index < count; ++index) {
    mEntries.push_back(TEntry{mSampleRate, EState::kClean, MakeStretcher(mSampleRate)});
  }
  PublishRoom();
}

TPlayerTimeStretcherPool::~TPlayerTimeStretcherPool() {
  // Refills hold the pool while they run; this waits only for those dropped before they ran.
  const TStopwatch waited;
  while (mPendingRefills.load(std::memory_order_acquire) > 0) {
    if (waited.ElapsedMilliseconds() > kRefillWaitMilliseconds) {
      WriteLogEntry(TString(u"Player"), TString(kRefillTimeoutText));
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(kRefillPollMilliseconds));
  }
}

TPlayerTimeStretcher* TPlayerTimeStretcherPool::TakeStretcher(int sampleRate) {
  TPlayerTimeStretcher* toClean = nullptr;
  {
    const TSpinLockGuard lock(&mLock);
    TEntry* taken = nullptr;
    TEntry* marked = nullptr;
    int free = 0;
    for (TEntry& entry : mEntries) {
      if (entry.mState != EState::kTaken && entry.mSampleRate == sampleRate) {
        ++free;
        if (!taken && entry.mState == EState::kClean) {
          taken = &entry;
        } else if (!marked && entry.mState == EState::kToClean) {
          marked = &entry;
        }
      }
    }
    if (free < kLowFreeStretchers) {
      int32_t expected = 0;
      if (mPendingRefills.compare_exchange_strong(expected, 1, std::memory_order_acq_rel)) {
        TThreadCommunicator* communicator = TThreadCommunicator::Instance();
        TCommand* refill =
            communicator ? new TRefillCommand(this, sampleRate, kRefillStretchers, true) : nullptr;
        if (!refill || !communicator->PostCommand(kThreadRoleGui, refill)) {
          mPendingRefills.fetch_sub(1, std::memory_order_acq_rel);
        }
      }
    }
    if (taken) {
      taken->mState = EState::kTaken;
      return taken->mStretcher.get();
    }
    if (!marked) {
      WriteLogEntry(TString(u"Player"), TString(kEmergencyStretcherText));
      mEntries.push_back(TEntry{sampleRate, EState::kTaken, MakeStretcher(sampleRate)});
      PublishRoom();
      return mEntries.back().mStretcher.get();
    }
    // No clean one is left before the GUI role came round: a marked one is cleaned here rather
    // than a new one allocated. Taken first, so that the cleaning leaves it alone.
    marked->mState = EState::kTaken;
    mToClean.fetch_sub(1);
    toClean = marked->mStretcher.get();
  }
  // Outside the lock, as the cleaning resets.
  toClean->Reset();
  return toClean;
}

void TPlayerTimeStretcherPool::PrepareStretchers(int count) {
  if (CurrentThreadRole() == kThreadRoleAudio) {
    return;
  }
  const int rate = SampleRate();
  const int missing = count - StretcherCount(rate) - mPreparedInFlight.load(std::memory_order_acquire);
  if (missing <= 0) {
    return;
  }
  const TPtr<TRefillCommand> refill(new TRefillCommand(this, rate, missing, false));
  if (!refill) {
    return;
  }
  mPreparedInFlight.fetch_add(missing, std::memory_order_acq_rel);
  if (TThreadCommunicator::Instance()) {
    refill->Execute();
  } else {
    refill->MakeAndAppendHere();
  }
}

void TPlayerTimeStretcherPool::ReturnStretcher(TPlayerTimeStretcher* returned) {
  {
    const TSpinLockGuard lock(&mLock);
    TEntry* entry = Find(returned);
    if (!entry || entry->mState != EState::kTaken) {
      return;
    }
    entry->mState = EState::kToClean;
    mToClean.fetch_add(1);
  }
  AskForCleaning();
}

void TPlayerTimeStretcherPool::AskForCleaning() {
  if (mCleaningAsked.exchange(true)) {
    return;
  }
  TThreadCommunicator* communicator = TThreadCommunicator::Instance();
  TCommand* cleaning = communicator ? new TCleanCommand(this) : nullptr;
  if (!cleaning || !communicator->PostCommand(kThreadRoleGui, cleaning)) {
    // Nobody to clean them: a take cleans a marked one when no clean one is left.
    mCleaningAsked.store(false);
  }
}

void TPlayerTimeStretcherPool::CleanReturned() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  for (int left = mToClean.load(); left > 0; --left) {
    TPlayerTimeStretcher* cleaning = nullptr;
    {
      const TSpinLockGuard lock(&mLock);
      for (TEntry& entry : mEntries) {
        if (entry.mState == EState::kToClean) {
          entry.mState = EState::kCleaning;
          mToClean.fetch_sub(1);
          cleaning = entry.mStretcher.get();
          break;
        }
      }
    }
    if (!cleaning) {
      return;
    }
    // Outside the lock: the audio thread's takes and returns go on meanwhile, and none of them
    // touches an entry being cleaned.
    cleaning->Reset();
    const TSpinLockGuard lock(&mLock);
    Find(cleaning)->mState = EState::kClean;
  }
}

TPlayerTimeStretcherPool::TEntry* TPlayerTimeStretcherPool::Find(const TPlayerTimeStretcher* stretcher) {
  for (TEntry& entry : mEntries) {
    if (entry.mStretcher.get() == stretcher) {
      return &entry;
    }
  }
  return nullptr;
}

void TPlayerTimeStretcherPool::PrepareRoom(std::vector<TEntry>& larger, std::size_t incoming) const {
  // Read without the lock, so that the GUI role never holds up a take on the audio thread.
  const std::size_t count = static_cast<std::size_t>(mEntryCount.load(std::memory_order_acquire));
  const std::size_t room = static_cast<std::size_t>(mEntryRoom.load(std::memory_order_acquire));
  if (room - count < 2 * incoming) {
    larger.reserve(std::max(room + room / 2, count + 4 * incoming));
  }
}

void TPlayerTimeStretcherPool::Append(int sampleRate,
                                      std::vector<std::unique_ptr<TPlayerTimeStretcher>>& stretchers,
                                      std::vector<TEntry>& larger) {
  const TSpinLockGuard lock(&mLock);
  if (mEntries.capacity() - mEntries.size() < stretchers.size() &&
      larger.capacity() >= mEntries.size() + stretchers.size()) {
    std::move(mEntries.begin(), mEntries.end(), std::back_inserter(larger));
    mEntries.swap(larger);
  }
  for (std::unique_ptr<TPlayerTimeStretcher>& stretcher : stretchers) {
    mEntries.push_back(TEntry{sampleRate, EState::kClean, std::move(stretcher)});
  }
  stretchers.clear();
  PublishRoom();
}

int TPlayerTimeStretcherPool::EntryRoom() const { return mEntryRoom.load(std::memory_order_acquire); }

void TPlayerTimeStretcherPool::PublishRoom() {
  mEntryCount.store(static_cast<int32_t>(mEntries.size()), std::memory_order_release);
  mEntryRoom.store(static_cast<int32_t>(mEntries.capacity()), std::memory_order_release);
}

int TPlayerTimeStretcherPool::StretcherCount() const { return mEntryCount.load(std::memory_order_acquire); }

int TPlayerTimeStretcherPool::StretcherCount(int sampleRate) const {
  const TSpinLockGuard lock(&mLock);
  return static_cast<int>(std::count_if(mEntries.begin(), mEntries.end(),
                                        [sampleRate](const TEntry& entry) { return entry.mSampleRate == sampleRate; }));
}

int TPlayerTimeStretcherPool::SampleRate() const {
  const int rate = mpSong ? mpSong->SongEngine().PlayerSampleRate() : 0;
  return rate > 0 ? rate : mSampleRate;
}

int TPlayerTimeStretcherPool::FreeStretcherCount(int sampleRate) const {
  const TSpinLockGuard lock(&mLock);
  return static_cast<int>(std::count_if(mEntries.begin(), mEntries.end(), [sampleRate](const TEntry& entry) {
    return entry.mState != EState::kTaken && entry.mSampleRate == sampleRate;
  }));
}

int TPlayerTimeStretcherPool::CleanStretcherCount(int sampleRate) const {
  const TSpinLockGuard lock(&mLock);
  return static_cast<int>(std::count_if(mEntries.begin(), mEntries.end(), [sampleRate](const TEntry& entry) {
    return entry.mState == EState::kClean && entry.mSampleRate == sampleRate;
  }));
}
