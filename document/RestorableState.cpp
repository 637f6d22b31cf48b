#include "document/RestorableState.h"

#include "document/FileBasedChain.h"
#include "document/UndoChain.h"

TRestorableState::TRestorableState(TUndoChain* chain) : mChain(chain) { InitTypeName(); }

TRestorableState::~TRestorableState() = default;

void TRestorableState::WriteData(std::vector<uint8_t>& bytes) { SaveToXmlMemory(bytes, 0); }

void TRestorableState::ReadData(const void* bytes, std::size_t count) { LoadFromXmlMemory(bytes, count); }

TString TRestorableState::NewTemporaryFilePath(const TString& suffix) {
  TUndoChain* chain = mChain.Get();
  return chain ? chain->FileChain().NewTemporaryFilePath(suffix) : TString();
}

TVoidRestorableState::TVoidRestorableState(TUndoChain* chain) : TRestorableState(chain) { InitTypeName(); }

void TVoidRestorableState::Restore(TDocumentNode*) {}
