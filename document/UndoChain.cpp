#include "document/UndoChain.h"

#include "base/threads/ThreadManager.h"
#include "document/FileBasedChain.h"
#include "document/RestorableState.h"

int TUndoChain::Count() const { return mFileChain->Count(); }

// Empty when there is no step to undo (or redo): the chain is never read outside its entries.
TString TUndoChain::UndoName() const {
  return mCurrentIndex >= 0 && mCurrentIndex < Count() ? mFileChain->EntryAt(mCurrentIndex).mName : TString();
}

TString TUndoChain::RedoName() const {
  return mCurrentIndex + 1 >= 0 && mCurrentIndex + 1 < Count() ? mFileChain->EntryAt(mCurrentIndex + 1).mName
                                                                : TString();
}

void TUndoChain::Clear() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mFileChain->Clear();
  mCurrentIndex = -1;
}

// A state captured for the chain's root points at the chain weakly, for its files
// (RestorableState.h); both are defined beside the chain.
TRestorableState::TRestorableState(TUndoChain* chain) : mChain(chain) { InitTypeName(); }

TString TRestorableState::NewTemporaryFilePath(const TString& suffix) {
  TUndoChain* chain = mChain.Get();
  return chain ? chain->FileChain().NewTemporaryFilePath(suffix) : TString();
}
