/*
 * Keeps an ordered array of element pointers and reports insertions, removals, swaps and element
 * changes through one-shot events that borrow the notifiers of persistent observables. A reported
 * insertion, a removal or a swap runs as a begin step, the array change and an end step, so direct
 * notifiers get kWillChange with the old array and kDidChange with the new one. While an XML
 * binding is set, its children follow the order of the elements. One forwarder turns element
 * notifications into change events, a second one merges the other events into mListChanged.
 */
#include "document/ObservableList.h"

#include "base/text/NumberFormatting.h"
#include "base/threads/ThreadCommunicator.h"
#include "document/NamingRules.h"
#include "document/XmlNode.h"

#include <algorithm>

namespace {

TString PathComponent(const TString& name, int index) {
  // No static strings: framework strings must not outlive the library.
  TString component(u"/");
  component += name;
  component += FormatInt(index, TString(u"[%d]"));
  return component;
}

}  // namespace

// The list's events (ObservableListEvents.h), which point at their list weakly, are made beside it.
TObservableListElementEvent::TObservableListElementEvent(TObservableListBase* list, TSerializable* copy,
                                                         TSerializable* element, int index)
    : mList(list), mCopy(copy), mElement(element), mIndex(index) {}

// The event owns the copy but not the element. A posted event may run after RemoveElementAt has
// disposed of the element; the copy lives as long as the event.
TObservableListElementEvent::~TObservableListElementEvent() { delete mCopy; }

TObservablesSwappedObservable::TObservablesSwappedObservable(TObservableListBase* list, int first, int second)
    : mList(list), mFirst(first), mSecond(second) {}

TObservableListBase::TObservableListBase()
    : mSwapped(new TObservablesSwappedObservable()),
      mAdded(new TObservableWasAddedObservable()),
      mRemoved(new TObservableWasRemovedObservable()),
      mChanged(new TObservableChangedObservable()),
      mElementForwarder(new TForwardingObserver<TObservableListBase>(this, &OnElementNotification)),
      mListForwarder(new TForwardingObserver<TObservableListBase>(this, &OnListEvent)) {}

TObservableListBase::TObservableListBase(const TObservableListBase& other) : TObservableListBase() {
  mName = other.mName;
}

// The typed list destroyed the elements already; the forwarders detach from the events as
// their last references go. The binding may outlive the list in its parent's binding.
TObservableListBase::~TObservableListBase() {
  if (mXmlBinding) {
    mXmlBinding->SetObservableList(nullptr);
  }
}

void TObservableListBase::AttachXmlNode(TXmlNode* node) {
  if (mXmlBinding) {
    mXmlBinding->SetObservableList(nullptr);
  }
  mXmlBinding = node;
  if (!node) {
    return;
  }
  node->SetObservableList(this);
  // Elements already in the list are bound in ascending order, so that child i belongs to element
  // i.
  for (std::size_t i = 0; i < mElements.size(); ++i) {
    BindElement(mElements[i], static_cast<int>(i));
  }
}

void TObservableListBase::BindElement(TSerializable* element, int index) {
  TXmlNode* child = new TXmlNode(mName);
  element->AttachXmlNode(child);
  mXmlBinding->InsertChild(child, element, mXmlBinding->Flags(), index);
}

void TObservableListBase::StopObservingAllElements() { mElementForwarder->DetachAllAndCheckIdle(); }

int TObservableListBase::IndexOfElement(const TSerializable* element) const {
  const auto found = std::find(mElements.begin(), mElements.end(), element);
  return found == mElements.end() ? -1 : static_cast<int>(found - mElements.begin());
}

TSerializable* TObservableListBase::ElementAt(int index) const {
  return index >= 0 && index < static_cast<int>(mElements.size()) ? mElements[static_cast<std::size_t>(index)]
                                                                  : nullptr;
}

// The persistent observable only lends its notifiers and is not notified itself. The hold keeps
// the event alive through Notify; afterwards the event dies here unless a posted notification
// still refers to it. Copying the notifiers also turns off its detach calls, so its death sends no
// code 1.
void TObservableListBase::SendEvent(TObservable& persistent, TObservableOneShotBang* event, int code) {
  const TPtr<TObservableOneShotBang> hold(event);
  event->CopyNotifiersFrom(persistent);
  event->Notify(code);
}

// --- insertion ----------------------------------------------------------------------------

void TObservableListBase::BeginInsertElement(TSerializable* element, int index) {
  element->AttachToDocumentNode(mOwner.Get());
  if (element->IsObservableList()) {
    auto* nested = static_cast<TObservableListBase*>(element);
    // The name has to be set before BindElement below: binding a nested list also binds the
    // elements it already holds, and their XML nodes are made with the nested list's name.
    if (nested->Name().IsEmpty()) {
      nested->SetName(ElementsAreLists() ? mName : ItemNameFromListName(mName));
    }
  }
  if (mAdded->HasNotifiers()) {
    SendEvent(*mAdded, new TObservableWasAddedObservable(this, NewElementCopy(element), element, index),
              kWillChange);
  }
  if (mXmlBinding) {
    BindElement(element, index);
  }
}

void TObservableListBase::EndInsertElement(TSerializable* element, int index) {
  if (mAdded->HasNotifiers()) {
    SendEvent(*mAdded, new TObservableWasAddedObservable(this, NewElementCopy(element), element, index),
              kDidChange);
  }
  // Observation starts after the kDidChange event, so changes that directly called notifiers make
  // to the element during the insertion do not come back as events of mChanged.
  mElementForwarder->Observe(*element);
}

void TObservableListBase::ObserveElement(TSerializable* element) { mElementForwarder->Observe(*element); }

void TObservableListBase::InsertElement(TSerializable* element, int index) {
  // Clamped before the first event, so that events, XML child and array agree on the index: with 3
  // elements, 7 becomes 3 (append) and -1 becomes 0.
  index = std::clamp(index, 0, Count());
  BeginInsertElement(element, index);
  mElements.insert(mElements.begin() + index, element);
  EndInsertElement(element, index);
}

// Does the work of InsertElement without looking at mAdded, so its notifiers learn nothing. The
// callback runs when the element is in the array and bound, but not yet observed by the list.
void TObservableListBase::InsertElementUnheard(TSerializable* element, int index, THeardInsertion heard,
                                               void* context) {
  index = std::clamp(index, 0, Count());
  element->AttachToDocumentNode(mOwner.Get());
  if (element->IsObservableList()) {
    auto* nested = static_cast<TObservableListBase*>(element);
    if (nested->Name().IsEmpty()) {
      nested->SetName(ElementsAreLists() ? mName : ItemNameFromListName(mName));
    }
  }
  if (mXmlBinding) {
    BindElement(element, index);
  }
  mElements.insert(mElements.begin() + index, element);
  heard(context, element);
  mElementForwarder->Observe(*element);
}

TSerializable* TObservableListBase::AppendNewElement() {
  TSerializable* element = NewElement();
  InsertElement(element, Count());
  return element;
}

// --- removal ------------------------------------------------------------------------------

void TObservableListBase::BeginRemoveElement(TSerializable* element, int index) {
  mElementForwarder->StopObserving(*element);
  if (mRemoved->HasNotifiers()) {
    SendEvent(*mRemoved, new TObservableWasRemovedObservable(this, NewElementCopy(element), element, index),
              kWillChange);
  }
}

// Posted notifications hold a sender that is not counted by address only, so they have to run
// before the element is destroyed. Bit r of the mask stands for role r: a mask of 5 flushes roles
// 0 and 2, less the calling thread's own.
void TObservableListBase::FlushObserverQueues(const TSerializable& element) {
  TThreadCommunicator* communicator = TThreadCommunicator::Instance();
  if (!communicator) {
    return;
  }
  const uint32_t roles = element.ObserverRoles();
  const EThreadRole own = CurrentThreadRole();
  for (EThreadRole role : kThreadRoles) {
    if ((roles & (1u << role)) && role != own) {
      communicator->FlushCommands(role);
    }
  }
}

void TObservableListBase::EndRemoveElement(TSerializable* element, int index) {
  if (mXmlBinding) {
    // Only the array has lost the element so far, so the element's old index still finds its child
    // in the binding.
    mXmlBinding->RemoveChild(mXmlBinding->ChildAt(index));
  }
  FlushObserverQueues(*element);
  if (mRemoved->HasNotifiers()) {
    SendEvent(*mRemoved, new TObservableWasRemovedObservable(this, NewElementCopy(element), element, index),
              kDidChange);
  }
  // Detached last, so that direct notifiers of the removal still see the element attached to its
  // document node.
  element->AttachToDocumentNode(nullptr);
}

void TObservableListBase::RemoveElementAt(int index) {
  TSerializable* element = ElementAt(index);
  if (!element) {
    return;
  }
  BeginRemoveElement(element, index);
  mElements.erase(mElements.begin() + index);
  EndRemoveElement(element, index);
  DeleteElement(element);
}

void TObservableListBase::Clear() {
  // Removing from the end shifts no other element: three elements go as 2, 1, 0, each with its own
  // events.
  while (Count() > 0) {
    RemoveElementAt(Count() - 1);
  }
  ClearStorage();
}

// --- swaps --------------------------------------------------------------------------------

void TObservableListBase::BeginSwapElements(int first, int second) {
  if (mSwapped->HasNotifiers()) {
    SendEvent(*mSwapped, new TObservablesSwappedObservable(this, first, second), kWillChange);
  }
}

void TObservableListBase::EndSwapElements(int first, int second) {
  if (mSwapped->HasNotifiers()) {
    SendEvent(*mSwapped, new TObservablesSwappedObservable(this, first, second), kDidChange);
  }
  if (mXmlBinding) {
    mXmlBinding->SwapChildren(first, second);
  }
}

void TObservableListBase::SwapElements(int first, int second) {
  // An invalid index ends the swap before any event; two equal valid indexes still send both
  // events.
  if (!ElementAt(first) || !ElementAt(second)) {
    return;
  }
  BeginSwapElements(first, second);
  std::swap(mElements[static_cast<std::size_t>(first)], mElements[static_cast<std::size_t>(second)]);
  EndSwapElements(first, second);
}

// --- forwarded notifications --------------------------------------------------------------

void TObservableListBase::OnElementNotification(TObservableListBase* list, TObservable* sender, int code) {
  if ((code != kWillChange && code != kDidChange) || !list->mChanged->HasNotifiers()) {
    return;
  }
  TSerializable* element = nullptr;
  if (GetNotificationSourceRole() == CurrentThreadRole()) {
    // Direct: the sender is one of the elements, which are all that the forwarder observes.
    element = static_cast<TSerializable*>(sender);
  } else {
    // Posted from another role: the element may have been removed and destroyed since.
    const auto found =
        std::find_if(list->mElements.begin(), list->mElements.end(),
                     [sender](TSerializable* e) { return static_cast<TObservable*>(e) == sender; });
    // The search compares addresses without reading the sender, which may no longer exist. A
    // sender that has left the list produces no event.
    if (found == list->mElements.end()) {
      return;
    }
    element = *found;
  }
  SendEvent(*list->mChanged, new TObservableChangedObservable(list, list->NewElementCopy(element), element),
            code);
}

void TObservableListBase::OnListEvent(TObservableListBase* list, TObservable*, int code) {
  if (code == kWillChange || code == kDidChange) {
    list->mListChanged.Notify(code);
  }
}

// The forwarder is attached on the first request only. Until then it does not count as a notifier
// of the three event observables, so a list that nobody watches makes no events and no element
// copies.
TObservableBang& TObservableListBase::GetListChangedObservable() {
  if (!mListChangedHooked) {
    mListChangedHooked = true;
    mListForwarder->Observe(*mAdded);
    mListForwarder->Observe(*mRemoved);
    mListForwarder->Observe(*mSwapped);
  }
  return mListChanged;
}

// --- element paths ------------------------------------------------------------------------

bool TObservableListBase::FindElementPath(TString& path, const TSerializable* element) const {
  for (std::size_t i = 0; i < mElements.size(); ++i) {
    if (mElements[i] == element) {
      path += PathComponent(mName, static_cast<int>(i));
      return true;
    }
  }
  for (std::size_t i = 0; i < mElements.size(); ++i) {
    if (!mElements[i]->IsObservableList()) {
      continue;
    }
    TString nestedPath = path + PathComponent(mName, static_cast<int>(i));
    if (static_cast<const TObservableListBase*>(mElements[i])->FindElementPath(nestedPath, element)) {
      path = nestedPath;
      return true;
    }
  }
  return false;
}

// Only the indexes decide; the names in the path are not compared. "/Tracks[2]/Clips[0]" takes
// element 2 here and passes "/Clips[0]" on to it. A component without brackets means index 0. The
// result is null for an index out of range and for a path that continues below an element that is
// no list.
TSerializable* TObservableListBase::FindElementByPath(TObservableListBase* list, const TString& path) {
  if (!list || path.IsEmpty()) {
    return nullptr;
  }
  // The first component: from the leading "/" to the next one or the end.
  const int start = path.CharAt(0) == u'/' ? 1 : 0;
  const int next = path.FindChar(u'/', start);
  const TString component = path.SubString(start, next);
  // An index text that does not parse leaves 0.
  int index = 0;
  const int open = component.FindChar(u'[');
  const int close = open >= 0 ? component.FindChar(u']', open + 1) : -1;
  if (close > open) {
    StringToInt(index, component.SubString(open + 1, close));
  }
  TSerializable* element = list->ElementAt(index);
  if (next < 0 || !element) {
    return element;
  }
  if (!element->IsObservableList()) {
    return nullptr;
  }
  return FindElementByPath(static_cast<TObservableListBase*>(element), path.SubString(next));
}
