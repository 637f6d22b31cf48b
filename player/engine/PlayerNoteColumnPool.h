#pragma once

// TPlayerNoteColumnPool: the note columns that voices start on the audio thread without
// allocating, handed out and taken back in blocks of twelve. The playing song owns one.
//
// This form keeps a stock of kInitialBlocks blocks made with the pool (on the thread that
// builds the song) and storage for kStockRoom of them; taking from an empty stock allocates a
// block at once with the log line "Running out of preallocated columns. Doing a forced
// emergency alloc...". Audio thread, except construction and destruction.

#include "dsp/audio/AudioObject.h"

#include <vector>

class TPlayerNoteColumn;
class TPlayerSong;

class TPlayerNoteColumnPool : public TAudioObject {
public:
  static constexpr int kColumnsPerBlock = 12;
  static constexpr int kInitialBlocks = 12;
  static constexpr int kStockRoom = 16 * kInitialBlocks;

  explicit TPlayerNoteColumnPool(TPlayerSong* song);
  ~TPlayerNoteColumnPool() override;

  // A block of kColumnsPerBlock columns (never null).
  TPlayerNoteColumn* TakeBlock();
  // Audio thread: the block's columns are made fresh and go back into the stock.
  void ReturnBlock(TPlayerNoteColumn* block);
  // Any thread: a block that does not return (its owner dies elsewhere) is destroyed.
  static void DestroyBlock(TPlayerNoteColumn* block);
  int StockCount() const { return static_cast<int>(mStock.size()); }

private:
  static TPlayerNoteColumn* MakeBlock();

  TPlayerSong* mpSong;
  std::vector<TPlayerNoteColumn*> mStock;
};
