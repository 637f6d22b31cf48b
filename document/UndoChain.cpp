#include "document/UndoChain.h"

#include "base/threads/ThreadManager.h"
#include "document/DocumentRoot.h"
#include "document/FileBasedChain.h"
#include "document/Maneuver.h"

#include <optional>

namespace {

// Restoring changes the root's own tree: nothing of it is recorded again.
class TRootChangeScope {
public:
  explicit TRootChangeScope(TDocumentRoot* root) {
    if (root) {
      mScope.emplace(root);
    }
  }

private:
  std::optional<TInternalChangeScope> mScope;
};

}  // namespace

TUndoChain::TUndoChain(TDocumentRoot* root) : mRoot(root), mFileChain(new TFileBasedChain()) {}

TUndoChain::~TUndoChain() = default;

int TUndoChain::Count() const { return mFileChain->Count(); }

// Empty when there is no step to undo (or redo): the chain is never read outside its entries.
TString TUndoChain::UndoName() const {
  return mCurrentIndex >= 0 && mCurrentIndex < Count() ? mFileChain->EntryAt(mCurrentIndex).mName : TString();
}

TString TUndoChain::RedoName() const {
  return mCurrentIndex + 1 >= 0 && mCurrentIndex + 1 < Count() ? mFileChain->EntryAt(mCurrentIndex + 1).mName
                                                                : TString();
}

void TUndoChain::Undo() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mCurrentIndex < 0) {
    return;
  }
  TDocumentRoot* root = mRoot.Get();
  const TRootChangeScope internalChange(root);
  const int index = mCurrentIndex;
  mCurrentIndex = index - 1;
  const TPtr<TManeuver> maneuver = mFileChain->ReadManeuver(index);
  if (!maneuver) {
    mCurrentIndex = index;
    return;
  }
  if (root) {
    maneuver->RestoreUndoStates(root);
  }
}

void TUndoChain::Redo() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mCurrentIndex + 1 >= Count()) {
    return;
  }
  TDocumentRoot* root = mRoot.Get();
  const TRootChangeScope internalChange(root);
  ++mCurrentIndex;
  const TPtr<TManeuver> maneuver = mFileChain->ReadManeuver(mCurrentIndex);
  if (!maneuver) {
    --mCurrentIndex;
    return;
  }
  if (root) {
    maneuver->RestoreRedoStates(root);
  }
}

void TUndoChain::Clear() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mFileChain->Clear();
  mCurrentIndex = -1;
}
