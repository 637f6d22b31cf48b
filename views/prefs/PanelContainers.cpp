/*
 * Builds the racks, texts and switches that the preference panes share, and widens label columns
 * to what the font needs. NewFillerSectionRack starts from NewSectionRack and replaces just the
 * size policy, and FitLabelColumn measures through LabelColumnWidth, so the margins and the label
 * gap are each decided in one place.
 */
#include "views/prefs/PanelContainers.h"

#include "gui/core/layout/DynamicLayoutView.h"
#include "gui/core/layout/SizePolicy.h"
#include "gui/skin/BackgroundStyles.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/racks/ViewPair.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/values/SwitchButton.h"
#include "gui/widgets/values/SwitchButtonViewPair.h"

#include <algorithm>

namespace {

constexpr int kLabelledSwitchStyle = 5;
constexpr int kLabelledSwitchSize = 18;

}  // namespace

TPtr<TUniformedColumnRack> NewSectionRack() {
  TPtr<TUniformedColumnRack> rack = new TUniformedColumnRack();
  rack->SetBackgroundStyle(kBackgroundStyleInnerBody);
  rack->SetMargins(4, 4, 4, 4);
  rack->SetSpacing(0, 0);
  return rack;
}

TPtr<TUniformedColumnRack> NewFillerSectionRack() {
  TPtr<TUniformedColumnRack> rack = NewSectionRack();
  rack->SetSizePolicy(TPtr<TSizePolicy>(new TSizePolicy(new TDynamicLength(0, -1), new TDynamicLength(0, -1))).Get());
  return rack;
}

TPtr<TUniformedColumnRack> NewPlainColumnRack() {
  TPtr<TUniformedColumnRack> rack = new TUniformedColumnRack();
  rack->SetMargins(0, 0, 0, 0);
  rack->SetSpacing(4, 4);
  return rack;
}

TPtr<TDynamicColumnLayoutView> NewColumnLayout() {
  TPtr<TDynamicColumnLayoutView> layout = new TDynamicColumnLayoutView();
  layout->SetMargins(0, 0, 0, 0);
  layout->SetSpacing(4);
  return layout;
}

TPtr<TTextView> NewDescriptionTextView(const TString& text) {
  TPtr<TTextView> view = new TTextView(text, 2, 2, 2);
  // Only the width is forced; the height is the one the view got in its constructor.
  view->SetSize(kDescriptionTextWidth, view->Height());
  return view;
}

TPtr<TSwitchButtonViewPair<bool>> NewLabelledSwitch(TObservableBaseType<bool>& value, const TString& label) {
  TPtr<TSwitchButton<bool>> button = new TSwitchButton<bool>(&value, kLabelledSwitchStyle);
  button->SetSize(kLabelledSwitchSize, kLabelledSwitchSize);
  return TPtr<TSwitchButtonViewPair<bool>>(new TSwitchButtonViewPair<bool>(button.Get(), label, -1));
}

int LabelColumnWidth(const std::vector<TString>& labels, int fontRole, int minimum) {
  // With a minimum of 60, a text of 70 pixels gives 74 and one of 50 leaves 60. Empty labels add
  // no gap, and an empty list gives the minimum.
  int width = minimum;
  for (const TString& label : labels) {
    if (!label.IsEmpty()) {
      width = std::max(width, StaticTextWidth(label, fontRole) + kLabelColumnGap);
    }
  }
  return width;
}

void FitLabelColumn(const std::vector<TViewPair*>& pairs, int minimum) {
  // The widest label must be known before the first one is resized, hence two passes. A label that
  // is not its pair's first view counts for the width but keeps its own size.
  int width = minimum;
  for (const TViewPair* pair : pairs) {
    if (const TTextView* label = pair->Label()) {
      width = std::max(width, LabelColumnWidth({label->Text()}, label->FontRole(), minimum));
    }
  }
  for (TViewPair* pair : pairs) {
    if (TTextView* label = pair->Label(); label && label == pair->First()) {
      label->SetSize(width, label->Height());
      // The label has a new width, so the pair has to place its views again.
      pair->Arrange();
    }
  }
}
