#pragma once

// TPlayerTimeStretcherPool: the time stretchers that beat-synchronised samples take on the
// audio thread without waiting for the heap. The playing song owns one.
//
// Stretchers are made for one sample rate each (2 channels, real-time, no threading, short
// window; time ratio and pitch scale 1), each with the stretched read state of the voice that
// takes it (player/voices/PlayerTimeStretcher.h). They are made only where something
// stretches: a song without a sample that beat-syncs by time stretching starts with none;
// otherwise the pool starts with 6 for the current rate, or 4 per such instrument when that
// gives more. When a sample starts to stretch later (its beat sync switched on, or it arrives
// stretching), the GUI role tops the pool up to 6 for the current rate before the change
// reaches the Audio role (PrepareStretchers), so that the first notes never wait for the heap. Taking one
// for a rate asks the GUI role for 12 more as soon as fewer than 6 free ones of that rate are
// left (one refill at a time); the GUI makes them and hands them to the Audio role, which
// appends them, swapping in a larger entry list the GUI made when the spare room runs short, so
// the Audio half never allocates. Without a free one the audio thread makes one at once and
// logs "Running out of preallocated time stretchers. Doing a forced emergency alloc...".
//
// A note renders the same samples on any stretcher of the pool as on a new one: the audio
// thread takes only clean stretchers, those in the state they were made in, their read state
// too (TPlayerTimeStretcher::Reset, which runs a stretch of silence and costs about one
// stretched block of a voice). A returned stretcher is only marked to be cleaned, and a
// cleaning command posted to the GUI role (one in flight at a time, from the Audio role's
// command pool) resets the marked ones there, outside the pool's lock, so that many notes
// ending in one block cost the audio thread a few instructions each. A cleaning resets those
// marked when it begins; it posts itself to the next drain for any marked meanwhile. A voice that retriggers
// returns its stretcher and takes a clean one. When no clean free stretcher of the rate is left
// at a take (the GUI role has not come round yet), the audio thread cleans a marked one itself,
// at the cost that every return had before, rather than allocate; only when voices hold every
// stretcher of the rate does it make one as said above. The refill counts the marked ones as
// free: they are no voice's.
//
//   TPlayerTimeStretcher* stretcher = pool.TakeStretcher(44100);   // audio thread
//   ...
//   pool.ReturnStretcher(stretcher);                               // audio thread
//   pool.CleanReturned();                                          // GUI role (the command)
//
// Threads: takes and returns on the audio thread, holding the pool's spin lock (a few
// instructions' scan; it never sleeps) against the count queries and the cleaning of other
// threads, but never while a stretcher resets; the GUI
// half of a refill reads the entry count and room from atomics, without the lock.
// A refill or a cleaning holds a counted reference to the pool, so the pool outlives every
// one in flight; the destructor still waits up to 2000 ms for refills that never ran.

#include "base/threads/SpinLock.h"
#include "dsp/audio/AudioObject.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class TPlayerInstrumentSongContext;
class TPlayerTimeStretcher;

class TPlayerTimeStretcherPool : public TAudioObject {
public:
  static constexpr int kInitialStretchers = 6;
  static constexpr int kStretchersPerInstrument = 4;
  static constexpr int kRefillStretchers = 12;
  static constexpr int kLowFreeStretchers = 6;
  // Real-time processing, no threading, short window.
  static constexpr int kStretcherOptions = 0x110001;

  class TRefillCommand;
  class TCleanCommand;

  explicit TPlayerTimeStretcherPool(TPlayerInstrumentSongContext* song);
  ~TPlayerTimeStretcherPool() override;

  // GUI role: at least `count` stretchers for the current rate, counting those on their way
  // to the Audio role. The missing ones are made here, on the calling thread, and appended on
  // the Audio role through a command posted now, so that a change posted after this call finds
  // them there. Does nothing on the audio thread.
  void PrepareStretchers(int count);

  // Audio thread: a clean free stretcher made for the rate (never null; see above for when
  // none is clean).
  TPlayerTimeStretcher* TakeStretcher(int sampleRate);
  // Audio thread: the stretcher is free again and marked to be cleaned; the GUI role is asked
  // to clean it. One the pool does not know is ignored.
  void ReturnStretcher(TPlayerTimeStretcher* stretcher);
  // GUI role (the cleaning command; never the audio thread): resets the stretchers marked to be
  // cleaned when it begins, one at a time outside the lock (as many of them as a take has not
  // cleaned meanwhile, or as many others marked since).
  void CleanReturned();

  int StretcherCount() const;
  // Stretchers made for the rate, free or taken.
  int StretcherCount(int sampleRate) const;
  // The rate the pool makes its stretchers for ahead of need.
  int SampleRate() const;
  // Stretchers of the rate that no voice holds, clean or to be cleaned.
  int FreeStretcherCount(int sampleRate) const;
  // Free stretchers of the rate in their made state, which a take hands out.
  int CleanStretcherCount(int sampleRate) const;
  // Returned stretchers that no cleaning has begun on yet.
  int StretchersToClean() const { return mToClean.load(); }
  // How many entries the list holds without growing.
  int EntryRoom() const;
  int PendingRefills() const { return mPendingRefills.load(std::memory_order_acquire); }
  // The initial stretcher count for a song (see above): 0 without a stretching sample.
  static int InitialStretcherCount(const TPlayerInstrumentSongContext& song);
  static std::unique_ptr<TPlayerTimeStretcher> MakeStretcher(int sampleRate);

private:
  enum class EState : int32_t {
    kClean,     // free, in its made state
    kTaken,     // held by a voice
    kToClean,   // free, returned: waits for its cleaning
    kCleaning,  // free, being cleaned outside the lock
  };
  struct TEntry {
    int32_t mSampleRate = 0;
    EState mState = EState::kClean;
    std::unique_ptr<TPlayerTimeStretcher> mStretcher;
  };

  // GUI half of a refill: reserves a larger entry list when the spare room runs short.
  void PrepareRoom(std::vector<TEntry>& larger, std::size_t incoming) const;
  // Audio half of a refill: swaps the larger list in when it is needed, then appends.
  void Append(int sampleRate, std::vector<std::unique_ptr<TPlayerTimeStretcher>>& stretchers,
              std::vector<TEntry>& larger);
  // Under the lock: the entry count and room for the GUI half.
  void PublishRoom();
  // Posts a cleaning command to the GUI role unless one is in flight.
  void AskForCleaning();
  // Under the lock: the entry of the stretcher, or null.
  TEntry* Find(const TPlayerTimeStretcher* stretcher);

  mutable TSpinLock mLock;
  std::vector<TEntry> mEntries;
  std::atomic<int32_t> mPendingRefills{0};
  // Stretchers made ahead on the GUI role that the Audio role has not appended yet.
  std::atomic<int32_t> mPreparedInFlight{0};
  std::atomic<int32_t> mEntryCount{0};
  std::atomic<int32_t> mEntryRoom{0};
  // The entries to be cleaned, and whether a cleaning is in flight (both sequentially
  // consistent, so that a return while a cleaning ends is never left without one).
  std::atomic<int32_t> mToClean{0};
  std::atomic<bool> mCleaningAsked{false};
  int mSampleRate;
  TPlayerInstrumentSongContext* mpSong;
};
