#pragma once

// TUndoChain: the history of a document root's stored maneuvers and the index of the newest
// one in effect (-1 when none). Entries 0 … current index are in effect, the ones after it can
// be redone. The maneuvers themselves live in the chain's temporary file (FileBasedChain.h);
// undo and redo read one back, restore its states and let it go.
//
// The root owns its chain; the chain points back at the root weakly, and the states captured
// for the root point at the chain weakly (for their auxiliary files). GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/ReferenceCountable.h"
#include "base/core/WeakPtr.h"
#include "base/text/String.h"

class TDocumentRoot;
class TFileBasedChain;

class TUndoChain : public TReferenceCountable, public TWeakReferenceable {
public:
  explicit TUndoChain(TDocumentRoot* root);
  TUndoChain(const TUndoChain&) = delete;
  TUndoChain& operator=(const TUndoChain&) = delete;

  TDocumentRoot* Root() const { return mRoot.Get(); }
  TFileBasedChain& FileChain() const { return *mFileChain; }

  int CurrentIndex() const { return mCurrentIndex; }
  void SetCurrentIndex(int index) { mCurrentIndex = index; }
  // The number of stored maneuvers.
  int Count() const;

  // The name of the maneuver at the current index (which must be 0 or more), and of the one
  // after it (which must exist).
  TString UndoName() const;
  TString RedoName() const;

  // Undo: the maneuver at the current index is read back and its undo states are restored,
  // last record first; the index goes down by one. Redo: the maneuver after the index, redo
  // states first record first; the index goes up. Both run with the root's internal-change
  // depth raised. A maneuver that cannot be read changes nothing and leaves the index; a
  // TReadableException of a restore passes on (the index has moved then).
  void Undo();
  void Redo();
  // Drops every maneuver with its files; the index becomes -1.
  void Clear();

private:
  TWeakPtr<TDocumentRoot> mRoot;
  TPtr<TFileBasedChain> mFileChain;
  int mCurrentIndex = -1;
};
