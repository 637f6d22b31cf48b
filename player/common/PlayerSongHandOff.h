#pragma once

// TPlayerSongHandOff<TPlayer>: how a player object made on the editing thread reaches the
// playing song's list on the audio thread. The editing thread's notifier builds the player
// (instrument or track) for a document node that was just inserted, and, when the song's list
// has no spare room for it, a grown list storage too; it pushes both in a hand-off onto the
// song's lock-free list of prepared players. The audio thread's notifier takes the hand-off of
// its document node, links the player in and swaps in the storage; the storage it gives up
// dies with the hand-off's last reference, handed to the GUI role. An instrument's hand-off
// may carry grown entry storage for the tracks' device players as well (PlayerEntryStorage.h).
// A hand-off is never run. An instrument macro's parameter mappings reach its audio-side list
// the same way.

#include "base/core/Ptr.h"
#include "base/core/ReferenceCountable.h"
#include "base/threads/Command.h"
#include "base/threads/PendingCommandList.h"
#include "document/DocumentNode.h"

#include <vector>

template <class TPlayer>
class TPlayerSongHandOff : public TCommand {
public:
  // A list storage of players, made with room on the editing thread.
  class TStorage : public TReferenceCountable {
  public:
    explicit TStorage(std::size_t capacity) { mPlayers.reserve(capacity); }
    std::vector<TPtr<TPlayer>> mPlayers;
  };

  TPlayerSongHandOff(TDocumentNode* document, TPlayer* player, TStorage* storage,
                     TReferenceCountable* entryStorage = nullptr)
      : mpDocument(document), mpPlayer(player), mpStorage(storage), mpEntryStorage(entryStorage) {}

  void Execute() override {}

  TDocumentNode* Document() const { return mpDocument.Get(); }
  TPtr<TPlayer> TakePlayer() { return std::move(mpPlayer); }
  TPtr<TStorage> TakeStorage() { return std::move(mpStorage); }
  TPtr<TReferenceCountable> TakeEntryStorage() { return std::move(mpEntryStorage); }

private:
  TPtr<TDocumentNode> mpDocument;
  TPtr<TPlayer> mpPlayer;
  TPtr<TStorage> mpStorage;
  TPtr<TReferenceCountable> mpEntryStorage;
};

// What a hand-off carried: its player, list storage and entry storage, or nulls.
template <class TPlayer>
struct TTakenHandOff {
  TPtr<TPlayer> mPlayer;
  TPtr<typename TPlayerSongHandOff<TPlayer>::TStorage> mStorage;
  TPtr<TReferenceCountable> mEntryStorage;
};

// Takes the first hand-off of the document node out of the list (the others stay).
template <class TPlayer>
inline TTakenHandOff<TPlayer> TakeHandOffOf(TPendingCommandList& list, const TDocumentNode* document) {
  TTakenHandOff<TPlayer> taken;
  bool found = false;
  list.RemoveCommandsIf([&](TCommand& command) {
    auto& handOff = static_cast<TPlayerSongHandOff<TPlayer>&>(command);
    if (found || handOff.Document() != document) {
      return false;
    }
    found = true;
    taken.mPlayer = handOff.TakePlayer();
    taken.mStorage = handOff.TakeStorage();
    taken.mEntryStorage = handOff.TakeEntryStorage();
    return true;
  });
  return taken;
}
