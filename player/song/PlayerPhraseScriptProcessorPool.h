#pragma once

// TPlayerPhraseScriptProcessorPool: the slots in which the note column phrase players build
// the processors of running script phrases on the audio thread without waiting for the heap.
// The playing song owns one, sized for the instruments with script phrases.
//
// A block is one allocation: an in-use word followed by room for one processor, which is built
// in place when the block is taken and destroyed in place when it is given back. When no block
// is free the audio thread makes one at once and logs "Running out of preallocated columns.
// Doing a forced emergency alloc..." (the note column pool's text). As soon as fewer than
// twelve blocks are free, one refill of twelve is asked of the GUI role; its Audio half
// appends them without allocating (TPlayerBlockPool).
//
//   TPlayerPhraseScriptProcessor* processor = pool.TakeProcessor(song, phrase, &trigger, 1);
//   ...
//   pool.ReturnProcessor(processor);
//
// Threads: takes, returns and ProcessorInUse on the Audio role (processors are Audio-role
// objects); the counts may be read anywhere.

#include "player/song/PlayerBlockPool.h"
#include "player/phrases/PlayerPhraseScriptProcessor.h"

#include <cstddef>
#include <cstdint>

class TPlayerInstrumentPhrase;
class TPlayerInstrumentPhraseScriptDevice;
class TPlayerSong;

struct TPlayerPhraseScriptProcessorBlock;

class TPlayerPhraseScriptProcessorPool : public TPlayerBlockPool<TPlayerPhraseScriptProcessorBlock> {
public:
  TPlayerPhraseScriptProcessorPool(TPlayerSong* song, int entryCount);
  ~TPlayerPhraseScriptProcessorPool() override;

  // Audio role: a processor built in a free slot with these arguments (never null).
  TPlayerPhraseScriptProcessor* TakeProcessor(TPlayerSong* song, TPlayerInstrumentPhrase* phrase,
                                              const TPlayerPhraseScriptProcessor::TTriggerEvent* events, int count);
  // Audio role (or where its dying phrase player gives it back): destroys a processor taken from
  // this pool in its slot and frees the slot. Null does nothing.
  void ReturnProcessor(TPlayerPhraseScriptProcessor* processor);

  // Audio role (or while the engine processes nothing): every processor in use whose time base
  // differs gets the engine's (sample rate, tempo, beats per bar) and re-times its instance.
  void ApplyTimeBase(int sampleRate, float beatsPerMinute, int beatsPerBar);

  // Audio role: the script device recompiled; each processor in use for its phrase makes its
  // instance again (TPlayerPhraseScriptProcessor::OnScriptDeviceChanged).
  void OnScriptDeviceChanged(const TPlayerInstrumentPhraseScriptDevice& device);

  int EntryCount() const { return BlockCount(); }
  // The processor of a slot, or null while it is free.
  TPlayerPhraseScriptProcessor* ProcessorInUse(int index) const;

private:
  TPlayerPhraseScriptProcessorBlock* MakeBlock() override;
  void FreeBlock(TPlayerPhraseScriptProcessorBlock* block) override;

  TPlayerSong* mpSong;
};
