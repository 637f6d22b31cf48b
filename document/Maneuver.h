#pragma once

// TManeuver: one undoable step, the changes recorded while one user action ran, in the order
// they happened. Each change is a TActionRecord: the state of the tree before it (undo) and
// after it (redo). Undo restores the undo states from the last record to the first, redo the
// redo states from the first to the last.
//
// In the undo file a maneuver is one block (all integers 32-bit, native byte order):
//
//   record count                 unsigned
//   per record:  undo kind       string: byte count, UTF-8 bytes ("TObservableState")
//                undo data       block: byte count, the state's XML document text
//                redo kind       string
//                redo data       block
//
// The name is not written; the chain keeps it beside the block. States of a kind that the
// registry does not know (the void state among them) read back as no state, which restores
// nothing. GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/ReferenceCountable.h"
#include "base/text/String.h"

#include <deque>

class TDocumentNode;
class TFile;
class TRestorableState;

class TActionRecord : public TReferenceCountable {
public:
  TActionRecord();
  explicit TActionRecord(const TPtr<TRestorableState>& undoState);
  ~TActionRecord() override;

  // Either may be null while the record is being built, or after reading a kind the registry
  // does not know.
  TRestorableState* UndoState() const { return mUndoState.Get(); }
  TRestorableState* RedoState() const { return mRedoState.Get(); }
  void SetUndoState(const TPtr<TRestorableState>& state);
  void SetRedoState(const TPtr<TRestorableState>& state);
  bool IsComplete() const { return mUndoState.Get() && mRedoState.Get(); }

  // Both states, kind and data each. Throws the file's TReadableException.
  void WriteTo(TFile& file) const;
  void ReadFrom(TFile& file);

private:
  TPtr<TRestorableState> mUndoState;
  TPtr<TRestorableState> mRedoState;
};

class TManeuver : public TReferenceCountable {
public:
  TManeuver();
  ~TManeuver() override;

  const TString& Name() const { return mName; }
  void SetName(const TString& name) { mName = name; }

  int Count() const { return static_cast<int>(mRecords.size()); }
  const std::deque<TPtr<TActionRecord>>& Records() const { return mRecords; }
  void Append(const TPtr<TActionRecord>& record) { mRecords.push_back(record); }

  // Undo states from the last record to the first; redo states from the first to the last.
  // A TReadableException of a restore passes on.
  void RestoreUndoStates(TDocumentNode* root) const;
  void RestoreRedoStates(TDocumentNode* root) const;

  // One block of the undo file at the file's position. Reading replaces the records. Both
  // throw the file's or the states' TReadableException.
  void WriteTo(TFile& file) const;
  void ReadFrom(TFile& file);

private:
  std::deque<TPtr<TActionRecord>> mRecords;
  TString mName;
};
