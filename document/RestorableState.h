#pragma once

// TRestorableState: one side of one change of a document tree (a member's value, an element of
// a list, the bytes of a byte bag), captured in a form that can be written to the undo file and
// later put back into the tree. States address what they change by paths from the document
// root (DocumentNode.h), never by pointers, so a state read back from disk restores the same
// change as the one that was captured.
//
// States are document nodes: they serialise through their registered members (every member
// with kXmlReadWrite only, never kUndoable) as the generic document XML, rooted at the state's
// document type name ("ObservableState" for TObservableState). The undo file names each state
// by its kind, the stored class name of its run-time class, and the registry of state kinds
// (DocumentTypeRegistry.h) makes an empty state of that kind when the file is read back.
//
// The document root makes an undo state before and a redo state after each recorded change
// (DocumentRoot.h); the framework's kinds are in RestorableStateKinds.h. States live on the GUI
// thread.

#include "base/core/WeakPtr.h"
#include "base/text/String.h"
#include "document/DocumentNode.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class TUndoChain;

class TRestorableState : public TDocumentNode {
public:
  // A state made for the chain of a root (capture), or without one (the registry).
  explicit TRestorableState(TUndoChain* chain = nullptr);
  ~TRestorableState() override;

  // Puts the captured side back into the tree below the root. Runs while the root's
  // internal-change depth is raised, so the changes it makes are not recorded again. A path
  // that names nothing any more, or an index outside its list, changes nothing.
  virtual void Restore(TDocumentNode* root) = 0;

  // The form in which the state is kept in the undo file: its XML document text (the members
  // only, flags 0), and the reading of that text into an empty state of the same kind.
  virtual void WriteData(std::vector<uint8_t>& bytes);
  virtual void ReadData(const void* bytes, std::size_t count);

  // A fresh path in the chain's folder for data that the state keeps in a file of its own
  // (".tmp" for an empty suffix). The file belongs to the maneuver that the chain writes next
  // and goes with it. Empty for a state without a chain, or when the chain has no folder.
  TString NewTemporaryFilePath(const TString& suffix);

  TUndoChain* Chain() const { return mChain.Get(); }
  // The node whose member the change concerns (the owner of the value or observable list, the
  // parent of the document list or byte bag); null for the void state and for states read back
  // from the undo file. Not serialised.
  TDocumentNode* ChangedNode() const { return mChangedNode.Get(); }

protected:
  void SetChangedNode(TDocumentNode* node) { mChangedNode = node; }

private:
  TWeakPtr<TUndoChain> mChain;
  TWeakPtr<TDocumentNode> mChangedNode;
};

// Stands in for a state whose capture ran out of memory: restores nothing. Its kind is written
// to the undo file like any other but is not in the registry of kinds, so reading it back
// gives no state, which restores nothing just the same.
class TVoidRestorableState : public TRestorableState {
public:
  explicit TVoidRestorableState(TUndoChain* chain);
  void Restore(TDocumentNode* root) override;
};
