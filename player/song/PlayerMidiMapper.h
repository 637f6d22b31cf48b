#pragma once

// TPlayerMidiMapper: the audio side's index of the song's MIDI mappings, owned by the playing
// song. Every mapping with a channel 0 … 15 and a number 0 … 127 is filed under its mode
// ("Controllers" or "Notes"), channel and controller or note number, with a copy of what
// decides how a matching message acts: the mapping's values, its handlers and its binding kind.
// Mappings without such a cell (channel or number -1 until they are learned) are not filed.
//
// Threads: the index is built at construction on the thread that makes the song's player.
// Later changes reach the mapper on the thread that publishes them (the GUI role): it builds
// the new entry there and hands it to the Audio role in a command, which only links, unlinks
// and overwrites in place, so the audio thread allocates nothing; an entry it takes out dies
// through the GUI role. Each table has a spin lock, held only while a cell's links change or
// are read, so the audio thread never waits on a sleeping holder.

#include "base/core/Ptr.h"
#include "base/core/ReferenceCountable.h"
#include "base/threads/SpinLock.h"
#include "dsp/audio/AudioObject.h"
#include "model/song/MidiMapper.h"

#include <array>
#include <vector>

class TPlayerSong;

class TPlayerMidiMapper : public TAudioObject {
public:
  static constexpr int kChannelCount = 16;
  static constexpr int kNumberCount = 128;
  static constexpr int kCellCount = kChannelCount * kNumberCount;

  // One filed mapping. Two entries are the same when their handlers' context and their mapping
  // are.
  class TEntry : public TReferenceCountable {
  public:
    TEntry(const TMidiMappingValues& values, const TMidiMappingHandlers& handlers, int tag, TMidiMapping* mapping)
        : mValues(values), mHandlers(handlers), mTag(tag), mpMapping(mapping) {}

    bool IsSameAs(const TEntry& other) const {
      return mHandlers.mContext == other.mHandlers.mContext && mpMapping == other.mpMapping;
    }
    // Takes the settings of the other entry, which files the same mapping.
    void TakeSettingsOf(const TEntry& other) {
      mValues = other.mValues;
      mHandlers = other.mHandlers;
      mTag = other.mTag;
    }

    TMidiMappingValues mValues;
    TMidiMappingHandlers mHandlers;
    // The binding kind of the mapping (the role its handlers run on).
    int mTag;
    // Compared only: the mapping may be gone by the time an entry dies.
    TMidiMapping* mpMapping;

  private:
    friend class TPlayerMidiMapper;
    TEntry* mpPrevious = nullptr;
    TEntry* mpNext = nullptr;
  };

  TPlayerMidiMapper(TPlayerSong* song, TMidiMapper* mapper);
  ~TPlayerMidiMapper() override;

  // The entries of a cell in insertion order (a copy of the pointers, for tests and displays:
  // allocates). Empty for a cell outside the tables.
  std::vector<TPtr<const TEntry>> EntriesAt(int mappingMode, int channel, int number) const;
  // All filed entries of both tables.
  int EntryCount() const;

private:
  class TChangeCommand;
  struct TCell {
    TEntry* mpFirst = nullptr;
    TEntry* mpLast = nullptr;
  };
  struct TTable {
    mutable TSpinLock mLock;
    std::array<TCell, kCellCount> mCells;
  };

  static bool HasCell(const TMidiMappingValues& values);
  static int CellIndex(const TMidiMappingValues& values) {
    return values.mChannel * kNumberCount + values.mCCNumberOrNote;
  }
  TTable& TableOf(int mappingMode) {
    return mappingMode == TMidiMapping::kNotes ? mNotes : mControllers;
  }

  void OnMappingChange(TObservable* sender, int code);
  // The Audio role's halves of the three changes; the entry was built from the event.
  void FileAdded(TEntry* entry);
  void FileRemoved(TEntry* entry);
  void FileChanged(TEntry* entry);
  // Linking takes the entry's reference for the table; unlinking gives it back to the caller.
  static void Append(TCell& cell, TEntry* entry);
  static void Unlink(TCell& cell, TEntry* entry);
  static TEntry* FindMapping(const TCell& cell, const TMidiMapping* mapping);

  TTable mControllers;
  TTable mNotes;
  TPtr<TMidiMapper> mpMapper;
  TPlayerSong* mpSong;
};
