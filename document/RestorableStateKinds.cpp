/*
 * Captures single changes of a document tree as paths, indexes and value text or bytes, and
 * applies them to a tree later. Both constructors of a kind register the same members; the
 * capturing one then fills them, while the default one leaves them for the XML reader. Restore
 * looks the paths up again below the root it is given and changes nothing when the target is gone
 * or the index does not fit. For insertions and removals the stored action code decides, at
 * capture and again at restore, whether content is kept and reinserted or an element is removed by
 * its index.
 */
#include "document/RestorableStateKinds.h"

#include "base/system/ScopedCLocale.h"
#include "document/ClassNames.h"
#include "document/DocumentByteBag.h"
#include "document/DocumentClassRegistry.h"
#include "document/DocumentList.h"
#include "document/DocumentTypeRegistry.h"
#include "document/NamingRules.h"
#include "document/ObservableList.h"
#include "document/Serializable.h"
#include "document/SerializableProxy.h"
#include "document/XmlNode.h"

#include <vector>

namespace {

// Value texts are written and read in one fixed form, whatever the host's locale.
class TValueTextLocale {
public:
  // Both settings last as long as the object, so a capture or restore declares one local ahead of
  // its text conversions. Number formatting that follows the C locale then writes one half as 0.5,
  // even where the host's locale would give 0,5.
  TValueTextLocale() : mNumeric(LC_NUMERIC, "C"), mCharacterTypes(LC_CTYPE, "C") {}

private:
  TScopedCLocale mNumeric;
  TScopedCLocale mCharacterTypes;
};

// Declares the stored name of the class and registers a factory under that same name; the two must
// agree, or a state written under one could not be made again from the other. The factory needs a
// default constructor, so the states it makes have no chain.
template <class TState>
void RegisterKind(const char16_t* className) {
  DeclareClassName(typeid(TState), TString(className));
  RegisterRestorableStateClass(TString(className),
                               []() -> TPtr<TRestorableState> { return TPtr<TRestorableState>(new TState()); });
}

// The element name comes from the string passed in, not from the C++ identifier, so changing the
// string changes the XML that is written and expected.
void AddMember(TDocumentNode& state, TSerializable& member, const char16_t* memberName) {
  // Written and read, never undoable: a state belongs to no document root.
  state.AddObservableMember(member, MemberNameToElementName(TString(memberName)), TDocumentNode::kXmlReadWrite);
}

// The path of the node from its document root (or from the top of its tree).
TString NodePathFromRoot(const TDocumentNode* node) {
  // Climbs until a node has no parent, so the node must not be null. Restore resolves the path
  // from the root it is handed, which matches only if the node hung below that root when it was
  // captured.
  const TDocumentNode* top = node;
  while (top->Parent()) {
    top = top->Parent();
  }
  return TDocumentNode::PathOfNode(top, node);
}

// The element name of a value that stands for a whole node; empty for other values.
TString PropertyNameOf(const TSerializable* observable) {
  // The cast relies on IsXmlFragment being true only for values derived from
  // TSerializableProxyBase; RestorePropertyName relies on the same.
  return observable->IsXmlFragment() ? static_cast<const TSerializableProxyBase*>(observable)->ElementName()
                                     : TString();
}

// An XML-fragment value takes the element name that it kept when it was captured.
void RestorePropertyName(TSerializable* observable, const TString& name) {
  // Ordinary values have no name to restore, and a proxy that already has the right one needs no
  // new binding.
  if (!observable->IsXmlFragment() ||
      static_cast<const TSerializableProxyBase*>(observable)->ElementName() == name) {
    return;
  }
  // The proxy keeps the name of the binding node it is given.
  const TPtr<TXmlNode> named(new TXmlNode(name));
  observable->AttachXmlNode(named.Get());
}

// Takes two lookups, because an observable list is not a node: first the node that owns it, then
// the list among that node's observables. The IsObservableList check must come before the cast, as
// the path may now lead to a value of another kind.
TObservableListBase* FindList(TDocumentNode* root, const TString& nodePath, const TString& listPath) {
  TDocumentNode* node = root->FindNodeByPath(nodePath);
  TSerializable* list = node ? node->FindObservableByPath(listPath) : nullptr;
  return list && list->IsObservableList() ? static_cast<TObservableListBase*>(list) : nullptr;
}

// A document list is itself a node, so one path is enough to reach it.
TDocumentListBase* FindDocumentList(TDocumentNode* root, const TString& listPath) {
  TDocumentNode* node = root->FindNodeByPath(listPath);
  return node && node->IsDocumentList() ? static_cast<TDocumentListBase*>(node) : nullptr;
}

// Accepts positions of existing elements only: with 3 elements, 0 to 2 pass and 3 does not,
// although an insertion may use 3.
bool IsInsideList(int index, int count) { return index >= 0 && index < count; }

// Observable lists and document lists alike; a missing list or an index outside it changes
// nothing.
template <class TList>
void SwapWhenInside(TList* list, int first, int second) {
  // The null test comes first so that a missing list is not asked for its count. Both indexes are
  // checked before anything moves.
  if (list && IsInsideList(first, list->Count()) && IsInsideList(second, list->Count())) {
    list->SwapElements(first, second);
  }
}

// True for the sides of a change on which the element is in the list. A state captured before the
// removal of element 2 keeps its content and reinserts it at 2; a state with any other action code
// keeps no content, and its Restore removes the element at its index.
bool BringsElementBack(int action) {
  return action == kListActionAfterInsertion || action == kListActionBeforeRemoval;
}

}  // namespace

// The undo file refers to states by these names, so renaming one cuts off the states already
// stored under the old name.
void RegisterFrameworkRestorableStates() {
  DeclareClassName(typeid(TVoidRestorableState), TString(u"TVoidRestorableState"));
  RegisterKind<TObservableState>(u"TObservableState");
  RegisterKind<TObservableListState>(u"TObservableListState");
  RegisterKind<TObservableListElementsSwappedState>(u"TObservableListElementsSwappedState");
  RegisterKind<TDocumentListState>(u"TDocumentListState");
  RegisterKind<TDocumentListElementsSwappedState>(u"TDocumentListElementsSwappedState");
  RegisterKind<TDocumentByteBagState>(u"TDocumentByteBagState");
}

// --- values -----------------------------------------------------------------------------------

TObservableState::TObservableState() { RegisterMembers(); }

// The node and the observable must not be null. The value is kept as text and the place as two
// paths, so the state stays usable when the objects themselves are replaced.
TObservableState::TObservableState(TUndoChain* chain, TDocumentNode* node, TSerializable* observable)
    : TRestorableState(chain) {
  RegisterMembers();
  SetChangedNode(node);
  const TValueTextLocale locale;
  mParentNodePath = NodePathFromRoot(node);
  mObservablePath = node->ObservablePathOf(observable);
  mObservableValue = observable->ToString();
  mObservablePropertyName = PropertyNameOf(observable);
}

// Shared by both constructors, so that a state made empty for reading has the same elements as one
// that was captured.
void TObservableState::RegisterMembers() {
  AddMember(*this, mParentNodePath, u"mParentNodePath");
  AddMember(*this, mObservablePath, u"mObservablePath");
  AddMember(*this, mObservableValue, u"mObservableValue");
  AddMember(*this, mObservablePropertyName, u"mObservablePropertyName");
  InitTypeName();
}

void TObservableState::Restore(TDocumentNode* root) {
  TDocumentNode* node = root->FindNodeByPath(mParentNodePath.Value());
  TSerializable* observable = node ? node->FindObservableByPath(mObservablePath.Value()) : nullptr;
  if (!observable) {
    return;
  }
  const TValueTextLocale locale;
  // The name goes in before the text, so that an XML-fragment value already carries its captured
  // element name when FromString reads the content.
  RestorePropertyName(observable, mObservablePropertyName.Value());
  observable->FromString(mObservableValue.Value());
}

// --- observable lists -------------------------------------------------------------------------

TObservableListState::TObservableListState() { RegisterMembers(); }

TObservableListState::TObservableListState(TUndoChain* chain, TObservableListBase* list, int index,
                                           TSerializable* element, int action)
    : TRestorableState(chain) {
  RegisterMembers();
  TDocumentNode* owner = list->Owner();
  SetChangedNode(owner);
  const TValueTextLocale locale;
  // A list without an owner leaves both paths unset; the index, type and action are still
  // recorded.
  if (owner) {
    mParentNodePath = NodePathFromRoot(owner);
    mListPath = owner->ObservablePathOf(list);
  }
  mListIndex = index;
  // Dereferences the element whatever the action is, so it must not be null even when no content
  // will be kept.
  mObjectType = CppTypeNameOf(typeid(*element).name());
  mAction = action;
  if (BringsElementBack(action)) {
    mObservableValue = element->ToString();
    mObservablePropertyName = PropertyNameOf(element);
  }
}

void TObservableListState::RegisterMembers() {
  AddMember(*this, mParentNodePath, u"mParentNodePath");
  AddMember(*this, mListPath, u"mListPath");
  AddMember(*this, mListIndex, u"mListIndex");
  AddMember(*this, mObjectType, u"mObjectType");
  AddMember(*this, mAction, u"mAction");
  AddMember(*this, mObservableValue, u"mObservableValue");
  AddMember(*this, mObservablePropertyName, u"mObservablePropertyName");
  InitTypeName();
}

void TObservableListState::Restore(TDocumentNode* root) {
  TObservableListBase* list = FindList(root, mParentNodePath.Value(), mListPath.Value());
  if (!list) {
    return;
  }
  const int index = mListIndex.Value();
  if (BringsElementBack(mAction.Value())) {
    // An insertion may also use the position just past the end: with 3 elements, 0 to 3 pass and 4
    // is refused.
    if (index < 0 || index > list->Count()) {
      return;
    }
    const TValueTextLocale locale;
    TSerializable* element = list->NewElement();
    // Until InsertElement the new element belongs to this function, so if reading its text throws,
    // it is given back to the list for deletion and the exception goes on. Filling it first also
    // keeps a half-read element out of the list.
    try {
      RestorePropertyName(element, mObservablePropertyName.Value());
      element->FromString(mObservableValue.Value());
    } catch (...) {
      list->DeleteElement(element);
      throw;
    }
    list->InsertElement(element, index);
  } else if (IsInsideList(index, list->Count())) {
    list->RemoveElementAt(index);
  }
}

TObservableListElementsSwappedState::TObservableListElementsSwappedState() { RegisterMembers(); }

// The node is passed in rather than taken from the list, and it must not be null, since both paths
// are worked out from it.
TObservableListElementsSwappedState::TObservableListElementsSwappedState(TUndoChain* chain, TDocumentNode* node,
                                                                         TObservableListBase* list, int first,
                                                                         int second)
    : TRestorableState(chain) {
  RegisterMembers();
  SetChangedNode(node);
  const TValueTextLocale locale;
  mParentNodePath = NodePathFromRoot(node);
  mListPath = node->ObservablePathOf(list);
  mListIndex1 = first;
  mListIndex2 = second;
}

void TObservableListElementsSwappedState::RegisterMembers() {
  AddMember(*this, mParentNodePath, u"mParentNodePath");
  AddMember(*this, mListPath, u"mListPath");
  AddMember(*this, mListIndex1, u"mListIndex1");
  AddMember(*this, mListIndex2, u"mListIndex2");
  InitTypeName();
}

// A swap is its own inverse, so no action code is needed: swapping 1 and 4 a second time brings
// back the first order.
void TObservableListElementsSwappedState::Restore(TDocumentNode* root) {
  SwapWhenInside(FindList(root, mParentNodePath.Value(), mListPath.Value()), mListIndex1.Value(), mListIndex2.Value());
}

// --- document lists ---------------------------------------------------------------------------

TDocumentListState::TDocumentListState() : mpData(new TDocumentByteBag()) { RegisterMembers(); }

TDocumentListState::TDocumentListState(TUndoChain* chain, TDocumentListBase* list, int index,
                                       TDocumentNode* element, int action)
    : TRestorableState(chain), mpData(new TDocumentByteBag()) {
  RegisterMembers();
  SetChangedNode(list->Parent());
  mListPath = NodePathFromRoot(list);
  mListIndex = index;
  // Restore hands this name to CreateDocumentNodeOfType, so it must name the element's actual
  // class rather than a base of it.
  mObjectType = DynamicTypeNameOf(element);
  mAction = action;
  if (BringsElementBack(action)) {
    std::vector<uint8_t> text;
    // Saves the element with flags 0, the same form in which WriteData saves a whole state.
    element->SaveToXmlMemory(text, 0);
    mpData->SetData(text.data(), text.size());
  }
}

void TDocumentListState::RegisterMembers() {
  AddMember(*this, mListPath, u"mListPath");
  AddMember(*this, mListIndex, u"mListIndex");
  AddMember(*this, mObjectType, u"mObjectType");
  AddMember(*this, mAction, u"mAction");
  // Registers the bag itself as a child node, so mpData must exist by now; both constructors
  // create it in their initialiser lists for this reason.
  AddNodeMember(mpData.Get(), LUMBO_MEMBER_ELEMENT_NAME(mpData), kXmlReadWrite);
  InitTypeName();
}

void TDocumentListState::Restore(TDocumentNode* root) {
  TDocumentListBase* list = FindDocumentList(root, mListPath.Value());
  if (!list) {
    return;
  }
  const int index = mListIndex.Value();
  if (BringsElementBack(mAction.Value())) {
    // As with observable lists, an index equal to the count appends.
    if (index < 0 || index > list->Count()) {
      return;
    }
    const TPtr<TDocumentNode> element = CreateDocumentNodeOfType(mObjectType.Value());
    // When no node can be made for the stored type name, the list stays as it is.
    if (element) {
      list->InsertNodeFromXml(element.Get(), mpData->Data(), mpData->Size(), index);
    }
  } else if (IsInsideList(index, list->Count())) {
    list->RemoveAt(index);
  }
}

TDocumentListElementsSwappedState::TDocumentListElementsSwappedState() { RegisterMembers(); }

TDocumentListElementsSwappedState::TDocumentListElementsSwappedState(TUndoChain* chain, TDocumentListBase* list,
                                                                     int first, int second)
    : TRestorableState(chain) {
  RegisterMembers();
  // The list is the thing being reordered, so the change is reported for the node that holds it.
  SetChangedNode(list->Parent());
  mListPath = NodePathFromRoot(list);
  mListIndex1 = first;
  mListIndex2 = second;
}

void TDocumentListElementsSwappedState::RegisterMembers() {
  AddMember(*this, mListPath, u"mListPath");
  AddMember(*this, mListIndex1, u"mListIndex1");
  AddMember(*this, mListIndex2, u"mListIndex2");
  InitTypeName();
}

void TDocumentListElementsSwappedState::Restore(TDocumentNode* root) {
  SwapWhenInside(FindDocumentList(root, mListPath.Value()), mListIndex1.Value(), mListIndex2.Value());
}

// --- byte bags --------------------------------------------------------------------------------

TDocumentByteBagState::TDocumentByteBagState() : mpData(new TDocumentByteBag()) { RegisterMembers(); }

// Captures the full content rather than a difference, so restoring does not depend on what the bag
// holds by then.
TDocumentByteBagState::TDocumentByteBagState(TUndoChain* chain, TDocumentByteBag* bag)
    : TRestorableState(chain), mpData(new TDocumentByteBag()) {
  RegisterMembers();
  SetChangedNode(bag->Parent());
  mByteBagPath = NodePathFromRoot(bag);
  mpData->SetData(bag->Data(), bag->Size());
}

void TDocumentByteBagState::RegisterMembers() {
  AddMember(*this, mByteBagPath, u"mByteBagPath");
  AddNodeMember(mpData.Get(), LUMBO_MEMBER_ELEMENT_NAME(mpData), kXmlReadWrite);
  InitTypeName();
}

void TDocumentByteBagState::Restore(TDocumentNode* root) {
  TDocumentNode* node = root->FindNodeByPath(mByteBagPath.Value());
  // The path may now lead to a node of another kind, so the check has to come before the cast.
  if (node && node->IsByteBag()) {
    static_cast<TDocumentByteBag*>(node)->SetData(mpData->Data(), mpData->Size());
  }
}
