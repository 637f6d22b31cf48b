#pragma once

// TXmlNode: one node of a document node's XML binding. Every document node owns a binding tree
// (its root is the node's TXmlDocument) that mirrors the node's serialised members, one binding
// node per member in registration order; the XML writer and reader walk this tree against a
// library tree. A binding node knows the member it stands for: a value (TSerializable), an
// observable list, a document list or a document slot, or nothing (structural nodes).
//
// Two reserved names make special nodes: "<Comment>" (written as an XML comment holding the
// node's text) and "<CData>" (binary content written as one CDATA section of Base64, the
// content of document byte bags).
//
// Texts are meaningful only while a document is written (filled from the bound values just
// before, UpdateTexts) or read (filled from the file); otherwise they are empty, except the
// permanent texts of comment nodes.
//
// Bindings live and change on the thread that owns their document node.

#include "base/core/Ptr.h"
#include "base/core/ReferenceCountable.h"
#include "base/core/WeakPtr.h"
#include "base/text/String.h"
#include "document/Observable.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class TDocumentListBase;
class TDocumentNode;
class TDocumentSlotBase;
class TObservableListBase;
class TSerializable;
struct _xmlNode;

class TXmlNode : public TReferenceCountable {
public:
  struct TChild {
    explicit TChild(TPtr<TXmlNode> node) : mNode(std::move(node)) {}
    // The child's own name: an entry holds no copy, since a file makes an entry for every
    // member of every node it holds.
    const TString& Name() const { return mNode->Name(); }
    TPtr<TXmlNode> mNode;
  };
  struct TAttribute {
    TString mName;
    TWeakPtr<TSerializable> mValue;
  };

  // Name, empty text, no value, flags 2 (written), unique names.
  explicit TXmlNode(const TString& name);
  // The same with the empty name.
  TXmlNode();
  TXmlNode(const TXmlNode&) = delete;
  TXmlNode& operator=(const TXmlNode&) = delete;

  // The document node that owns this binding: null for a plain binding node, the owner for
  // the binding root of a document node.
  virtual TDocumentNode* DocumentNode() const { return nullptr; }

  const TString& Name() const { return mName; }
  void SetName(const TString& name) { mName = name; }
  const TString& Text() const { return mText ? *mText : TString::Empty(); }
  void SetText(const TString& text) { mText = text; }

  bool IsCommentNode() const;
  bool IsCDataNode() const;

  // Binary content of a "<CData>" node, and its observable, which is notified with code 2
  // before and code 3 after the content was replaced (by a byte bag or by reading XML).
  std::vector<uint8_t>& BinaryContent() { return Extras().mBinaryContent; }
  const std::vector<uint8_t>& BinaryContent() const;
  // Made with the first call: only the bindings of byte bags are watched.
  TObservableBang& DataChangedObservable();

  // The member this node stands for; the list and slot pointers are back pointers that their
  // owners clear when they die.
  TSerializable* Value() const { return mValue; }
  TObservableListBase* ObservableList() const { return mObservableList; }
  void SetObservableList(TObservableListBase* list) { mObservableList = list; }
  TDocumentListBase* DocumentList() const { return mDocumentList; }
  void SetDocumentList(TDocumentListBase* list) { mDocumentList = list; }
  TDocumentSlotBase* Slot() const { return mSlot; }
  void SetSlot(TDocumentSlotBase* slot) { mSlot = slot; }

  // The member flags given at insertion: 1 read only, 2 read and written.
  int Flags() const { return mFlags; }
  // Whether children can be found by name alone (FindChild).
  bool HasUniqueNames() const { return mUniqueNames; }

  // ---- children
  const std::vector<TChild>& Children() const { return mChildren; }
  int ChildCount() const { return static_cast<int>(mChildren.size()); }
  // Null outside the children.
  TXmlNode* ChildAt(int index) const;

  // Stores value and flags in the child and inserts it before position `index` (the count
  // appends; an index outside 0..count appends too); the entry goes by the child's name. Then decides
  // whether the names of the children are unique: false for the binding of a document list
  // that holds several element classes or value members of its own; otherwise, when the child
  // is not a comment and there are two children or more, true exactly when the names of the
  // first two differ.
  void InsertChild(TXmlNode* child, TSerializable* value, int flags, int index);
  // Room for that many more children.
  void ReserveChildren(std::size_t count) { mChildren.reserve(mChildren.size() + count); }
  // Removes the entry that holds the child, searching from the last one; nothing when absent.
  void RemoveChild(TXmlNode* child);
  // Swaps the entries; nothing when i == j or either lies outside.
  void SwapChildren(int i, int j);

  // The child that the reader matches with an element of that name at position `position`:
  //   unique names: the entry at the position when it has the name, else the nearest entry
  //     with the name, looking alternately forward (position + 1, + 2, ...) and backward
  //     (position - 1, ...), forward first;
  //   the binding of a document list with value members of its own: the occurrence-th entry
  //     with the name (-1 the first);
  //   otherwise the entry at the position when it has the name.
  // Null when nothing matches.
  TXmlNode* FindChild(const TString& name, int position, int occurrence) const;
  // The same for a name in UTF-8 (a library element name), compared without decoding it where
  // it is ASCII.
  TXmlNode* FindChildUtf8(const char* name, int position, int occurrence) const;

  // ---- attributes: written as attributes of this node's element; the value is held weakly
  void AddAttribute(const TString& name, TSerializable* value);
  bool HasAttribute(const TString& name) const;
  const std::vector<TAttribute>& Attributes() const;

  // Before writing: in pre-order, a node with a value takes the value's text, every other node
  // except comments the empty text. After writing every text except comments' is emptied.
  // Reading keeps no texts: values are read straight from the library's text.
  void UpdateTexts();
  void ClearTexts();

  // ---- the generic XML form (XmlSerialisation.cpp). A write expects UpdateTexts before it;
  // the caller clears the texts after it.
  //
  // Writes this binding's subtree under `element`. A null parent means that this is the
  // binding of the document itself and `element` its root element, already made: only the
  // attributes and the children are written. Unless `writeAll` is set, omissible bindings
  // (IsOmissible) make no element; their children still go into the parent element. Throws
  // TReadableException "Failed to parse a nested XML structure!" for an XML fragment value
  // that is not well-formed.
  void WriteTo(const TXmlNode* parent, _xmlNode* element, bool writeAll) const;
  // Reads the element siblings that start at `node` into this binding, making list and slot
  // elements as it meets them. A null parent means that `node` is the root element: its
  // attributes are read, then its children. Unknown elements and attributes are passed over;
  // an element a list cannot make throws that list's TReadableException.
  void ReadFrom(TXmlNode* parent, _xmlNode* node);
  // The writer's omission rules: whether this binding, under `parent`, makes no element when
  // not everything is written (empty texts, empty lists and slots, structures whose content is
  // all omissible).
  bool IsOmissible(const TXmlNode* parent) const;
  // Content made of further elements or attributes rather than a text of its own; never for
  // binary content.
  bool HasStructuredContent() const;

private:
  // The element of this binding under the parent element, with attributes and value; for an
  // XML fragment value the fragment's root in its place. Gives the element the children go into.
  _xmlNode* WriteOwnElement(_xmlNode* parentElement) const;
  bool AreChildrenOmissible() const;
  void ReadAttributesFrom(_xmlNode* element);
  // The bytes of binary content, or the text of a value, from the element.
  void ReadContentFrom(_xmlNode* element);
  // The same for a member of the node `owner` (or of none): a value whose changes would reach
  // nobody but the owner's undo notifier, which would record nothing, is read without telling.
  void ReadMemberContentFrom(_xmlNode* element, const TDocumentNode* owner);
  // Built beside the list they ask (DocumentList.cpp), which this file does not include.
  bool IsBoundToListWithSeveralKinds() const;
  bool IsBoundToListWithValueMembers() const;
  template <class TNameMatches>
  TXmlNode* FindChildWhere(const TNameMatches& nameAt, int position, int occurrence) const;

  // What few bindings have: binary content and its observable (byte bags), attributes (a node's
  // "type", a root's attributes). Made with the first use, so that the bindings of the many
  // members of the many nodes a file makes stay small.
  struct TExtras {
    std::unique_ptr<TObservableBang> mDataChanged;
    std::vector<uint8_t> mBinaryContent;
    std::vector<TAttribute> mAttributes;
  };
  TExtras& Extras();

  TString mName;
  // None where the text is empty: most bindings never hold one, and a node is made for every
  // member of every node a file makes.
  std::optional<TString> mText;
  std::unique_ptr<TExtras> mExtras;
  TSerializable* mValue = nullptr;
  TDocumentSlotBase* mSlot = nullptr;
  TDocumentListBase* mDocumentList = nullptr;
  TObservableListBase* mObservableList = nullptr;
  std::vector<TChild> mChildren;
  int32_t mFlags = 2;
  bool mUniqueNames = true;
};

// The reserved names of comment and binary-content nodes: "<Comment>" and "<CData>", made by
// the framework start-up (the literal texts before it).
TString XmlCommentNodeName();
TString XmlCDataNodeName();
void CreateXmlNodeNames();
void ResetXmlNodeNames();
