#pragma once

// The events of a document list (DocumentList.h). Every insertion, removal and swap is told
// twice, before (code 2) and after (code 3), each time through a fresh one-shot event carrying
// the details; observers attach to the list's persistent event of the kind. Events hold counted
// references to the nodes concerned, so a notification posted to another role can still read
// them after the list let them go.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "document/Observable.h"

class TDocumentListBase;
class TDocumentNode;

// A node inserted or removed, with its index (-1 until set).
class TDocumentListElementEvent : public TObservableOneShotBang {
public:
  // The list's persistent event: no details.
  TDocumentListElementEvent() = default;
  TDocumentListElementEvent(TDocumentListBase* list, TDocumentNode* node, int index);
  TDocumentListElementEvent(const TDocumentListElementEvent& other) = default;
  ~TDocumentListElementEvent() override;

  // Null once the list died (while the weak-reference registry exists).
  TDocumentListBase* List() const { return mList.Get(); }
  TDocumentNode* Node() const { return mNode.Get(); }
  int Index() const { return mIndex; }

private:
  TWeakPtr<TDocumentListBase> mList;
  TPtr<TDocumentNode> mNode;
  int mIndex = -1;
};

class TDocumentWasAddedObservable : public TDocumentListElementEvent {
public:
  using TDocumentListElementEvent::TDocumentListElementEvent;
};

class TDocumentWasRemovedObservable : public TDocumentListElementEvent {
public:
  using TDocumentListElementEvent::TDocumentListElementEvent;
};

// Two elements swapped: the indices as passed and the nodes that were at them before the swap.
class TDocumentListElementsSwappedObservable : public TObservableOneShotBang {
public:
  TDocumentListElementsSwappedObservable() = default;
  TDocumentListElementsSwappedObservable(TDocumentListBase* list, int first, int second,
                                         TDocumentNode* firstNode, TDocumentNode* secondNode);
  // Events that repeat a swap (as a pattern repeats its track list's) copy its details.
  TDocumentListElementsSwappedObservable(const TDocumentListElementsSwappedObservable& other) = default;
  ~TDocumentListElementsSwappedObservable() override;

  TDocumentListBase* List() const { return mList.Get(); }
  int FirstIndex() const { return mFirst; }
  int SecondIndex() const { return mSecond; }
  TDocumentNode* FirstNode() const { return mFirstNode.Get(); }
  TDocumentNode* SecondNode() const { return mSecondNode.Get(); }

private:
  TWeakPtr<TDocumentListBase> mList;
  int mFirst = -1;
  int mSecond = -1;
  TPtr<TDocumentNode> mFirstNode;
  TPtr<TDocumentNode> mSecondNode;
};

// Any of the three: holds the event that caused it.
class TDocumentListAddedRemovedOrSwappedObservable : public TObservableOneShotBang {
public:
  TDocumentListAddedRemovedOrSwappedObservable() = default;
  explicit TDocumentListAddedRemovedOrSwappedObservable(TObservableOneShotBang* cause) : mCause(cause) {}

  TObservableOneShotBang* Cause() const { return mCause.Get(); }

private:
  TPtr<TObservableOneShotBang> mCause;
};
