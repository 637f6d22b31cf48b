#pragma once

// TFindAndReplacePanel: the strip a multi-line text field shows at its bottom while the user
// searches it: one text field for the search text and one for the replacement, bound to the
// field's FindWhat and ReplaceWith. The field creates it on ShowFindPanel and lays it out.
//
// GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "gui/core/View.h"

class TMultilineTextField;
class TTextField;

class TFindAndReplacePanel : public TView {
public:
  static constexpr int kHeight = 44;

  explicit TFindAndReplacePanel(TMultilineTextField* field);
  ~TFindAndReplacePanel() override;

  void OnResized() override;

  TTextField* SearchField() const { return mSearchField.Get(); }
  TTextField* ReplaceField() const { return mReplaceField.Get(); }
  // One of the two text fields is being edited.
  bool IsEditing() const;

private:
  TWeakPtr<TMultilineTextField> mField;
  TPtr<TTextField> mSearchField;
  TPtr<TTextField> mReplaceField;
};
