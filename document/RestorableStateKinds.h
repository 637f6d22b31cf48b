#pragma once

// The framework's kinds of restorable states (RestorableState.h), one per kind of change, with
// their members as the undo file holds them (element names in quotes, all written and read):
//
//   TObservableState              "ParentNodePath", "ObservablePath", "ObservableValue",
//                                 "ObservablePropertyName"
//   TObservableListState          "ParentNodePath", "ListPath", "ListIndex", "ObjectType",
//                                 "Action", "ObservableValue", "ObservablePropertyName"
//   TObservableListElementsSwappedState   "ParentNodePath", "ListPath", "ListIndex1", "ListIndex2"
//   TDocumentListState            "ListPath", "ListIndex", "ObjectType", "Action", "Data"
//   TDocumentListElementsSwappedState     "ListPath", "ListIndex1", "ListIndex2"
//   TDocumentByteBagState         "ByteBagPath", "Data"
//
// Node paths run from the document root, observable paths within their node (DocumentNode.h).
// Value texts are those of TSerializable::ToString, captured and restored with the numeric and
// character-type locale categories at "C".
//
// List actions: 0 before an insertion, 1 after it, 2 before a removal, 3 after it. Restoring 1
// or 2 brings the element back (its text, or for document lists the element's whole XML
// document, Base64 in "Data"); restoring 0 or 3 removes the element at the index. The undo and
// redo states of a swap hold the same indices: restoring either swaps back.
//
// Each capture constructor takes the chain of the root first; the constructors without
// arguments make the empty states that the registry of kinds hands out.

#include "base/core/Ptr.h"
#include "base/text/String.h"
#include "document/ObservableValue.h"
#include "document/RestorableState.h"

class TDocumentByteBag;
class TDocumentListBase;
class TObservableListBase;
class TSerializable;

// Declares the stored class names of the framework's kinds and registers the six that can be
// read back (not the void state), in their fixed order. The framework start-up calls it.
void RegisterFrameworkRestorableStates();

enum TListStateAction : int {
  kListActionBeforeInsertion = 0,
  kListActionAfterInsertion = 1,
  kListActionBeforeRemoval = 2,
  kListActionAfterRemoval = 3,
};

class TObservableState : public TRestorableState {
public:
  TObservableState();
  // The node's path, the observable's path in the node, its text, and for an XML-fragment
  // value the element name it keeps.
  TObservableState(TUndoChain* chain, TDocumentNode* node, TSerializable* observable);
  void Restore(TDocumentNode* root) override;

  TObservableBaseType<TString> mParentNodePath;
  TObservableBaseType<TString> mObservablePath;
  TObservableBaseType<TString> mObservableValue;
  TObservableBaseType<TString> mObservablePropertyName;

private:
  void RegisterMembers();
};

class TObservableListState : public TRestorableState {
public:
  TObservableListState();
  TObservableListState(TUndoChain* chain, TObservableListBase* list, int index, TSerializable* element,
                       int action);
  void Restore(TDocumentNode* root) override;

  TObservableBaseType<TString> mParentNodePath;
  TObservableBaseType<TString> mListPath;
  TObservableBaseType<int> mListIndex;
  TObservableBaseType<TString> mObjectType;
  TObservableBaseType<int> mAction;
  TObservableBaseType<TString> mObservableValue;
  TObservableBaseType<TString> mObservablePropertyName;

private:
  void RegisterMembers();
};

class TObservableListElementsSwappedState : public TRestorableState {
public:
  TObservableListElementsSwappedState();
  TObservableListElementsSwappedState(TUndoChain* chain, TDocumentNode* node, TObservableListBase* list,
                                      int first, int second);
  void Restore(TDocumentNode* root) override;

  TObservableBaseType<TString> mParentNodePath;
  TObservableBaseType<TString> mListPath;
  TObservableBaseType<int> mListIndex1;
  TObservableBaseType<int> mListIndex2;

private:
  void RegisterMembers();
};

class TDocumentListState : public TRestorableState {
public:
  TDocumentListState();
  TDocumentListState(TUndoChain* chain, TDocumentListBase* list, int index, TDocumentNode* element, int action);
  void Restore(TDocumentNode* root) override;

  TObservableBaseType<TString> mListPath;
  TObservableBaseType<int> mListIndex;
  TObservableBaseType<TString> mObjectType;
  TObservableBaseType<int> mAction;
  TPtr<TDocumentByteBag> mpData;

private:
  void RegisterMembers();
};

class TDocumentListElementsSwappedState : public TRestorableState {
public:
  TDocumentListElementsSwappedState();
  TDocumentListElementsSwappedState(TUndoChain* chain, TDocumentListBase* list, int first, int second);
  void Restore(TDocumentNode* root) override;

  TObservableBaseType<TString> mListPath;
  TObservableBaseType<int> mListIndex1;
  TObservableBaseType<int> mListIndex2;

private:
  void RegisterMembers();
};

class TDocumentByteBagState : public TRestorableState {
public:
  TDocumentByteBagState();
  TDocumentByteBagState(TUndoChain* chain, TDocumentByteBag* bag);
  void Restore(TDocumentNode* root) override;

  TObservableBaseType<TString> mByteBagPath;
  TPtr<TDocumentByteBag> mpData;

private:
  void RegisterMembers();
};
