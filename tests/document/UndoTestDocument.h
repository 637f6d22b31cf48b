#pragma once

// A small document for the undo tests: values, an observable list, a document list of items
// that hold lists of their own, a slot and a byte bag, all undoable, and members that are not.

#include "base/text/String.h"
#include "document/DocumentByteBag.h"
#include "document/DocumentClassRegistry.h"
#include "document/DocumentList.h"
#include "document/DocumentRoot.h"
#include "document/DocumentSlot.h"
#include "document/NamingRules.h"
#include "document/ObservableList.h"

#include <functional>

inline TString ElementName(const char16_t* memberName) { return MemberNameToElementName(TString(memberName)); }

// An int whose text takes more than a MiB to build while sLargeText is set: its capture runs
// out of memory when the heap refuses large blocks (which the emergency reserve never serves).
class TLargeTextInt : public TObservableBaseType<int> {
public:
  using TObservableBaseType<int>::TObservableBaseType;
  using TObservableBaseType<int>::operator=;
  TString ToString() const override {
    if (sLargeText) {
      TString text;
      text.ClearAndReserve(1 << 20);
    }
    return TObservableBaseType<int>::ToString();
  }
  static inline bool sLargeText = false;
};

class TUndoItem : public TDocumentNode {
public:
  TUndoItem() : mpChildren(new TDocumentList<TUndoItem>()) {
    AddObservableMember(mLabel, ElementName(u"mLabel"), kXmlReadWrite | kUndoable);
    AddObservableMember(mValue, ElementName(u"mValue"), kXmlReadWrite | kUndoable);
    AddNodeMember(mpChildren.Get(), ElementName(u"mpChildren"), kXmlReadWrite | kUndoable);
    InitTypeName();
  }
  TUndoItem(const char* label, int value) : TUndoItem() {
    mLabel.SetValueSilently(TString(label));
    mValue.SetValueSilently(value);
  }

  // Runs while the item is written (a document-list state captures it).
  void OnBeforeSaving() override {
    if (mOnSaving) {
      mOnSaving();
    }
  }
  std::function<void()> mOnSaving;

  TObservableBaseType<TString> mLabel;
  TObservableBaseType<int> mValue;
  TPtr<TDocumentList<TUndoItem>> mpChildren;
};

class TUndoDocument : public TDocumentRoot {
public:
  TUndoDocument()
      : mpItems(new TDocumentList<TUndoItem>()),
        mpSlot(new TDocumentSlot<TUndoItem>()),
        mpBag(new TDocumentByteBag()),
        mpQuiet(new TUndoItem("quiet", 0)) {
    AddObservableMember(mName, ElementName(u"mName"), kXmlReadWrite | kUndoable);
    AddObservableMember(mGain, ElementName(u"mGain"), kXmlReadWrite | kUndoable);
    AddObservableMember(mUntracked, ElementName(u"mUntracked"), kXmlReadWrite);
    AddObservableListMember(mNotes, ElementName(u"mNotes"), kXmlReadWrite | kUndoable);
    AddObservableListMember(mLargeNotes, ElementName(u"mLargeNotes"), kXmlReadWrite | kUndoable);
    AddNodeMember(mpItems.Get(), ElementName(u"mpItems"), kXmlReadWrite | kUndoable);
    AddNodeMember(mpSlot.Get(), ElementName(u"mpSlot"), kXmlReadWrite | kUndoable);
    AddNodeMember(mpBag.Get(), ElementName(u"mpBag"), kXmlReadWrite | kUndoable);
    // Written, but its changes are not undoable.
    AddNodeMember(mpQuiet.Get(), ElementName(u"mpQuiet"), kXmlReadWrite);
    InitTypeName();
  }

  TObservableBaseType<TString> mName;
  TLargeTextInt mGain;
  TObservableBaseType<int> mUntracked;
  TObservableList<TObservableBaseType<int>> mNotes;
  TObservableList<TLargeTextInt> mLargeNotes;
  TPtr<TDocumentList<TUndoItem>> mpItems;
  TPtr<TDocumentSlot<TUndoItem>> mpSlot;
  TPtr<TDocumentByteBag> mpBag;
  TPtr<TUndoItem> mpQuiet;
};

inline void RegisterUndoTestClasses() {
  RegisterDocumentClass<TUndoItem>(TString(u"TUndoItem"));
  RegisterDocumentClass<TDocumentList<TUndoItem>>(TString(u"TDocumentList<TUndoItem>"));
  RegisterDocumentClass<TDocumentSlot<TUndoItem>>(TString(u"TDocumentSlot<TUndoItem>"));
  RegisterDocumentClass<TUndoDocument>(TString(u"TUndoDocument"));
  DeclareClassName(typeid(TLargeTextInt), TString(u"TLargeTextInt"));
}
