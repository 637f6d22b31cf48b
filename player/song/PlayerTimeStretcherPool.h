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
// logs "Running out of preallocated time stretchers. Doing a forced emergency alloc...". A
// returned stretcher is reset to the state it was made in, its read state too, so that its next
// note renders the same samples as on a new stretcher (TPlayerTimeStretcher::Reset).
//
//   TPlayerTimeStretcher* stretcher = pool.TakeStretcher(44100);   // audio thread
//   ...
//   pool.ReturnStretcher(stretcher);
//
// Threads: takes and returns on the audio thread, holding the pool's spin lock (a few
// instructions' scan; it never sleeps) against the count queries of other threads, but not
// while a returned stretcher resets; the GUI
// half of a refill reads the entry count and room from atomics, without the lock.
// A refill holds a counted reference to the pool, so the pool outlives every refill in flight;
// the destructor still waits up to 2000 ms for refills that never ran.

#include "base/threads/SpinLock.h"
#include "dsp/audio/AudioObject.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class TPlayerSong;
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

  explicit TPlayerTimeStretcherPool(TPlayerSong* song);
  ~TPlayerTimeStretcherPool() override;

  // GUI role: at least `count` stretchers for the current rate, counting those on their way
  // to the Audio role. The missing ones are made here, on the calling thread, and appended on
  // the Audio role through a command posted now, so that a change posted after this call finds
  // them there. Does nothing on the audio thread.
  void PrepareStretchers(int count);

  // Audio thread: a free stretcher made for the rate (never null).
  TPlayerTimeStretcher* TakeStretcher(int sampleRate);
  // Audio thread: the stretcher is reset to its made state and free again. One the pool does
  // not know is ignored.
  void ReturnStretcher(TPlayerTimeStretcher* stretcher);

  int StretcherCount() const;
  // Stretchers made for the rate, free or taken.
  int StretcherCount(int sampleRate) const;
  // The rate the pool makes its stretchers for ahead of need.
  int SampleRate() const;
  int FreeStretcherCount(int sampleRate) const;
  // How many entries the list holds without growing.
  int EntryRoom() const;
  int PendingRefills() const { return mPendingRefills.load(std::memory_order_acquire); }
  // The initial stretcher count for a song (see above): 0 without a stretching sample.
  static int InitialStretcherCount(const TPlayerSong& song);
  static std::unique_ptr<TPlayerTimeStretcher> MakeStretcher(int sampleRate);

private:
  struct TEntry {
    int32_t mSampleRate = 0;
    bool mInUse = false;
    std::unique_ptr<TPlayerTimeStretcher> mStretcher;
  };

  // GUI half of a refill: reserves a larger entry list when the spare room runs short.
  void PrepareRoom(std::vector<TEntry>& larger, std::size_t incoming) const;
  // Audio half of a refill: swaps the larger list in when it is needed, then appends.
  void Append(int sampleRate, std::vector<std::unique_ptr<TPlayerTimeStretcher>>& stretchers,
              std::vector<TEntry>& larger);
  // Under the lock: the entry count and room for the GUI half.
  void PublishRoom();

  mutable TSpinLock mLock;
  std::vector<TEntry> mEntries;
  std::atomic<int32_t> mPendingRefills{0};
  // Stretchers made ahead on the GUI role that the Audio role has not appended yet.
  std::atomic<int32_t> mPreparedInFlight{0};
  std::atomic<int32_t> mEntryCount{0};
  std::atomic<int32_t> mEntryRoom{0};
  int mSampleRate;
  TPlayerSong* mpSong;
};
