#pragma once

// Document lists: document nodes whose children are an ordered list of counted nodes (the
// tracks of a song, the samples of an instrument, the devices of a chain). Each element is a
// node member of the list (written, read and undoable, kListElement), so it is saved, loaded
// and recorded for undo with the list.
//
//   TDocumentList<TTrack> tracks;                   // registered as member "Tracks"
//   tracks.AppendNode(new TTrack());                // added 2 and 3, index 0
//   tracks.RemoveAt(0);                             // removed 2 and 3; the node loses its parent
//
// Element names in XML: a list of one class writes its elements under its item name
// ("Track" for the member "Tracks"), with a "type" attribute for an element of a subclass;
// a list of several allowed classes writes each under the document type name of its class,
// with a "type" attribute, unless the owner gave one element name per allowed class.
//
// Elements live while something holds them: a removed node lives on in undo states and in
// posted notifications. Lists change on the GUI thread.

#include "base/core/Ptr.h"
#include "base/text/String.h"
#include "document/ClassNames.h"
#include "document/DocumentClassRegistry.h"
#include "document/DocumentListEvents.h"
#include "document/DocumentNode.h"
#include "document/DocumentTypeRegistry.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

class TDocumentListBase : public TDocumentNode {
public:
  TDocumentListBase();
  ~TDocumentListBase() override;

  bool IsDocumentList() const override { return true; }

  // True in lists of document lists.
  virtual bool ElementsAreLists() const = 0;
  // True when the element is of another class than the list's own element class.
  virtual bool NeedsTypeAttribute(const TDocumentNode* node) const = 0;
  // A new node of the class the type name names (the class registry); null when unknown.
  virtual TPtr<TDocumentNode> CreateElementOfType(const TString& typeName);

  // ---- naming
  // The element name of elements of the list's class; empty until the list is registered as a
  // member or inserted into another list.
  const TString& ItemName() const { return mItemName; }
  void SetItemName(const TString& name) { mItemName = name; }
  // The allowed element classes, as stored class names; a typed list starts with its own.
  const std::vector<TString>& AllowedClasses() const { return mAllowedClasses; }
  void SetAllowedClasses(const std::vector<TString>& classes) { mAllowedClasses = classes; }
  void AddAllowedClass(const TString& className) { mAllowedClasses.push_back(className); }
  // Empty, or one element name per allowed class.
  const std::vector<TString>& ElementNames() const { return mElementNames; }
  void SetElementNames(const std::vector<TString>& names) { mElementNames = names; }
  // A list of several allowed classes without per-class element names normally writes a
  // "type" attribute on every element. Set by its owner, it writes one only on elements of a
  // subclass of the list's own element class (NeedsTypeAttribute), and reads an element
  // without one as the allowed class whose document type name is the element's name.
  bool TypesOnlyForSubclasses() const { return mTypesOnlyForSubclasses; }
  // Set by its owner, an element whose "type" names no allowed class (by class or document
  // type name) is not created when read: the read fails with the framework's error naming it.
  bool RefusesUnlistedTypes() const { return mRefusesUnlistedTypes; }
  void SetRefusesUnlistedTypes(bool refuses) { mRefusesUnlistedTypes = refuses; }
  void SetTypesOnlyForSubclasses(bool onlyForSubclasses) { mTypesOnlyForSubclasses = onlyForSubclasses; }
  // Set by its owner, an element of a one-class list found under another name than the item
  // name (what an older writer called it) is read into the element made for it; otherwise
  // such an element is made but left at its defaults.
  bool ReadsRenamedElements() const { return mReadsRenamedElements; }
  void SetReadsRenamedElements(bool reads) { mReadsRenamedElements = reads; }

  // The k-th element name for an element of the k-th allowed class (with per-class names);
  // the document type name of the node's class when the list holds several classes; else the
  // item name. Null asks for the name of an element of the list's class.
  TString ElementNameFor(const TDocumentNode* node) const;
  bool NeedsTypeAttributeFor(const TDocumentNode* node) const;

  // ---- elements
  int Count() const { return static_cast<int>(mElements.size()); }
  // Null outside the list.
  TDocumentNode* ElementAt(int index) const;
  const std::vector<TPtr<TDocumentNode>>& Elements() const { return mElements; }
  // -1 for a node that is no element.
  int IndexOf(const TDocumentNode* node) const;

  void AppendNode(TDocumentNode* node);
  // At the index, clamped into 0..Count().
  void InsertNode(TDocumentNode* node, int index);
  // Brings a removed element back: the node loads itself from the XML bytes between the
  // insertion's brackets. When the loading fails the insertion is taken back (the node loses
  // its registration again) and the exception passes on.
  void InsertNodeFromXml(TDocumentNode* node, const void* bytes, std::size_t count, int index);
  // Nothing for an index outside the list.
  void RemoveAt(int index);
  // Removes the element at the position; the position after it.
  std::vector<TPtr<TDocumentNode>>::const_iterator EraseNode(
      std::vector<TPtr<TDocumentNode>>::const_iterator position);
  // Removes the last element until none is left.
  void Clear();
  // Nothing when either index lies outside the list.
  void SwapElements(int first, int second);

  // For the XML reader, for each element it meets: creates an element by type name (from a
  // "type" attribute) or by element name, runs its before-loading pass and appends it. An
  // element that cannot be made throws "Fatal error while reading a document. Failed to create
  // an object of type '%s'!", unless the list has value members of its own (their elements
  // share the list's element); then nothing happens. The new element, or null.
  TDocumentNode* AppendElementForXml(const TString& name, bool nameIsType);
  // For the XML reader, before the elements of a read list: room for that many more, so that a
  // list of many elements grows its vectors once instead of at every doubling.
  void ReserveForXml(std::size_t count);
  // Whether the list loads with insertions that nobody hears of: then the elements it makes for
  // the XML reader are reachable from the reading thread alone until the read is done, and the
  // reader reads them in an unpublished load (TUnpublishedLoad), without their locks.
  bool MakesUnpublishedElements() const;

  // ---- events
  TDocumentWasAddedObservable& AddedObservable() { return *mAdded; }
  TDocumentWasRemovedObservable& RemovedObservable() { return *mRemoved; }
  TDocumentListElementsSwappedObservable& SwappedObservable() { return *mSwapped; }
  // Re-sends codes 2 and 3 of insertions, removals and swaps, each in a one-shot event holding
  // the event that caused it; made the first time it is asked for.
  TDocumentListAddedRemovedOrSwappedObservable& GetAddedRemovedOrSwappedObservable();

  // ---- the brackets around every change of the sequence; the caller changes it in between
  // (and keeps its own reference to a removed node until the end of the removal).
  void BeginInsertElement(TDocumentNode* node, int index);
  void EndInsertElement(TDocumentNode* node, int index);
  void BeginRemoveElement(TDocumentNode* node, int index);
  void EndRemoveElement(TDocumentNode* node, int index);
  void BeginSwapElements(int first, int second);
  void EndSwapElements(int first, int second);

protected:
  std::vector<TPtr<TDocumentNode>> mElements;

private:
  void OnListEvent(TObservable* sender, int code);
  // While the list loads, elements go in without insertion events when those would reach no one
  // but an undo notifier that records nothing (a file of many elements would otherwise make two
  // events per element for nothing); what that notifier does besides, setting the element's
  // parent, is done without them. Gives the number of notifiers of the added event when the
  // list loads (-1 otherwise).
  bool IsQuietInsertion(int& notifierCount) const;
  // The insertion brackets; the first answers whether the insertion went in quietly, which the
  // second then takes as its answer too (nothing in between can make it loud).
  bool BeginInsert(TDocumentNode* node, int index);
  void EndInsert(TDocumentNode* node, int index, bool quietAtBegin);

  TString mItemName;
  std::vector<TString> mAllowedClasses;
  std::vector<TString> mElementNames;
  bool mTypesOnlyForSubclasses = false;
  bool mRefusesUnlistedTypes = false;
  bool mReadsRenamedElements = false;
  TPtr<TDocumentWasAddedObservable> mAdded;
  TPtr<TDocumentWasRemovedObservable> mRemoved;
  TPtr<TDocumentListElementsSwappedObservable> mSwapped;
  TPtr<TDocumentListAddedRemovedOrSwappedObservable> mCombined;
  // The creator of the type name last made, and the registry generation it was found in.
  TString mKeptCreatorTypeName;
  TDocumentNodeCreator mKeptCreator = nullptr;
  uint64_t mKeptCreatorGeneration = 0;
};

template <class T>
class TDocumentList : public TDocumentListBase {
public:
  TDocumentList() {
    AddAllowedClass(StoredClassNameOf<T>());
    InitTypeName();
  }

  bool ElementsAreLists() const override { return std::is_base_of_v<TDocumentListBase, T>; }
  bool NeedsTypeAttribute(const TDocumentNode* node) const override {
    // A node of the element class itself has its name: no lookup of either.
    if (node && typeid(*node) == typeid(T)) {
      return false;
    }
    return !(DynamicTypeNameOf(node) == StoredClassNameOf<T>());
  }

  T* At(int index) const { return static_cast<T*>(ElementAt(index)); }
};
