#include "document/DocumentList.h"

#include "base/text/Formatting.h"
#include "base/text/ReadableException.h"
#include "document/DocumentClassRegistry.h"
#include "document/NamingRules.h"
#include "document/XmlDocument.h"

#include <algorithm>
#include <typeinfo>
#include <utility>

namespace {

// Gives a new one-shot event the persistent event's notifiers, notifies it and lets it go
// (posted notifications keep it alive).
void SendEvent(TObservable& persistent, TObservableOneShotBang* event, int code) {
  const TPtr<TObservableOneShotBang> hold(event);
  event->CopyNotifiersFrom(persistent);
  event->Notify(code);
}

}  // namespace

// --- events ---------------------------------------------------------------------------------

TDocumentListElementEvent::TDocumentListElementEvent(TDocumentListBase* list, TDocumentNode* node, int index)
    : mList(list), mNode(node), mIndex(index) {}

TDocumentListElementEvent::~TDocumentListElementEvent() = default;

TDocumentListElementsSwappedObservable::TDocumentListElementsSwappedObservable(TDocumentListBase* list,
                                                                               int first, int second,
                                                                               TDocumentNode* firstNode,
                                                                               TDocumentNode* secondNode)
    : mList(list), mFirst(first), mSecond(second), mFirstNode(firstNode), mSecondNode(secondNode) {}

TDocumentListElementsSwappedObservable::~TDocumentListElementsSwappedObservable() = default;

// --- the list -------------------------------------------------------------------------------

TDocumentListBase::TDocumentListBase()
    : mAdded(new TDocumentWasAddedObservable()),
      mRemoved(new TDocumentWasRemovedObservable()),
      mSwapped(new TDocumentListElementsSwappedObservable()) {
  XmlBinding().SetDocumentList(this);
  // TDocumentList<T> names the binding after its element class at once: this class's name, the
  // same in every run, is looked up once.
  static const TString* const ownTypeName = new TString(DocumentTypeNameOfType(typeid(TDocumentListBase)));
  XmlBinding().SetTypeName(*ownTypeName);
}

TDocumentListBase::~TDocumentListBase() { XmlBinding().SetDocumentList(nullptr); }

TPtr<TDocumentNode> TDocumentListBase::CreateElementOfType(const TString& typeName) {
  // A read list makes one class over and over: the creator is kept while the registry stays
  // as it was.
  if (!mKeptCreator || mKeptCreatorGeneration != DocumentClassRegistryGeneration() ||
      !(mKeptCreatorTypeName == typeName)) {
    uint64_t generation = 0;
    const TDocumentNodeCreator creator = FindDocumentNodeCreator(typeName, generation);
    if (!creator) {
      return TPtr<TDocumentNode>();
    }
    mKeptCreator = creator;
    mKeptCreatorGeneration = generation;
    mKeptCreatorTypeName = typeName;
  }
  return mKeptCreator();
}

TString TDocumentListBase::ElementNameFor(const TDocumentNode* node) const {
  if (!mElementNames.empty()) {
    const TString className = DynamicTypeNameOf(node);
    for (std::size_t k = 0; k < mAllowedClasses.size() && k < mElementNames.size(); ++k) {
      if (mAllowedClasses[k] == className) {
        return mElementNames[k];
      }
    }
  }
  if (mAllowedClasses.size() != 1 && node) {
    return DocumentTypeNameFromClassName(DynamicTypeNameOf(node));
  }
  return mItemName;
}

bool TDocumentListBase::NeedsTypeAttributeFor(const TDocumentNode* node) const {
  if ((mAllowedClasses.size() == 1 || (mTypesOnlyForSubclasses && mElementNames.empty())) &&
      !NeedsTypeAttribute(node)) {
    return false;
  }
  if (!mAllowedClasses.empty() && !mElementNames.empty()) {
    return false;
  }
  return true;
}

TDocumentNode* TDocumentListBase::ElementAt(int index) const {
  return index >= 0 && index < Count() ? mElements[static_cast<std::size_t>(index)].Get() : nullptr;
}

int TDocumentListBase::IndexOf(const TDocumentNode* node) const {
  for (std::size_t i = 0; i < mElements.size(); ++i) {
    if (mElements[i].Get() == node) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// --- insertion ------------------------------------------------------------------------------

void TDocumentListBase::BeginInsertElement(TDocumentNode* node, int index) { BeginInsert(node, index); }

bool TDocumentListBase::BeginInsert(TDocumentNode* node, int index) {
  if (node->IsDocumentList()) {
    auto* nested = static_cast<TDocumentListBase*>(node);
    if (nested->ItemName().IsEmpty() && nested->ElementNames().empty()) {
      const TString name = ElementNameFor(nullptr);
      nested->SetItemName(ElementsAreLists() ? name : ItemNameFromListName(name));
    }
  }
  int notifierCount = -1;
  const bool quiet = IsQuietInsertion(notifierCount);
  if (quiet) {
    // What the undo notifier would do with the event, without making it.
    if (notifierCount > 0) {
      node->SetParent(this);
    }
  } else if (mAdded->HasNotifiers()) {
    // Those who hear of the node may hand it to another thread.
    if (TUnpublishedLoad::IsOpen()) {
      TUnpublishedLoad::PublishAll();
    }
    SendEvent(*mAdded, new TDocumentWasAddedObservable(this, node, index), TObservable::kWillChange);
  }
  if (NeedsTypeAttributeFor(node)) {
    node->AddTypeAttribute();
  }
  AddNodeMember(node, ElementNameFor(node), kListElement, index);
  return quiet;
}

void TDocumentListBase::EndInsertElement(TDocumentNode* node, int index) { EndInsert(node, index, false); }

void TDocumentListBase::EndInsert(TDocumentNode* node, int index, bool quietAtBegin) {
  int notifierCount = -1;
  if (!quietAtBegin && !IsQuietInsertion(notifierCount) && mAdded->HasNotifiers()) {
    SendEvent(*mAdded, new TDocumentWasAddedObservable(this, node, index), TObservable::kDidChange);
  }
}

void TDocumentListBase::AppendNode(TDocumentNode* node) { InsertNode(node, Count()); }

bool TDocumentListBase::IsQuietInsertion(int& notifierCount) const {
  notifierCount = -1;
  return IsLoading() && InsertionEventsWouldGoUnrecorded(*mAdded, notifierCount);
}

void TDocumentListBase::InsertNode(TDocumentNode* node, int index) {
  const TPtr<TDocumentNode> hold(node);
  index = std::clamp(index, 0, Count());
  const bool quiet = BeginInsert(node, index);
  mElements.insert(mElements.begin() + index, hold);
  EndInsert(node, index, quiet);
}

void TDocumentListBase::InsertNodeFromXml(TDocumentNode* node, const void* bytes, std::size_t count,
                                          int index) {
  const TPtr<TDocumentNode> hold(node);
  index = std::clamp(index, 0, Count());
  BeginInsertElement(node, index);
  try {
    node->LoadFromXmlMemory(bytes, count);
  } catch (...) {
    // A member that is no element would shift every element index after it and be written
    // as a stray element.
    RemoveNodeMember(node);
    throw;
  }
  mElements.insert(mElements.begin() + index, hold);
  EndInsertElement(node, index);
}

// --- removal --------------------------------------------------------------------------------

void TDocumentListBase::BeginRemoveElement(TDocumentNode* node, int index) {
  if (mRemoved->HasNotifiers()) {
    SendEvent(*mRemoved, new TDocumentWasRemovedObservable(this, node, index), TObservable::kWillChange);
  }
}

void TDocumentListBase::EndRemoveElement(TDocumentNode* node, int index) {
  RemoveNodeMember(node);
  if (mRemoved->HasNotifiers()) {
    SendEvent(*mRemoved, new TDocumentWasRemovedObservable(this, node, index), TObservable::kDidChange);
  }
}

void TDocumentListBase::RemoveAt(int index) {
  if (index < 0 || index >= Count()) {
    return;
  }
  const TPtr<TDocumentNode> node = mElements[static_cast<std::size_t>(index)];
  BeginRemoveElement(node.Get(), index);
  mElements.erase(mElements.begin() + index);
  EndRemoveElement(node.Get(), index);
}

std::vector<TPtr<TDocumentNode>>::const_iterator TDocumentListBase::EraseNode(
    std::vector<TPtr<TDocumentNode>>::const_iterator position) {
  const int index = static_cast<int>(position - mElements.cbegin());
  RemoveAt(index);
  return mElements.cbegin() + std::min(index, Count());
}

void TDocumentListBase::Clear() {
  while (Count() > 0) {
    RemoveAt(Count() - 1);
  }
}

// --- swaps ----------------------------------------------------------------------------------

void TDocumentListBase::BeginSwapElements(int first, int second) {
  if (mSwapped->HasNotifiers()) {
    SendEvent(
        *mSwapped,
        new TDocumentListElementsSwappedObservable(this, first, second, ElementAt(first), ElementAt(second)),
        TObservable::kWillChange);
  }
}

void TDocumentListBase::EndSwapElements(int first, int second) {
  if (mSwapped->HasNotifiers()) {
    // The nodes are now at the other index each: the same nodes in the same roles.
    SendEvent(
        *mSwapped,
        new TDocumentListElementsSwappedObservable(this, first, second, ElementAt(second), ElementAt(first)),
        TObservable::kDidChange);
  }
  SwapNodeMembers(first, second);
}

void TDocumentListBase::SwapElements(int first, int second) {
  if (!ElementAt(first) || !ElementAt(second) || first == second) {
    return;
  }
  BeginSwapElements(first, second);
  std::swap(mElements[static_cast<std::size_t>(first)], mElements[static_cast<std::size_t>(second)]);
  EndSwapElements(first, second);
}

// --- reading --------------------------------------------------------------------------------

bool TDocumentListBase::MakesUnpublishedElements() const {
  int notifierCount = -1;
  return IsQuietInsertion(notifierCount);
}

void TDocumentListBase::ReserveForXml(std::size_t count) {
  mElements.reserve(mElements.size() + count);
  ReserveNodeMembers(count);
}

TDocumentNode* TDocumentListBase::AppendElementForXml(const TString& name, bool nameIsType) {
  TPtr<TDocumentNode> element;
  {
    // What the element's construction makes belongs to the reader's unpublished load, when one
    // is open.
    const TUnpublishedLoad::TClaim claim;
    if (nameIsType) {
      const bool listed =
          std::any_of(mAllowedClasses.begin(), mAllowedClasses.end(), [&name](const TString& className) {
            return className == name || DocumentTypeNameFromClassName(className) == name;
          });
      if (listed || !mRefusesUnlistedTypes) {
        element = CreateElementOfType(name);
      }
    } else {
      const auto found = std::find(mElementNames.begin(), mElementNames.end(), name);
      const std::size_t k = static_cast<std::size_t>(found - mElementNames.begin());
      if (found != mElementNames.end() && k < mAllowedClasses.size()) {
        element = CreateElementOfType(mAllowedClasses[k]);
      } else if (found == mElementNames.end() && mAllowedClasses.size() == 1) {
        element = CreateElementOfType(mAllowedClasses[0]);
      } else if (found == mElementNames.end() && mTypesOnlyForSubclasses) {
        for (const TString& className : mAllowedClasses) {
          if (DocumentTypeNameFromClassName(className) == name) {
            element = CreateElementOfType(className);
            break;
          }
        }
      }
    }
  }
  if (!element) {
    if (ObservableMembers().empty()) {
      throw TReadableException(FormatWithString(
          TString(u"Fatal error while reading a document. Failed to create an object of type '%s'!"), name));
    }
    return nullptr;
  }
  element->RunBeforeLoadingPass();
  InsertNode(element.Get(), Count());
  return element.Get();
}

// --- the combined event ---------------------------------------------------------------------

TDocumentListAddedRemovedOrSwappedObservable& TDocumentListBase::GetAddedRemovedOrSwappedObservable() {
  if (!mCombined) {
    mCombined = new TDocumentListAddedRemovedOrSwappedObservable();
    mAdded->AddNotifier(this, &TDocumentListBase::OnListEvent);
    mRemoved->AddNotifier(this, &TDocumentListBase::OnListEvent);
    mSwapped->AddNotifier(this, &TDocumentListBase::OnListEvent);
  }
  return *mCombined;
}

void TDocumentListBase::OnListEvent(TObservable* sender, int code) {
  if ((code != TObservable::kWillChange && code != TObservable::kDidChange) || !mCombined ||
      !mCombined->HasNotifiers()) {
    return;
  }
  SendEvent(*mCombined,
            new TDocumentListAddedRemovedOrSwappedObservable(dynamic_cast<TObservableOneShotBang*>(sender)),
            code);
}
