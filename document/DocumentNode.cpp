/*
 * Keeps a node's lists of value and child members in step with its XML binding, and walks the node
 * tree for whatever concerns a whole subtree. Registration stores a plain pointer and then, as the
 * flags ask, attaches undo notifiers and adds a binding child; removal takes the same steps back
 * by the stored flags. Attaching a node copies its new parent's state down and tells the subtree
 * when it gains or loses a document root. Loading and saving wrap one read or write of the binding
 * in passes that recurse through the node members.
 */
#include "document/DocumentNode.h"

#include "base/text/ReadableException.h"
#include "base/threads/ThreadManager.h"
#include "document/ClassNames.h"
#include "document/DocumentClassRegistry.h"
#include "document/DocumentTypeRegistry.h"
#include "document/NamingRules.h"
#include "document/ObservableList.h"
#include "document/Serializable.h"
#include "document/XmlDocument.h"

#include <algorithm>
#include <typeinfo>

namespace {

TString TypeAttributeName() { return TString(u"type"); }

constexpr std::size_t kDocumentNodeFirstMemberCapacity = 4;

}  // namespace

TString DynamicTypeNameOf(const TDocumentNode* node) {
  // Dereferencing inside typeid yields the run-time class, not TDocumentNode; a null node has
  // none, so it gets the stored name of the base.
  return node ? CppTypeNameOf(typeid(*node).name()) : StoredClassNameOf<TDocumentNode>();
}

namespace {

// The type name of this class, the same in every run: the final class names the binding again in
// its constructor (InitTypeName), so looking it up for every node would be wasted.
const TString& DocumentNodeOwnTypeName() {
  // Allocated once and never deleted, so the reference stays valid even for nodes made while
  // static objects are being destroyed.
  static const TString* const name = new TString(DocumentTypeNameOfType(typeid(TDocumentNode)));
  return *name;
}

}  // namespace

// The binding's question to the node it belongs to (XmlDocument.h).
bool TXmlDocument::OwnerAcceptsUpgrades() const { return mOwner && mOwner->AcceptsXmlDocument(); }

// The link an observable list keeps to the node that registers it (ObservableList.h), which the
// list holds weakly, is set beside that node.
void TObservableListBase::AttachToDocumentNode(TDocumentNode* node) { mOwner = node; }

// The binding is the last declared member, so all others are already constructed when it receives
// the half-built node.
TDocumentNode::TDocumentNode() : TObserver(kThreadRoleGui), mXmlBinding(new TXmlDocument(this)) {
  mXmlBinding->SetTypeName(DocumentNodeOwnTypeName());
}

// OwnerAcceptsUpgrades calls the node through mOwner, so the binding has to drop that link while
// the node still exists.
TDocumentNode::~TDocumentNode() { mXmlBinding->ForgetOwner(); }

// During construction typeid(*this) names the class whose constructor is running, not the final
// one. Each call replaces the name set by the base constructor, so the last one, from the most
// derived class, counts.
void TDocumentNode::InitTypeName() { mXmlBinding->SetTypeNameOfClass(typeid(*this)); }

// --- the class and copies -------------------------------------------------------------------

TString TDocumentNode::DocumentTypeName() const { return TypeKeyFromClassName(DynamicTypeNameOf(this)); }

TString TDocumentNode::CppTypeName() const { return DynamicTypeNameOf(this); }

TPtr<TDocumentNode> TDocumentNode::CreateInstance() const {
  return CreateDocumentNodeOfType(DocumentTypeName());
}

// --- members --------------------------------------------------------------------------------

void TDocumentNode::AddObservableMember(TSerializable& value, const TString& elementName, int flags) {
  value.AttachToDocumentNode(this);
  if (IsUndoable(flags)) {
    // The notifier acts on changes only.
    value.AddNotifierWithoutAttachCall(ValueUndoNotifier(), TObservable::kDeliverInObserverRole);
  }
  // Skipped once ReserveMembers has made room for values, as the capacity is then above zero.
  if (mObservableMembers.capacity() == 0) {
    // One allocation for the few members most classes have instead of one per doubling.
    mObservableMembers.reserve(kDocumentNodeFirstMemberCapacity);
  }
  mObservableMembers.emplace_back(&value, elementName, flags);
  if (IsXmlBound(flags)) {
    mXmlBinding->InsertChild(new TXmlNode(elementName), &value, flags, mXmlBinding->ChildCount());
  }
}

void TDocumentNode::AddObservableListMember(TObservableListBase& list, const TString& elementName,
                                            int flags) {
  list.AttachToDocumentNode(this);
  // A name the subclass gave the list beforehand is kept. MemberNameOf later reports this name for
  // elements of the list.
  if (list.Name().IsEmpty()) {
    list.SetName(ItemNameFromListName(elementName));
  }
  mObservableMembers.push_back({&list, elementName, flags});
  if (IsUndoable(flags)) {
    AttachListUndoNotifiers(list);
  }
  if (IsXmlBound(flags)) {
    TXmlNode* binding = new TXmlNode(elementName);
    list.AttachXmlNode(binding);
    mXmlBinding->InsertChild(binding, &list, flags, mXmlBinding->ChildCount());
  }
}

void TDocumentNode::ReserveNodeMembers(std::size_t count) {
  mNodeMembers.reserve(mNodeMembers.size() + count);
  mXmlBinding->ReserveChildren(count);
}

void TDocumentNode::ReserveMembers(std::size_t observables, std::size_t nodes) {
  mObservableMembers.reserve(mObservableMembers.size() + observables);
  mNodeMembers.reserve(mNodeMembers.size() + nodes);
  mXmlBinding->ReserveChildren(observables + nodes);
  // The undo notifiers of undoable members book them.
  ReserveObserved(static_cast<int>(observables + nodes));
}

// The comment takes the next place among the binding children, so members bound later are placed
// behind it. It has no value, hence the null pointer.
void TDocumentNode::AddXmlComment(const TString& text) {
  TXmlNode* comment = new TXmlNode(XmlCommentNodeName());
  comment->SetText(text);
  mXmlBinding->InsertChild(comment, nullptr, kXmlReadWrite, mXmlBinding->ChildCount());
}

// Searches from the back, so of two registrations of one value the later goes first. The stored
// flags decide what is taken back: undo notifiers for undoable members, the binding child for
// bound ones.
TDocumentNode::TMemberRegistration TDocumentNode::RemoveObservableMember(TSerializable& value) {
  for (std::size_t i = mObservableMembers.size(); i-- > 0;) {
    if (mObservableMembers[i].mMember != &value) {
      continue;
    }
    // A copy, because the entry is erased before its name and flags are returned.
    const TObservableMember member = mObservableMembers[i];
    value.AttachToDocumentNode(nullptr);
    const bool isList = value.IsObservableList();
    if (IsUndoable(member.mFlags)) {
      if (isList) {
        DetachListUndoNotifiers(static_cast<TObservableListBase&>(value));
      } else {
        value.RemoveNotifier(this, &TDocumentNode::OnUndoableValueChange);
      }
    }
    if (IsXmlBound(member.mFlags)) {
      // The child is found by its value pointer, not by position: binding children also include
      // node members and comments, so index i of the value list says nothing here. The loop must
      // end right after the removal, which changes the list it runs over.
      for (const TXmlNode::TChild& child : mXmlBinding->Children()) {
        if (child.mNode->Value() == &value) {
          mXmlBinding->RemoveChild(child.mNode.Get());
          break;
        }
      }
      if (isList) {
        value.AttachXmlNode(nullptr);
      }
    }
    mObservableMembers.erase(mObservableMembers.begin() + static_cast<std::ptrdiff_t>(i));
    return {member.mElementName, member.mFlags};
  }
  return {};
}

TDocumentNode::TMemberRegistration TDocumentNode::RemoveNodeMember(TDocumentNode* child) {
  for (std::size_t i = mNodeMembers.size(); i-- > 0;) {
    if (mNodeMembers[i].mNode != child) {
      continue;
    }
    const TNodeMember member = mNodeMembers[i];
    // Done while the entry is still registered, so the detach hooks can still find the child among
    // this node's members.
    child->SetParent(nullptr);
    if (IsUndoable(member.mFlags)) {
      DetachNodeUndoNotifiers(*child);
    }
    if (IsXmlBound(member.mFlags)) {
      mXmlBinding->RemoveChild(&child->XmlBinding());
    }
    // Later siblings move down by one, which leaves their index hints one too high until
    // NodeMemberIndexOf looks for them again.
    mNodeMembers.erase(mNodeMembers.begin() + static_cast<std::ptrdiff_t>(i));
    return {member.mElementName, member.mFlags};
  }
  return {};
}

bool TDocumentNode::HasObservableMember(const TSerializable& value) const {
  return std::any_of(mObservableMembers.begin(), mObservableMembers.end(),
                     [&value](const TObservableMember& member) { return member.mMember == &value; });
}

// The pointer leads into the member vector, so it is good only until a node member is added,
// removed or swapped.
const TDocumentNode::TNodeMember* TDocumentNode::FindNodeMember(const TDocumentNode* child) const {
  const int index = NodeMemberIndexOf(child);
  return index >= 0 ? &mNodeMembers[static_cast<std::size_t>(index)] : nullptr;
}

// A hint counts only if it is in range and the entry there really is the child; a stale one costs
// a search, never a wrong answer, which is why relaxed atomic access is enough. Example: after
// entry 3 is removed, a child with hint 7 sits at 6; entry 7 no longer matches, the search finds 6
// and stores it.
int TDocumentNode::NodeMemberIndexOf(const TDocumentNode* child) const {
  const int count = static_cast<int>(mNodeMembers.size());
  if (child) {
    const int hint = child->mMemberIndexHint.load(std::memory_order_relaxed);
    if (hint >= 0 && hint < count && mNodeMembers[static_cast<std::size_t>(hint)].mNode == child) {
      return hint;
    }
  }
  for (int index = 0; index < count; ++index) {
    if (mNodeMembers[static_cast<std::size_t>(index)].mNode == child) {
      if (child) {
        child->mMemberIndexHint.store(index, std::memory_order_relaxed);
      }
      return index;
    }
  }
  return -1;
}

// Both lists are swapped at the same positions, so this needs node member i to be binding child i
// as well; a bound value or comment ahead of the nodes would shift the binding side. Equal or
// out-of-range positions change nothing. The two children's hints become stale and are corrected
// on their next lookup.
void TDocumentNode::SwapNodeMembers(int first, int second) {
  const int count = static_cast<int>(mNodeMembers.size());
  if (first == second || first < 0 || second < 0 || first >= count || second >= count) {
    return;
  }
  std::swap(mNodeMembers[static_cast<std::size_t>(first)], mNodeMembers[static_cast<std::size_t>(second)]);
  mXmlBinding->SwapChildren(first, second);
}

// The value lives on the heap and is never replaced, so the address AddTypeAttribute hands to the
// binding holds as long as the node does.
TObservableBaseType<TString>& TDocumentNode::TypeValue() {
  if (!mTypeValue) {
    mTypeValue = std::make_unique<TObservableBaseType<TString>>();
  }
  return *mTypeValue;
}

// Calling it again only refreshes the value; the attribute is not added twice.
void TDocumentNode::AddTypeAttribute() {
  TypeValue().SetValue(DocumentTypeName());
  if (!mXmlBinding->HasAttribute(TypeAttributeName())) {
    mXmlBinding->AddAttribute(TypeAttributeName(), &TypeValue());
  }
}

// --- tree and state -------------------------------------------------------------------------

TDocumentNode* TDocumentNode::GetParentNode() const {
  TDocumentNode* ancestor = Parent();
  while (ancestor && ancestor->IsDocumentList()) {
    ancestor = ancestor->Parent();
  }
  return ancestor;
}

// The node's own flags are set first because the children's are derived from them. A child that is
// not undoable is handed its own undo state back, so that flag stays as it was there while the
// walk still goes on below it.
void TDocumentNode::CopyStateFlagsDown(bool loading, bool inUndoRedo) {
  mLoading = loading;
  mInUndoRedo = inUndoRedo;
  for (const TNodeMember& member : mNodeMembers) {
    TDocumentNode* child = member.mNode;
    child->CopyStateFlagsDown((member.mFlags & kXmlRead) ? mLoading : child->mLoading,
                              IsUndoable(member.mFlags) ? mInUndoRedo : child->mInUndoRedo);
  }
}

// The loop runs over the live member vector, so a child's hook must not add or remove node members
// of this node.
void TDocumentNode::CallAttachedToRoot(TDocumentRoot* root) {
  OnAttachedToRoot(root);
  for (const TNodeMember& member : mNodeMembers) {
    member.mNode->CallAttachedToRoot(root);
  }
}

void TDocumentNode::CallDetachedFromRoot(TDocumentRoot* root) {
  OnDetachedFromRoot(root);
  for (const TNodeMember& member : mNodeMembers) {
    member.mNode->CallDetachedFromRoot(root);
  }
}

// Root hooks depend only on having a root before and after: a move between two parents under a
// root runs none. Going straight from one parent to another runs the attach hooks only, and
// setting the same parent again does nothing.
void TDocumentNode::SetParent(TDocumentNode* parent) {
  // Fetched before mParent changes, since a detached node can no longer reach the root that
  // CallDetachedFromRoot must name.
  TDocumentRoot* const rootBefore = GetDocumentRoot();
  if (parent != Parent()) {
    if (parent) {
      OnWillAttach();
      mParent = parent;
      // Before OnAttached, so that the hook already sees the state taken over from the parent.
      CopyStateFlagsDown(parent->mLoading, parent->mInUndoRedo);
      OnAttached();
    } else {
      OnWillDetach();
      mParent = nullptr;
      OnDetached();
    }
  }
  TDocumentRoot* const rootAfter = GetDocumentRoot();
  if (!rootBefore && rootAfter) {
    CallAttachedToRoot(rootAfter);
  } else if (rootBefore && !rootAfter) {
    CallDetachedFromRoot(rootBefore);
  }
}

// Climbs to the top even when the flags are already set, so OnModified runs on every ancestor for
// each call.
void TDocumentNode::SetModified() {
  for (TDocumentNode* node = this; node; node = node->Parent()) {
    node->mModified = true;
    node->mBackupModified = true;
    node->OnModified();
  }
}

// Goes down where SetModified goes up: clearing a child leaves its ancestors marked. The backup
// flag is separate and keeps its value.
void TDocumentNode::ClearModified() {
  mModified = false;
  OnModifiedCleared();
  for (const TNodeMember& member : mNodeMembers) {
    member.mNode->ClearModified();
  }
}

void TDocumentNode::ClearBackupModified() {
  mBackupModified = false;
  OnBackupModifiedCleared();
  for (const TNodeMember& member : mNodeMembers) {
    member.mNode->ClearBackupModified();
  }
}

// --- passes ---------------------------------------------------------------------------------

void TDocumentNode::RunBeforeLoadingPass() {
  OnBeforeLoading();
  mLoading = true;
  for (const TNodeMember& member : mNodeMembers) {
    if (IsXmlBound(member.mFlags)) {
      member.mNode->RunBeforeLoadingPass();
    }
  }
}

// Walks the members as they are after the read, so it also reaches nodes that joined in the
// meantime.
void TDocumentNode::RunAfterLoadingPass(bool succeeded) {
  for (const TNodeMember& member : mNodeMembers) {
    if (IsXmlBound(member.mFlags)) {
      member.mNode->RunAfterLoadingPass(succeeded);
    }
  }
  mModified = false;
  mBackupModified = false;
  mLoading = false;
  OnAfterLoading(succeeded);
}

void TDocumentNode::RunPrepareSavingPass() {
  OnPrepareSaving();
  for (const TNodeMember& member : mNodeMembers) {
    member.mNode->RunPrepareSavingPass();
  }
}

void TDocumentNode::RunBeforeSavingPass() {
  OnBeforeSaving();
  for (const TNodeMember& member : mNodeMembers) {
    if (IsWritten(member.mFlags)) {
      member.mNode->RunBeforeSavingPass();
    }
  }
  // Without this check TypeValue would create a value for nodes that write no type.
  if (mXmlBinding->HasAttribute(TypeAttributeName())) {
    TypeValue().SetValue(DocumentTypeName());
  }
}

void TDocumentNode::RunAfterSavingPass(bool succeeded) {
  OnAfterSaving(succeeded);
  for (const TNodeMember& member : mNodeMembers) {
    if (IsWritten(member.mFlags)) {
      member.mNode->RunAfterSavingPass(succeeded);
    }
  }
}

void TDocumentNode::RunResolveReferencesPass() {
  OnResolveReferences();
  for (const TNodeMember& member : mNodeMembers) {
    member.mNode->RunResolveReferencesPass();
  }
}

// The flag is set before the first hook here and cleared after the last one in EndUndoRedo, so
// both hooks run with IsInUndoRedo true.
void TDocumentNode::BeginUndoRedo() {
  mInUndoRedo = true;
  OnBeginUndoRedo();
  for (const TNodeMember& member : mNodeMembers) {
    if (IsUndoable(member.mFlags)) {
      member.mNode->BeginUndoRedo();
    }
  }
}

void TDocumentNode::EndUndoRedo() {
  for (const TNodeMember& member : mNodeMembers) {
    if (IsUndoable(member.mFlags)) {
      member.mNode->EndUndoRedo();
    }
  }
  OnEndUndoRedo();
  mInUndoRedo = false;
}

// Only clears the flag; OnEndUndoRedo is not called.
void TDocumentNode::AbortUndoRedo() {
  mInUndoRedo = false;
  for (const TNodeMember& member : mNodeMembers) {
    if (IsUndoable(member.mFlags)) {
      member.mNode->AbortUndoRedo();
    }
  }
}

// --- loading and saving ---------------------------------------------------------------------

namespace {

// The passes around one read of the binding; a failed read runs the after-loading pass with
// false and passes its exception on.
template <class TRead>
void LoadThrough(TDocumentNode& node, TRead read) {
  node.RunBeforeLoadingPass();
  try {
    read();
  } catch (const TReadableException&) {
    // Needed on failure too: this pass clears the loading flag, which would otherwise stay set on
    // the bound subtree.
    node.RunAfterLoadingPass(false);
    throw;
  }
  node.RunAfterLoadingPass(true);
  // Comes last and only after a successful read, when all nodes of the subtree are in place for
  // one reference to find another.
  node.RunResolveReferencesPass();
}

template <class TWrite>
void SaveThrough(TDocumentNode& node, TWrite write) {
  // Runs over the whole subtree before the first OnBeforeSaving, so every node has been prepared
  // by the time any of them gets that hook.
  node.RunPrepareSavingPass();
  node.RunBeforeSavingPass();
  try {
    write();
  } catch (const TReadableException&) {
    node.RunAfterSavingPass(false);
    throw;
  }
  node.RunAfterSavingPass(true);
}

}  // namespace

void TDocumentNode::LoadFromXmlFile(const TString& path) {
  LoadThrough(*this, [&] { mXmlBinding->LoadFromFile(path); });
}

void TDocumentNode::LoadFromXmlMemory(const void* bytes, std::size_t count, const TString& nameInMessages) {
  LoadThrough(*this, [&] { mXmlBinding->LoadFromMemory(bytes, count, nameInMessages); });
}

void TDocumentNode::SaveToXmlFile(const TString& path, int flags) {
  // Only the kSaveAllMembers bit is looked at; flags of 0, as Clone passes, let the writer leave
  // members out.
  SaveThrough(*this, [&] { mXmlBinding->SaveToFile(path, (flags & kSaveAllMembers) != 0); });
}

void TDocumentNode::SaveToXmlMemory(std::vector<uint8_t>& bytes, int flags) {
  SaveThrough(*this, [&] { mXmlBinding->SaveToMemory(bytes, (flags & kSaveAllMembers) != 0); });
}

TString TDocumentNode::XmlFilePath() const { return mXmlBinding->FilePath().Value(); }
