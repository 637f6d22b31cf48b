#include "views/prefs/PanelContainers.h"

#include "gui/core/layout/DynamicLayoutView.h"
#include "gui/skin/BackgroundStyles.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/statics/StaticViews.h"

TPtr<TUniformedColumnRack> NewSectionRack() {
  TPtr<TUniformedColumnRack> rack = new TUniformedColumnRack();
  rack->SetBackgroundStyle(kBackgroundStyleInnerBody);
  rack->SetMargins(4, 4, 4, 4);
  rack->SetSpacing(0, 0);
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
  view->SetSize(kDescriptionTextWidth, view->Height());
  return view;
}
