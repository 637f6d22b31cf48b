#pragma once

// TPlayerNoteColumnPool: the note columns that voices start on the audio thread without
// waiting for the heap, handed out in blocks of twelve. The playing song owns one.
//
// A block is one allocation: an in-use word followed by twelve columns, which are built with
// the block (building a column allocates) and killed silent when it is given back. The voices
// keep their modulation processors in the song's slot stock (ModulationSlotStock.h). The pool
// starts with max(12, n) free blocks, n counting 8 for every instrument with phrases and 1 for
// every instrument whose plug-in routes MIDI out. As soon as fewer than twelve blocks are free, one
// refill is asked of the GUI role, which makes twelve blocks and hands them to the Audio role.
// When no block is free the audio thread makes one at once and logs "Running out of
// preallocated columns. Doing a forced emergency alloc...".
//
// The block list keeps 16 times its first room; its Audio half of a refill never allocates:
// when its spare room runs short, the GUI half sends a larger list that the Audio half fills
// and swaps in, the old list going back to the GUI role to be freed.
//
//   TPlayerNoteColumn* columns = pool.TakeColumns();   // audio thread
//   ...
//   pool.ReturnColumns(columns);                      // any thread
//
// Threads: takes on the audio thread; returns from any thread (the in-use word and count are
// atomic); the refill's halves run on the GUI and the Audio role. A refill holds a counted
// reference to the pool, so the pool outlives every refill in flight.

#include "base/core/Ptr.h"
#include "player/song/PlayerBlockPool.h"

#include <atomic>
#include <cstdint>

class TModulationSlotStock;
class TPlayerNoteColumn;
class TPlayerInstrumentSongContext;

struct TPlayerNoteColumnBlock;

class TPlayerNoteColumnPool : public TPlayerBlockPool<TPlayerNoteColumnBlock> {
public:
  static constexpr int kColumnsPerBlock = 12;
  static constexpr int kInitialBlocks = 12;

  explicit TPlayerNoteColumnPool(TPlayerInstrumentSongContext* song);
  ~TPlayerNoteColumnPool() override;

  // Audio thread: the first of kColumnsPerBlock fresh columns (never null).
  TPlayerNoteColumn* TakeColumns();
  // Any thread: the columns of a block taken from this pool are destroyed and the block is
  // free again. Null does nothing.
  void ReturnColumns(TPlayerNoteColumn* first);

  // The initial block count for a song: max(12, 8 per instrument with phrases + 1 per
  // instrument whose plug-in routes MIDI out).
  static int InitialBlockCount(const TPlayerInstrumentSongContext& song);

private:
  TPlayerNoteColumnBlock* MakeBlock() override;
  void FreeBlock(TPlayerNoteColumnBlock* block) override;
  static TPlayerNoteColumn* Columns(TPlayerNoteColumnBlock* block);

  TPlayerInstrumentSongContext* mpSong;
  // The song's stock for the columns' modulation processors, held: a refill may outlive the
  // song.
  TPtr<TModulationSlotStock> mpModulationSlots;
};
