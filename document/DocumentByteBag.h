#pragma once

// TDocumentByteBag: a document node that holds a block of raw bytes inside a document tree
// (sample data of undo states, impulse data, the parameter chunk of hosted plug-ins, captured
// XML). In XML the bytes are one CDATA section of Base64 under the bag's element. The bytes
// live in the bag's "<CData>" binding node; every change, by SetData or by reading XML, is
// told with codes 2 and 3 through a one-shot TDocumentByteBagDataChangedObservable that names
// the bag. As a member with the undo flag its changes are recorded like any other.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "document/DocumentNode.h"
#include "document/Observable.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class TDocumentByteBag;
class TXmlNode;

class TDocumentByteBagDataChangedObservable : public TObservableOneShotBang {
public:
  TDocumentByteBagDataChangedObservable() = default;
  explicit TDocumentByteBagDataChangedObservable(TDocumentByteBag* bag);
  ~TDocumentByteBagDataChangedObservable() override;

  // The bag that changed; null for the bag's own persistent observable.
  TDocumentByteBag* Bag() const { return mBag.Get(); }

private:
  TWeakPtr<TDocumentByteBag> mBag;
};

class TDocumentByteBag : public TDocumentNode {
public:
  TDocumentByteBag();

  bool IsByteBag() const override { return true; }

  // Replaces the content, notifying 2 before and 3 after, also for equal bytes. No bytes on an
  // empty bag change nothing and notify nothing; no bytes on a filled bag empty it.
  void SetData(const void* bytes, std::size_t count);
  // Null when empty.
  const uint8_t* Data() const;
  std::size_t Size() const;

  // The binding node that holds the bytes.
  TXmlNode& DataBinding() const { return *mData; }
  TDocumentByteBagDataChangedObservable& DataChangedObservable() { return *mDataChanged; }

private:
  void OnBindingDataChanged(TObservable* sender, int code);

  TPtr<TXmlNode> mData;
  TPtr<TDocumentByteBagDataChangedObservable> mDataChanged;
};
