/*
 * Builds script processors in preallocated blocks: a take constructs one in a block's storage with
 * placement new, and a return runs its destructor and hands the block back for reuse. The in-use
 * word is the state they share. The loops that re-time processors, pass on a script device change
 * or tear the pool down read it first, because the storage holds a processor only between take and
 * return.
 */
#include "player/song/PlayerPhraseScriptProcessorPool.h"

#include "base/threads/ThreadManager.h"
#include "player/phrases/PlayerInstrumentPhrase.h"

#include <new>

struct TPlayerPhraseScriptProcessorBlock {
  std::atomic<uint32_t> mInUse{0};
  alignas(TPlayerPhraseScriptProcessor) unsigned char mStorage[sizeof(TPlayerPhraseScriptProcessor)];

  TPlayerPhraseScriptProcessor* Processor() {
    // Valid only while a processor is built here: std::launder yields the object that placement
    // new made in the raw bytes.
    return std::launder(reinterpret_cast<TPlayerPhraseScriptProcessor*>(mStorage));
  }
};

namespace {

constexpr const char16_t* kEmergencyProcessorText =
    u"Running out of preallocated columns. Doing a forced emergency alloc...";

}  // namespace

TPlayerPhraseScriptProcessorPool::TPlayerPhraseScriptProcessorPool(TPlayerSong* song, int entryCount)
    : TPlayerBlockPool(entryCount, kEmergencyProcessorText), mpSong(song) {
  for (int index = 0; index < entryCount; ++index) {
    AppendBlock(MakeBlock());
  }
}

TPlayerPhraseScriptProcessorPool::~TPlayerPhraseScriptProcessorPool() {
  // Processors still built (a song that dies while scripts run) go with their slots.
  for (TPlayerPhraseScriptProcessorBlock* block : Blocks()) {
    if (block->mInUse.load(std::memory_order_acquire) != 0) {
      // Deleting a block releases raw bytes without running the processor's destructor, so it is
      // called by hand first.
      block->Processor()->~TPlayerPhraseScriptProcessor();
      GiveBackBlock(block);
    }
  }
  // Called here because a virtual call from the base destructor would no longer reach this class's
  // FreeBlock.
  FreeAllBlocks();
}

TPlayerPhraseScriptProcessorBlock* TPlayerPhraseScriptProcessorPool::MakeBlock() {
  return new TPlayerPhraseScriptProcessorBlock();
}

void TPlayerPhraseScriptProcessorPool::FreeBlock(TPlayerPhraseScriptProcessorBlock* block) { delete block; }

TPlayerPhraseScriptProcessor* TPlayerPhraseScriptProcessorPool::TakeProcessor(
    TPlayerSong* song, TPlayerInstrumentPhrase* phrase, const TPlayerPhraseScriptProcessor::TTriggerEvent* events,
    int count) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleAudio);
  TPlayerPhraseScriptProcessorBlock* block = TakeBlock();
  return new (block->mStorage) TPlayerPhraseScriptProcessor(song, phrase, events, count);
}

void TPlayerPhraseScriptProcessorPool::ReturnProcessor(TPlayerPhraseScriptProcessor* processor) {
  if (!processor) {
    return;
  }
  // The processor starts at mStorage, so stepping back by that member's offset finds its block
  // without a search. This holds only for pointers that TakeProcessor returned.
  auto* block = reinterpret_cast<TPlayerPhraseScriptProcessorBlock*>(
      reinterpret_cast<unsigned char*>(processor) - offsetof(TPlayerPhraseScriptProcessorBlock, mStorage));
  // Destroy first: once given back, the block may be taken and built over.
  processor->~TPlayerPhraseScriptProcessor();
  GiveBackBlock(block);
}

void TPlayerPhraseScriptProcessorPool::ApplyTimeBase(int sampleRate, float beatsPerMinute, int beatsPerBar) {
  for (TPlayerPhraseScriptProcessorBlock* block : Blocks()) {
    if (block->mInUse.load(std::memory_order_acquire) == 0) {
      continue;
    }
    TPlayerPhraseScriptProcessor& processor = *block->Processor();
    // A processor already at 48000, 120 and 4 is left alone when the same three values come again;
    // a change in one of them is enough to re-time it.
    if (processor.SampleRate() == sampleRate && processor.BeatsPerMinute() == beatsPerMinute &&
        processor.BeatsPerBar() == beatsPerBar) {
      continue;
    }
    processor.SetTimeBase(sampleRate, beatsPerMinute, beatsPerBar);
  }
}

void TPlayerPhraseScriptProcessorPool::OnScriptDeviceChanged(const TPlayerInstrumentPhraseScriptDevice& device) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleAudio);
  for (TPlayerPhraseScriptProcessorBlock* block : Blocks()) {
    if (block->mInUse.load(std::memory_order_acquire) == 0) {
      continue;
    }
    TPlayerPhraseScriptProcessor& processor = *block->Processor();
    // Matched by address, and the loop goes on after a hit, since several processors may run the
    // same phrase.
    if (&processor.Phrase().ScriptDevice() == &device) {
      processor.OnScriptDeviceChanged();
    }
  }
}

TPlayerPhraseScriptProcessor* TPlayerPhraseScriptProcessorPool::ProcessorInUse(int index) const {
  // The caller keeps index within 0 to EntryCount() - 1.
  TPlayerPhraseScriptProcessorBlock* block = Blocks()[static_cast<std::size_t>(index)];
  return block->mInUse.load(std::memory_order_acquire) != 0 ? block->Processor() : nullptr;
}
