#include "player/song/PlayerNoteColumnPool.h"

#include "base/threads/Command.h"
#include "base/core/LogEntry.h"
#include "base/text/String.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "model/instrument/InstrumentPluginGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "player/instrument/PlayerInstrument.h"
#include "player/instrument/PlayerInstrumentPhraseGenerator.h"
#include "player/instrument/PlayerInstrumentSongContext.h"
#include "player/modulation/ModulationSlotStock.h"
#include "player/voices/PlayerNoteColumn.h"

#include <algorithm>
#include <cstddef>
#include <new>

struct TPlayerNoteColumnBlock {
  std::atomic<uint32_t> mInUse{0};
  alignas(TPlayerNoteColumn) unsigned char mStorage[sizeof(TPlayerNoteColumn) * TPlayerNoteColumnPool::kColumnsPerBlock];
};

namespace {

constexpr const char16_t* kEmergencyColumnsText = u"Running out of preallocated columns. Doing a forced emergency alloc...";

}  // namespace

int TPlayerNoteColumnPool::InitialBlockCount(const TPlayerInstrumentSongContext& song) {
  int blocks = 0;
  for (int index = 0; index < song.PlayerInstrumentCount(); ++index) {
    const TPlayerInstrumentParts& instrument = *song.ResolveInstrument(index);
    if (instrument.PhraseGenerator().PhraseCount() > 0) {
      blocks += 8;
    }
    if (instrument.Document().PluginGenerator().mMidiOutputRoutingIndex.Value() != -1) {
      blocks += 1;
    }
  }
  return std::max(kInitialBlocks, blocks);
}

TPlayerNoteColumnPool::TPlayerNoteColumnPool(TPlayerInstrumentSongContext* song)
    : TPlayerBlockPool(song ? InitialBlockCount(*song) : kInitialBlocks, kEmergencyColumnsText),
      mpSong(song),
      mpModulationSlots(song ? song->ModulationSlots() : nullptr) {
  const int blocks = song ? InitialBlockCount(*song) : kInitialBlocks;
  for (int block = 0; block < blocks; ++block) {
    AppendBlock(MakeBlock());
  }
}

TPlayerNoteColumnPool::~TPlayerNoteColumnPool() { FreeAllBlocks(); }

// The columns are built with their block and live as long as it does: building a column
// allocates, so the Audio role only hands them out and takes them back.
//
// A block made on the spot by the audio thread (the stock ran dry) is built as one made in
// advance: its voices' own commands come from the shared command memory, like the block from
// the heap. The Audio role's fixed command memory serves the commands it posts, and the burst
// of notes that emptied the stock may have spent it: a voice built from it could be left
// without its tick command.
TPlayerNoteColumnBlock* TPlayerNoteColumnPool::MakeBlock() {
  const TScopedRunInPlace mayAllocate;
  auto* block = new TPlayerNoteColumnBlock();
  TPlayerNoteColumn* columns = Columns(block);
  for (int column = 0; column < kColumnsPerBlock; ++column) {
    new (&columns[column]) TPlayerNoteColumn(mpModulationSlots.Get());
  }
  return block;
}

void TPlayerNoteColumnPool::FreeBlock(TPlayerNoteColumnBlock* block) {
  TPlayerNoteColumn* columns = Columns(block);
  for (int column = 0; column < kColumnsPerBlock; ++column) {
    columns[column].~TPlayerNoteColumn();
  }
  delete block;
}

TPlayerNoteColumn* TPlayerNoteColumnPool::Columns(TPlayerNoteColumnBlock* block) {
  return std::launder(reinterpret_cast<TPlayerNoteColumn*>(block->mStorage));
}

TPlayerNoteColumn* TPlayerNoteColumnPool::TakeColumns() { return Columns(TakeBlock()); }

void TPlayerNoteColumnPool::ReturnColumns(TPlayerNoteColumn* first) {
  if (!first) {
    return;
  }
  auto* block = reinterpret_cast<TPlayerNoteColumnBlock*>(reinterpret_cast<unsigned char*>(first) -
                                                          offsetof(TPlayerNoteColumnBlock, mStorage));
  // Back silent and without commands for the next owner.
  for (int column = 0; column < kColumnsPerBlock; ++column) {
    first[column].KillAll();
  }
  GiveBackBlock(block);
}
