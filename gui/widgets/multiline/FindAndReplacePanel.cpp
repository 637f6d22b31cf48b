#include "gui/widgets/multiline/FindAndReplacePanel.h"

#include "base/threads/ThreadManager.h"
#include "gui/widgets/multiline/MultilineTextField.h"
#include "gui/widgets/text/TextField.h"

#include <algorithm>

namespace {

constexpr int kRowHeight = 18;
constexpr int kMargin = 2;

}  // namespace

TFindAndReplacePanel::TFindAndReplacePanel(TMultilineTextField* field) : mField(field) {
  mSearchField = new TTextField(&field->FindWhat, 1);
  mSearchField->SetLiveUpdate(true);
  InsertChild(mSearchField.Get(), ChildCount());
  mReplaceField = new TTextField(&field->ReplaceWith, 1);
  mReplaceField->SetLiveUpdate(true);
  InsertChild(mReplaceField.Get(), ChildCount());
  SetSize(field->Width(), kHeight);
}

TFindAndReplacePanel::~TFindAndReplacePanel() = default;

void TFindAndReplacePanel::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int width = std::max(Width() - 2 * kMargin, 0);
  mSearchField->SetPosition(kMargin, kMargin);
  mSearchField->SetSize(width, kRowHeight);
  mReplaceField->SetPosition(kMargin, kMargin + kRowHeight + kMargin);
  mReplaceField->SetSize(width, kRowHeight);
}

bool TFindAndReplacePanel::IsEditing() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mSearchField->IsEditing() || mReplaceField->IsEditing();
}
