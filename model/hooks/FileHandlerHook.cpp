/*
 * Hands load requests and questions about file patterns to the handler registered in the
 * instance's slot, which is looked up on each call.
 */
#include "model/hooks/FileHandlerHook.h"
#include "model/ModelGlobalStorageSlots.h"

#include "model/hooks/HookSlots.h"

namespace {
using TFileHandlerSlot = THookSlot<TFileHandlerHook, kGlobalStorageSlotFileHandlerHook>;
}

TFileHandlerHook* TFileHandlerHook::Instance() { return TFileHandlerSlot::Get(); }

void TFileHandlerHook::Register(TFileHandlerHook* handler) { TFileHandlerSlot::Fill(handler); }

void TFileHandlerHook::Unregister(TFileHandlerHook* handler) { TFileHandlerSlot::Empty(handler); }

bool LoadFileThroughHandler(const TDirectory& folder, const TString& fileName, int kind, int optionsMode,
                            bool asynchronous, bool intoTrackChain) {
  TFileHandlerHook* handler = TFileHandlerHook::Instance();
  // False means either no handler or a handler that loaded nothing; the caller cannot tell which.
  return handler && handler->LoadFile(folder, fileName, kind, optionsMode, asynchronous, intoTrackChain);
}

TStringDeque FileHandlerExtensions(int kind) {
  const TFileHandlerHook* handler = TFileHandlerHook::Instance();
  // Without a handler the list is empty, so a caller can loop over it untested.
  return handler ? handler->FileExtensions(kind) : TStringDeque();
}
