/*
 * Files the song's MIDI mappings in two tables of cells, each cell a doubly linked list of
 * reference-counted entries. The constructor files what the mapper already holds, then subscribes
 * to changes. OnMappingChange builds an entry from the event and posts it in a TChangeCommand,
 * whose Execute picks FileAdded, FileRemoved or FileChanged. These relink entries under the
 * table's spin lock and release a removed one once the lock is gone. A filed entry carries one
 * reference taken by Append, which whoever unlinks it must give back.
 */
#include "player/song/PlayerMidiMapper.h"

#include "base/threads/Command.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"

// Carries an entry built on the publishing thread to the Audio role, which files it.
class TPlayerMidiMapper::TChangeCommand : public TCommand {
public:
  TChangeCommand(TPlayerMidiMapper* mapper, TMidiMappingAddedRemovedOrChangedObservable::TChange change, TEntry* entry)
      : mpMapper(mapper), mChange(change), mpEntry(entry) {}

  void Execute() override {
    switch (mChange) {
      case TMidiMappingAddedRemovedOrChangedObservable::kAdded:
        mpMapper->FileAdded(mpEntry.Get());
        break;
      case TMidiMappingAddedRemovedOrChangedObservable::kRemoved:
        mpMapper->FileRemoved(mpEntry.Get());
        break;
      case TMidiMappingAddedRemovedOrChangedObservable::kChanged:
        mpMapper->FileChanged(mpEntry.Get());
        break;
    }
  }

private:
  // A counted pointer, so that the mapper outlives a command still waiting in the queue.
  TPtr<TPlayerMidiMapper> mpMapper;
  TMidiMappingAddedRemovedOrChangedObservable::TChange mChange;
  // Released with the command: on the Audio role that hands it to the GUI role unless a table
  // took it.
  TPtr<TEntry> mpEntry;
};

TPlayerMidiMapper::TPlayerMidiMapper(TPlayerSong* song, TMidiMapper* mapper) : mpMapper(mapper), mpSong(song) {
  for (const auto& mappings : {mapper->ParameterMappings(), mapper->ActionMappingMappings()}) {
    for (TMidiMapping* mapping : mappings) {
      const TMidiMappingValues values = mapping->Values();
      if (HasCell(values)) {
        Append(TableOf(values.mMappingMode).mCells[CellIndex(values)],
               new TEntry(values, mapping->Handlers(), mapping->BindingKind(), mapping));
      }
    }
  }
  mapper->MappingChangeObservable().AddNotifier(this, &TPlayerMidiMapper::OnMappingChange,
                                                TObservable::kDeliverDirect);
}

TPlayerMidiMapper::~TPlayerMidiMapper() {
  for (TTable* table : {&mControllers, &mNotes}) {
    for (TCell& cell : table->mCells) {
      // Unlink moves mpFirst on to the next entry, so the loop ends with an empty cell; Release
      // gives back the reference Append took.
      while (TEntry* entry = cell.mpFirst) {
        Unlink(cell, entry);
        entry->Release();
      }
    }
  }
}

// Must hold before CellIndex is used: within both ranges the index runs from 0 to 15 * 128 + 127 =
// 2047, the last cell. An unlearned number would land in a neighbour's cell: channel 1 with number
// -1 gives 127, which belongs to channel 0, number 127.
bool TPlayerMidiMapper::HasCell(const TMidiMappingValues& values) {
  return values.mChannel >= 0 && values.mChannel < kChannelCount && values.mCCNumberOrNote >= 0 &&
         values.mCCNumberOrNote < kNumberCount;
}

std::vector<TPtr<const TPlayerMidiMapper::TEntry>> TPlayerMidiMapper::EntriesAt(int mappingMode, int channel,
                                                                                int number) const {
  std::vector<TPtr<const TEntry>> entries;
  TMidiMappingValues values;
  values.mChannel = channel;
  values.mCCNumberOrNote = number;
  if (!HasCell(values)) {
    return entries;
  }
  const TTable& table = mappingMode == TMidiMapping::kNotes ? mNotes : mControllers;
  // Copies the pointers out first: the vector's growth must not happen under the spin lock.
  entries.reserve(static_cast<std::size_t>(EntryCount()));
  TSpinLockGuard guard(&table.mLock);
  for (const TEntry* entry = table.mCells[CellIndex(values)].mpFirst; entry; entry = entry->mpNext) {
    entries.emplace_back(entry);
  }
  return entries;
}

int TPlayerMidiMapper::EntryCount() const {
  int count = 0;
  for (const TTable* table : {&mControllers, &mNotes}) {
    TSpinLockGuard guard(&table->mLock);
    for (const TCell& cell : table->mCells) {
      for (const TEntry* entry = cell.mpFirst; entry; entry = entry->mpNext) {
        ++count;
      }
    }
  }
  return count;
}

void TPlayerMidiMapper::OnMappingChange(TObservable* sender, int code) {
  const auto* event = dynamic_cast<const TMidiMappingAddedRemovedOrChangedObservable*>(sender);
  // Filed entries are found again by their mapping, so an event without one is ignored.
  if (code != TObservable::kDidChange || !event || !event->Mapping()) {
    return;
  }
  TPtr<TChangeCommand> command(new TChangeCommand(
      this, event->Change(), new TEntry(event->Values(), event->Handlers(), event->HandlerRole(), event->Mapping())));
  TThreadCommunicator* communicator = TThreadCommunicator::Instance();
  // Without a thread system, or with the Audio role's queue refusing, the tables' locks make
  // filing here as safe.
  if (!communicator || !communicator->PostCommand(kThreadRoleAudio, command.Get())) {
    command->Execute();
  }
}

void TPlayerMidiMapper::FileAdded(TEntry* entry) {
  if (!HasCell(entry->mValues)) {
    return;
  }
  TTable& table = TableOf(entry->mValues.mMappingMode);
  TSpinLockGuard guard(&table.mLock);
  Append(table.mCells[CellIndex(entry->mValues)], entry);
}

void TPlayerMidiMapper::FileRemoved(TEntry* entry) {
  if (!HasCell(entry->mValues)) {
    return;
  }
  TTable& table = TableOf(entry->mValues.mMappingMode);
  // Kept past the guard's scope, so that Release, which may destroy the entry, does not run under
  // the spin lock.
  TEntry* erased = nullptr;
  {
    TSpinLockGuard guard(&table.mLock);
    TCell& cell = table.mCells[CellIndex(entry->mValues)];
    // The event's handlers are those of the unbound mapping: the filed entry decides.
    if (const TEntry* filed = FindMapping(cell, entry->mpMapping)) {
      for (TEntry* candidate = cell.mpFirst; candidate; candidate = candidate->mpNext) {
        if (candidate->IsSameAs(*filed)) {
          Unlink(cell, candidate);
          erased = candidate;
          break;
        }
      }
    }
  }
  // Handed to the GUI role when this is the Audio role.
  if (erased) {
    erased->Release();
  }
}

void TPlayerMidiMapper::FileChanged(TEntry* entry) {
  const bool hasNewCell = HasCell(entry->mValues);
  // Reduced to the two modes the loop below visits, by the same rule as TableOf, so that comparing
  // it with the loop's mode tells whether the mapping stays in its table.
  const int newMode =
      entry->mValues.mMappingMode == TMidiMapping::kNotes ? TMidiMapping::kNotes : TMidiMapping::kControllers;
  bool found = false;
  TEntry* erased = nullptr;
  for (const int mode : {static_cast<int>(TMidiMapping::kControllers), static_cast<int>(TMidiMapping::kNotes)}) {
    TTable& table = TableOf(mode);
    TSpinLockGuard guard(&table.mLock);
    // The entry carries the new values only, so the old cell is unknown and the cells are searched
    // for the mapping. Testing found also ends the scan before it can meet the entry just appended
    // to a later cell.
    for (int index = 0; index < kCellCount && !found; ++index) {
      TCell& cell = table.mCells[static_cast<std::size_t>(index)];
      TEntry* current = FindMapping(cell, entry->mpMapping);
      if (!current) {
        continue;
      }
      found = true;
      if (hasNewCell && mode == newMode && index == CellIndex(entry->mValues)) {
        // Overwriting in place keeps the filed entry's position in the list; the command's own
        // entry is then dropped unfiled.
        current->TakeSettingsOf(*entry);
        break;
      }
      Unlink(cell, current);
      erased = current;
      // A change to a channel or number outside the ranges leaves the mapping unfiled; a later
      // change back into them files it through the FileAdded call at the end.
      if (hasNewCell) {
        TTable& newTable = TableOf(newMode);
        // A move across tables takes the new table's lock inside the old one's; within one
        // table its lock is held already.
        TSpinLockGuard newGuard(&newTable == &table ? nullptr : &newTable.mLock);
        Append(newTable.mCells[static_cast<std::size_t>(CellIndex(entry->mValues))], entry);
      }
    }
    if (found) {
      break;
    }
  }
  if (erased) {
    erased->Release();
  }
  if (!found) {
    // Not filed yet: learned only now, or its cell was outside the tables before.
    FileAdded(entry);
  }
}

void TPlayerMidiMapper::Append(TCell& cell, TEntry* entry) {
  entry->AddReference();
  entry->mpPrevious = cell.mpLast;
  entry->mpNext = nullptr;
  if (cell.mpLast) {
    cell.mpLast->mpNext = entry;
  } else {
    cell.mpFirst = entry;
  }
  cell.mpLast = entry;
}

// Each assignment patches the neighbour's link, or the cell's end pointer where there is no
// neighbour, so removing a sole entry leaves both end pointers null. The caller must hold the
// table's lock if other threads can reach the cell.
void TPlayerMidiMapper::Unlink(TCell& cell, TEntry* entry) {
  (entry->mpPrevious ? entry->mpPrevious->mpNext : cell.mpFirst) = entry->mpNext;
  (entry->mpNext ? entry->mpNext->mpPrevious : cell.mpLast) = entry->mpPrevious;
  entry->mpPrevious = nullptr;
  entry->mpNext = nullptr;
}

TPlayerMidiMapper::TEntry* TPlayerMidiMapper::FindMapping(const TCell& cell, const TMidiMapping* mapping) {
  for (TEntry* entry = cell.mpFirst; entry; entry = entry->mpNext) {
    if (entry->mpMapping == mapping) {
      return entry;
    }
  }
  return nullptr;
}
