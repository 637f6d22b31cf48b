/*
 * Gives states their default stored form, XML text in memory, and defines the void state, whose
 * Restore leaves the tree untouched.
 */
#include "document/RestorableState.h"

TRestorableState::~TRestorableState() = default;

void TRestorableState::WriteData(std::vector<uint8_t>& bytes) { SaveToXmlMemory(bytes, 0); }

void TRestorableState::ReadData(const void* bytes, std::size_t count) { LoadFromXmlMemory(bytes, count); }

TVoidRestorableState::TVoidRestorableState(TUndoChain* chain) : TRestorableState(chain) { InitTypeName(); }

void TVoidRestorableState::Restore(TDocumentNode*) {}
