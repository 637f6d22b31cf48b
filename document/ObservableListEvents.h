#pragma once

// The events of an observable list (ObservableList.h). Each insertion, removal, swap and element
// change is told twice, before (code 2) and after (code 3), each time through a fresh one-shot
// event that carries the details; observers attach to the list's persistent event of the kind,
// whose notifiers every one-shot event copies, and read the details from the sender they get,
// also when the notification reaches them later on another thread. Element events hold a copy
// of the element, so its value can be read after the element itself changed or died.

#include "base/core/WeakPtr.h"
#include "document/Observable.h"

class TObservableListBase;
class TSerializable;

// An element inserted or removed (with its index), or changed (index -1).
class TObservableListElementEvent : public TObservableOneShotBang {
public:
  // The list's persistent event: no details.
  TObservableListElementEvent() = default;
  // Takes ownership of the copy.
  TObservableListElementEvent(TObservableListBase* list, TSerializable* copy, TSerializable* element,
                              int index);
  ~TObservableListElementEvent() override;

  // Null once the list died (while the weak-reference registry exists).
  TObservableListBase* List() const { return mList.Get(); }
  const TSerializable* ElementCopy() const { return mCopy; }
  // The element itself: it may have changed or died since.
  TSerializable* Element() const { return mElement; }
  int Index() const { return mIndex; }

private:
  TWeakPtr<TObservableListBase> mList;
  TSerializable* mCopy = nullptr;
  TSerializable* mElement = nullptr;
  int mIndex = -1;
};

class TObservableWasAddedObservable : public TObservableListElementEvent {
public:
  using TObservableListElementEvent::TObservableListElementEvent;
};

class TObservableWasRemovedObservable : public TObservableListElementEvent {
public:
  using TObservableListElementEvent::TObservableListElementEvent;
};

class TObservableChangedObservable : public TObservableListElementEvent {
public:
  TObservableChangedObservable() = default;
  TObservableChangedObservable(TObservableListBase* list, TSerializable* copy, TSerializable* element)
      : TObservableListElementEvent(list, copy, element, -1) {}
};

// Two elements swapped; the indices in the order they were passed.
class TObservablesSwappedObservable : public TObservableOneShotBang {
public:
  TObservablesSwappedObservable() = default;
  TObservablesSwappedObservable(TObservableListBase* list, int first, int second);

  TObservableListBase* List() const { return mList.Get(); }
  int FirstIndex() const { return mFirst; }
  int SecondIndex() const { return mSecond; }

private:
  TWeakPtr<TObservableListBase> mList;
  int mFirst = -1;
  int mSecond = -1;
};
