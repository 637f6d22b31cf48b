/*
 * Free functions that assemble the parts two filter views have in common, while the views keep the
 * widgets they are handed. The calls have an order: the model chooser and the type control must
 * exist before the left column, the caller then appends its sliders to that column, and the frame
 * comes last because it needs both finished columns. The functions hold no state between calls, so
 * whatever must be reached later is returned or passed back through a reference.
 */
#include "views/devices/filters/FilterModelPanelParts.h"

#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/bitmaps/BitmapCache.h"
#include "base/text/Placeholders.h"
#include "base/text/String.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/buttons/ButtonField.h"
#include "gui/widgets/menus/PopUpMenu.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/statics/StaticViews.h"
#include "model/devices/filters/OversampledFilterDevice.h"
#include "views/devices/DeviceViewBuild.h"
#include "views/devices/FilterDeviceView.h"

#include <algorithm>
#include <vector>

namespace {

// The key of the type pictures in the bitmap cache.
struct TFilterModelTypePictures {};

constexpr const char16_t* kFilterModelOversamplingTooltip =
    u"Set oversampling ratio. Oversampling can be useful to stabilize the filter at high frequencies, and "
    u"reduces "
    u"possible alias introduced by saturation.\nNote that an oversampling factor of x also requires x times "
    u"more "
    u"CPU time.";
// The chooser lists the entries in this order. "Off" has to stay first because the separator
// follows the first entry.
constexpr const char16_t* kFilterModelFactorTexts[] = {u"Off", u"2x", u"4x", u"8x"};
// Pixels held back from the left column's width when BuildFilterModelFrame places the panels.
constexpr int kFilterModelTitleReserve = 90;

// With no margins and no spacing the children's widths add up exactly to the row's width, which
// the width sum in NewFilterOversamplingColumn relies on.
TPtr<TRowRack> NewFilterModelRow() {
  TPtr<TRowRack> row = new TRowRack();
  row->SetMargins(0, 0, 0, 0);
  row->SetSpacing(0, 0);
  return row;
}

}  // namespace

TPtr<TPopUpMenu> NewFilterModelChooser(TObservableEnumBase& model, int width, const char16_t* tooltip) {
  TPtr<TPopUpMenu> chooser = new TPopUpMenu(&model);
  chooser->SetShowIncDecButtons(true);
  chooser->SetSize(width, kEffectRowHeight);
  chooser->SetTooltip(ExpandProductPlaceholders(tooltip));
  return chooser;
}

void SetFilterTypeButtonPictures(TButtonField& field, const char16_t* const* files, int count) {
  TBitmapCache* cache = TBitmapCache::Instance();
  // Without a bitmap cache the buttons simply keep their texts.
  if (!cache) {
    return;
  }
  // Stops at the shorter of the two, so a field with more buttons than pictures leaves the rest as
  // they are and files is not read past count.
  for (int i = 0; i < field.ButtonCount() && i < count; ++i) {
    TBitmap* picture = cache->GetRecolorableBitmap<TFilterModelTypePictures, 0>(TString(files[i]));
    field.ButtonAt(i)->SetBitmaps(picture, picture, true);
  }
}

TPtr<TColumnRack> NewFilterModelColumn(const char16_t* label, TPopUpMenu& modelChooser, TView& typeControl,
                                       TFilterDeviceParameter& type) {
  const TPtr<TRowRack> row = NewFilterModelRow();
  const TPtr<TTextView> text(new TTextView(ExpandProductPlaceholders(label), 1, 1, 0));
  text->SetSize(kEffectRowLabelWidth, kEffectRowHeight);
  // The casts give the list one element type, since the three widgets are of different classes.
  // The order here is the order from left to right.
  for (TView* child : {static_cast<TView*>(text.Get()), static_cast<TView*>(&modelChooser), &typeControl}) {
    row->InsertChild(child, row->ChildCount());
  }
  row->InsertChild(NewEffectAutomationIndicator(&type, kFilterModelTypeIndicatorSize).Get(),
                   row->ChildCount());
  // Laid out before it enters the column, so the column is given a row of its final size.
  row->LayoutChildren();

  TPtr<TColumnRack> column = NewEffectSliderColumn(kEffectWrapLengthFiveRows);
  column->InsertChild(row.Get(), column->ChildCount());
  return column;
}

TPtr<TColumnRack> NewFilterOversamplingColumn(TOversampledFilterDevice& device, TView& graph,
                                              TPtr<TPopUpMenu>& chooser) {
  const TPtr<TRowRack> row = NewFilterModelRow();
  const TPtr<TTextView> text(new TTextView(ExpandProductPlaceholders(u"Oversampling"), 1, 1, 0));
  // Only the height is forced; the label keeps the width its text gave it. A label 70 wide leaves
  // 144 - 70 = 74 for the chooser, while one 120 wide would leave 24, which is raised to 32 and
  // makes the row wider than the graph.
  text->SetSize(text->Width(), kEffectRowHeight);
  chooser = new TPopUpMenu(&device.mOversamplingFactor);
  std::vector<TString> entries;
  for (const char16_t* entry : kFilterModelFactorTexts) {
    entries.push_back(ExpandProductPlaceholders(entry));
  }
  chooser->SetItems(entries);
  chooser->mSeparatorAfterFirst = true;
  chooser->SetTooltip(ExpandProductPlaceholders(kFilterModelOversamplingTooltip));
  // The chooser takes what the label leaves of the graph's width.
  chooser->SetSize(std::max(kFilterModelOversamplingMinWidth, kFilterModelGraphWidth - text->Width()),
                   kEffectRowHeight);
  row->InsertChild(text.Get(), row->ChildCount());
  row->InsertChild(chooser.Get(), row->ChildCount());
  row->LayoutChildren();

  graph.SetSize(kFilterModelGraphWidth, kFilterModelGraphHeight);
  TPtr<TColumnRack> column = new TColumnRack();
  column->SetMargins(0, 0, 0, 0);
  column->SetSpacing(0, kFilterModelRightColumnGap);
  column->InsertChild(row.Get(), column->ChildCount());
  column->InsertChild(&graph, column->ChildCount());
  column->LayoutChildren();
  return column;
}

void BuildFilterModelFrame(TFilterDeviceView& view, TColumnRack& left, TColumnRack& right) {
  // The caller has appended sliders since the column was made, so it is laid out again before its
  // width is read below.
  left.LayoutChildren();
  PlaceDevicePanels(view, left, right, kFilterModelRightColumnGap, kFilterModelRightColumnY,
                    left.Width() - kFilterModelTitleReserve);
}
