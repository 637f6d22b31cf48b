/*
 * Saves recorded states to a file, rebuilds them from it and replays them onto a document tree.
 * WriteState and ReadState pair a state's type name with its bytes, so the reader can create the
 * right object before handing it the data. The functions above them fix the order, undo before
 * redo within each record, and writer and reader must agree on it because no field is tagged.
 */
#include "document/Maneuver.h"

#include "base/files/File.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentTypeRegistry.h"
#include "document/RestorableState.h"

#include <cstdint>
#include <vector>

namespace {

// A null state still writes both fields, an empty kind and an empty block, which keeps the reader
// aligned with the fields that follow.
void WriteState(TFile& file, TRestorableState* state) {
  std::vector<uint8_t> data;
  TString kind;
  if (state) {
    kind = DynamicTypeNameOf(state);
    state->WriteData(data);
  }
  file.WriteUtf8String(kind);
  file.WriteBlock(data);
}

// The kind is read, a state of that kind made and loaded from the data; an unknown kind gives
// null, its data is passed over all the same.
TPtr<TRestorableState> ReadState(TFile& file) {
  TString kind;
  file.ReadText(kind, TString::kEncodingUtf8);
  TPtr<TRestorableState> state = CreateRestorableStateOfKind(kind);
  std::vector<uint8_t> data;
  file.ReadBlock(data);
  if (state) {
    state->ReadData(data.data(), data.size());
  }
  return state;
}

}  // namespace

TActionRecord::TActionRecord() = default;

TActionRecord::TActionRecord(const TPtr<TRestorableState>& undoState) : mUndoState(undoState) {}

TActionRecord::~TActionRecord() = default;

void TActionRecord::SetUndoState(const TPtr<TRestorableState>& state) { mUndoState = state; }

void TActionRecord::SetRedoState(const TPtr<TRestorableState>& state) { mRedoState = state; }

void TActionRecord::WriteTo(TFile& file) const {
  WriteState(file, mUndoState.Get());
  WriteState(file, mRedoState.Get());
}

void TActionRecord::ReadFrom(TFile& file) {
  mUndoState = ReadState(file);
  mRedoState = ReadState(file);
}

TManeuver::TManeuver() = default;

TManeuver::~TManeuver() = default;

void TManeuver::RestoreUndoStates(TDocumentNode* root) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // If one record took A to B and the next B to C, going backwards restores B, then A; forwards
  // would end at B.
  for (auto record = mRecords.rbegin(); record != mRecords.rend(); ++record) {
    if (TRestorableState* state = (*record)->UndoState()) {
      state->Restore(root);
    }
  }
}

void TManeuver::RestoreRedoStates(TDocumentNode* root) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  for (const TPtr<TActionRecord>& record : mRecords) {
    if (TRestorableState* state = record->RedoState()) {
      state->Restore(root);
    }
  }
}

void TManeuver::WriteTo(TFile& file) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  file.WriteInt32(static_cast<int32_t>(static_cast<uint32_t>(mRecords.size())));
  for (const TPtr<TActionRecord>& record : mRecords) {
    record->WriteTo(file);
  }
}

void TManeuver::ReadFrom(TFile& file) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  uint32_t count = 0;
  file.ReadUInt32(count);
  // A throw while reading the count leaves the old records; a later one leaves the new records so
  // far, the last perhaps incomplete.
  mRecords.clear();
  for (uint32_t i = 0; i < count; ++i) {
    const TPtr<TActionRecord> record(new TActionRecord());
    mRecords.push_back(record);
    record->ReadFrom(file);
  }
}
