#pragma once

// TPlayerPhraseScriptProcessorPool: preallocated blocks in which the note column players build
// the processors of running phrase scripts on the audio thread. The playing song owns one and
// sizes it for the instruments with script phrases.
//
// This form holds the entries: kEntrySize-byte blocks whose first word is 0 (free), in a list
// that keeps room for kReserveFactor times the first count. GUI thread.

#include "dsp/audio/AudioObject.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class TPlayerSong;

class TPlayerPhraseScriptProcessorPool : public TAudioObject {
public:
  static constexpr std::size_t kEntrySize = 388;
  static constexpr int kReserveFactor = 16;

  TPlayerPhraseScriptProcessorPool(TPlayerSong* song, int entryCount);
  ~TPlayerPhraseScriptProcessorPool() override;

  int EntryCount() const { return static_cast<int>(mEntries.size()); }
  std::size_t EntryCapacity() const { return mEntries.capacity(); }
  // The block of an entry; its first 32-bit word is 0 while it is free.
  const void* Entry(int index) const { return mEntries[static_cast<std::size_t>(index)]; }

private:
  TPlayerSong* mpSong;
  std::vector<void*> mEntries;
};
