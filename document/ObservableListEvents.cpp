/*
 * Builds the events that carry the details of a list change, and frees the element copy that each
 * element event owns.
 */
#include "document/ObservableListEvents.h"

#include "document/ObservableList.h"

TObservableListElementEvent::TObservableListElementEvent(TObservableListBase* list, TSerializable* copy,
                                                         TSerializable* element, int index)
    : mList(list), mCopy(copy), mElement(element), mIndex(index) {}

// A persistent event has a null copy, for which delete does nothing.
TObservableListElementEvent::~TObservableListElementEvent() { delete mCopy; }

TObservablesSwappedObservable::TObservablesSwappedObservable(TObservableListBase* list, int first, int second)
    : mList(list), mFirst(first), mSecond(second) {}
