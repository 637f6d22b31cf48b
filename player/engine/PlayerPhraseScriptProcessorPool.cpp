/*
 * Allocates one zeroed block per entry up front and frees them all with the pool; the zero fill is
 * what marks a block as free.
 */
#include "player/engine/PlayerPhraseScriptProcessorPool.h"

#include "base/memory/Memory.h"

#include <cstring>

TPlayerPhraseScriptProcessorPool::TPlayerPhraseScriptProcessorPool(TPlayerSong* song, int entryCount)
    : mpSong(song) {
  // Three entries reserve room for 48.
  mEntries.reserve(static_cast<std::size_t>(kReserveFactor * entryCount));
  for (int index = 0; index < entryCount; ++index) {
    void* block = AllocateMemory(kEntrySize);
    std::memset(block, 0, kEntrySize);
    mEntries.push_back(block);
  }
}

TPlayerPhraseScriptProcessorPool::~TPlayerPhraseScriptProcessorPool() {
  for (void* block : mEntries) {
    FreeMemory(block);
  }
}
