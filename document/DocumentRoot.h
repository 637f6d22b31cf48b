#pragma once

// TDocumentRoot: the top of a document tree, which turns the changes of its tree into undoable
// steps. This is the part that the nodes of the tree call: the recording filter and the record
// operations that the undo notifiers of undoable members call around each change (the *before*
// operation on code 2, the *after* operation on code 3, and only while IsRecordingChangesOf is
// true for the node), and the naming of the open maneuver. The undo machinery (maneuvers, the
// undo chain, restorable states) implements them.
//
// Everything here runs on the GUI thread.

#include "base/text/String.h"
#include "document/DocumentNode.h"

class TDocumentByteBag;
class TDocumentListBase;
class TObservableListBase;
class TSerializable;

class TDocumentRoot : public TDocumentNode {
public:
  bool IsDocumentRoot() const override { return true; }

  // Whether a change of the node, notified now, is recorded.
  virtual bool IsRecordingChangesOf(const TDocumentNode* node) const = 0;

  virtual void OnValueWillChange(TDocumentNode* node, TSerializable* observable) = 0;
  virtual void OnValueChanged(TDocumentNode* node, TSerializable* observable) = 0;

  virtual void OnObservableWillInsert(TObservableListBase* list, int index, TSerializable* element) = 0;
  virtual void OnObservableInserted(TObservableListBase* list, int index, TSerializable* element) = 0;
  virtual void OnObservableWillRemove(TObservableListBase* list, int index, TSerializable* element) = 0;
  virtual void OnObservableRemoved(TObservableListBase* list, int index, TSerializable* element) = 0;
  virtual void OnObservablesWillSwap(TDocumentNode* node, TObservableListBase* list, int first,
                                     int second) = 0;
  virtual void OnObservablesSwapped(TDocumentNode* node, TObservableListBase* list, int first,
                                    int second) = 0;

  virtual void OnNodeWillInsert(TDocumentListBase* list, int index, TDocumentNode* element) = 0;
  virtual void OnNodeInserted(TDocumentListBase* list, int index, TDocumentNode* element) = 0;
  virtual void OnNodeWillRemove(TDocumentListBase* list, int index, TDocumentNode* element) = 0;
  virtual void OnNodeRemoved(TDocumentListBase* list, int index, TDocumentNode* element) = 0;
  virtual void OnNodesWillSwap(TDocumentListBase* list, int first, int second) = 0;
  virtual void OnNodesSwapped(TDocumentListBase* list, int first, int second) = 0;

  virtual void OnByteBagWillChange(TDocumentByteBag* bag) = 0;
  virtual void OnByteBagChanged(TDocumentByteBag* bag) = 0;

  // The first name given to an open maneuver stays; mergeable names continue the last
  // maneuver of the same name within the interval.
  virtual void SetManeuverName(const TString& name, bool mergeable, float mergeIntervalMilliseconds) = 0;
};
