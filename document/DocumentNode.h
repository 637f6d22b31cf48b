#pragma once

// TDocumentNode: the base of every object of a document (songs, instruments, samples, devices,
// preferences, the framework's lists, slots and byte bags). A node registers its observable
// values, observable lists and child nodes as named members; from these registrations alone
// the framework writes and reads it as XML, records its changes for undo, tracks whether it was
// modified, finds members and nodes by path and clones it.
//
//   class TTrack : public TDocumentNode {
//   public:
//     TTrack() {
//       AddObservableMember(mName, LUMBO_MEMBER_ELEMENT_NAME(mName), kXmlReadWrite | kUndoable);
//       AddObservableListMember(mGains, LUMBO_MEMBER_ELEMENT_NAME(mGains), kXmlReadWrite);
//       AddNodeMember(mpDevices.Get(), LUMBO_MEMBER_ELEMENT_NAME(mpDevices), kXmlReadWrite | kUndoable);
//       InitTypeName();  // every constructor ends with it: the run-time class is final by then
//     }
//   private:
//     TObservableBaseType<TString> mName;
//     TObservableList<TObservableBaseType<float>> mGains;
//     TPtr<TDocumentList<TDevice>> mpDevices;
//   };
//
// Member flags: 1 (kXmlRead) the member is bound to XML and read, not written; 2 (kXmlReadWrite)
// bound, read and written; 4 (kUndoable) its changes are recorded by the document root and set
// the modified flag of the node and its ancestors. Members are owned by the subclass; the
// registrations only point at them.
//
// Tree: a node is detached when made; registering it as a member of another node (directly, or
// as an element of a document list or slot) attaches it. When a subtree becomes part of a
// document root, OnAttachedToRoot runs once on every node of it, parents first; when it leaves,
// OnDetachedFromRoot the same way.
//
// Paths are texts of the form "/Tracks/Track[2]/Name": one component per member, with the
// element's index among the members of a document list ("[%d]").
//
// Nodes live on the GUI thread; their observer part is in the GUI role, so that changes made on
// other roles reach the undo recording as posted notifications, which the root leaves alone.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/text/String.h"
#include "document/ObservableValue.h"
#include "document/Observer.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class TDocumentRoot;
class TObservableListBase;
class TSerializable;
class TXmlDocument;
struct lua_State;

class TDocumentNode : public TObserver, public TWeakReferenceable {
public:
  enum TMemberFlags : int {
    kXmlRead = 1,
    kXmlReadWrite = 2,
    kUndoable = 4,
    // Elements of document lists: written, read and undoable.
    kListElement = kXmlReadWrite | kUndoable,
  };
  // Flags of the save operations: write every member, also those the writer would leave out.
  static constexpr int kSaveAllMembers = 1;

  // Both made in place in the member lists (one copy of the name, no moved-from one).
  struct TObservableMember {
    TObservableMember(TSerializable* member, const TString& elementName, int flags)
        : mMember(member), mElementName(elementName), mFlags(flags) {}
    TSerializable* mMember;
    TString mElementName;
    int mFlags;
  };
  struct TNodeMember {
    TNodeMember(TDocumentNode* node, const TString& elementName, int flags)
        : mNode(node), mElementName(elementName), mFlags(flags) {}
    TDocumentNode* mNode;
    TString mElementName;
    int mFlags;
  };
  // What a removed member was registered with; the empty name and 0 for no member.
  struct TMemberRegistration {
    TString mElementName;
    int mFlags = 0;
  };

  // No members, no parent, an empty type value, the binding; ends with InitTypeName.
  TDocumentNode();
  ~TDocumentNode() override;
  TDocumentNode(const TDocumentNode&) = delete;
  TDocumentNode& operator=(const TDocumentNode&) = delete;

  // ---- the class and copies
  // TypeKeyFromClassName of the class name ("DocumentList<DocumentByteBag>"): the registry key,
  // and the value of the "type" attribute.
  virtual TString DocumentTypeName() const;
  // A new empty node of the same class from the class registry; null when it is not registered.
  virtual TPtr<TDocumentNode> CreateInstance() const;
  // A new node with the same content (saved into memory and loaded back); null when the class
  // is not registered or the copy fails, which is shown as an error status message.
  virtual TPtr<TDocumentNode> Clone();

  // ---- hooks; all do nothing here
  virtual void OnModified() {}
  virtual void OnModifiedCleared() {}
  virtual void OnBackupModifiedCleared() {}
  virtual void OnWillAttach() {}
  virtual void OnAttached() {}
  virtual void OnWillDetach() {}
  virtual void OnDetached() {}
  virtual void OnAttachedToRoot(TDocumentRoot* root) {}
  virtual void OnDetachedFromRoot(TDocumentRoot* root) {}
  virtual void OnBeginUndoRedo() {}
  virtual void OnEndUndoRedo() {}
  // Asked before a read document is upgraded and fixed up.
  virtual bool AcceptsXmlDocument() const { return true; }
  virtual void OnBeforeLoading() {}
  virtual void OnAfterLoading(bool succeeded) {}
  // Nodes that answer true are left out of written documents.
  virtual bool IsExcludedFromSaving() const { return false; }
  virtual void OnBeforeSaving() {}
  virtual void OnAfterSaving(bool succeeded) {}
  // The stored class name of the node's run-time class (DynamicTypeNameOf).
  virtual TString CppTypeName() const;
  virtual void OnPrepareSaving() {}
  virtual void OnResolveReferences() {}
  virtual bool IsDocumentRoot() const { return false; }
  virtual bool IsDocumentList() const { return false; }
  virtual bool IsByteBag() const { return false; }

  // ---- members
  void AddObservableMember(TSerializable& value, const TString& elementName, int flags);
  // A list without a name gets ItemNameFromListName of the element name.
  void AddObservableListMember(TObservableListBase& list, const TString& elementName, int flags);
  // Inserts at the index among the node members (-1 appends); the child's binding goes to the
  // same index among this node's binding children.
  void AddNodeMember(TDocumentNode* child, const TString& elementName, int flags, int index = -1);
  // A comment at the end of the written element.
  void AddXmlComment(const TString& text);
  TMemberRegistration RemoveObservableMember(TSerializable& value);
  TMemberRegistration RemoveNodeMember(TDocumentNode* child);
  bool HasObservableMember(const TSerializable& value) const;
  // The type value becomes DocumentTypeName, written as the attribute "type" of the element.
  void AddTypeAttribute();

  const std::vector<TObservableMember>& ObservableMembers() const { return mObservableMembers; }
  const std::vector<TNodeMember>& NodeMembers() const { return mNodeMembers; }
  // The registration of a child among the node members; null when it is none.
  const TNodeMember* FindNodeMember(const TDocumentNode* child) const;
  // The position of that registration among the node members; -1 when there is none. The
  // position the child was last found at is tried first: the element of a list of thousands
  // (whose every recorded change asks for its path) is found at once, not by a search.
  int NodeMemberIndexOf(const TDocumentNode* child) const;

  // ---- tree and state
  void SetParent(TDocumentNode* parent);
  TDocumentNode* Parent() const { return mParent.Get(); }
  // The topmost ancestor (or the node itself) when it is a document root; else null.
  TDocumentRoot* GetDocumentRoot() const;
  // The nearest ancestor that is not a document list.
  TDocumentNode* GetParentNode() const;

  bool IsModified() const { return mModified; }
  bool IsBackupModified() const { return mBackupModified; }
  bool IsLoading() const { return mLoading; }
  bool IsInUndoRedo() const { return mInUndoRedo; }
  // Sets both modified flags on the node and every ancestor, each calling OnModified.
  void SetModified();
  // Clear one flag on the node and all its node members.
  void ClearModified();
  void ClearBackupModified();
  // Names the root's open maneuver (not mergeable) when the node belongs to a root.
  void SetManeuverName(const TString& name, float mergeIntervalMilliseconds);
  // One of the node's own members whose changes are not recorded (a selection), as it is now,
  // becomes part of the root's open maneuver (TDocumentRoot::RecordValueAsItIs) when the node
  // belongs to a root.
  void RecordValueAsItIs(TSerializable& value);
  // The notifier that registration attaches to the node's undoable values.
  TObservable::TBoundNotifier ValueUndoNotifier() const;
  // Whether a change of one of the node's values would reach that notifier while the node
  // loads, and the notifier would record nothing: no root records the node's changes, asked as
  // a direct delivery would ask. The XML reader then reads the node's values in a
  // TQuietNotifierScope of the notifier (a file of many nodes would otherwise tell it twice of
  // every value for nothing).
  bool ValueChangesWouldGoUnrecorded() const;

  // ---- passes over the tree around loading, saving and undo
  // Over the members bound to XML; parents first.
  void RunBeforeLoadingPass();
  // Children first; clears both modified flags and the loading flag, then OnAfterLoading.
  void RunAfterLoadingPass(bool succeeded);
  // Over all node members.
  void RunPrepareSavingPass();
  // Over the written members; a node with a "type" attribute refreshes its type value.
  void RunBeforeSavingPass();
  void RunAfterSavingPass(bool succeeded);
  void RunResolveReferencesPass();
  // Over the undoable members.
  void BeginUndoRedo();
  void EndUndoRedo();
  void AbortUndoRedo();

  // ---- loading and saving: the passes around the binding's XML work. A TReadableException of
  // the binding passes through after the after-loading or after-saving pass ran with false.
  void LoadFromXmlFile(const TString& path);
  // The name names the bytes in messages (TXmlDocument::LoadFromMemory).
  void LoadFromXmlMemory(const void* bytes, std::size_t count, const TString& nameInMessages = TString());
  void SaveToXmlFile(const TString& path, int flags);
  void SaveToXmlMemory(std::vector<uint8_t>& bytes, int flags);
  // The path last loaded from or saved to.
  TString XmlFilePath() const;

  // For scripts: load and save without exceptions, the outcome pushed onto the Lua stack as a
  // boolean and nil or the error text (ScriptDocumentFiles.h).
  void LoadFromFileForScript(const TString& path, lua_State* state);
  void SaveToFileForScript(const TString& path, lua_State* state);

  // ---- paths
  // "/" for the top itself; the absolute path of `node` below `top` otherwise.
  static TString PathOfNode(const TDocumentNode* top, const TDocumentNode* node);
  // "/" is this node; a component "Name" is the node member of that element name, "Name[i]" the
  // i-th node member (the name is not compared). Null when a component names no member.
  TDocumentNode* FindNodeByPath(const TString& path) const;
  // "/Name" for a value member, "/Notes" for a list member, "/Notes/Note[3]" for an element of
  // one; empty when the observable is no member.
  TString ObservablePathOf(const TSerializable* observable) const;
  TSerializable* FindObservableByPath(const TString& path) const;
  // The element name of the member, or for an element inside a list member that list's item
  // name; empty when it is neither.
  TString MemberNameOf(const TSerializable* observable) const;

  TXmlDocument& XmlBinding() const { return *mXmlBinding; }
  // The value of the "type" attribute; made with the first call (most nodes have none).
  TObservableBaseType<TString>& TypeValue();

protected:
  // The binding's type name becomes DocumentTypeNameFromClassName of the class name.
  void InitTypeName();
  // Whether an insertion event of this node's added observable (a document list's) would reach
  // no one but the undo notifier that this node's registration attached, and that notifier
  // would record nothing: no root records the changes of the node that registered it. Gives the
  // number of notifiers attached too (0 or 1 when the answer is true).
  bool InsertionEventsWouldGoUnrecorded(const TObservable& added, int& notifierCount) const;
  // The same for one of this node's undoable observable list members whose added event
  // reaches `own` besides: no one else hears of an insertion, and the undo notifier would record
  // nothing. An insertion without events (TObservableListBase::InsertElementUnheard) then does
  // the undo notifier's part with AttachUnheardElementUndoNotifiers, and its own.
  bool ListInsertionWouldGoUnrecorded(TObservableListBase& list, const TObservable::TBoundNotifier& own) const;
  void AttachUnheardElementUndoNotifiers(TSerializable& element);
  // Swaps two node-member entries and the binding's children at the same positions (the
  // elements of a document list).
  void SwapNodeMembers(int first, int second);
  // Room for that many more node members and binding children.
  void ReserveNodeMembers(std::size_t count);
  // Room for that many more value and node members and their binding children at once: for a
  // class with many members that is made very often (one per sample of an import).
  void ReserveMembers(std::size_t observables, std::size_t nodes);

private:
  // What a member's flags ask of it, for the node's files that register and pass over members.
  static bool IsXmlBound(int flags) { return (flags & (kXmlRead | kXmlReadWrite)) != 0; }
  static bool IsWritten(int flags) { return (flags & kXmlReadWrite) != 0; }
  static bool IsUndoable(int flags) { return (flags & kUndoable) != 0; }

  // The undo notifiers of undoable members.
  void OnUndoableValueChange(TObservable* sender, int code);
  void OnUndoableListInsertion(TObservable* sender, int code);
  void OnUndoableListRemoval(TObservable* sender, int code);
  void OnUndoableListSwap(TObservable* sender, int code);
  void AttachListUndoNotifiers(TObservableListBase& list);
  void DetachListUndoNotifiers(TObservableListBase& list);
  void AttachElementUndoNotifiers(TSerializable& element);
  void DetachElementUndoNotifiers(TSerializable& element);
  void OnUndoableNodeInsertion(TObservable* sender, int code);
  void OnUndoableNodeRemoval(TObservable* sender, int code);
  void OnUndoableNodeSwap(TObservable* sender, int code);
  void OnUndoableByteBagChange(TObservable* sender, int code);
  void AttachNodeUndoNotifiers(TDocumentNode& child);
  void DetachNodeUndoNotifiers(TDocumentNode& child);
  // The root when it records this node's changes now; else null.
  TDocumentRoot* RecordingRoot() const;

  void CopyStateFlagsDown(bool loading, bool inUndoRedo);
  void CallAttachedToRoot(TDocumentRoot* root);
  void CallDetachedFromRoot(TDocumentRoot* root);

  std::vector<TObservableMember> mObservableMembers;
  std::vector<TNodeMember> mNodeMembers;
  TWeakPtr<TDocumentNode> mParent;
  // Where NodeMemberIndexOf last found this node among its parent's node members (a hint,
  // checked before it is used).
  mutable std::atomic<int> mMemberIndexHint{-1};
  bool mModified = false;
  bool mBackupModified = false;
  bool mLoading = false;
  bool mInUndoRedo = false;
  std::unique_ptr<TObservableBaseType<TString>> mTypeValue;
  TPtr<TXmlDocument> mXmlBinding;
};
