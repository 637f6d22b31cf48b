#include "player/engine/PlayerNoteColumnPool.h"

#include "base/log/LogEntry.h"
#include "base/text/String.h"
#include "player/voices/PlayerNoteColumn.h"

#include <new>

TPlayerNoteColumnPool::TPlayerNoteColumnPool(TPlayerSong* song) : mpSong(song) {
  mStock.reserve(kStockRoom);
  for (int block = 0; block < kInitialBlocks; ++block) {
    mStock.push_back(MakeBlock());
  }
}

TPlayerNoteColumnPool::~TPlayerNoteColumnPool() {
  for (TPlayerNoteColumn* block : mStock) {
    DestroyBlock(block);
  }
}

TPlayerNoteColumn* TPlayerNoteColumnPool::MakeBlock() { return new TPlayerNoteColumn[kColumnsPerBlock]; }

void TPlayerNoteColumnPool::DestroyBlock(TPlayerNoteColumn* block) { delete[] block; }

TPlayerNoteColumn* TPlayerNoteColumnPool::TakeBlock() {
  if (mStock.empty()) {
    WriteLogEntry(TString(u"Player"), TString(u"Running out of preallocated columns. Doing a forced emergency alloc..."));
    return MakeBlock();
  }
  TPlayerNoteColumn* block = mStock.back();
  mStock.pop_back();
  return block;
}

void TPlayerNoteColumnPool::ReturnBlock(TPlayerNoteColumn* block) {
  if (!block) {
    return;
  }
  // Fresh columns for the next owner.
  for (int column = 0; column < kColumnsPerBlock; ++column) {
    block[column].~TPlayerNoteColumn();
    new (&block[column]) TPlayerNoteColumn();
  }
  if (mStock.size() < mStock.capacity()) {
    mStock.push_back(block);
  } else {
    DestroyBlock(block);
  }
}
