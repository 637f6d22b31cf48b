#pragma once

// Observable lists: ordered, owning lists of observable values or of further lists, which
// tell about every insertion, removal, swap and element change (ObservableListEvents.h).
//
//   TObservableList<TObservableBaseType<int>> notes;
//   notes.AddedObservable().AddNotifier(view, &TNoteView::OnAdded);
//   notes.Append(60);          // view: code 2, then 3, each from a new added event at index 0
//   notes.RemoveElementAt(0);  // removed events, code 2 then 3
//
// Events are made only when their persistent event has notifiers. Elements come from a block
// allocator of the list, so lists of many small values do not allocate each from the heap.
//
// A list is changed on one thread at a time, in practice the GUI thread. Its own observation of
// the elements lives in the GUI role. Before an element dies, the commands that the changing
// role posted to the roles of the element's remaining observers are run, so that notifications
// already posted about it are delivered while it still exists.
//
// Element paths: "/" + list name + "[index]", one component per nested list.
//
// A list registered as a document member for XML gets a binding node (XmlNode.h); the list
// keeps it, names it as its back pointer, and mirrors every insertion, removal and swap in its
// children: one binding node per element, named with the list's item name.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/memory/BlockAllocator.h"
#include "base/text/String.h"
#include "document/ForwardingObserver.h"
#include "document/ObservableListEvents.h"
#include "document/ObservableValue.h"
#include "document/Serializable.h"

#include <type_traits>
#include <utility>
#include <vector>

class TDirectory;
class TDocumentNode;
class TXmlNode;

class TObservableListBase : public TSerializable {
public:
  TObservableListBase();
  // The name comes along; elements are copied by the typed list; owner and observers do not.
  TObservableListBase(const TObservableListBase& other);
  ~TObservableListBase() override;
  TObservableListBase& operator=(const TObservableListBase&) = delete;

  virtual int Count() const { return static_cast<int>(mElements.size()); }
  // Null outside the list.
  virtual TSerializable* ElementAt(int index) const;
  // -1 when the element is not in the list.
  int IndexOfElement(const TSerializable* element) const;
  // A new element with the element type's default value.
  virtual TSerializable* NewElement() = 0;
  // Destroys an element made by NewElement or a typed insertion.
  virtual void DeleteElement(TSerializable* element) = 0;
  // Forgets the elements without destroying them.
  virtual void ClearStorage() { mElements.clear(); }
  // A separately allocated copy (event payloads own theirs).
  virtual TSerializable* NewElementCopy(const TSerializable* element) const = 0;
  virtual bool ElementsAreLists() const = 0;

  // Inserts an element made by NewElement at the index (clamped into 0..Count()).
  void InsertElement(TSerializable* element, int index);
  // Inserts as InsertElement does but makes no event: for the owner of a list whose added
  // event reaches no one but the owner itself, which then does its notifiers' part in `heard`,
  // called where the event of code 3 would reach them.
  using THeardInsertion = void (*)(void* context, TSerializable* element);
  void InsertElementUnheard(TSerializable* element, int index, THeardInsertion heard, void* context);
  TSerializable* AppendNewElement();
  // Nothing for an index outside the list.
  void RemoveElementAt(int index);
  void SwapElements(int first, int second);
  // Removes from the back, one element at a time, each with both notifications.
  void Clear();

  // The item name: the XML element name of this list's items; empty until the list is
  // registered as a member or inserted into another list.
  const TString& Name() const { return mName; }
  void SetName(const TString& name) { mName = name; }
  TDocumentNode* Owner() const { return mOwner.Get(); }

  TObservableWasAddedObservable& AddedObservable() { return *mAdded; }
  TObservableWasRemovedObservable& RemovedObservable() { return *mRemoved; }
  TObservablesSwappedObservable& SwappedObservable() { return *mSwapped; }
  TObservableChangedObservable& ElementChangedObservable() { return *mChanged; }
  // Re-sends codes 2 and 3 of insertions, removals and swaps (not of element changes); hooked
  // up the first time it is asked for.
  TObservableBang& GetListChangedObservable();

  // Appends the element's path to `path`: "/" + name + "[i]" for a direct element, with one
  // such component per nested list on the way. False (the path unchanged) when the element is
  // nowhere inside.
  bool FindElementPath(TString& path, const TSerializable* element) const;
  // The element a path of that form names: the index is the number between "[" and "]" of each
  // component (0 when it does not parse); names are not compared. Null when an index lies
  // outside its list or a component before the last is no list.
  static TSerializable* FindElementByPath(TObservableListBase* list, const TString& path);

  bool IsObservableList() const override { return true; }
  void AttachToDocumentNode(TDocumentNode* node) override;
  // Keeps the binding node (none detaches), makes it point back to this list and gives it one
  // child per element already present.
  void AttachXmlNode(TXmlNode* node) override;
  TXmlNode* XmlBinding() const { return mXmlBinding.Get(); }
  // Lists are written and read element by element.
  TString ToString() const override { return TString(); }
  void FromString(const TString&) override {}

protected:
  // The brackets around every change of the sequence; the caller changes it in between.
  void BeginInsertElement(TSerializable* element, int index);
  void EndInsertElement(TSerializable* element, int index);
  void BeginRemoveElement(TSerializable* element, int index);
  void EndRemoveElement(TSerializable* element, int index);
  void BeginSwapElements(int first, int second);
  void EndSwapElements(int first, int second);

  // Starts observing copied elements (copy constructors of typed lists).
  void ObserveElement(TSerializable* element);
  // Stops observing every element at once: the typed list's destructor, before the elements
  // die, so that none of them has to book itself off the list's observation as it dies.
  void StopObservingAllElements();

  std::vector<TSerializable*> mElements;

private:
  static void OnElementNotification(TObservableListBase* list, TObservable* sender, int code);
  static void OnListEvent(TObservableListBase* list, TObservable* sender, int code);
  // Gives a new one-shot event the persistent event's notifiers, notifies it and lets it go
  // (posted notifications keep it alive).
  static void SendEvent(TObservable& persistent, TObservableOneShotBang* event, int code);
  // Runs what the calling role posted to the roles of the element's observers.
  static void FlushObserverQueues(const TSerializable& element);
  // A binding node for the element, inserted into the list's binding at the index.
  void BindElement(TSerializable* element, int index);

  TString mName;
  TPtr<TObservablesSwappedObservable> mSwapped;
  TPtr<TObservableWasAddedObservable> mAdded;
  TPtr<TObservableWasRemovedObservable> mRemoved;
  TPtr<TObservableChangedObservable> mChanged;
  TObservableBang mListChanged;
  bool mListChangedHooked = false;
  TPtr<TForwardingObserver<TObservableListBase>> mElementForwarder;
  TPtr<TForwardingObserver<TObservableListBase>> mListForwarder;
  TWeakPtr<TDocumentNode> mOwner;
  TPtr<TXmlNode> mXmlBinding;
};

template <class T>
class TObservableList : public TObservableListBase {
  static_assert(std::is_base_of_v<TSerializable, T>, "list elements are values or lists");

public:
  TObservableList() : mAllocator(new TBlockObjectAllocator<T>()) {}
  // Copies every element, without notifications.
  TObservableList(const TObservableList& other)
      : TObservableListBase(other), mAllocator(new TBlockObjectAllocator<T>()) {
    mElements.reserve(other.mElements.size());
    for (TSerializable* element : other.mElements) {
      T* copy = mAllocator->New(static_cast<const T&>(*element));
      mElements.push_back(copy);
      ObserveElement(copy);
    }
  }
  // Destroys the elements without list notifications.
  ~TObservableList() override {
    StopObservingAllElements();
    for (TSerializable* element : mElements) {
      mAllocator->Delete(static_cast<T*>(element));
    }
    mElements.clear();
  }

  T* At(int index) const { return static_cast<T*>(ElementAt(index)); }

  // A copy of the value made in the list's allocator, inserted at the index.
  template <class TValueArgument>
  T* Insert(TValueArgument&& value, int index) {
    T* element = mAllocator->New(std::forward<TValueArgument>(value));
    InsertElement(element, index);
    return element;
  }
  template <class TValueArgument>
  T* Append(TValueArgument&& value) {
    return Insert(std::forward<TValueArgument>(value), Count());
  }
  void RemoveAt(int index) { RemoveElementAt(index); }

  TSerializable* NewElement() override { return mAllocator->New(); }
  void DeleteElement(TSerializable* element) override { mAllocator->Delete(static_cast<T*>(element)); }
  TSerializable* NewElementCopy(const TSerializable* element) const override {
    return new T(static_cast<const T&>(*element));
  }
  bool ElementsAreLists() const override { return std::is_base_of_v<TObservableListBase, T>; }
  // Lists of strings and paths hold free texts.
  bool IsPlainText() const override {
    return !std::is_same_v<T, TObservableBaseType<TString>> &&
           !std::is_same_v<T, TObservableBaseType<TDirectory>>;
  }

  const TBlockAllocator& Allocator() const { return *mAllocator; }

private:
  TPtr<TBlockObjectAllocator<T>> mAllocator;
};
