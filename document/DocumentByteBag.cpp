/*
 * Keeps the bytes in a binding node and turns that node's change notices into events that name the
 * bag. SetData edits the node's content directly and notifies on the node's observable;
 * OnBindingDataChanged hears this and passes it on to the listeners of the bag's own observable.
 */
#include "document/DocumentByteBag.h"

#include "document/XmlDocument.h"
#include "document/XmlNode.h"

#include <cstring>

TDocumentByteBagDataChangedObservable::TDocumentByteBagDataChangedObservable(TDocumentByteBag* bag)
    : mBag(bag) {}

TDocumentByteBagDataChangedObservable::~TDocumentByteBagDataChangedObservable() = default;

TDocumentByteBag::TDocumentByteBag()
    : mData(new TXmlNode(XmlCDataNodeName())), mDataChanged(new TDocumentByteBagDataChangedObservable()) {
  XmlBinding().InsertChild(mData.Get(), nullptr, kXmlReadWrite, XmlBinding().ChildCount());
  InitTypeName();
  mData->DataChangedObservable().AddNotifier(this, &TDocumentByteBag::OnBindingDataChanged,
                                             TObservable::kDeliverInObserverRole);
}

void TDocumentByteBag::SetData(const void* bytes, std::size_t count) {
  std::vector<uint8_t>& content = mData->BinaryContent();
  TObservableBang& changed = mData->DataChangedObservable();
  // A null pointer counts as no bytes, whatever the count. `bytes` must not point into the bag's
  // own content, which assign does not allow.
  if (bytes && count > 0) {
    changed.Notify(TObservable::kWillChange);
    content.assign(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + count);
    content.shrink_to_fit();
    changed.Notify(TObservable::kDidChange);
  } else if (!content.empty()) {
    changed.Notify(TObservable::kWillChange);
    // The swap frees the storage, which clear() would keep.
    std::vector<uint8_t>().swap(content);
    changed.Notify(TObservable::kDidChange);
  }
}

const uint8_t* TDocumentByteBag::Data() const {
  const std::vector<uint8_t>& content = mData->BinaryContent();
  // The pointer holds only until the content next changes.
  return content.empty() ? nullptr : content.data();
}

std::size_t TDocumentByteBag::Size() const { return mData->BinaryContent().size(); }

void TDocumentByteBag::OnBindingDataChanged(TObservable*, int code) {
  if ((code != TObservable::kWillChange && code != TObservable::kDidChange) ||
      !mDataChanged->HasNotifiers()) {
    return;
  }
  // Each notice gets a fresh event with the listeners copied in, since the bag's own observable
  // names no bag.
  const TPtr<TDocumentByteBagDataChangedObservable> event(new TDocumentByteBagDataChangedObservable(this));
  event->CopyNotifiersFrom(*mDataChanged);
  event->Notify(code);
}
