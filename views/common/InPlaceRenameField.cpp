/*
 * Clears the owner's field before removing the view, so a nested close finds nothing.
 */
#include "views/common/InPlaceRenameField.h"

#include "gui/core/View.h"

void CloseInPlaceRenameField(TView& owner, TPtr<TTextField>& field) {
  if (!field) {
    return;
  }
  const TPtr<TTextField> closing = field;
  field = nullptr;
  closing->SetEditingCallback(nullptr);
  owner.RemoveChild(closing.Get());
}
