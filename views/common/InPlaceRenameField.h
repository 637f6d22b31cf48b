#pragma once

// A text field laid over a view to rename what it shows (a device's or a chain's header): it
// edits the name value directly, and once its editing ends the owner's close function runs,
// while the owner lives. The owner keeps the field and closes it with CloseInPlaceRenameField.
//
//   OpenInPlaceRenameField(*this, mRenameField, &mName, kStyle, {0, 0, Width(), Height()},
//                          &THeaderView::CloseRenameField);
//   void THeaderView::CloseRenameField() { CloseInPlaceRenameField(*this, mRenameField); }
//
// GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/values/Rect.h"
#include "gui/widgets/text/TextField.h"

class TView;

// The field is kept in `field` before it starts editing, so a close that editing sets off at
// once finds it. `bounds` are in the owner's coordinates.
template <typename TOwner>
void OpenInPlaceRenameField(TOwner& owner, TPtr<TTextField>& field, TValue<TString>* name, int style,
                            const TRectT<int>& bounds, void (TOwner::*close)()) {
  field = new TTextField(name, style);
  field->SetPosition(bounds.mX, bounds.mY);
  field->SetSize(bounds.mWidth, bounds.mHeight);
  const TWeakPtr<TOwner> weakOwner(&owner);
  field->SetEditingCallback([weakOwner, close](TTextField& edited) {
    if (TOwner* alive = weakOwner.Get(); alive && !edited.IsEditing()) {
      (alive->*close)();
    }
  });
  owner.InsertChild(field.Get(), owner.ChildCount());
  field->BeginEditing();
}

// Takes the field (if any) out of the owner. The field may be the one calling, as its editing
// ended: it stays alive until this call returns.
void CloseInPlaceRenameField(TView& owner, TPtr<TTextField>& field);
